/*
 * Orders dua categories and derives what their cards show: a name without its number, an Arabic
 * word and a pair of colours. The functions are pure and share one convention, a category name
 * that may start with a number such as "12. Travel". number() reads that prefix for sorting,
 * displayName() removes it, and arabicWord() relies on displayName() and normalizedKey() to find
 * its table entry.
 */
#include "ui/features/content/view_models/dua_categories.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace DuaCategories {

qint64 number(const QString& name)
{
    qint64 value = 0;
    bool seen = false;
    for (const QChar c : name) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            seen = true;
            const int digit = c.unicode() - '0';
            constexpr qint64 top = std::numeric_limits<qint64>::max();
            // The test runs before the multiplication because signed overflow is undefined. Once
            // the value has reached the top it stays there, as the top is larger than a tenth of
            // itself.
            value = value > (top - digit) / 10 ? top : value * 10 + digit;
        } else if (seen) {
            // Stops at the first character after the run, so "3 of 10" gives 3 and not 310.
            break;
        }
    }
    // The fallback places unnumbered names after those numbered below 9999.
    return seen ? value : 9999;
}

QList<DuaCategory> sorted(QList<DuaCategory> categories)
{
    // A stable sort is needed because unnumbered categories share one number and would otherwise
    // change places.
    std::stable_sort(categories.begin(), categories.end(),
        [](const DuaCategory& a, const DuaCategory& b) { return number(a.name) < number(b.name); });
    return categories;
}

QString displayName(const QString& name)
{
    // The separator is optional and at most one is removed, so "7 Travel" and "7-Travel" both give
    // "Travel". A name made of digits alone becomes empty.
    static const QRegularExpression prefix(QStringLiteral("^\\s*\\d+\\s*[.\\-)]?\\s*"));
    QString shown = name;
    return shown.replace(prefix, QString());
}

QString normalizedKey(const QString& text)
{
    // Accented and non-Latin letters are dropped, not converted, so a wholly Arabic name gives an
    // empty key.
    QString key;
    for (const QChar c : text.toLower())
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            key.append(c);
    return key;
}

QString arabicWord(const QString& name)
{
    // Keys must be written in normalizedKey() form or they can never match: "12. Food & Drink" is
    // looked up as "fooddrink".
    static const QHash<QString, QString> byKey {
        { "duasfortheummah", "أَدْعِيَة لِلْأُمَّة" }, { "morning", "الصَّبَاح" }, { "evening", "المَسَاء" },
        { "beforesleep", "قَبْلَ النَّوْم" }, { "tahajjud", "التَّهَجُّد" }, { "salah", "الصَّلَاة" },
        { "aftersalah", "بَعْدَ الصَّلَاة" }, { "ruqyahillness", "الرُّقْيَة وَالمَرَض" },
        { "praisesofallah", "حَمْدُ اللَّه" }, { "salawat", "الصَّلَوَات" }, { "quranicduas", "أَدْعِيَة قُرْآنِيَّة" },
        { "sunnahduas", "أَدْعِيَة نَبَوِيَّة" }, { "istighfar", "الِاسْتِغْفَار" },
        { "dhikrforalltimes", "ذِكْر لِكُلِّ وَقْت" }, { "namesofallah", "أَسْمَاء اللَّه" },
        { "greatestnames", "الِاسْم الأَعْظَم" }, { "loverespect", "الحُبّ وَالِاحْتِرَام" }, { "greatness", "العَظَمَة" },
        { "patiencegratitude", "الصَّبْر وَالشُّكْر" }, { "trust", "التَّوَكُّل" }, { "fear", "الخَوْف" },
        { "wakingup", "الِاسْتِيقَاظ" }, { "exams", "الِامْتِحَانَات" }, { "nightmares", "الكَوَابِيس" },
        { "clothes", "المَلَابِس" }, { "lavatorywudu", "الخَلَاء وَالوُضُوء" }, { "fooddrink", "الطَّعَام وَالشَّرَاب" },
        { "home", "البَيْت" }, { "adhanmasjid", "الأَذَان وَالمَسْجِد" }, { "istikharah", "الِاسْتِخَارَة" },
        { "gatherings", "المَجَالِس" }, { "difficultieshappiness", "الشِّدَّة وَالفَرَح" },
        { "protectionofiman", "حِفْظ الإِيمَان" }, { "hajjumrah", "الحَجّ وَالعُمْرَة" }, { "travel", "السَّفَر" },
        { "moneyshopping", "المَال وَالتَّسَوُّق" }, { "socialinteractions", "التَّعَامُل الِاجْتِمَاعِيّ" },
        { "marriagechildren", "الزَّوَاج وَالأَوْلَاد" }, { "death", "المَوْت" }, { "nature", "الطَّبِيعَة" },
        { "ramadan", "رَمَضَان" },
    };
    // A list and not a hash, because order decides: "Morning Prayer" contains two keywords and
    // takes the word for "morning", which stands first. Put a more specific keyword ahead of a
    // general one.
    static const QList<std::pair<QString, QString>> byKeyword {
        { "ummah", "أُمَّة" }, { "morning", "الصَّبَاح" }, { "evening", "المَسَاء" }, { "sleep", "النَّوْم" },
        { "salah", "الصَّلَاة" }, { "prayer", "الصَّلَاة" }, { "quran", "القُرْآن" }, { "sunnah", "السُّنَّة" },
        { "travel", "السَّفَر" }, { "journey", "السَّفَر" }, { "food", "الطَّعَام" }, { "eating", "الطَّعَام" },
        { "home", "البَيْت" }, { "house", "البَيْت" },
    };
    const auto found = byKey.constFind(normalizedKey(displayName(name)));
    if (found != byKey.cend())
        return *found;
    // Keywords are sought in the whole name, spaces and number included, and also match inside
    // longer words.
    const QString lowered = name.toLower();
    for (const auto& [keyword, word] : byKeyword)
        if (lowered.contains(keyword))
            return word;
    return QStringLiteral("دُعَاء");
}

std::array<QColor, 2> gradient(int position)
{
    static constexpr std::array<std::array<QRgb, 2>, 8> pairs { { { 0xFFA66BFF, 0xFF7B3FE0 }, { 0xFF54A8FF, 0xFF2E6FD9 },
        { 0xFFFF8A5B, 0xFFE6572E }, { 0xFF3ED598, 0xFF1EA672 }, { 0xFFFF6F91, 0xFFE0466E }, { 0xFFFFC247, 0xFFF29B1E },
        { 0xFF2DE0D1, 0xFF15A69B }, { 0xFF7C8CFF, 0xFF4C5FDB } } };
    // The remainder of a negative number is negative in C++, so 8 is added and the remainder taken
    // again: -1 gives 7, 8 gives 0 and 10 gives 2.
    const auto& pair = pairs[static_cast<std::size_t>(((position % 8) + 8) % 8)];
    return { QColor::fromRgba(pair[0]), QColor::fromRgba(pair[1]) };
}

} // namespace DuaCategories
