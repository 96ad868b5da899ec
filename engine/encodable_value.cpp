/*
 * Orders, reads, converts and prints the values held in one variant. compare() is the base:
 * equality and map lookup rest on it, so value() and contains() find their keys through it, and it
 * calls itself for nested lists and maps. The lenient readers answer an empty or zero default on a
 * type mismatch, and those that return references point into the value itself or at a static
 * default. toVariant(), fromVariant() and toDebugString() recurse through containers in the same
 * way, and toVariant() borrows the debug text for keys that are not strings.
 */
#include "engine/encodable_value.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <compare>
#include <ostream>
#include <stdexcept>

namespace {

// Shared by all failed lookups; static because value() returns a reference, which must outlive the
// call.
const EncodableValue& nullValue()
{
    static const EncodableValue value;
    return value;
}

int fromOrdering(std::strong_ordering order)
{
    if (order < 0)
        return -1;
    return order > 0 ? 1 : 0;
}

// Floats compare by IEEE total order so that NaN keys cannot break a map.
template <typename T>
int compareScalar(const T& a, const T& b)
{
    // Total order also separates the zeros: -0.0 sorts before 0.0, so they are two different map
    // keys, while a plain < would make them equal.
    if constexpr (std::is_floating_point_v<T>)
        return fromOrdering(std::strong_order(a, b));
    else
        return a < b ? -1 : (b < a ? 1 : 0);
}

// Lexicographic: the first differing element decides, and a vector that is a prefix of the other
// sorts first. {1, 9} comes before {2}, and {1} before {1, 0}.
template <typename T>
int compareVectors(const std::vector<T>& a, const std::vector<T>& b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        if (const int c = compareScalar(a[i], b[i]))
            return c;
    }
    return compareScalar(a.size(), b.size());
}

template <typename T>
QString joinNumbers(const std::vector<T>& values)
{
    QStringList parts;
    for (const T& v : values)
        parts << QString::number(v);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

int compare(const EncodableValue& a, const EncodableValue& b)
{
    const auto& left = a.storage();
    const auto& right = b.storage();
    // The type decides before the content, in the order of the alternatives in Storage. An int32 5
    // (index 2) therefore sorts before an int64 5 (index 3) and is not equal to it: a key stored
    // with one width is not found with the other. Reordering Storage changes the order of every
    // mixed-type map.
    if (left.index() != right.index())
        return left.index() < right.index() ? -1 : 1;
    return std::visit(
        [&right](const auto& l) -> int {
            using T = std::decay_t<decltype(l)>;
            // Cannot throw: the indexes were found equal above, so both sides hold the same
            // alternative.
            const T& r = std::get<T>(right);
            if constexpr (std::is_same_v<T, std::monostate>) {
                return 0;
            } else if constexpr (std::is_same_v<T, QString>) {
                const int c = l.compare(r);
                return c < 0 ? -1 : (c > 0 ? 1 : 0);
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                const int c = l.compare(r);
                return c < 0 ? -1 : (c > 0 ? 1 : 0);
            } else if constexpr (std::is_same_v<T, EncodableList>) {
                const size_t common = std::min(l.size(), r.size());
                for (size_t i = 0; i < common; ++i) {
                    if (const int c = compare(l[i], r[i]))
                        return c;
                }
                return compareScalar(l.size(), r.size());
            } else if constexpr (std::is_same_v<T, EncodableMap>) {
                // Maps compare by size first, unlike lists, so {"b": 1} sorts before {"a": 1, "b":
                // 1}. Equal sizes also let the loop below test only the left iterator for its end.
                if (l.size() != r.size())
                    return l.size() < r.size() ? -1 : 1;
                // Both maps iterate in key order, so equal maps pair up entry by entry; the key of
                // a pair is compared before its value.
                for (auto li = l.begin(), ri = r.begin(); li != l.end(); ++li, ++ri) {
                    if (const int c = compare(li->first, ri->first))
                        return c;
                    if (const int c = compare(li->second, ri->second))
                        return c;
                }
                return 0;
            } else if constexpr (std::is_arithmetic_v<T>) {
                return compareScalar(l, r);
            } else {
                // What remains are the typed number lists.
                return compareVectors(l, r);
            }
        },
        left);
}

QString EncodableValue::toString() const
{
    const QString* text = getIf<QString>();
    return text ? *text : QString();
}

// Only the two integer types count. A double 2.7, a bool or the string "7" reads as 0; nothing is
// rounded or parsed.
qint64 EncodableValue::toInt() const
{
    if (const auto* v = getIf<std::int32_t>())
        return *v;
    if (const auto* v = getIf<std::int64_t>())
        return *v;
    return 0;
}

double EncodableValue::toDouble() const
{
    if (const auto* v = getIf<double>())
        return *v;
    // Integers widen, so a whole number sent as int32 3 reads as 3.0. Beyond 2^53 an int64 may
    // lose its lowest digits.
    return static_cast<double>(toInt());
}

bool EncodableValue::toBool() const
{
    const bool* v = getIf<bool>();
    return v && *v;
}

const EncodableList& EncodableValue::toList() const
{
    // Returned by reference for all other types, so it has to outlive the call. A found list lives
    // only as long as this value does.
    static const EncodableList empty;
    const auto* list = getIf<EncodableList>();
    return list ? *list : empty;
}

const EncodableMap& EncodableValue::toMap() const
{
    static const EncodableMap empty;
    const auto* map = getIf<EncodableMap>();
    return map ? *map : empty;
}

// A stored null and an absent key give the same answer here; contains() tells them apart. The key
// is wrapped as a string value, so it matches string keys alone: "1" does not find an int32 key 1.
const EncodableValue& EncodableValue::value(const QString& key) const
{
    const auto* map = getIf<EncodableMap>();
    if (!map)
        return nullValue();
    const auto it = map->find(EncodableValue(key));
    return it == map->end() ? nullValue() : it->second;
}

bool EncodableValue::contains(const QString& key) const
{
    const auto* map = getIf<EncodableMap>();
    return map && map->contains(EncodableValue(key));
}

QVariant EncodableValue::toVariant() const
{
    return std::visit(
        [](const auto& v) -> QVariant {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return QVariant();
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                return QVariant(static_cast<int>(v));
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return QVariant(static_cast<qlonglong>(v));
            } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, double> || std::is_same_v<T, QString>
                || std::is_same_v<T, QByteArray>) {
                return QVariant(v);
            } else if constexpr (std::is_same_v<T, EncodableList>) {
                QVariantList list;
                list.reserve(static_cast<qsizetype>(v.size()));
                for (const EncodableValue& item : v)
                    list << item.toVariant();
                return list;
            } else if constexpr (std::is_same_v<T, EncodableMap>) {
                QVariantMap map;
                for (const auto& [key, item] : v) {
                    const QString* text = key.template getIf<QString>();
                    // Insertion replaces an equal key. With keys int32 1 and string "1" both
                    // become "1", and the string's entry wins because strings sort after integers
                    // in the source map.
                    map.insert(text ? *text : key.toDebugString(), item.toVariant());
                }
                return map;
            } else {
                // Typed number lists become plain variant lists, so fromVariant() brings them back
                // as an EncodableList, not as the typed vector they were.
                QVariantList list;
                list.reserve(static_cast<qsizetype>(v.size()));
                for (const auto& item : v)
                    list << QVariant::fromValue(item);
                return list;
            }
        },
        _value);
}

// Null and invalid variants become the null value. Containers convert item by item, so one
// unsupported item deep inside makes the whole conversion throw.
EncodableValue EncodableValue::fromVariant(const QVariant& variant)
{
    if (!variant.isValid() || variant.isNull())
        return {};
    switch (variant.metaType().id()) {
    case QMetaType::Bool:
        return variant.toBool();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
        return variant.toInt();
    // Unsigned 32-bit joins the wide types because its upper half does not fit an int32:
    // 4294967295 stays positive as an int64.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return static_cast<qint64>(variant.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return variant.toDouble();
    case QMetaType::QString:
        return variant.toString();
    case QMetaType::QByteArray:
        return variant.toByteArray();
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        EncodableList list;
        for (const QVariant& item : variant.toList())
            list.push_back(fromVariant(item));
        return list;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        EncodableMap map;
        // A named copy, so that begin() and end() belong to the same map; a hash is converted to a
        // map here too.
        const QVariantMap source = variant.toMap();
        for (auto it = source.begin(); it != source.end(); ++it)
            map.emplace(it.key(), fromVariant(it.value()));
        return map;
    }
    default:
        throw std::invalid_argument(
            std::string("No channel form for a value of type ") + variant.metaType().name());
    }
}

QString EncodableValue::toDebugString() const
{
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return QStringLiteral("null");
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? QStringLiteral("true") : QStringLiteral("false");
            } else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>
                || std::is_same_v<T, double>) {
                // Doubles print with six significant digits, so 0.1234567 reads 0.123457 and close
                // values can share one text.
                return QString::number(v);
            } else if constexpr (std::is_same_v<T, QString>) {
                // The quotes keep the string "1" apart from the number 1. Quotes inside the text
                // are not escaped, so this is for reading, not for parsing back.
                return QLatin1Char('"') + v + QLatin1Char('"');
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                // Two hex digits per byte: the bytes 1 and 255 print as bytes[01 ff].
                return QStringLiteral("bytes[") + QString::fromLatin1(v.toHex(' ')) + QLatin1Char(']');
            } else if constexpr (std::is_same_v<T, EncodableList>) {
                QStringList parts;
                for (const EncodableValue& item : v)
                    parts << item.toDebugString();
                return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
            } else if constexpr (std::is_same_v<T, EncodableMap>) {
                QStringList parts;
                for (const auto& [key, item] : v)
                    parts << key.toDebugString() + QStringLiteral(": ") + item.toDebugString();
                return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
            } else {
                return joinNumbers(v);
            }
        },
        _value);
}

void PrintTo(const EncodableValue& value, std::ostream* out) { *out << value.toDebugString().toStdString(); }
