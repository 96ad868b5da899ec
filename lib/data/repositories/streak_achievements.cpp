// Achievements of StreakRepository: the stored set against the catalogue, the
// check that unlocks them and the reversal after an unmark.
#include "data/repositories/streak_repository.h"

#include "app/service_locator.h"
#include "data/repositories/achievement_notification_repository.h"
#include "data/repositories/activity_tracker_repository.h"
#include "data/repositories/quran_reading_repository.h"
#include "data/services/app_log.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/serial_chain.h"
#include "platform/box_store/box_store.h"
#include "platform/preferences/preferences.h"
#include "utils/iso_time.h"

#include <QSet>

#include <array>
#include <cmath>

// What _loadAchievements hands on. Both the check and the reversal stop when `saveable` is false,
// while getAchievements shows the list either way.
struct StreakRepository::AchievementSet {
    QList<Achievement> achievements;
    // False when the stored set could not be read: the catalogue stands in, and no check may save it.
    bool saveable = true;
};

namespace {

Box& achievementBox() { return BoxStore::instance().openBox(QString::fromLatin1(StreakRepository::achievementsBoxName)); }

QVariantMap entriesOf(const QList<Achievement>& achievements)
{
    // Keyed by id, so if a list held the same id twice the later record would win.
    QVariantMap entries;
    for (const Achievement& achievement : achievements)
        entries.insert(achievement.id, QVariant::fromValue(achievement));
    return entries;
}

QList<Achievement> storedAchievements()
{
    QList<Achievement> achievements;
    for (const QVariant& value : achievementBox().values()) {
        // One foreign record fails the whole read. A partial list would make the skipped ids look
        // missing, and _loadAchievements would then write fresh catalogue entries over them.
        if (value.metaType() != QMetaType::fromType<Achievement>())
            throw BoxStoreError("A stored achievement is not an achievement record");
        achievements << value.value<Achievement>();
    }
    return achievements;
}

// The present figures of one check. A figure whose source failed is absent,
// and the achievements it measures are left as they are.
struct Figures {
    int todayMarks = 0;
    int run = 0;
    // Holds only the counters that could be read, so a failed one is absent rather than 0.
    QMap<QString, int> counters;
    std::optional<int> distinctAyahs;
    std::optional<int> quranRun;

    std::optional<int> counter(const char* name) const
    {
        const auto found = counters.constFind(QString::fromLatin1(name));
        return found == counters.constEnd() ? std::nullopt : std::optional<int>(*found);
    }
};

// The outcome for one achievement: `current` becomes its stored progress and `reached` its
// unlocked state.
struct Measure {
    int current;
    bool reached;
};

// A figure compared with the achievement's stored target.
std::optional<Measure> againstTarget(std::optional<int> figure, int target)
{
    if (!figure)
        return std::nullopt;
    return Measure{*figure, *figure >= target};
}

// Reached or not at a fixed threshold, whatever the stored target says.
std::optional<Measure> reachedAt(std::optional<int> figure, int threshold)
{
    if (!figure)
        return std::nullopt;
    // The progress is a plain 0 or 1: a run of 5 against 7 gives 0 and not reached, a run of 7
    // gives 1 and reached.
    return Measure{*figure >= threshold ? 1 : 0, *figure >= threshold};
}

// A figure that must reach a fixed threshold, kept as the progress value.
std::optional<Measure> countedTo(std::optional<int> figure, int threshold)
{
    if (!figure)
        return std::nullopt;
    // Unlike reachedAt, this keeps the figure itself: 12 opens against 50 give progress 12, not
    // reached.
    return Measure{*figure, *figure >= threshold};
}

// None means that the id is not in this table, which lets measure() go on to the next one.
template <std::size_t N>
std::optional<int> thresholdOf(const QString& id, const std::array<std::pair<const char*, int>, N>& table)
{
    for (const auto& [name, threshold] : table) {
        if (id == QLatin1String(name))
            return threshold;
    }
    return std::nullopt;
}

// Finds the figure an achievement depends on by its id and compares it. None comes back both for
// an unknown id and for an absent figure, and the caller then leaves the achievement as it is.
std::optional<Measure> measure(const Achievement& achievement, const Figures& figures)
{
    static const std::array<std::pair<const char*, int>, 7> runs{
        {{"streak_3", 3}, {"streak_7", 7}, {"streak_14", 14}, {"streak_30", 30}, {"streak_60", 60}, {"streak_100", 100}, {"streak_365", 365}}};
    static const std::array<std::pair<const char*, int>, 5> quranRuns{{{"quran_streak_7", 7}, {"quran_streak_30", 30},
        {"quran_streak_60", 60}, {"quran_streak_100", 100}, {"quran_streak_365", 365}}};
    static const std::array<std::pair<const char*, int>, 6> opens{{{"first_launch", 1}, {"coming_back", 10},
        {"regular", 50}, {"dedicated", 100}, {"loyal_user", 500}, {"cant_stop", 1000}}};
    static const std::array<std::pair<const char*, int>, 6> ages{{{"week_old", 7}, {"month_old", 30},
        {"quarter_old", 90}, {"half_year", 180}, {"one_year", 365}, {"two_years", 730}}};
    struct CounterRow {
        QStringList ids;
        const char* counter;
    };
    // The counter names must match those in readFigures letter for letter. A name without a
    // partner there would always read as absent, and its achievements would never progress.
    static const std::array<CounterRow, 8> counterRows{{
        {{"perfect_week", "perfect_month", "perfect_100"}, "perfectDays"},
        {{"early_bird", "fajr_warrior", "fajr_legend"}, "fajrCount"},
        {{"hadith_reader", "hadith_scholar", "hadith_hafiz"}, "hadithRead"},
        {{"dua_reader", "dua_devotee", "dua_master", "dua_legend"}, "duaRead"},
        {{"book_reader", "book_collector", "book_scholar"}, "booksOpened"},
        {{"tasbih_beginner", "tasbih_devoted", "tasbih_master", "tasbih_legend"}, "tasbihCycles"},
        {{"qibla_explorer", "qibla_navigator"}, "qiblaUsed"},
        {{"widget_user", "widget_power_user"}, "widgetUsed"},
    }};

    const QString& id = achievement.id;
    // The figure is cut to 0 or 1 before the comparison, so this fits a stored target of 1; a
    // higher one could not be reached.
    if (id == QLatin1String("first_prayer"))
        return againstTarget(figures.todayMarks >= 1 ? 1 : 0, achievement.target);
    // Five marks today count as 1 and four as 0, so partial progress through the day does not
    // show.
    if (id == QLatin1String("daily_complete"))
        return againstTarget(figures.todayMarks >= 5 ? 1 : 0, achievement.target);
    if (id == QLatin1String("quran_first_ayah")) {
        // Tested before the value is used, so that an unread Quran store stays absent instead of
        // passing for zero ayahs.
        if (!figures.distinctAyahs)
            return std::nullopt;
        return againstTarget(*figures.distinctAyahs >= 1 ? 1 : 0, achievement.target);
    }
    if (id == QLatin1String("quran_ayahs_100") || id == QLatin1String("quran_ayahs_1000") || id == QLatin1String("quran_khatm"))
        return againstTarget(figures.distinctAyahs, achievement.target);
    // The prayer run comes from the record and is always present, while the Quran run below can be
    // absent.
    if (const auto threshold = thresholdOf(id, runs))
        return reachedAt(figures.run, *threshold);
    if (const auto threshold = thresholdOf(id, quranRuns))
        return reachedAt(figures.quranRun, *threshold);
    if (const auto threshold = thresholdOf(id, opens))
        return countedTo(figures.counter("appOpens"), *threshold);
    if (const auto threshold = thresholdOf(id, ages))
        return countedTo(figures.counter("daysSinceInstall"), *threshold);
    // Achievements in one row share a counter and differ only in their stored target.
    for (const CounterRow& row : counterRows) {
        if (row.ids.contains(id))
            return againstTarget(figures.counter(row.counter), achievement.target);
    }
    return std::nullopt;
}

// Each figure on its own: a failing counter or Quran store leaves only its own achievements unmeasured.
QCoro::Task<Figures> readFigures(const PrayerStreak& record)
{
    Figures figures;
    // The record comes by reference, so it is read completely before the first co_await.
    figures.todayMarks = record.completedToday();
    figures.run = record.currentStreak;
    const std::shared_ptr<ActivityTrackerRepository> counters = sl.get<ActivityTrackerRepository>();
    using Getter = QCoro::Task<int> (ActivityTrackerRepository::*)();
    // Member pointers let one loop call all the getters under the same error handling. Each name
    // is the key that measure() looks up.
    const std::array<std::pair<const char*, Getter>, 10> getters{{
        {"hadithRead", &ActivityTrackerRepository::getHadithReadCount},
        {"duaRead", &ActivityTrackerRepository::getDuaReadCount},
        {"tasbihCycles", &ActivityTrackerRepository::getTasbihCyclesCount},
        {"booksOpened", &ActivityTrackerRepository::getBooksOpenedCount},
        {"qiblaUsed", &ActivityTrackerRepository::getQiblaUsedCount},
        {"widgetUsed", &ActivityTrackerRepository::getWidgetUsedCount},
        {"fajrCount", &ActivityTrackerRepository::getFajrCount},
        {"perfectDays", &ActivityTrackerRepository::getPerfectDaysCount},
        {"appOpens", &ActivityTrackerRepository::getAppOpenCount},
        {"daysSinceInstall", &ActivityTrackerRepository::getDaysSinceInstall},
    }};
    for (const auto& [name, getter] : getters) {
        // The try sits inside the loop, so one failing getter is logged and the others are still
        // read.
        try {
            auto reading = ((*counters).*getter)();
            const int value = co_await reading;
            figures.counters.insert(QString::fromLatin1(name), value);
        } catch (const std::exception& error) {
            consolePrint(QStringLiteral("⚠️ Achievement figure %1 unavailable: %2").arg(QLatin1String(name), QString::fromUtf8(error.what())));
        }
    }
    try {
        auto loading = sl.get<QuranReadingRepository>()->load();
        const QuranReadingProgress progress = co_await loading;
        // The union over the days counts a repeated ayah once: A and B on one day, B and C on the
        // next give 3.
        QSet<QString> ayahs;
        for (const QuranReadingDay& day : progress.days)
            ayahs.unite(QSet<QString>(day.ayahs.cbegin(), day.ayahs.cend()));
        figures.distinctAyahs = int(ayahs.size());
        figures.quranRun = progress.streak(AppClock::now());
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("⚠️ Achievement figure Quran progress unavailable: ") + QString::fromUtf8(error.what()));
    }
    co_return figures;
}

}  // namespace

QList<Achievement> StreakRepository::_getDefaultAchievements() { return achievementCatalogue(); }

// Lays the older JSON record over the catalogue entry of the same id. A field of the wrong type
// mostly throws, which makes the caller give up the whole carry-over rather than store part of it.
Achievement StreakRepository::_achievementFromJson(const nlohmann::json& map)
{
    if (!map.is_object())
        throw std::runtime_error("an older achievement is not an object");
    // Missing and null both give none; a value of another type throws.
    const auto text = [&](const char* key) -> std::optional<QString> {
        const auto found = map.find(key);
        if (found == map.end() || found->is_null())
            return std::nullopt;
        return QString::fromStdString(found->get<std::string>());
    };
    // Read as double, so 7 and 7.0 are both accepted.
    const auto number = [&](const char* key) -> std::optional<double> {
        const auto found = map.find(key);
        if (found == map.end() || found->is_null())
            return std::nullopt;
        return found->get<double>();
    };

    const std::optional<QString> id = text("id");
    Achievement achievement;
    bool inCatalogue = false;
    // Starting from the catalogue entry gives fields absent from the JSON their current defaults.
    for (const Achievement& entry : achievementCatalogue()) {
        if (id && entry.id == *id) {
            achievement = entry;
            inCatalogue = true;
        }
    }
    // An id outside the catalogue is still carried over here; the load after the carry-over
    // removes it as retired.
    if (!inCatalogue) {
        achievement = Achievement();
        achievement.id = id.value_or(QStringLiteral("unknown"));
    }
    achievement.title = text("title").value_or(inCatalogue ? achievement.title : QString());
    achievement.description = text("description").value_or(inCatalogue ? achievement.description : QString());
    // An opaque ARGB colour such as 4278190080 exceeds a signed 32-bit int, hence the step through
    // 64 bits before the unsigned QRgb.
    if (const auto color = number("color"))
        achievement.color = QColor::fromRgba(QRgb(qint64(*color)));
    // Fractions are cut towards zero: 6.9 becomes 6.
    if (const auto target = number("target"))
        achievement.target = int(std::trunc(*target));
    if (const auto current = number("current"))
        achievement.current = int(std::trunc(*current));
    if (const auto found = map.find("isUnlocked"); found != map.end() && !found->is_null())
        achievement.isUnlocked = found->get<bool>();
    if (const auto category = text("category"))
        achievement.category = *category;
    achievement.unlockedDate = std::nullopt;
    // More lenient than the other fields: a date that is not text or does not parse is dropped,
    // and the achievement keeps its unlocked state.
    if (const auto date = map.find("unlockedDate"); date != map.end() && date->is_string()) {
        if (const auto parsed = parseIsoDateTime(QString::fromStdString(date->get<std::string>())))
            achievement.unlockedDate = parsed->time;
    }
    const std::optional<double> icon = number("icon");
    // The icon never comes from the catalogue entry: a missing code or 58136 gives the star, any
    // other code the home glyph.
    achievement.icon = AchievementIcon::glyph(!icon || qint64(*icon) == 58136 ? AchievementIcon::starCodePoint
                                                                             : AchievementIcon::homeCodePoint);
    return achievement;
}

// An empty box is filled from the older preference or, without one, from the catalogue. A filled
// box is read and matched to the catalogue by id. If reading or carrying over fails, the catalogue
// is returned for display only.
QCoro::Task<StreakRepository::AchievementSet> StreakRepository::_loadAchievements()
{
    Box& box = achievementBox();
    const QList<Achievement> catalogue = achievementCatalogue();
    if (box.isEmpty()) {
        const std::optional<QString> legacy = Preferences::instance().getString(QString::fromLatin1(legacyAchievementsKey));
        if (!legacy) {
            box.putAll(entriesOf(catalogue));
            co_return AchievementSet{catalogue, true};
        }
        try {
            const nlohmann::json list = nlohmann::json::parse(legacy->toStdString());
            if (!list.is_array())
                throw std::runtime_error("the older achievements are not a list");
            // Keyed by id, so a duplicate in the older list collapses to its last record.
            QVariantMap entries;
            for (const nlohmann::json& item : list) {
                const Achievement achievement = _achievementFromJson(item);
                entries.insert(achievement.id, QVariant::fromValue(achievement));
            }
            // Carried-over records take precedence; the catalogue only fills in ids that the older
            // list lacks.
            for (const Achievement& entry : catalogue) {
                if (!entries.contains(entry.id))
                    entries.insert(entry.id, QVariant::fromValue(entry));
            }
            // All or nothing: a failure leaves the box empty, so the next load carries them over again.
            box.putAll(entries);
            // The older preference stays in place. What prevents a second carry-over is that the
            // box is no longer empty.
            co_return AchievementSet{storedAchievements(), true};
        } catch (const std::exception& error) {
            consolePrint(QStringLiteral("⚠️ Older achievements not carried over: ") + QString::fromUtf8(error.what()));
            // Not saveable, because a check that wrote this catalogue would fill the box, and the
            // next load would no longer try the older list.
            co_return AchievementSet{catalogue, false};
        }
    }

    QList<Achievement> stored;
    try {
        stored = storedAchievements();
    } catch (const std::exception& error) {
        // Never cleared: the unlocks stay on disk for a later release to read.
        consolePrint(QStringLiteral("⚠️ Stored achievements unreadable, showing the catalogue: ") + QString::fromUtf8(error.what()));
        // Saving this set would replace the stored unlocks with locked catalogue entries.
        co_return AchievementSet{catalogue, false};
    }
    // Only ids are compared. A changed title or target in the catalogue does not reach a record
    // that is already stored.
    QSet<QString> storedIds;
    for (const Achievement& achievement : stored)
        storedIds.insert(achievement.id);
    QSet<QString> catalogueIds;
    QList<Achievement> missing;
    for (const Achievement& entry : catalogue) {
        catalogueIds.insert(entry.id);
        if (!storedIds.contains(entry.id))
            missing << entry;
    }
    QStringList retired;
    for (const QString& id : storedIds) {
        if (!catalogueIds.contains(id))
            retired << id;
    }
    if (missing.isEmpty() && retired.isEmpty())
        co_return AchievementSet{stored, true};
    // Only the missing entries are written, so the progress of the others is not reset.
    if (!missing.isEmpty())
        box.putAll(entriesOf(missing));
    if (!retired.isEmpty())
        box.removeAll(retired);
    // Read back from the box, so the returned list reflects both the additions and the removals.
    co_return AchievementSet{storedAchievements(), true};
}

// Reading can also write: the load may fill the box or bring it in line with the catalogue.
QCoro::Task<QList<Achievement>> StreakRepository::getAchievements()
{
    auto loading = _loadAchievements();
    const AchievementSet set = co_await loading;
    co_return set.achievements;
}

QCoro::Task<> StreakRepository::saveAchievements(QList<Achievement> achievements)
{
    achievementBox().putAll(entriesOf(achievements));
    co_return;
}

// Merges checks that pile up behind a running one. While A is being checked, B takes the waiting
// slot; if C then arrives it replaces B's record. One more check measures C, and the callers of B
// and C both return after it.
QCoro::Task<> StreakRepository::checkAchievementsPublic(PrayerStreak record)
{
    struct Waiting {
        std::optional<PrayerStreak> record;
        Completer<void> done;
    };
    // Shared by all calls and filled only while a check is queued but not yet started.
    static std::optional<Waiting> waiting;
    if (waiting) {
        // One check already waits for its turn: it will measure this newer record.
        waiting->record = record;
        // Copied out, since the queued job empties the slot before it completes the handle.
        const Completer<void> done = waiting->done;
        auto finishing = done.future();
        co_await finishing;
        co_return;
    }
    // Filled before the job is handed over, because the job dereferences the slot as soon as it
    // starts.
    waiting.emplace(Waiting{record, Completer<void>()});
    auto running = _work().run([this]() -> QCoro::Task<> {
        const PrayerStreak measured = *waiting->record;
        const Completer<void> finished = waiting->done;
        // Emptied before the check first suspends. A record that arrives during the check thus
        // opens a turn of its own instead of being written into a slot that was already read.
        waiting.reset();
        auto checking = _checkAchievements(measured);
        co_await checking;
        Completer<void> completing = finished;
        // Reached even when the check fails, because _checkAchievements catches everything;
        // otherwise the merged callers would wait forever.
        completing.complete();
    });
    co_await running;
}

QCoro::Task<> StreakRepository::_checkAchievements(PrayerStreak record)
{
    // Nothing may escape from here: the prayer is already recorded, and a failed check must not
    // look like a failed mark.
    try {
        auto checking = _checkAchievementsInner(record);
        co_await checking;
    } catch (...) {
        consolePrint(QStringLiteral("⚠️ Achievement check failed (prayer still recorded): ")
                     + GuardedZone::describe(std::current_exception()) + QLatin1Char('\n'));
    }
}

QCoro::Task<> StreakRepository::_checkAchievementsInner(PrayerStreak record)
{
    auto loading = _loadAchievements();
    const AchievementSet set = co_await loading;
    if (!set.saveable)
        co_return;
    auto reading = readFigures(record);
    const Figures figures = co_await reading;
    // Taken once, so achievements unlocked by the same check carry the same time.
    const QDateTime now = AppClock::now();
    const std::shared_ptr<AchievementNotificationRepository> queue = sl.get<AchievementNotificationRepository>();

    QList<Achievement> checked;
    for (const Achievement& achievement : set.achievements) {
        // An unlocked achievement is not measured again. It therefore survives a broken streak,
        // keeps its first date and is not announced twice.
        const std::optional<Measure> measured = achievement.isUnlocked ? std::nullopt : measure(achievement, figures);
        if (!measured) {
            checked << achievement;
            continue;
        }
        Achievement next = achievement;
        next.current = measured->current;
        next.isUnlocked = measured->reached;
        if (measured->reached) {
            next.unlockedDate = now;
            // Queued before the save. If queueing throws, the save below is not reached, the
            // achievements stay locked in the box, and the next check measures them again.
            auto queueing = queue->queueNotification(achievement.id);
            co_await queueing;
        }
        checked << next;
    }
    auto saving = saveAchievements(checked);
    co_await saving;
}

// Locks again the two achievements that depend on today's marks. After an unmark from 5 to 4,
// daily_complete is locked and first_prayer stays; at 0 both are locked. Streaks, counters and
// Quran achievements are left alone. Unlike _checkAchievements, this lets failures reach the
// caller.
QCoro::Task<> StreakRepository::_checkAchievementReversals(PrayerStreak record)
{
    auto loading = _loadAchievements();
    const AchievementSet set = co_await loading;
    if (!set.saveable)
        co_return;
    const int marks = record.completedToday();
    QList<Achievement> checked;
    for (Achievement achievement : set.achievements) {
        const bool relock = achievement.isUnlocked
            && ((achievement.id == QLatin1String("first_prayer") && marks < 1)
                || (achievement.id == QLatin1String("daily_complete") && marks < 5));
        if (relock) {
            // Once locked, the achievement is measured again by the next check, which can unlock
            // it with a new date and a new notification.
            achievement.isUnlocked = false;
            achievement.current = 0;
        }
        checked << achievement;
    }
    auto saving = saveAchievements(checked);
    co_await saving;
}
