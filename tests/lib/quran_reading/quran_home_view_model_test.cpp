/*
 * Covers the view model behind the Quran home screen: its loading, searching, resolving of rows
 * and latest stop. load() reads surahs and juzs from the test pack and stops and progress from the
 * reading repository; a tab and a search text then choose what the filtered lists hold. Rows are
 * turned into reading positions through the same pack, so a row whose verses are not in it fails
 * to resolve. After loading, the model follows changes in the repository and the passing of
 * midnight until it is disposed.
 */
#include "lib/quran_core/quran_test_pack.h"
#include "lib/quran_reading/quran_reading_support.h"
#include "ui/features/quran/view_models/quran_home_view_model.h"

#include <QSignalSpy>

namespace {

using todaytest::finish;
using todaytest::settle;

const QTimeZone kHomeZone("Europe/London");

// Reduces the surahs to their ids in list order, so one comparison checks both which surahs are
// present and how they are sorted.
QList<int> surahIds(const QList<Surah>& surahs)
{
    QList<int> ids;
    for (const Surah& surah : surahs)
        ids << surah.id;
    return ids;
}

QList<int> juzNumbers(const QList<Juz>& juzs)
{
    QList<int> numbers;
    for (const Juz& juz : juzs)
        numbers << juz.juzNumber;
    return numbers;
}

class HomeModel : public QuranPackFixture {
protected:
    void SetUp() override
    {
        QuranPackFixture::SetUp();
        quran = std::make_shared<QuranRepository>(service, QuranServiceSettings {});
        model = std::make_unique<QuranHomeViewModel>(quran, reading);
    }
    void TearDown() override
    {
        // The model goes before the base fixture takes down the pack that it reads from.
        model.reset();
        QuranPackFixture::TearDown();
    }
    // Juz 3 repeats juz 2's number and a zero-numbered row is stored first.
    QString extraSql() const override
    {
        // The row with id 9 has number 0, below the first juz. The row with id 3 repeats number 2
        // but has a mapping that is not empty, so a test can tell which of the two rows for juz 2
        // was kept.
        return QStringLiteral("INSERT INTO quran_juzs VALUES (9, 0, '{\"1\":\"1-7\"}', 1, 7, 7);"
                              "INSERT INTO quran_juzs VALUES (3, 2, '{\"3\":\"1-10\"}', 1, 7, 7);");
    }
    // The tab is chosen before the text is given, the same order as in the browser, where a tap on
    // a tab empties the search field.
    void searchFor(const char* text, int tab)
    {
        model->selectTab(tab);
        model->search(QString::fromUtf8(text));
    }

    ScopedPreferences prefs;
    FakeClock clock { QDateTime(QDate(2026, 5, 10), QTime(12, 0), kHomeZone), kHomeZone };
    std::shared_ptr<QuranReadingRepository> reading
        = std::make_shared<QuranReadingRepository>(std::make_shared<ReadingStorageDouble>());
    std::shared_ptr<QuranRepository> quran;
    std::unique_ptr<QuranHomeViewModel> model;
};

} // namespace

TEST_F(HomeModel, LoadSortsSurahsAndKeepsOneJuzPerNumberFromOne)
{
    // The model counts as loading from its construction, before load() is called, so a view does
    // not show an empty list first.
    EXPECT_TRUE(model->isLoading());
    finish(model->load());
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(surahIds(model->surahs()), (QList<int> { 1, 2, 3 }));
    EXPECT_EQ(juzNumbers(model->juzs()), (QList<int> { 1, 2 }));
    // The first row of juz 2 is the one kept: its mapping is empty.
    EXPECT_TRUE(model->juzs()[1].verseMapping.isEmpty());
}

TEST_F(HomeModel, AyahReferencesNameOnlyExistingAyahs)
{
    finish(model->load());
    // Spaces around a reference are ignored, while a space inside it, as in "2: 255" below, makes
    // it invalid.
    searchFor(" 2:255 ", QuranHomeViewModel::surahTab);
    EXPECT_EQ(surahIds(model->filteredSurahs()), QList<int> { 2 });
    EXPECT_EQ(model->ayahTarget(), (QuranAyahTarget { 2, 255 }));
    // With a reference in the search, the row of surah 2 resolves to ayah 255 and not to the first
    // ayah.
    const QuranReadingPosition position = finish(model->resolveSurahRow(2));
    EXPECT_EQ(position, (QuranReadingPosition { 2, 255, 42, QStringLiteral("Al-Baqarah") }));
    // Surah 2 ends at ayah 286, the surahs run from 1 to 114 and ayahs start at 1. All of these
    // queries still look like references, so they get the reference message and not the general
    // one for no matches.
    for (const char* query : { "2:287", "115:1", "0:1", "2:0", "2: 255", "1234:1" }) {
        searchFor(query, QuranHomeViewModel::surahTab);
        EXPECT_TRUE(model->filteredSurahs().isEmpty()) << query;
        EXPECT_EQ(model->ayahTarget(), std::nullopt) << query;
        EXPECT_EQ(model->emptyMessage(), QStringLiteral("Enter a valid surah and ayah, such as 2:255.")) << query;
    }
}

TEST_F(HomeModel, FiltersByTab)
{
    finish(model->load());
    // Names match without regard to case, in transliteration, English or Arabic. A number may
    // follow "juz" or "page", but the bare word finds nothing, and "02" is not taken for page 2.
    // 604 is the last page, so 605 finds nothing.
    const struct {
        const char* query;
        int tab;
        QList<int> expected;
    } cases[] = {
        { "2", QuranHomeViewModel::surahTab, { 2 } },
        { "AL", QuranHomeViewModel::surahTab, { 1, 2, 3 } },
        { "cow", QuranHomeViewModel::surahTab, { 2 } },
        { "البقرة", QuranHomeViewModel::surahTab, { 2 } },
        { "2", QuranHomeViewModel::juzTab, { 2 } },
        { "juz 2", QuranHomeViewModel::juzTab, { 2 } },
        { "Juz2", QuranHomeViewModel::juzTab, { 2 } },
        { "fatihah", QuranHomeViewModel::juzTab, { 1 } },
        { "juz", QuranHomeViewModel::juzTab, {} },
        { "page 2", QuranHomeViewModel::pageTab, { 2 } },
        { "604", QuranHomeViewModel::pageTab, { 604 } },
        { "605", QuranHomeViewModel::pageTab, {} },
        { "page", QuranHomeViewModel::pageTab, {} },
        { "02", QuranHomeViewModel::pageTab, {} },
    };
    for (const auto& c : cases) {
        searchFor(c.query, c.tab);
        QList<int> found;
        if (c.tab == QuranHomeViewModel::surahTab)
            found = surahIds(model->filteredSurahs());
        else if (c.tab == QuranHomeViewModel::juzTab)
            found = juzNumbers(model->filteredJuzs());
        else
            found = model->filteredPages();
        EXPECT_EQ(found, c.expected) << c.query << " tab " << c.tab;
        if (c.expected.isEmpty())
            EXPECT_EQ(model->emptyMessage(), QStringLiteral("No matches. Try a different name or number.")) << c.query;
    }
    searchFor("", QuranHomeViewModel::pageTab);
    EXPECT_EQ(model->filteredPages().size(), 604);
}

TEST_F(HomeModel, RowsResolveToTheirFirstAyahOrFail)
{
    finish(model->load());
    EXPECT_EQ(finish(model->resolveJuz(model->juzs()[0])), (QuranReadingPosition { 1, 1, 1, QStringLiteral("Al-Fatihah") }));
    EXPECT_EQ(finish(model->resolvePage(2)), (QuranReadingPosition { 2, 1, 2, QStringLiteral("Al-Baqarah") }));
    // Juz 2 has an empty mapping and page 300 has no verses in the test pack. Both throw instead
    // of falling back to some other ayah.
    EXPECT_THROW(finish(model->resolveJuz(model->juzs()[1])), std::exception);
    EXPECT_THROW(finish(model->resolvePage(300)), std::exception);
    try {
        // Reaching the next line means that nothing was thrown. An exception of another type is
        // not caught here and fails the test as well.
        finish(model->resolve(2, 287));
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "Invalid ayah");
    }
}

TEST_F(HomeModel, LatestStopSkipsDaysThatNameNoAyah)
{
    finish(reading->setStopForDay(QDate(2026, 5, 1), QStringLiteral("2:255")));
    // This stop is the later one, but the loaded pack holds surahs 1 to 3, so 114:1 names no ayah
    // in it. The search goes on to the older day, 1 May.
    finish(reading->setStopForDay(QDate(2026, 5, 9), QStringLiteral("114:1")));
    finish(model->load());
    EXPECT_EQ(model->latestStop(), (QuranLatestStop { QStringLiteral("2026-05-01"), QStringLiteral("2:255") }));
    EXPECT_TRUE(model->isStoppingPointSurah(2));
    EXPECT_FALSE(model->isStoppingPointSurah(1));
    EXPECT_EQ(model->continueTitle(QStringLiteral("2:255")), QStringLiteral("Al-Baqarah · Ayah 255"));
    EXPECT_EQ(latestQuranStop({}), std::nullopt);
}

TEST_F(HomeModel, ContinueLabelSaysTodayOrTheDate)
{
    EXPECT_EQ(QuranHomeViewModel::continueStopLabel(QStringLiteral("2026-05-10")), QStringLiteral("Stopped today"));
    EXPECT_EQ(QuranHomeViewModel::continueStopLabel(QStringLiteral("2025-03-07")), QStringLiteral("Stopped 07/03/2025"));
    // Noon plus twelve hours is the start of 11 May, so the same key no longer means today. This
    // label pads day and month to two digits.
    clock.advanceSeconds(12 * 3600);
    EXPECT_EQ(QuranHomeViewModel::continueStopLabel(QStringLiteral("2026-05-10")), QStringLiteral("Stopped 10/05/2026"));
}

TEST_F(HomeModel, FollowsStopsAndProgressAndMidnightUntilDisposed)
{
    finish(model->load());
    // The spy starts after the load, so it counts later changes alone: one for the stop, one for
    // the goal, and a third when the clock reaches midnight.
    QSignalSpy changed(model.get(), &ChangeNotifier::changed);
    finish(reading->setStopForDay(QDate(2026, 5, 10), QStringLiteral("1:3")));
    finish(reading->setGoal(20));
    settle();
    EXPECT_EQ(model->stops().value(QStringLiteral("2026-05-10")), QStringLiteral("1:3"));
    EXPECT_EQ(model->progress().dailyGoal, 20);
    EXPECT_EQ(changed.count(), 2);
    clock.advanceSeconds(12 * 3600);
    EXPECT_EQ(changed.count(), 3);
    // Dispose has to end both the repository subscription and the midnight timer. The stop and the
    // full day that follow would each add a notification, yet the count stays at 3.
    model->dispose();
    finish(reading->setStopForDay(QDate(2026, 5, 11), QStringLiteral("1:4")));
    settle();
    clock.advanceSeconds(24 * 3600);
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(HomeModel, AFailedLoadEndsInTheRetrySentence)
{
    // A pack that was never made ready refuses every query.
    auto unready = std::make_shared<ContentPackService>(ContentPackDescriptor::quran());
    QuranHomeViewModel broken(std::make_shared<QuranRepository>(unready, QuranServiceSettings {}), reading);
    // The load itself does not throw: the failure ends up in error(), and the loading state ends
    // so that the view can offer a retry.
    finish(broken.load());
    EXPECT_EQ(broken.error(), QuranHomeViewModel::loadError);
    EXPECT_FALSE(broken.isLoading());
    EXPECT_TRUE(broken.surahs().isEmpty());
}
