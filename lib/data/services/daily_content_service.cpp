/*
 * Picks one text from a fixed table by the day of the year and keeps the formatted result in the
 * preferences under two keys, one for the day and one for the text. getDailyContent returns the
 * stored text while the stored day is today's, and otherwise has _getDailyContent format a new one
 * and stores it.
 */
#include "data/services/daily_content_service.h"

#include "data/services/daily_content_shared.h"
#include "engine/app_clock.h"
#include "platform/preferences/preferences.h"
#include "utils/day_key.h"

#include <array>

namespace {

struct BuiltInDailyText {
    const char* category;
    const char* english;
    const char* source;
};

// Position decides the day, so reordering or inserting entries moves texts to other dates. The
// size is explicit: with fewer than 15 entries the rest would hold null pointers and show as blank
// text.
const std::array<BuiltInDailyText, 15> kBuiltInDailyTexts = {{
    {"Trust in Allah", kDailyTrustInAllahEnglish, "Quran 65:3"},
    {"Divine Mercy", kDailyNoBurdenEnglish, "Quran 2:286"},
    {"Fear of Allah", "And whoever is mindful of Allah, He will make a way out for them.", "Quran 65:2"},
    {"Righteous Deeds",
        "Whoever does righteous deeds, male or female, while being a believer, will enter Paradise "
        "and will not be wronged even as much as the speck on a date seed.",
        "Quran 4:124"},
    {"Divine Power",
        "It is He who created the heavens and the earth in truth. On the day He says 'Be', it is.", "Quran 6:73"},
    {"Good Character", "The best of you are those who have the best character.", "Hadith"},
    {"Seeking Knowledge", "Seeking knowledge is an obligation upon every Muslim.", "Hadith"},
    {"Compassion",
        "The merciful are shown mercy by the Most Merciful. Be merciful to those on the earth, "
        "and the One above the heavens will be merciful to you.",
        "Hadith"},
    {"Service to Others", kDailyMostBeneficialEnglish, "Hadith"},
    {"Charity", "Charity does not decrease wealth.", "Hadith"},
    {"Comprehensive Dua",
        "Our Lord, give us good in this world and good in the Hereafter, and protect us from the punishment of the Fire.",
        "Quran 2:201"},
    {"Ease and Guidance", "My Lord, expand for me my chest, and ease for me my task.", "Quran 20:25-26"},
    {"Comprehensive Supplication", "O Allah, I ask You for guidance, piety, chastity and contentment.", "Hadith"},
    {"Guidance and Mercy",
        "Our Lord, let not our hearts deviate after You have guided us, and grant us mercy from Yourself. "
        "Indeed, You are the Bestower.",
        "Quran 3:8"},
    {"Recognition of Allah",
        "Allah has ninety-nine names, one hundred less one; whoever comes to know them will enter Paradise.", "Hadith"},
}};

const QString kDailyContentDateKey = QStringLiteral("daily_content_date");
const QString kDailyHadithCacheKey = QStringLiteral("daily_hadith_cache");

} // namespace

QString DailyContentService::_getDailyContent()
{
    // On 1 February the day number is 31, and 31 % 15 = 1 picks "Divine Mercy". The cycle restarts
    // each 1 January at entry 0, wherever December left off.
    const int index = dailyContentIndex(AppClock::now(), static_cast<int>(kBuiltInDailyTexts.size()));
    const BuiltInDailyText& entry = kBuiltInDailyTexts[static_cast<std::size_t>(index)];
    return QString::fromUtf8(entry.category) + QStringLiteral("\n\"") + QString::fromUtf8(entry.english)
        + QStringLiteral("\"\n") + QString::fromUtf8(entry.source);
}

QCoro::Task<QString> DailyContentService::getDailyContent()
{
    Preferences& preferences = Preferences::instance();
    const QString today = dayKey(AppClock::today());
    if (preferences.getString(kDailyContentDateKey) == today) {
        const QString cached = preferences.getString(kDailyHadithCacheKey, QString());
        // An empty text under today's date counts as no cache and is picked again.
        if (!cached.isEmpty())
            co_return cached;
    }
    const QString content = _getDailyContent();
    // The text is written before the date that vouches for it. In the other order, a failure
    // between the two writes would leave yesterday's text marked as today's and served until the
    // date changes.
    preferences.setString(kDailyHadithCacheKey, content);
    preferences.setString(kDailyContentDateKey, today);
    co_return content;
}
