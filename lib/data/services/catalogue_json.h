/*
 * Walks the catalogue's JSON in one forward pass and hands each object to a visitor as views into
 * the source, without building a tree. The scanner checks structure and escapes as it goes;
 * CatalogueText relies on that check when it decodes a value on demand. The views point into the
 * caller's buffer, which must outlive the scanner and any fields a visitor keeps. Reported offsets
 * can be stored to read part of the list again later. Malformed text throws when the scan reaches
 * it, so visits before that point have already happened.
 */
#pragma once

#include "utils/whole_number.h"

#include <QString>
#include <QStringView>

#include <charconv>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The reader of the offline catalogue files (an array of flat objects), over
// UTF-16 text (char16_t) or straight over the file's UTF-8 bytes (char), so a
// scan never has to decode the whole file first. Only the texts of the keys in
// CatalogueFields are kept; every other value, nested ones included, is skipped.

class CatalogueFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace catalogue_json {

inline int hexValue(char16_t u) { return hexDigitValue(u); }

inline void appendRun(QString& out, std::basic_string_view<char> run) { out += QString::fromUtf8(run.data(), qsizetype(run.size())); }
inline void appendRun(QString& out, std::basic_string_view<char16_t> run) { out += QStringView(run.data(), qsizetype(run.size())); }

} // namespace catalogue_json

// A text value as it stands in the JSON source; most catalogue texts carry no
// escapes, so they are read in place and decoded only when asked.
template <typename Char>
struct CatalogueText {
    // What stands between the quotes, with escapes still in it. It is a view and owns nothing.
    std::basic_string_view<Char> raw;
    bool escaped = false;
    // False for a missing key and for a value that is not a text. An empty text is present, with
    // an empty `raw`.
    bool present = false;

    // Copies the stretches between escapes whole and translates each escape: `a\nb` becomes `a`, a
    // line feed and `b`.
    QString decoded() const
    {
        QString out;
        if (!present)
            return out;
        if (!escaped) {
            catalogue_json::appendRun(out, raw);
            return out;
        }
        out.reserve(qsizetype(raw.size()));
        std::size_t runStart = 0;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != Char('\\'))
                continue;
            // Cutting UTF-8 at a backslash is sound, because that byte does not occur inside a
            // multi-byte character.
            catalogue_json::appendRun(out, raw.substr(runStart, i - runStart));
            // The scanner accepted the escape, so a character follows.
            const char16_t e = char16_t(raw[++i]);
            switch (e) {
            case u'b': out += QChar(u'\b'); break;
            case u'f': out += QChar(u'\f'); break;
            case u'n': out += QChar(u'\n'); break;
            case u'r': out += QChar(u'\r'); break;
            case u't': out += QChar(u'\t'); break;
            case u'u': {
                char16_t unit = 0;
                for (std::size_t k = 1; k <= 4; ++k)
                    unit = static_cast<char16_t>(unit * 16 + catalogue_json::hexValue(char16_t(raw[i + k])));
                // A character beyond 16 bits is written as two such escapes; the two units
                // appended in turn form its surrogate pair.
                out += QChar(unit);
                i += 4;
                break;
            }
            default: out += QChar(e); break; // \" \\ \/
            }
            runStart = i + 1;
        }
        catalogue_json::appendRun(out, raw.substr(runStart));
        return out;
    }

    // Compares with an ASCII text (codes) without decoding a plain value.
    bool equalsAscii(std::string_view ascii) const
    {
        if (!present)
            return false;
        if (escaped)
            return decoded() == QLatin1String(ascii.data(), qsizetype(ascii.size()));
        if (raw.size() != ascii.size())
            return false;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (char16_t(raw[i]) != char16_t(static_cast<unsigned char>(ascii[i])))
                return false;
        }
        return true;
    }

    bool equals(QStringView other) const
    {
        if (!present)
            return false;
        // UTF-16 source can be compared in place. UTF-8 bytes differ in number from UTF-16 units,
        // so that source is decoded first.
        if constexpr (sizeof(Char) == 2) {
            if (!escaped)
                return QStringView(raw.data(), qsizetype(raw.size())) == other;
        }
        return decoded() == other;
    }
};

// The fields the catalogue's readers use from one object.
template <typename Char>
struct CatalogueFields {
    CatalogueText<Char> name;
    CatalogueText<Char> countryCode;
    CatalogueText<Char> stateCode;
    CatalogueText<Char> isoCode;
    CatalogueText<Char> latitude;
    CatalogueText<Char> longitude;
};

// A decimal degree text read as a number; blanks around it are allowed.
template <typename Char>
std::optional<double> parseCatalogueDegrees(const CatalogueText<Char>& text)
{
    if (!text.present)
        return std::nullopt;
    // Declared out here because `copy` reads through a view of it; a plain text is copied straight
    // from the source.
    const QString decoded = text.escaped ? text.decoded() : QString();
    char buffer[64];
    std::size_t length = 0;
    auto copy = [&](auto view) -> bool {
        std::size_t begin = 0;
        std::size_t end = view.size();
        auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
        while (begin < end && blank(char16_t(view[begin])))
            ++begin;
        while (end > begin && blank(char16_t(view[end - 1])))
            --end;
        // from_chars does not accept a leading plus, so `+48.85` is passed on as `48.85`.
        if (begin < end && char16_t(view[begin]) == u'+')
            ++begin;
        // A blank text gives no number, and neither does one of 64 characters or more, which would
        // overrun the buffer.
        if (begin == end || end - begin >= sizeof buffer)
            return false;
        for (std::size_t i = begin; i < end; ++i) {
            const char16_t c = char16_t(view[i]);
            if (c >= 0x80)
                return false;
            buffer[length++] = static_cast<char>(c);
        }
        return true;
    };
    const bool copied = text.escaped
        ? copy(std::u16string_view(reinterpret_cast<const char16_t*>(decoded.utf16()), std::size_t(decoded.size())))
        : copy(text.raw);
    if (!copied)
        return std::nullopt;
    double value = 0;
    const char* end = buffer + length;
    // from_chars ignores the locale, so the decimal sign is a point on any device. It must also
    // use up the whole text: `48.85N` stops at the N and gives no number.
    const auto [stop, error] = std::from_chars(buffer, end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// Keeps a single read position. Each reading method leaves it just after what it consumed, which
// is what makes `position` usable inside a visit.
template <typename Char>
class CatalogueScanner {
public:
    using Fields = CatalogueFields<Char>;
    using Text = CatalogueText<Char>;

    explicit CatalogueScanner(std::basic_string_view<Char> text) : _data(text.data()), _size(text.size()) {}

    // Calls `visit(fields)` for each object in order until it answers false.
    // Throws CatalogueFormatError on malformed text.
    template <typename Visit>
    void forEachObject(Visit&& visit)
    {
        _skipSpace();
        _expect(u'[');
        bool stopped = false;
        _readSequence(u']', "',' or ']' expected", [&] {
            // New for each object, so a key that is missing stays absent instead of keeping the
            // previous object's value.
            Fields fields;
            _objectStart = _pos;
            _readObject(fields);
            stopped = !visit(fields);
            return !stopped;
        });
        // The sequence returns both at the closing bracket and after an early stop; the flag tells
        // them apart. After an early stop the rest of the text is neither read nor checked.
        if (!stopped)
            _finish();
    }

    // The objects of the list that lie between two offsets this scanner
    // reported (objectStart, position), in order.
    template <typename Visit>
    void forEachObjectBetween(std::size_t begin, std::size_t end, Visit&& visit)
    {
        // `begin` has to be the start of an object, not a point inside one. In
        // `[{"name":"A"},{"name":"B"}]` the second object spans 14 to 26, and these bounds visit
        // it alone.
        _pos = begin;
        while (true) {
            _skipSpace();
            if (_pos >= end)
                return;
            Fields fields;
            _objectStart = _pos;
            _readObject(fields);
            if (!visit(fields))
                return;
            _skipSpace();
            if (_pos < end && _peek() == u',')
                ++_pos;
        }
    }

    // Where the object last read starts, and where reading stands now (just
    // after that object inside a visit).
    std::size_t objectStart() const { return _objectStart; }
    std::size_t position() const { return _pos; }

private:
    [[noreturn]] void _fail(const char* what) const
    {
        throw CatalogueFormatError(std::string("Malformed catalogue JSON: ") + what + " at offset "
                                   + std::to_string(_pos));
    }
    // Goes through the unsigned type so that a UTF-8 byte such as 0xC3 stays 0x00C3 where char is
    // signed.
    char16_t _at(std::size_t pos) const { return char16_t(static_cast<std::make_unsigned_t<Char>>(_data[pos])); }
    // Answers 0 at the end of the text. No JSON value starts with that, so the caller's next check
    // fails instead of reading past the buffer.
    char16_t _peek() const { return _pos < _size ? _at(_pos) : 0; }
    char16_t _take()
    {
        if (_pos >= _size)
            _fail("unexpected end");
        return _at(_pos++);
    }
    void _expect(char16_t c)
    {
        if (_take() != c)
            _fail("unexpected character");
    }
    void _skipSpace()
    {
        while (_pos < _size) {
            const char16_t c = _at(_pos);
            if (c != u' ' && c != u'\n' && c != u'\r' && c != u'\t')
                return;
            ++_pos;
        }
    }
    void _finish()
    {
        _skipSpace();
        if (_pos != _size)
            _fail("text after the list");
    }

    Text _readString()
    {
        _expect(u'"');
        const std::size_t start = _pos;
        bool escaped = false;
        while (true) {
            // Most characters are plain: run over them in a tight loop.
            std::size_t pos = _pos;
            while (pos < _size) {
                const char16_t c = _at(pos);
                if (c == u'"' || c == u'\\' || c < 0x20)
                    break;
                ++pos;
            }
            _pos = pos;
            const char16_t c = _take();
            if (c == u'"')
                break;
            if (c < 0x20)
                _fail("control character in text");
            if (c == u'\\') {
                escaped = true;
                // Taking the character after the backslash at once keeps an escaped quote from
                // ending the text.
                const char16_t e = _take();
                if (e == u'u') {
                    for (int k = 0; k < 4; ++k) {
                        if (catalogue_json::hexValue(_take()) < 0)
                            _fail("bad \\u escape");
                    }
                } else if (e != u'"' && e != u'\\' && e != u'/' && e != u'b' && e != u'f' && e != u'n' && e != u'r'
                           && e != u't') {
                    _fail("bad escape");
                }
            }
        }
        // The position is now past the closing quote. For `"FR"` at offset 10, `start` is 11 and
        // `_pos` is 14, so the length is 14 - 1 - 11 = 2.
        return Text{std::basic_string_view<Char>(_data + start, _pos - 1 - start), escaped, true};
    }

    void _skipLiteral(const char16_t* word)
    {
        for (const char16_t* w = word; *w; ++w) {
            if (_take() != *w)
                _fail("bad literal");
        }
    }

    // Checks only which characters occur, not the form of the number, since the value is dropped.
    void _skipNumber()
    {
        const std::size_t start = _pos;
        while (_pos < _size) {
            const char16_t c = _at(_pos);
            if ((c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || c == u'.' || c == u'e' || c == u'E')
                ++_pos;
            else
                break;
        }
        if (_pos == start)
            _fail("value expected");
    }

    void _skipValue(int depth)
    {
        // Each nested list or object is one more recursive call, so the limit bounds stack use. A
        // field's value starts at depth 1, and a value at depth 65 is refused.
        if (depth > 64)
            _fail("nesting too deep");
        _skipSpace();
        switch (_peek()) {
        case u'"': _readString(); return;
        case u't': _skipLiteral(u"true"); return;
        case u'f': _skipLiteral(u"false"); return;
        case u'n': _skipLiteral(u"null"); return;
        case u'[':
            ++_pos;
            _readSequence(u']', "',' or ']' expected", [&] {
                _skipValue(depth + 1);
                return true;
            });
            return;
        case u'{':
            ++_pos;
            _readSequence(u'}', "',' or '}' expected", [&] {
                _readString();
                _skipSpace();
                _expect(u':');
                _skipValue(depth + 1);
                return true;
            });
            return;
        default: _skipNumber(); return;
        }
    }

    static Text* _slotFor(Fields& fields, const Text& key)
    {
        if (key.escaped) {
            const QString k = key.decoded();
            const std::u16string_view view(reinterpret_cast<const char16_t*>(k.utf16()), std::size_t(k.size()));
            return _slotNamed(fields, view);
        }
        return _slotNamed(fields, key.raw);
    }

    template <typename View>
    static Text* _slotNamed(Fields& fields, View k)
    {
        auto is = [&k](std::string_view word) {
            if (k.size() != word.size())
                return false;
            for (std::size_t i = 0; i < word.size(); ++i) {
                if (char16_t(k[i]) != char16_t(word[i]))
                    return false;
            }
            return true;
        };
        // Choosing by length first leaves at most two words to compare for a key.
        switch (k.size()) {
        case 4: return is("name") ? &fields.name : nullptr;
        case 7: return is("isoCode") ? &fields.isoCode : nullptr;
        case 8: return is("latitude") ? &fields.latitude : nullptr;
        case 9: return is("longitude") ? &fields.longitude : (is("stateCode") ? &fields.stateCode : nullptr);
        case 11: return is("countryCode") ? &fields.countryCode : nullptr;
        default: return nullptr;
        }
    }

    void _readObject(Fields& fields)
    {
        _expect(u'{');
        _readSequence(u'}', "',' or '}' expected", [&] {
            const Text key = _readString();
            _skipSpace();
            _expect(u':');
            _skipSpace();
            // Null for a key nobody reads; its value is still scanned, because the position has to
            // move past it.
            Text* slot = _slotFor(fields, key);
            if (_peek() == u'"') {
                const Text value = _readString();
                if (slot)
                    *slot = value;
            } else {
                _skipValue(1);
                // The last occurrence of a key counts, and only a text is a text.
                if (slot)
                    *slot = Text{};
            }
            return true;
        });
    }

    // The items of a list or object whose opening character was taken, up to
    // and with `close`, separated by commas; `item` answers false to stop early.
    template <typename Item>
    void _readSequence(char16_t close, const char* expected, Item&& item)
    {
        // After a comma another item must follow, so `[1,]` fails inside `item`. When `item` stops
        // early, the position stays right after it and the closing character is not consumed.
        _skipSpace();
        if (_peek() == close) {
            ++_pos;
            return;
        }
        while (true) {
            _skipSpace();
            if (!item())
                return;
            _skipSpace();
            const char16_t next = _take();
            if (next == close)
                return;
            if (next != u',')
                _fail(expected);
        }
    }

    const Char* _data;
    std::size_t _size;
    std::size_t _pos = 0;
    // Set just before an object is read, so inside a visit it belongs to the object being visited.
    std::size_t _objectStart = 0;
};
