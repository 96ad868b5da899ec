/*
 * Builds the plain texts for sharing a dua, a feeling's dua or a hadith by adding lines to one
 * string. Each builder writes its heading, then the blocks that have content, then the footer, and
 * returns the text trimmed, so the line breaks left at the end do not show. A text block brings
 * its own blank line with it, so a skipped block takes its spacing along.
 */
#include "ui/features/content/view_models/library_share_texts.h"

namespace {

// An empty line argument adds just the break, which is how the builders make blank lines.
void shareLine(QString& text, const QString& line) { text += line + QLatin1Char('\n'); }

// An absent value and an empty string count alike, so callers may dereference once this returns
// true.
bool shareHas(const std::optional<QString>& value) { return value && !value->isEmpty(); }

} // namespace

namespace LibraryShareTexts {

QString footer(const QUrl& storeLink)
{
    return QStringLiteral("From Velunor - your companion for prayer, du'a, and dhikr.\nGet it here: ")
        + storeLink.toString();
}

QString dua(const Dua& dua, const QUrl& storeLink)
{
    QString text;
    shareLine(text, QStringLiteral("🤲 ") + dua.category);
    shareLine(text, {});
    if (!dua.arabicText.isEmpty()) {
        shareLine(text, dua.arabicText);
        shareLine(text, {});
    }
    if (!dua.transliteration.isEmpty()) {
        shareLine(text, QStringLiteral("Transliteration: ") + dua.transliteration);
        shareLine(text, {});
    }
    if (!dua.englishTranslation.isEmpty()) {
        shareLine(text, QStringLiteral("Translation: ") + dua.englishTranslation);
        shareLine(text, {});
    }
    if (!dua.reference.isEmpty())
        shareLine(text, QStringLiteral("📚 ") + dua.reference);
    shareLine(text, {});
    shareLine(text, footer(storeLink));
    return text.trimmed();
}

QString feelingDua(const QString& feeling, const FeelingDua& dua, const QUrl& storeLink)
{
    QString text;
    shareLine(text, QStringLiteral("🤲 When You're Feeling ") + feeling);
    if (!dua.title.isEmpty())
        shareLine(text, QStringLiteral("📌 ") + dua.title);
    shareLine(text, {});
    if (!dua.arabicText.isEmpty()) {
        shareLine(text, dua.arabicText);
        shareLine(text, {});
    }
    if (!dua.transliteration.isEmpty()) {
        shareLine(text, QStringLiteral("Transliteration: ") + dua.transliteration);
        shareLine(text, {});
    }
    // The translation line is written without a test, while title, Arabic text, transliteration
    // and source are dropped when empty.
    shareLine(text, QStringLiteral("Translation: ") + dua.translation);
    shareLine(text, {});
    if (!dua.source.isEmpty())
        shareLine(text, QStringLiteral("📚 ") + dua.source);
    shareLine(text, {});
    shareLine(text, footer(storeLink));
    return text.trimmed();
}

QString hadith(const Hadith& hadith, const QString& collectionTitle, const QUrl& storeLink)
{
    QString text;
    const QString number = hadith.hadithNumber ? QString::number(*hadith.hadithNumber) : QString();
    // The collection field only decides whether the line appears; the words are the title handed
    // in by the caller.
    if (hadith.collection)
        shareLine(text, QStringLiteral("📖 ") + collectionTitle);
    if (shareHas(hadith.chapterEnglish))
        shareLine(text, QStringLiteral("📑 Chapter: ") + *hadith.chapterEnglish);
    if (hadith.hadithNumber)
        shareLine(text, QStringLiteral("🔢 Hadith #") + number);
    if (shareHas(hadith.headingEnglish))
        shareLine(text, QStringLiteral("📌 ") + *hadith.headingEnglish);
    shareLine(text, {});
    // Pointers spare a copy of each optional, which a braced list of values would make. The first
    // star gives the optional, the second its string, and shareHas guards the second.
    for (const std::optional<QString>* block : { &hadith.englishNarrator, &hadith.englishText, &hadith.arabicText }) {
        if (shareHas(*block)) {
            shareLine(text, **block);
            shareLine(text, {});
        }
    }
    if (shareHas(hadith.status))
        shareLine(text, QStringLiteral("Status: ") + *hadith.status);
    shareLine(text, {});
    shareLine(text, QStringLiteral("- ") + collectionTitle + QStringLiteral(", Hadith ") + number);
    shareLine(text, {});
    shareLine(text, footer(storeLink));
    return text.trimmed();
}

} // namespace LibraryShareTexts
