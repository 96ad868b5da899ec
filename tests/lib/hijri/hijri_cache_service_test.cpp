/*
 * Drives HijriCacheService through an in-memory table and a temporary preferences file, and judges
 * it by its answers, stored entries, query counts and refresh signals. A day is looked for in
 * memory, then in preferences, and is worked out when both lack it: by conversion for Qatar, from
 * table rows for Sri Lanka. A fetched Sri Lanka month also leaves a mark, supabase when every day
 * had its own row and mixed otherwise, which decides whether a later run asks the table again.
 * relaunch() clears the memory but keeps preferences and source, which lets a test tell the two
 * stores apart.
 */
#include "data/services/hijri_cache_service.h"
#include "data/services/refresh_service.h"
#include "platform/preferences/preferences.h"
#include "support/temp_dir.h"
#include "utils/day_key.h"

#include "fake_sri_lanka_hijri_source.h"

#include "platform/backend/await_task.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {

const QString kSriLanka = QStringLiteral("Sri Lanka");
const QString kQatar = QStringLiteral("Qatar");

class HijriCacheServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        _preferences = std::make_unique<Preferences>(_dir.file(QStringLiteral("preferences.sqlite")));
        // The service reads and writes through the shared Preferences instance, so the temporary
        // one has to be in place before a test asks for its first day.
        Preferences::setInstanceForTesting(_preferences.get());
        HijriCacheService::resetForTesting();
        source = std::make_shared<FakeSriLankaHijriSource>();
        HijriCacheService::setSriLankaSource(source);
        // With _listener as the context object, the connection ends when the fixture is destroyed,
        // so the lambda cannot touch a dead test through this.
        QObject::connect(RefreshService::instance().getRefreshStream(QStringLiteral("hijri_calendar")),
                         &RefreshStream::refreshRequested, &_listener, [this] { ++refreshes; });
    }

    void TearDown() override
    {
        HijriCacheService::setSriLankaSource(nullptr);
        HijriCacheService::resetForTesting();
        // The shared pointer is cleared while _preferences still exists; the object itself goes
        // later, with the fixture's members.
        Preferences::setInstanceForTesting(nullptr);
    }

    // The next app start: the run's memory is gone, the preferences stay.
    void relaunch() { HijriCacheService::resetForTesting(); }

    Preferences& prefs() { return *_preferences; }
    std::optional<QString> stored(QDate date) { return prefs().getString("hijri_cache_" + dayKey(date)); }
    // A missing entry parses as JSON null, and looking up a key in it gives null again, so a
    // comparison on it fails as an ordinary expectation instead of throwing.
    nlohmann::json storedJson(QDate date) { return nlohmann::json::parse(stored(date).value_or("null").toStdString()); }
    // Writes to preferences alone. A day the service already holds in memory keeps its old answer
    // until relaunch().
    void store(QDate date, const QString& json) { prefs().setString("hijri_cache_" + dayKey(date), json); }
    std::optional<QString> meta(const QString& month) { return prefs().getString("hijri_meta_" + month); }

    static HijriDateInfo day(QDate date, const QString& country)
    {
        return awaitTask(HijriCacheService::getHijriForDate(date, country));
    }
    static QMap<int, HijriDateInfo> month(QDate date, const QString& country)
    {
        return awaitTask(HijriCacheService::getHijriForMonth(date, country));
    }

    // A Sri Lanka table one day behind Umm al-Qura for every day from `first` to `last`, except `skip`.
    void addLaggingRows(QDate first, QDate last, QList<QDate> skip = {})
    {
        for (QDate d = first; d <= last; d = d.addDays(1)) {
            if (skip.contains(d))
                continue;
            // Each date gets the Hijri date of the day before: the converter has 1 Ramadan 1446 on
            // 1 March 2025, so the row for 1 March says 29 Sha'ban and the one for 2 March says 1
            // Ramadan. The true argument picks the Sri Lanka month names.
            const HijriDateInfo info = HijriCacheService::libraryInfo(d.addDays(-1), true);
            source->addRow(dayKey(d), info.day, info.monthName, info.year);
        }
    }

    std::shared_ptr<FakeSriLankaHijriSource> source;
    int refreshes = 0;

private:
    // Members are destroyed in reverse order, so the preferences file is closed before its
    // directory is removed.
    TempDir _dir;
    std::unique_ptr<Preferences> _preferences;
    QObject _listener;
};

const QDate kMarch2025(2025, 3, 1);

TEST_F(HijriCacheServiceTest, OtherCountriesConvertStoreAndAnswerFromMemory)
{
    EXPECT_EQ(day(QDate(2024, 3, 11), kQatar), (HijriDateInfo{1, 9, 1445, "Ramadan"}));
    EXPECT_EQ(stored(QDate(2024, 3, 11)),
              QStringLiteral(R"({"day":1,"month":9,"year":1445,"monthName":"Ramadan","source":"library"})"));
    // Converter names, not the Sri Lanka ones.
    EXPECT_EQ(day(QDate(2025, 1, 31), kQatar).monthName, "Sha'aban");
    EXPECT_EQ(day(QDate(2024, 10, 4), kQatar).monthName, "Rabi' Al-Thani");

    // With the stored entry gone, a right answer can come from memory or from a new conversion.
    // The entry staying absent shows that it was memory, since a conversion would have stored it
    // again.
    prefs().remove("hijri_cache_2024-03-11");
    EXPECT_EQ(day(QDate(2024, 3, 11), kQatar).day, 1);
    EXPECT_FALSE(stored(QDate(2024, 3, 11)));
    EXPECT_EQ(source->dayQueries + source->monthQueries, 0);
}

TEST_F(HijriCacheServiceTest, DateOutsideTheConverterFails)
{
    // The failure surfaces as HijriError and leaves no entry behind that a later run could mistake
    // for an answer.
    EXPECT_THROW(day(QDate(1900, 1, 1), kQatar), HijriError);
    EXPECT_FALSE(stored(QDate(1900, 1, 1)));
}

TEST_F(HijriCacheServiceTest, MalformedStoredEntryIsWorkedOutAgainAndRewritten)
{
    const QDate date(2024, 3, 11);
    const QString entries[] = {
        "not json",
        "[]",
        R"({"day":1})",
        R"({"day":"1","month":9,"year":1445,"monthName":"Ramadan","source":"library"})",
        R"({"day":1,"month":9,"year":1445,"monthName":null,"source":"supabase"})",
    };
    for (const QString& entry : entries) {
        // The memory must be cleared before each entry, or the day worked out in the previous
        // round would answer and the broken text would not be read.
        relaunch();
        store(date, entry);
        EXPECT_EQ(day(date, kQatar), (HijriDateInfo{1, 9, 1445, "Ramadan"})) << entry.toStdString();
        EXPECT_EQ(storedJson(date)["day"], 1) << entry.toStdString();
        // A second start reads back what was just written, so the repaired entry has to be
        // readable and not merely present.
        relaunch();
        EXPECT_EQ(day(date, kQatar).day, 1) << entry.toStdString();
    }

    // Stored with another type altogether.
    relaunch();
    prefs().remove("hijri_cache_" + dayKey(date));
    // The key now holds an integer where text is expected. That must count as malformed too, and
    // the rewrite has to replace the integer with text.
    prefs().setInt("hijri_cache_" + dayKey(date), 7);
    EXPECT_EQ(day(date, kQatar).day, 1);
    EXPECT_EQ(storedJson(date)["month"], 9);
}

TEST_F(HijriCacheServiceTest, MalformedStoredEntryDoesNotBreakTheSriLankaMonth)
{
    addLaggingRows(kMarch2025, QDate(2025, 3, 31));
    store(QDate(2025, 3, 5), "{broken");
    const QMap<int, HijriDateInfo> days = month(kMarch2025, kSriLanka);
    // The broken day is filled from the table with the other thirty, and its entry is overwritten.
    // One bad entry must not cost the whole month.
    EXPECT_EQ(days.size(), 31);
    EXPECT_EQ(days.value(5), (HijriDateInfo{4, 9, 1446, "Ramadan"}));
    EXPECT_EQ(storedJson(QDate(2025, 3, 5))["source"], "supabase");
}

TEST_F(HijriCacheServiceTest, StoredBackendDaysCarrySriLankaNames)
{
    store(QDate(2026, 3, 6), R"({"day":14,"month":9,"year":1447,"monthName":"Ramadhan","source":"supabase"})");
    store(QDate(2026, 3, 7), R"({"day":15,"month":9,"year":1447,"monthName":"Ramadhan","source":"library"})");
    // An entry from the backend has its name replaced by the one for its month number, while a
    // library entry keeps the spelling it was stored with. This depends on the entry's source and
    // not on the country asked for.
    EXPECT_EQ(day(QDate(2026, 3, 6), kQatar).monthName, "Ramadan");
    EXPECT_EQ(day(QDate(2026, 3, 7), kQatar).monthName, "Ramadhan");
}

TEST_F(HijriCacheServiceTest, OverrideObjectOfAPrayerDay)
{
    // A Friday that Sri Lanka announced as 14 Ramadan 1447.
    store(QDate(2026, 3, 6), R"({"day":14,"month":9,"year":1447,"monthName":"Ramadan","source":"supabase"})");
    // The converter puts 6 March 2026 at 17 Ramadan, so day 14 shows that the record is built from
    // the stored entry.
    const HijriDateRecord record = awaitTask(HijriCacheService::getHijriOverrideMap(QDate(2026, 3, 6), kQatar));
    EXPECT_EQ(record.toJson().dump(),
              R"({"date":"14-9-1447","format":"DD-MM-YYYY","day":"14","weekday":{"en":"Friday","ar":""},)"
              R"("month":{"number":9,"en":"Ramadan","ar":""},"year":"1447",)"
              R"("designation":{"abbreviated":"AH","expanded":"Anno Hegirae"}})");

    // Single-digit day and month stay unpadded.
    const HijriDateRecord early = awaitTask(HijriCacheService::getHijriOverrideMap(QDate(2025, 3, 5), kQatar));
    EXPECT_EQ(early.date, "5-9-1446");
    EXPECT_EQ(early.weekdayEn, "Wednesday");
}

TEST_F(HijriCacheServiceTest, SriLankaRowForTheDayIsAnsweredAndStored)
{
    source->addRow("2025-03-02", 1, "Ramadhan", 1446, QString::fromUtf8("رمضان"));
    // The row spells the month Ramadhan; the answer carries the service's own name for month 9.
    EXPECT_EQ(day(QDate(2025, 3, 2), kSriLanka), (HijriDateInfo{1, 9, 1446, "Ramadan"}));
    EXPECT_EQ(storedJson(QDate(2025, 3, 2))["source"], "supabase");
    EXPECT_EQ(source->dayQueries, 1);
    EXPECT_EQ(source->monthQueries, 0);

    // Later reads come from memory and refresh the month once behind the answer.
    day(QDate(2025, 3, 2), kSriLanka);
    day(QDate(2025, 3, 2), kSriLanka);
    EXPECT_EQ(source->dayQueries, 1);
    // The first read from memory starts the refresh, and the second finds the month already asked
    // for. The count can be checked at once because the fake answers without suspending.
    EXPECT_EQ(source->monthQueries, 1);
}

TEST_F(HijriCacheServiceTest, SriLankaDayWithoutRowFillsItsMonth)
{
    source->addRow("2025-03-02", 1, "Ramadan", 1446);
    // No row exists for 20 March, so the day is counted from the row of 2 March: 18 days after 1
    // Ramadan is the 19th. Conversion alone would give the 20th.
    EXPECT_EQ(day(QDate(2025, 3, 20), kSriLanka), (HijriDateInfo{19, 9, 1446, "Ramadan"}));
    EXPECT_EQ(source->monthQueries, 1);
    EXPECT_EQ(storedJson(QDate(2025, 3, 31))["source"], "supabase");
    // One row for 31 days leaves the month mixed, even though the counted days are stored with the
    // same source as the announced one.
    EXPECT_EQ(meta("2025-03"), "mixed");
    EXPECT_EQ(refreshes, 1);
}

TEST_F(HijriCacheServiceTest, FullyAnnouncedMonthIsConfirmedAndNotFetchedAgain)
{
    addLaggingRows(QDate(2025, 2, 20), QDate(2025, 4, 10));
    const QMap<int, HijriDateInfo> days = month(kMarch2025, kSriLanka);
    ASSERT_EQ(days.size(), 31);
    EXPECT_EQ(days.value(1), (HijriDateInfo{29, 8, 1446, "Sha'ban"}));
    EXPECT_EQ(days.value(31), (HijriDateInfo{1, 10, 1446, "Shawwal"}));
    // The rows reach beyond both ends of March, so no day had to be counted and the month is
    // settled for later runs as well.
    EXPECT_EQ(meta("2025-03"), "supabase");
    for (int d = 1; d <= 31; ++d)
        EXPECT_EQ(storedJson(QDate(2025, 3, d))["source"], "supabase") << d;
    EXPECT_EQ(source->monthQueries, 1);
    EXPECT_EQ(refreshes, 1);

    relaunch();
    EXPECT_EQ(month(kMarch2025, kSriLanka), days);
    EXPECT_EQ(day(QDate(2025, 3, 15), kSriLanka), days.value(15));
    // The supabase mark is read from preferences after the relaunch, so neither the month nor a
    // single day leads to another query or refresh signal.
    EXPECT_EQ(source->monthQueries, 1);
    EXPECT_EQ(refreshes, 1);
}

TEST_F(HijriCacheServiceTest, PartlyAnnouncedMonthIsMixedAndFetchedOncePerRun)
{
    addLaggingRows(QDate(2025, 2, 20), QDate(2025, 4, 10), {QDate(2025, 3, 15)});
    const QMap<int, HijriDateInfo> days = month(kMarch2025, kSriLanka);
    // The missing day is counted between its neighbours, and stored as a backend day.
    EXPECT_EQ(days.value(15), (HijriDateInfo{14, 9, 1446, "Ramadan"}));
    EXPECT_EQ(storedJson(QDate(2025, 3, 15))["source"], "supabase");
    EXPECT_EQ(meta("2025-03"), "mixed");
    EXPECT_EQ(source->monthQueries, 1);

    month(kMarch2025, kSriLanka);
    day(QDate(2025, 3, 3), kSriLanka);
    EXPECT_EQ(source->monthQueries, 1);

    relaunch();
    // In the new run the first cached day starts the one refresh for a mixed month; the day and
    // the month asked for after it find it done.
    day(QDate(2025, 3, 3), kSriLanka);
    day(QDate(2025, 3, 4), kSriLanka);
    month(kMarch2025, kSriLanka);
    EXPECT_EQ(source->monthQueries, 2);
    EXPECT_EQ(refreshes, 2);
}

TEST_F(HijriCacheServiceTest, EmptyTableGivesConverterDaysWithSriLankaNames)
{
    const QMap<int, HijriDateInfo> days = month(QDate(2025, 1, 1), kSriLanka);
    ASSERT_EQ(days.size(), 31);
    EXPECT_EQ(days.value(31), (HijriDateInfo{1, 8, 1446, "Sha'ban"}));
    EXPECT_EQ(storedJson(QDate(2025, 1, 31))["source"], "library");
    EXPECT_EQ(storedJson(QDate(2025, 1, 31))["monthName"], "Sha'ban");
    // The mark is mixed even without a single row, so a later run can still pick up rows announced
    // in the meantime.
    EXPECT_EQ(meta("2025-01"), "mixed");
    EXPECT_EQ(refreshes, 1);
}

TEST_F(HijriCacheServiceTest, MonthQueriesRunAtOnce)
{
    addLaggingRows(QDate(2025, 2, 20), QDate(2025, 4, 10));
    source->hold();
    QCoro::Task<QMap<int, HijriDateInfo>> pending = HijriCacheService::getHijriForMonth(kMarch2025, kSriLanka);
    // The task has already run up to its queries without being awaited. Three must be open
    // together; asked one after another, they would show a count of 1.
    EXPECT_EQ(source->inFlight, 3);
    // The queries are released before the wait, because the task cannot finish while they are held
    // and awaitTask would not return.
    source->release();
    EXPECT_EQ(awaitTask(std::move(pending)).size(), 31);
    EXPECT_EQ(source->mostInFlight, 3);
}

TEST_F(HijriCacheServiceTest, BackendFailureDerivesFromCachedDaysForThisRunOnly)
{
    // Days 1 to 10 known from an earlier run: 1 Ramadan on 2 March, a day behind the table.
    for (int d = 1; d <= 10; ++d) {
        const HijriDateInfo info = HijriCacheService::libraryInfo(QDate(2025, 3, d).addDays(-1), true);
        store(QDate(2025, 3, d), QString::fromStdString(nlohmann::ordered_json{{"day", info.day},
                                                                               {"month", info.month},
                                                                               {"year", info.year},
                                                                               {"monthName", info.monthName.toStdString()},
                                                                               {"source", "supabase"}}
                                                            .dump()));
    }
    source->failing = true;

    const QMap<int, HijriDateInfo> days = month(kMarch2025, kSriLanka);
    ASSERT_EQ(days.size(), 31);
    EXPECT_EQ(days.value(10), (HijriDateInfo{9, 9, 1446, "Ramadan"}));
    // Counting goes on from 9 Ramadan on 10 March: 20 days later is the 29th. The converter's
    // Ramadan has 29 days, so the day after is 1 Shawwal.
    EXPECT_EQ(days.value(30), (HijriDateInfo{29, 9, 1446, "Ramadan"}));
    EXPECT_EQ(days.value(31), (HijriDateInfo{1, 10, 1446, "Shawwal"}));
    for (int d = 11; d <= 31; ++d)
        EXPECT_FALSE(stored(QDate(2025, 3, d))) << d;
    // Without a mark or stored days, nothing from the failed run looks like a backend answer
    // later. No refresh signal is sent either.
    EXPECT_FALSE(meta("2025-03"));
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(source->monthQueries, 1);

    // Not asked again in this run.
    day(QDate(2025, 3, 20), kSriLanka);
    month(kMarch2025, kSriLanka);
    EXPECT_EQ(source->monthQueries, 1);

    // The next run asks again and stores what the backend now gives.
    relaunch();
    source->failing = false;
    addLaggingRows(QDate(2025, 2, 20), QDate(2025, 4, 10));
    month(kMarch2025, kSriLanka);
    EXPECT_EQ(source->monthQueries, 2);
    EXPECT_EQ(meta("2025-03"), "supabase");
    EXPECT_EQ(storedJson(QDate(2025, 3, 31))["day"], 1);
}

TEST_F(HijriCacheServiceTest, BackendFailureWithNothingCachedFallsBackToTheConverter)
{
    source->failing = true;
    EXPECT_EQ(day(QDate(2025, 1, 31), kSriLanka), (HijriDateInfo{1, 8, 1446, "Sha'ban"}));
    // Here the converted day is stored, marked library, unlike the days counted from cached
    // neighbours in the previous test. The month still gets no mark.
    EXPECT_EQ(storedJson(QDate(2025, 1, 31))["source"], "library");
    EXPECT_EQ(source->dayQueries, 1);
    EXPECT_FALSE(meta("2025-01"));
}

TEST_F(HijriCacheServiceTest, OneBackgroundRefreshPerMonthPerRun)
{
    for (int d = 1; d <= 31; ++d) {
        const HijriDateInfo info = HijriCacheService::libraryInfo(QDate(2025, 3, d), true);
        store(QDate(2025, 3, d), QStringLiteral(R"({"day":%1,"month":%2,"year":%3,"monthName":"x","source":"library"})")
                                     .arg(info.day).arg(info.month).arg(info.year));
    }
    // Every day is answered from its stored entry, and each is a reason to refresh March. Only the
    // first may do so, or opening a calendar month would send 31 queries.
    for (int d = 1; d <= 31; ++d)
        day(QDate(2025, 3, d), kSriLanka);
    EXPECT_EQ(source->monthQueries, 1);
    EXPECT_EQ(meta("2025-03"), "mixed");
}

TEST_F(HijriCacheServiceTest, CachedDaysAnswerWhateverTheCountry)
{
    source->addRow("2025-03-02", 1, "Ramadan", 1446);
    EXPECT_EQ(day(QDate(2025, 3, 2), kSriLanka).day, 1);
    EXPECT_EQ(day(QDate(2025, 3, 2), kQatar).day, 1);  // the table says 2 Ramadan
    // After the relaunch the answer must come from preferences, which hold the Sri Lanka day under
    // a key made of the date alone.
    relaunch();
    EXPECT_EQ(day(QDate(2025, 3, 2), kQatar).day, 1);
}

TEST_F(HijriCacheServiceTest, OtherCountryMonthFillsOnlyWhatMemoryLacks)
{
    // Days 1 to 9 in memory from Sri Lanka; day 15 stored as a Sri Lanka day but not in memory.
    for (int d = 1; d <= 9; ++d)
        store(QDate(2025, 3, d), QStringLiteral(R"({"day":%1,"month":9,"year":1446,"monthName":"Ramadan","source":"supabase"})").arg(d + 20));
    // Reading the days loads them into memory. They were stored as 21 to 29, numbers the converter
    // does not give for 1 to 9 March, so they can be recognised in the month below.
    for (int d = 1; d <= 9; ++d)
        day(QDate(2025, 3, d), kQatar);
    store(QDate(2025, 3, 15), R"({"day":14,"month":9,"year":1446,"monthName":"Ramadan","source":"supabase"})");

    const QMap<int, HijriDateInfo> days = month(kMarch2025, kQatar);
    ASSERT_EQ(days.size(), 31);
    for (int d = 1; d <= 9; ++d)
        EXPECT_EQ(days.value(d).day, d + 20) << d;
    EXPECT_EQ(days.value(10), (HijriDateInfo{10, 9, 1446, "Ramadan"}));
    // Unlike a single day, another country's month does not look into preferences: 15 March is
    // converted to the 15th, and the stored Sri Lanka entry is overwritten as library. Days held
    // in memory keep both their value and their entry.
    EXPECT_EQ(days.value(15).day, 15);
    EXPECT_EQ(storedJson(QDate(2025, 3, 15))["source"], "library");
    EXPECT_EQ(storedJson(QDate(2025, 3, 1))["source"], "supabase");
}

}  // namespace
