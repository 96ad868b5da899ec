/*
 * Builds dua records from database rows, one column at a time. Both builders share two readers: an
 * absent or null text becomes an empty string, while the id has no fallback. A value of another
 * type throws LibraryTypeError, so no partly read record is returned.
 */
#include "domain/models/dua.h"

namespace {

QString duaText(const QVariantMap& row, const char* column)
{
    const QVariant value = row.value(QString::fromLatin1(column));
    // This must come before the type check, because a column that is missing from the row has no
    // text type and would throw.
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() != QMetaType::QString)
        throw LibraryTypeError(std::string("Column ") + column + " is not text");
    return value.toString();
}

qint64 duaId(const QVariantMap& row)
{
    const QVariant value = row.value(QStringLiteral("id"));
    // A missing id yields an invalid variant, which fails this test too, as does a 32-bit integer.
    if (value.typeId() != QMetaType::LongLong)
        throw LibraryTypeError("Column id is not an integer");
    return value.toLongLong();
}

} // namespace

Dua Dua::fromRow(const QVariantMap& row)
{
    Dua dua;
    dua.id = duaId(row);
    dua.category = duaText(row, "category");
    // duaText returns the same empty string for null and for empty text, so the row is asked
    // again: null gets the placeholder, a stored empty text stays empty.
    if (row.value(QStringLiteral("category")).isNull())
        dua.category = QStringLiteral("Unknown Category");
    dua.title = duaText(row, "title");
    dua.arabicText = duaText(row, "arabic_text");
    dua.englishTranslation = duaText(row, "english_translation");
    dua.transliteration = duaText(row, "transliteration");
    dua.reference = duaText(row, "reference");
    dua.arabicReference = duaText(row, "arabic_reference");
    dua.virtue = duaText(row, "virtue");
    dua.explanation = duaText(row, "explanation");
    duaText(row, "audio_url"); // type-checked, not kept
    return dua;
}

FeelingDua FeelingDua::fromRow(const QVariantMap& row)
{
    FeelingDua dua;
    dua.id = duaId(row);
    dua.title = duaText(row, "title");
    dua.arabicText = duaText(row, "arabic_text");
    dua.transliteration = duaText(row, "transliteration");
    dua.translation = duaText(row, "translation");
    dua.source = duaText(row, "source");
    dua.arabicReference = duaText(row, "arabic_reference");
    dua.virtue = duaText(row, "virtue");
    dua.explanation = duaText(row, "explanation");
    // These two reads only make a wrongly typed column throw; their results are dropped.
    duaText(row, "category");
    duaText(row, "audio_url");
    return dua;
}
