/*
 * Builds the fixed list of achievements, each with its texts, target, category, badge glyph and
 * colour. achievementCatalogue() calls entry() once per row, and entry() turns the plain literals
 * into Qt types and gets the badge from AchievementIcon::glyph. No progress is kept or counted
 * here; a row only states its target. The list is made anew on each call, so a caller may change
 * its copy without touching another's.
 */
#include "domain/models/achievement.h"

#include "ui/core/theme/app_fonts.h"

namespace {

// Material palette shade 500 of the named colours; pink accent is A200.
namespace MaterialColor {
// A QRgb is laid out as 0xAARRGGBB, so the leading FF is full opacity; this one is alpha 255, red
// 255, green 152 and blue 0. Without the FF the alpha would be 0 and the colour fully transparent,
// because entry() keeps the alpha it is given.
constexpr QRgb orange = 0xFFFF9800;
constexpr QRgb green = 0xFF4CAF50;
constexpr QRgb blue = 0xFF2196F3;
constexpr QRgb indigo = 0xFF3F51B5;
constexpr QRgb amber = 0xFFFFC107;
constexpr QRgb deepOrange = 0xFFFF5722;
constexpr QRgb purple = 0xFF9C27B0;
constexpr QRgb deepPurple = 0xFF673AB7;
constexpr QRgb pink = 0xFFE91E63;
constexpr QRgb pinkAccent = 0xFFFF4081;
constexpr QRgb teal = 0xFF009688;
constexpr QRgb lightGreen = 0xFF8BC34A;
constexpr QRgb brown = 0xFF795548;
constexpr QRgb cyan = 0xFF00BCD4;
constexpr QRgb blueGrey = 0xFF607D8B;
}  // namespace MaterialColor

// Code points of the badge font's glyphs, read from its cmap.
namespace Glyph {
// The values lie in Unicode's private use area (E000 to F8FF), where a number has a meaning only
// inside one font. They have to be looked up again, all together, if AchievementIcon::glyph is
// given another font. Each fits in a single UTF-16 unit.
constexpr int wbSunny = 0xE430;
constexpr int checkCircle = 0xE86C;
constexpr int calendarToday = 0xE935;
constexpr int calendarMonth = 0xEBCC;
constexpr int militaryTech = 0xEA3F;
constexpr int wbTwilight = 0xE1C6;
constexpr int shieldMoon = 0xEAA9;
constexpr int autoAwesome = 0xE65F;
constexpr int localFireDepartment = 0xEF55;
constexpr int whatshot = 0xE80E;
constexpr int emojiEvents = 0xEA23;
constexpr int bolt = 0xEA0B;
constexpr int diamond = 0xEAD5;
constexpr int workspacePremium = 0xE7AF;
constexpr int menuBook = 0xEA19;
constexpr int school = 0xE80C;
constexpr int autoStories = 0xE666;
constexpr int favoriteBorder = 0xE87E;
// Used by both dua_devotee and dedicated. Several other glyphs serve two rows as well, so a glyph
// does not identify an achievement; its id does.
constexpr int favorite = 0xE87D;
constexpr int volunteerActivism = 0xEA70;
constexpr int localFlorist = 0xE545;
constexpr int importContacts = 0xE0E0;
constexpr int libraryBooks = 0xE02F;
constexpr int collectionsBookmark = 0xE431;
constexpr int eventRepeat = 0xEB7B;
constexpr int eco = 0xEA35;
constexpr int localLibrary = 0xE54B;
constexpr int radioButtonChecked = 0xE837;
constexpr int allInclusive = 0xEB3D;
constexpr int selfImprovement = 0xEA78;
constexpr int brightness7 = 0xE3AC;
constexpr int explore = 0xE87A;
constexpr int navigation = 0xE55D;
constexpr int widgets = 0xE1BD;
constexpr int dashboardCustomize = 0xE99B;
constexpr int wavingHand = 0xE766;
constexpr int replay = 0xE042;
constexpr int repeat = 0xE040;
constexpr int loyalty = 0xE89A;
constexpr int rocketLaunch = 0xEB9B;
constexpr int eventAvailable = 0xE614;
constexpr int dateRange = 0xE916;
constexpr int trendingUp = 0xE8E5;
constexpr int accessTimeFilled = 0xEFD6;
constexpr int cake = 0xE7E9;
constexpr int verified = 0xEF76;
}  // namespace Glyph

// The four texts share one type, target and glyph are both int, and a QRgb converts to int and
// back, so swapped arguments can compile. Check a new row against this parameter order.
Achievement entry(const char* id, const char* title, const char* description, int target, const char* category,
                  int glyph, QRgb color)
{
    // A member not assigned below keeps its default from Achievement.
    Achievement achievement;
    // fromUtf8 copies the text, so the achievement does not depend on the literal, and a title
    // with characters beyond ASCII would come through intact.
    achievement.id = QString::fromUtf8(id);
    achievement.title = QString::fromUtf8(title);
    achievement.description = QString::fromUtf8(description);
    achievement.target = target;
    achievement.category = QString::fromUtf8(category);
    // The parameter is a bare number; AchievementIcon::glyph adds the font it has to be drawn
    // with.
    achievement.icon = AchievementIcon::glyph(glyph);
    // fromRgba takes the alpha from the top byte, whereas the QColor constructor from a QRgb
    // ignores it and makes the colour opaque.
    achievement.color = QColor::fromRgba(color);
    return achievement;
}

}  // namespace

// Pairs the code point with the font these numbers belong to and leaves the third member empty.
// The braces fill the members by position, so their order in AchievementIcon matters.
AchievementIcon AchievementIcon::glyph(int codePoint) { return {codePoint, AppFonts::materialIconsRound, std::nullopt}; }

// The unit of target changes with the row. perfect_week wants 7 separate days, while streak_7
// wants 1, since reaching the streak is one event whatever its length; quran_streak_30 is 1 for
// the same reason. The rows about how long the user has had the app count days, so two_years is
// 730, which is 2 times 365, and half_year is 180.
QList<Achievement> achievementCatalogue()
{
    using namespace MaterialColor;
    // Rows of one category stand together, and the category is typed out in each row, so a
    // misspelt one would form a group of its own. Where a description names the number, it must
    // change together with the target: hadith_reader has 10 in both, and quran_khatm has 6236 and
    // "6,236". Bare colour names come from MaterialColor; the other colours are literals in the
    // same layout and need their leading FF too. Colours repeat, as 0xFFFFD700 does in four rows,
    // but each id is used once and a new row needs a fresh one.
    return {
        entry("first_prayer", "First Steps", "Mark your very first prayer", 1, "prayer", Glyph::wbSunny, orange),
        entry("daily_complete", "Daily Devotion", "Complete all 5 daily prayers in a single day", 1, "prayer", Glyph::checkCircle, green),
        entry("perfect_week", "Perfect Week", "Complete all prayers for 7 days", 7, "prayer", Glyph::calendarToday, blue),
        entry("perfect_month", "Perfect Month", "Complete all prayers for 30 days", 30, "prayer", Glyph::calendarMonth, indigo),
        entry("perfect_100", "Centurion", "100 perfect prayer days", 100, "prayer", Glyph::militaryTech, 0xFFFFD700),
        entry("early_bird", "Early Bird", "Pray Fajr 10 times", 10, "prayer", Glyph::wbTwilight, amber),
        entry("fajr_warrior", "Fajr Warrior", "Pray Fajr 50 times", 50, "prayer", Glyph::shieldMoon, 0xFFE65100),
        entry("fajr_legend", "Fajr Legend", "Pray Fajr 200 times", 200, "prayer", Glyph::autoAwesome, 0xFFFF6F00),
        entry("streak_3", "Getting Started", "Reach a 3-day prayer streak", 1, "streak", Glyph::localFireDepartment, 0xFFC62828),
        entry("streak_7", "Week Warrior", "Reach a 7-day prayer streak", 1, "streak", Glyph::whatshot, deepOrange),
        entry("streak_14", "Fortnight Fighter", "Reach a 14-day prayer streak", 1, "streak", Glyph::localFireDepartment, purple),
        entry("streak_30", "Month Master", "Reach a 30-day prayer streak", 1, "streak", Glyph::emojiEvents, amber),
        entry("streak_60", "Two-Month Titan", "Reach a 60-day prayer streak", 1, "streak", Glyph::bolt, 0xFFFF6D00),
        entry("streak_100", "Century Champion", "Reach a 100-day prayer streak", 1, "streak", Glyph::diamond, 0xFF00BFA5),
        entry("streak_365", "Year of Devotion", "Reach a 365-day prayer streak", 1, "streak", Glyph::workspacePremium, 0xFFFFD700),
        entry("hadith_reader", "Knowledge Seeker", "Read 10 hadiths", 10, "learning", Glyph::menuBook, indigo),
        entry("hadith_scholar", "Hadith Scholar", "Read 50 hadiths", 50, "learning", Glyph::school, deepPurple),
        entry("hadith_hafiz", "Hadith Hafiz", "Read 200 hadiths", 200, "learning", Glyph::autoStories, 0xFF4A148C),
        entry("dua_reader", "Dua Explorer", "Read 10 duas", 10, "duas", Glyph::favoriteBorder, pink),
        entry("dua_devotee", "Dua Devotee", "Read 50 duas", 50, "duas", Glyph::favorite, pinkAccent),
        entry("dua_master", "Dua Master", "Read 200 duas", 200, "duas", Glyph::volunteerActivism, 0xFFAD1457),
        entry("dua_legend", "Dua Legend", "Read 1,000 duas", 1000, "duas", Glyph::localFlorist, 0xFF880E4F),
        entry("quran_first_ayah", "First Verse", "Read your first ayah of the Quran", 1, "quran", Glyph::importContacts, teal),
        entry("quran_ayahs_100", "Devoted Reader", "Read 100 ayahs of the Quran", 100, "quran", Glyph::libraryBooks, green),
        entry("quran_ayahs_1000", "Quran Companion", "Read 1,000 ayahs of the Quran", 1000, "quran", Glyph::collectionsBookmark, indigo),
        entry("quran_khatm", "Khatm", "Complete a full reading of the Quran (6,236 ayahs)", 6236, "quran", Glyph::workspacePremium, 0xFFFFD700),
        entry("quran_streak_7", "Week of Reading", "Hit your daily Quran goal 7 days in a row", 1, "quran", Glyph::eventRepeat, deepOrange),
        entry("quran_streak_30", "Month of Reading", "Hit your daily Quran goal 30 days in a row", 1, "quran", Glyph::militaryTech, amber),
        entry("quran_streak_60", "Two Months of Reading", "Hit your daily Quran goal 60 days in a row", 1, "quran", Glyph::eco, lightGreen),
        entry("quran_streak_100", "Century of Recitation", "Hit your daily Quran goal 100 days in a row", 1, "quran", Glyph::diamond, blue),
        entry("quran_streak_365", "Year of the Quran", "Hit your daily Quran goal 365 days in a row", 1, "quran", Glyph::autoAwesome, deepPurple),
        entry("book_reader", "Bookworm", "Open your first book from the library", 1, "books", Glyph::menuBook, brown),
        entry("book_collector", "Book Collector", "Open 5 different books from the library", 5, "books", Glyph::localLibrary, deepOrange),
        entry("book_scholar", "Well-Read", "Open 15 different books from the library", 15, "books", Glyph::school, 0xFF4E342E),
        entry("tasbih_beginner", "Dhikr Beginner", "Complete 10 tasbih cycles", 10, "tasbih", Glyph::radioButtonChecked, teal),
        entry("tasbih_devoted", "Dhikr Devoted", "Complete 50 tasbih cycles", 50, "tasbih", Glyph::allInclusive, 0xFF00897B),
        entry("tasbih_master", "Dhikr Master", "Complete 100 tasbih cycles", 100, "tasbih", Glyph::selfImprovement, cyan),
        entry("tasbih_legend", "Dhikr Legend", "Complete 500 tasbih cycles", 500, "tasbih", Glyph::brightness7, 0xFF006064),
        entry("qibla_explorer", "Direction Finder", "Use Qibla compass 20 times", 20, "special", Glyph::explore, brown),
        entry("qibla_navigator", "Qibla Navigator", "Use Qibla compass 100 times", 100, "special", Glyph::navigation, 0xFF5D4037),
        entry("widget_user", "Widget Master", "Use widgets 10 times", 10, "special", Glyph::widgets, blueGrey),
        entry("widget_power_user", "Widget Power User", "Use widgets 50 times", 50, "special", Glyph::dashboardCustomize, 0xFF37474F),
        entry("first_launch", "Welcome!", "Open the app for the first time", 1, "loyalty", Glyph::wavingHand, 0xFF43A047),
        entry("coming_back", "Coming Back", "Open the app 10 times", 10, "loyalty", Glyph::replay, 0xFF1E88E5),
        entry("regular", "Regular", "Open the app 50 times", 50, "loyalty", Glyph::repeat, 0xFF5E35B1),
        entry("dedicated", "Dedicated", "Open the app 100 times", 100, "loyalty", Glyph::favorite, 0xFFD81B60),
        entry("loyal_user", "Loyal User", "Open the app 500 times", 500, "loyalty", Glyph::loyalty, 0xFFF4511E),
        entry("cant_stop", "Can't Stop!", "Open the app 1,000 times", 1000, "loyalty", Glyph::rocketLaunch, 0xFFFF6F00),
        entry("week_old", "One Week In", "Have the app for 7 days", 7, "loyalty", Glyph::eventAvailable, 0xFF66BB6A),
        entry("month_old", "One Month In", "Have the app for 30 days", 30, "loyalty", Glyph::dateRange, 0xFF42A5F5),
        entry("quarter_old", "Quarter Milestone", "Have the app for 90 days", 90, "loyalty", Glyph::trendingUp, 0xFFAB47BC),
        entry("half_year", "Half-Year Companion", "Have the app for 180 days", 180, "loyalty", Glyph::accessTimeFilled, 0xFFEC407A),
        entry("one_year", "One Year Strong", "Have the app for 365 days", 365, "loyalty", Glyph::cake, 0xFFE53935),
        entry("two_years", "OG Member", "Have the app for 2 years", 730, "loyalty", Glyph::verified, 0xFFFFD700),
    };
}
