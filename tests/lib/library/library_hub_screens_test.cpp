// The library hub, a reading trail and the library search, rendered offscreen
// in their main states, light and dark.
#include "library_test_pack.h"
#include "lib/quran_core/quran_test_pack.h"

#include "app/phone_routes.h"
#include "app/service_locator.h"
#include "data/repositories/activity_tracker_repository.h"
#include "data/repositories/bookmark_adapters.h"
#include "data/repositories/bookmark_local_storage.h"
#include "data/repositories/bookmark_repository.h"
#include "data/repositories/dua_repository.h"
#include "data/repositories/library_discovery_repository.h"
#include "data/repositories/quran_reading_repository.h"
#include "engine/completer.h"
#include "engine/guarded_zone.h"
#include "lib/notifications/notify_test_support.h"
#include "lib/phone_navigator.h"
#include "platform/backend/await_task.h"
#include "platform/backend/backend_client.h"
#include "platform/box_store/box_store.h"
#include "screens/search_results_screen.h"
#include "support/contrast.h"
#include "support/fake_clock.h"
#include "support/screenshot.h"
#include "support/test_env.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_themes.h"
#include "ui/core/theme/color_utils.h"
#include "ui/features/content/views/library_design.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/features/content/view_models/library_home_view_model.h"
#include "ui/features/content/view_models/library_search_view_model.h"
#include "ui/features/content/view_models/library_trail_view_model.h"
#include "ui/features/content/views/library_home_screen.h"
#include "ui/features/content/views/library_trail_screen.h"
#include "ui/features/content/views/seerah_screens.h"
#include "ui/features/content/views/books_library_screen.h"
#include "ui/core/widgets/not_set_up_notice.h"
#include "platform/backend/backend_exception.h"
#include "screens/tafsir_pdf_screen.h"
#include "data/services/book_service.h"
#include "library_pdf_fixture.h"
#include "support/http_server.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "ui/core/widgets/app_button.h"

#include <stdexcept>

namespace {

// Trail writes that can be refused, so the trail screen's Retry can be seen.
class RefusableTrailStorage final : public LibraryDiscoveryLocalStorage {
public:
    // Throws before the base class is reached, so a refused write stores nothing. As this is a
    // coroutine, the exception is kept in the task and surfaces where the caller awaits it.
    QCoro::Task<> write(QString trailId, QString stepId) override
    {
        if (refuse)
            throw std::runtime_error("Could not save your reading trail.");
        co_await LibraryDiscoveryLocalStorage::write(trailId, stepId);
    }
    // Read on each write, so a test can flip it while a screen is open and let the retry of the
    // same step succeed.
    bool refuse = false;
};

// Fixture that gives the screens real repositories over temporary storage and test content packs.
// The tests seed data through the same repository objects that the service locator hands to the
// screens, then drive a screen inside a phone navigator.
class LibraryHubScreens : public DuaPackTest {
protected:
    // Runs once for the whole suite. With motion off, a screenshot taken after settle() does not
    // catch a widget halfway through an animation.
    static void SetUpTestSuite()
    {
        AppFonts::registerAll();
        Motion::setEnabled(false);
    }
    void SetUp() override
    {
        DuaPackTest::SetUp();
        awaitTask(service->ensureReady());
        // The Quran pack is filled with its schema and rows before the service is asked to get
        // ready, since the service needs a database to open.
        const QString quranPack = _dir.file(QStringLiteral("assets/content_packs/quran.sqlite"));
        execSql(quranPack, quranSchema() + quranRows());
        quranPack_ = std::make_shared<ContentPackService>(ContentPackDescriptor::quran());
        awaitTask(quranPack_->ensureReady());
        // The adapters for both bookmark types are registered before the bookmark box is opened,
        // so keep these two lines ahead of openBox.
        boxes.registerAdapter(std::make_shared<BookmarkItemAdapter>());
        boxes.registerAdapter(std::make_shared<BookmarkCategoryAdapter>());
        boxes.openBox(BookmarkLocalStorage::boxName);
        boxes.openBox(QString::fromLatin1(ActivityTrackerRepository::boxName));
        BoxStore::setInstanceForTesting(&boxes);
        // Clears what an earlier test registered, so that the registrations below are the ones the
        // screens resolve.
        sl.resetForTesting();
        bookmarks = std::make_shared<BookmarkRepository>(std::make_shared<BookmarkLocalStorage>(&boxes));
        awaitTask(bookmarks->seedDefaultsIfNeeded());
        // The real trail catalogue is read from the source tree, so the trail ids and titles
        // expected in the tests have to match the shipped JSON.
        QFile shipped(TestEnv::sourceDir() + QStringLiteral("/assets/content/library_trails.json"));
        shipped.open(QIODevice::ReadOnly);
        catalogueText = QString::fromUtf8(shipped.readAll());
        // The callback returns the member as it stands when called, not a copy taken here. A test
        // can therefore replace catalogueText before it shows a screen and have the repository
        // parse the new text.
        discovery = std::make_shared<LibraryDiscoveryRepository>(trailStorage, [this] { return catalogueText; });
        reading = std::make_shared<QuranReadingRepository>(std::make_shared<QuranReadingLocalStorage>());
        // These factories return the fixture's own objects, so what a test writes through
        // bookmarks, discovery or reading is what the screen reads. They capture this, so the
        // locator must be reset before the fixture goes away.
        sl.registerLazySingleton<BookmarkRepository>([this] { return bookmarks; });
        sl.registerLazySingleton<LibraryDiscoveryRepository>([this] { return discovery; });
        sl.registerLazySingleton<QuranReadingRepository>([this] { return reading; });
        sl.registerLazySingleton<QuranRepository>([this] { return std::make_shared<QuranRepository>(quranPack_, QuranServiceSettings {}); });
        sl.registerLazySingleton<DuaRepository>([this] { return std::make_shared<DuaRepository>(service); });
        sl.registerLazySingleton<ActivityTrackerRepository>(
            [] { return std::make_shared<ActivityTrackerRepository>([]() -> QCoro::Task<> { co_return; }); });
        PhoneRoutes::resetForTesting();
        PhoneRoutes::registerAll();
    }
    // Undoes the setup while the fixture's members still exist: the routes and the locator go
    // first, then the global box store pointer is cleared, because the store it points to is a
    // member that is about to be destroyed.
    void TearDown() override
    {
        SnackBar::dismiss();
        PhoneRoutes::resetForTesting();
        sl.resetForTesting();
        BoxStore::setInstanceForTesting(nullptr);
        DuaPackTest::TearDown();
    }

    // Pushes the screen as a page named after its object name and returns it once its loading has
    // settled. The theme provider is kept in the fixture so that it outlives the caller's
    // navigator, and a second call replaces it.
    template <typename Screen>
    Screen* show(Navigator& navigator, const Look& look, Screen* screen, QSize size = QSize(420, 900))
    {
        theme = showPhoneNavigator(navigator, look, size);
        navigator.push(Route::page(screen, { screen->objectName(), {} }));
        settle();
        return screen;
    }
    // One pass of the event loop is not enough when one finished task starts another, so this
    // repeats eight times and gives real timers a millisecond in each round.
    static void settle()
    {
        for (int i = 0; i < 8; ++i) {
            settlePage();
            QTest::qWait(1);
        }
    }
    // The file name is the given name plus the look's label, so light and dark do not overwrite
    // each other. A size of zero, which QFileInfo also reports for a missing file, fails the test.
    void shoot(Navigator& navigator, const QString& name, const Look& look)
    {
        settle();
        EXPECT_GT(QFileInfo(saveScreenshot(&navigator, name + QLatin1Char('_') + QString::fromLatin1(look.label))).size(), 0);
    }
    // Saves three bookmarks a minute apart on the fake clock, so that their order by time is never
    // a tie. Two go to Read Later and one to Favourites, and the hadith is the newest; the hub
    // test relies on all three facts.
    void saveSome()
    {
        awaitTask(bookmarks->addBookmark(BookmarkCategory::readLaterId, QStringLiteral("Al-Baqarah"), QStringLiteral("2:255"),
            QStringLiteral("The Throne Verse"), QStringLiteral("quran_ayah")));
        clock.advanceSeconds(60);
        awaitTask(bookmarks->addBookmark(BookmarkCategory::favoritesId, QStringLiteral("1. Morning"), QStringLiteral("21"),
            QStringLiteral("Morning remembrance"), QStringLiteral("feeling_dua")));
        clock.advanceSeconds(60);
        awaitTask(bookmarks->addBookmark(BookmarkCategory::readLaterId, QStringLiteral("sahih bukhari"), QStringLiteral("1"),
            QStringLiteral("Actions are by intentions"), QStringLiteral("hadith")));
    }

    ScopedPreferences prefs;
    // Declared before the box store because members are destroyed in reverse order: the store
    // closes its file before the directory is removed.
    TempDir boxDir;
    BoxStore boxes { boxDir.file(QStringLiteral("boxes.sqlite")) };
    // A fixed time keeps the screens the same on every run. The reading stop that the tests save
    // belongs to the day before it.
    FakeClock clock { QDateTime(QDate(2026, 3, 28), QTime(9, 0), QTimeZone::utc()) };
    std::shared_ptr<ContentPackService> quranPack_;
    std::shared_ptr<BookmarkRepository> bookmarks;
    std::shared_ptr<RefusableTrailStorage> trailStorage = std::make_shared<RefusableTrailStorage>();
    QString catalogueText;
    std::shared_ptr<LibraryDiscoveryRepository> discovery;
    std::shared_ptr<QuranReadingRepository> reading;
    // Kept as a member so that a test can switch the colour theme and mode under an open screen.
    std::unique_ptr<ThemeProvider> theme;
};

TEST_F(LibraryHubScreens, TheHubLaysOutEveryPiece)
{
    saveSome();
    // Seeds both things the hub can resume: a verse in the Quran and a step in a trail. They are
    // saved before the hub is built, so that its first load finds them.
    awaitTask(reading->setStopForDay(QDate(2026, 3, 27), QStringLiteral("2:255")));
    awaitTask(discovery->saveLastOpened(QStringLiteral("trust"), QStringLiteral("trust-dua")));
    for (const Look& look : kLightAndDarkLooks) {
        Navigator navigator;
        auto* hub = show(navigator, look, new LibraryHomeScreen);
        auto* resume = hub->findChild<QWidget*>(QStringLiteral("library-resume-quran"));
        ASSERT_NE(resume, nullptr);
        EXPECT_NE(resume->findChild<QLabel*>(), nullptr);
        // Collects every label of the resume card, so the check does not depend on which label
        // holds the line, and a failure prints them all.
        QStringList lines;
        for (const QLabel* label : resume->findChildren<QLabel*>())
            lines << label->text();
        EXPECT_TRUE(lines.contains(QStringLiteral("Al-Baqarah · Stopped at ayah 255"))) << lines.join('|').toStdString();
        EXPECT_EQ(hub->findChild<QWidget*>(QStringLiteral("library-resume-trail"))->accessibleName(),
            QStringLiteral("Continue Relying on Allah · Allah is sufficient for me"));
        EXPECT_NE(hub->findChild<QWidget*>(QStringLiteral("library-trail-patience")), nullptr);
        for (const char* id : { "forgiveness", "trust", "travel" })
            EXPECT_NE(hub->findChild<QPushButton*>(QStringLiteral("library-trail-") + QString::fromLatin1(id)), nullptr) << id;
        // At the default width of 420 both pairs sit side by side; the narrow test finds the same
        // two as columns at 260.
        EXPECT_EQ(hub->findChildren<QWidget*>(QStringLiteral("libraryPairRow")).size(), 2);
        // Follows the view model's preview order and looks up the widget for each id. Of the three
        // saved items the two newest are expected, newest first, so the Throne Verse is left out.
        QStringList saved;
        for (const BookmarkItem& item : hub->viewModel()->savedPreview())
            saved << hub->findChild<QWidget*>(QStringLiteral("library-saved-") + item.id)->accessibleName();
        EXPECT_EQ(saved, (QStringList { "Actions are by intentions", "Morning remembrance" }));
        EXPECT_EQ(hub->findChild<QLabel*>(QStringLiteral("libraryReadLaterCount"))->text(), QStringLiteral("2"));
        EXPECT_NE(hub->findChild<QPushButton*>(QStringLiteral("libraryBack")), nullptr);
        shoot(navigator, QStringLiteral("library_home"), look);
    }
}

namespace {

// The colour most often drawn in a one-pixel ring just outside `area`: what the text sits on.
QColor backgroundAround(const QImage& image, const QRect& area)
{
    QHash<QRgb, int> seen;
    // Points outside the image are skipped, as happens for text at the very edge of the window.
    const auto sample = [&](int x, int y) {
        if (image.rect().contains(x, y))
            ++seen[image.pixel(x, y)];
    };
    // Samples one row above and one below the area, at every second column. For an area covering
    // rows 100 to 119 these are rows 98 and 121, which leaves a gap of one row so that blurred
    // edges are not counted.
    for (int x = area.left(); x <= area.right(); x += 2) {
        sample(x, area.top() - 2);
        sample(x, area.bottom() + 2);
    }
    // Starting the count at -1 lets the first colour win at once, and an equal count later does
    // not replace it. If no point was inside the image the result is black.
    QRgb most = 0;
    int count = -1;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (it.value() > count) {
            most = it.key();
            count = it.value();
        }
    return QColor::fromRgb(most);
}

// Large text: 24 px, or 18.66 px in bold.
bool isLargeText(const QFont& font)
{
    // pixelSize() is -1 for a font set in points, which are then converted at 96 dpi: 18 pt gives
    // 24 px, and 14 pt gives 18.67 px, just enough for bold text to count as large.
    const double px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 4 / 3;
    return px >= 24 || (px >= 18.66 && font.weight() >= QFont::Bold);
}

} // namespace

// Every text of the hub reads on what it is drawn over, in all themes and both looks, and
// still does after the theme changes under an open hub.
TEST_F(LibraryHubScreens, EveryHubTextReadsInEveryThemeAndLook)
{
    // Saved items and a reading stop are added so that the optional parts of the hub are on screen
    // and get measured too.
    saveSome();
    awaitTask(reading->setStopForDay(QDate(2026, 3, 27), QStringLiteral("2:255")));
    Navigator navigator;
    // Tall enough that the whole hub is on screen.
    auto* hub = show(navigator, kLightAndDarkLooks[0], new LibraryHomeScreen, QSize(420, 1900));
    ASSERT_NE(hub->findChild<QWidget*>(QStringLiteral("library-trail-patience")), nullptr);
    QStringList failures;
    // The same hub stays open through all themes, so a widget that took its colours once at
    // construction and never again shows up as a failure.
    for (const AppTheme& colorTheme : AppThemes::themes()) {
        for (const ThemeMode mode : { ThemeMode::light, ThemeMode::dark }) {
            theme->setColorTheme(colorTheme);
            theme->setThemeMode(mode);
            settle();
            // One picture per look is enough for every check below, and it has to be taken after
            // settle() so that the new colours are painted.
            const QImage image = navigator.grab().toImage();
            const QString look = colorTheme.id + (mode == ThemeMode::dark ? QStringLiteral(" dark") : QStringLiteral(" light"));
            // Compares the ink from the widget's palette with the ground found in the picture. The
            // ink is not read from the pixels, where smoothed letter edges would blur it. Failures
            // are collected instead of asserted, so one run lists every bad text in every theme.
            const auto check = [&](QWidget* widget, const QString& text, const QColor& ink) {
                // The widget's position is mapped to the navigator because the picture was grabbed
                // from there.
                const QRect area(widget->mapTo(&navigator, QPoint(0, 0)), widget->size());
                const QColor ground = backgroundAround(image, area);
                const double wanted = isLargeText(widget->font()) ? 3.0 : 4.5;
                const double ratio = ColorUtils::contrast(ink, ground);
                if (ratio < wanted)
                    failures << QStringLiteral("%1: \"%2\" %3 on %4 = %5").arg(look, text, ink.name(), ground.name()).arg(ratio, 0, 'f', 2);
            };
            for (QLabel* label : hub->findChildren<QLabel*>())
                if (label->isVisibleTo(&navigator) && !label->text().trimmed().isEmpty())
                    check(label, label->text(), label->palette().color(QPalette::WindowText));
            // Just flat buttons are measured this way, with their text colour taken from the
            // palette.
            for (QPushButton* button : hub->findChildren<QPushButton*>())
                if (button->isVisibleTo(&navigator) && button->isFlat() && !button->text().isEmpty())
                    check(button, button->text(), button->palette().color(QPalette::ButtonText));
            // The explore button's text follows the kit's text-on-colour rule.
            const QColor fill = ThemeProvider::of(hub)->colors().primary;
            // Checked from the rule's own colours instead of the picture: the text colour chosen
            // for the primary must reach 4.5 on the primary.
            if (ColorUtils::contrast(libraryButtonText(fill), fill) < 4.5)
                failures << look + QStringLiteral(": Explore trail");
        }
    }
    EXPECT_EQ(failures, QStringList()) << failures.join('\n').toStdString();
}

TEST_F(LibraryHubScreens, ANarrowHubStacksItsPairsAndABrokenCatalogueOffersARetry)
{
    // Set before any hub is shown. The repository cannot use this catalogue, so the trails part
    // must show its error while the rest of the hub still lays out.
    catalogueText = QStringLiteral("{\"version\": 2, \"trails\": []}");
    for (const Look& look : kLightAndDarkLooks) {
        Navigator navigator;
        // A width of 260 is narrow enough for both pairs to stack.
        auto* hub = show(navigator, look, new LibraryHomeScreen, QSize(260, 800));
        EXPECT_EQ(hub->findChildren<QWidget*>(QStringLiteral("libraryPairColumn")).size(), 2);
        auto* retry = hub->findChild<QPushButton*>(QStringLiteral("libraryTrailsError"));
        ASSERT_NE(retry, nullptr);
        EXPECT_EQ(retry->text(), LibraryHomeViewModel::trailsErrorText);
        shoot(navigator, QStringLiteral("library_home_narrow"), look);
    }
}

TEST_F(LibraryHubScreens, TheHubSearchOpensTheSearchWithTheTrimmedText)
{
    Navigator navigator;
    auto* hub = show(navigator, kLightAndDarkLooks[0], new LibraryHomeScreen);
    // The spaces on both sides must be gone from the opened screen's field and also from the query
    // it ran.
    hub->searchField()->setText(QStringLiteral("  patience "));
    hub->submitSearch();
    settle();
    auto* search = qobject_cast<SearchResultsScreen*>(navigator.currentRoute()->widget());
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->field()->text(), QStringLiteral("patience"));
    EXPECT_EQ(search->viewModel()->query(), QStringLiteral("patience"));
}

TEST_F(LibraryHubScreens, ATrailRecordsItsStepAndOffersRetryWhenItCannot)
{
    for (const Look& look : kLightAndDarkLooks) {
        Navigator navigator;
        // Saved again for each look, because the previous pass ends with the dua as the last
        // opened step.
        awaitTask(discovery->saveLastOpened(QStringLiteral("patience"), QStringLiteral("patience-verse")));
        auto* trail = show(navigator, look, new LibraryTrailScreen(QStringLiteral("patience")));
        EXPECT_NE(trail->findChild<QWidget*>(QStringLiteral("trail-step-patience-verse"))->findChild<QLabel*>(QStringLiteral("trailLastOpened")), nullptr);
        // Without the hosted library the hadith step says it is not set up, not that a connection would help.
        ASSERT_FALSE(BackendClient::isInitialized());
        auto* need = trail->findChild<QWidget*>(QStringLiteral("trail-step-patience-hadith"))->findChild<QLabel*>(QStringLiteral("trailStepNeed"));
        ASSERT_NE(need, nullptr);
        EXPECT_EQ(need->text(), QStringLiteral("Hadith is not set up on this computer."));
        shoot(navigator, QStringLiteral("library_trail"), look);

        // From here the write throws. The trail screen is expected to stay where it is and report
        // the failure, not open the step without recording it.
        trailStorage->refuse = true;
        const LibraryTrailStep dua = trail->viewModel()->trail()->steps[2];
        // Started without waiting for it, since the outcome is checked on screen: settle() lets it
        // run until the message is up.
        detached(trail->open(dua), QStringLiteral("trail step"));
        settle();
        ASSERT_NE(SnackBar::current(), nullptr);
        EXPECT_EQ(SnackBar::current()->message(), LibraryTrailViewModel::saveErrorText);
        ASSERT_NE(SnackBar::current()->actionButton(), nullptr);
        EXPECT_EQ(SnackBar::current()->actionButton()->text(), QStringLiteral("Retry"));
        // Ten seconds of fake time would be ample for a message with a timeout, so still finding
        // it shows that it waits for the reader.
        clock.advanceMs(10'000);
        settle();
        EXPECT_NE(SnackBar::current(), nullptr) << "it stays until dismissed";
        EXPECT_EQ(navigator.currentRoute()->widget(), trail) << "nothing opened";
        shoot(navigator, QStringLiteral("library_trail_retry"), look);

        // Storage works again before Retry is pressed. The button must repeat the same step by
        // itself: the message goes, the dua is recorded as last opened, and the reader opens above
        // the trail.
        trailStorage->refuse = false;
        SnackBar::current()->actionButton()->click();
        settle();
        EXPECT_EQ(SnackBar::current(), nullptr);
        EXPECT_EQ(trail->viewModel()->lastOpenedStepId(), QStringLiteral("patience-dua"));
        EXPECT_NE(navigator.currentRoute()->widget(), trail) << "the dua reader opened";
        navigator.pop();
        settle();
    }
}

TEST_F(LibraryHubScreens, SearchStartResultsAndAFailedSource)
{
    for (const Look& look : kLightAndDarkLooks) {
        // Written anew for each look, so the count of two recent searches does not depend on what
        // the searches of the previous pass stored.
        prefs->setStringList(LibrarySearchViewModel::recentSearchesKey, { QStringLiteral("mercy"), QStringLiteral("patience") });
        Navigator navigator;
        auto* start = show(navigator, look, new SearchResultsScreen);
        EXPECT_EQ(start->findChildren<QWidget*>(QStringLiteral("searchRecent")).size(), 2);
        EXPECT_EQ(start->findChildren<QWidget*>(QStringLiteral("searchSuggestion")).size(), 7);
        shoot(navigator, QStringLiteral("search_start"), look);

        // No backend keys here: the hadith source says it is not set up (no error) and the duas still show.
        start->searchNow(QStringLiteral("evening"));
        // Waits for the search in real time but gives up after 50 rounds, so a search that never
        // ends fails the checks below instead of hanging the run.
        for (int i = 0; i < 50 && start->viewModel()->isLoading(); ++i)
            settle();
        clock.advanceMs(10'000); // a Quran service, if one is set up, is given up
        settle();
        // A source that is not set up counts as a notice and not as an error, so the list of
        // errors must stay empty even though the hadith part gave nothing.
        EXPECT_EQ(start->viewModel()->sourceErrors(), QStringList());
        EXPECT_TRUE(start->viewModel()->sourceNotices().contains(LibrarySearchViewModel::hadithNotSetUpText));
        EXPECT_EQ(start->viewModel()->filteredResults().size(), 3);
        // Looks at visible labels alone, because the screen can hold hidden ones with the same
        // name. The text must agree with the three results in the view model.
        QStringList counts;
        for (const QLabel* label : start->findChildren<QLabel*>(QStringLiteral("searchCount")))
            if (label->isVisibleTo(start))
                counts << label->text();
        EXPECT_EQ(counts, QStringList { "3 results found" });
        QStringList notices;
        for (const QLabel* label : start->findChildren<QLabel*>(QStringLiteral("searchSourceNotice")))
            if (label->isVisibleTo(start))
                notices << label->text();
        EXPECT_TRUE(notices.contains(LibrarySearchViewModel::hadithNotSetUpText));
        for (const QLabel* label : start->findChildren<QLabel*>(QStringLiteral("searchSourceError")))
            EXPECT_FALSE(label->isVisibleTo(start)) << label->text().toStdString();
        shoot(navigator, QStringLiteral("search_hadith_not_set_up"), look);

        // Searches again on the same screen, so this also checks that the earlier results give way
        // to the empty state.
        start->searchNow(QStringLiteral("zzz"));
        for (int i = 0; i < 50 && start->viewModel()->isLoading(); ++i)
            settle();
        // Hadith search is not set up here: only the rest was searched, so spelling is not the likely cause.
        QStringList shown;
        for (const QLabel* label : start->findChildren<QLabel*>())
            if (label->isVisibleTo(start))
                shown << label->text();
        EXPECT_TRUE(shown.contains(QStringLiteral("We couldn't find anything for \"zzz\" in what could be searched on this computer.")))
            << shown.join(QStringLiteral(" | ")).toStdString();
        for (const QString& text : shown)
            EXPECT_FALSE(text.contains(QStringLiteral("spelling"))) << text.toStdString();
        shoot(navigator, QStringLiteral("search_no_results"), look);
    }
}

// Nothing found: the words, the icon and "Clear Search" read in every theme and mode.
TEST_F(LibraryHubScreens, EveryLookReadsOnTheSearchsEmptyState)
{
    for (const Look& look : everyLook()) {
        Navigator navigator;
        auto* search = show(navigator, look, new SearchResultsScreen);
        search->searchNow(QStringLiteral("zzz"));
        for (int i = 0; i < 50 && search->viewModel()->isLoading(); ++i)
            settle();
        // Moves fake time past any wait the search still holds, so that the empty state is final
        // before its colours are measured.
        clock.advanceMs(10'000);
        settle();
        auto* clear = search->findChild<QWidget*>(QStringLiteral("searchClear"));
        // Proves that the empty state is really showing. Without this the contrast check could
        // pass on a screen that is still loading.
        ASSERT_TRUE(clear && clear->isVisibleTo(search)) << look.label;
        EXPECT_THAT(contrast::lowContrastTexts(&navigator), testing::IsEmpty()) << look.label;
    }
}

TEST_F(LibraryHubScreens, SeerahTimelineAndItsNextChain)
{
    for (const Look& look : kLightAndDarkLooks) {
        Navigator navigator;
        auto* overview = show(navigator, look, new SeerahOverviewScreen);
        QStringList eras;
        // findChildren returns labels in the order they were added to their parent, so this
        // compares the order of the eras as well as their wording.
        for (const QLabel* chip : overview->findChildren<QLabel*>(QStringLiteral("seerahEra")))
            eras << chip->text();
        EXPECT_EQ(eras, (QStringList { "MECCAN PERIOD · 570–622 CE", "MEDINAN PERIOD · 622–632 CE" }));
        // Seven rows but one rail end: the line down the timeline stops once, and does not break
        // off between the two eras.
        EXPECT_EQ(overview->findChildren<QWidget*>(QStringLiteral("seerahRow")).size(), 7);
        EXPECT_EQ(overview->findChildren<QWidget*>(QStringLiteral("seerahRailEnd")).size(), 1);
        shoot(navigator, QStringLiteral("seerah_overview"), look);

        overview->openEvent(seerahEvents()[1]);
        settle();
        auto* detail = qobject_cast<SeerahEventDetailScreen*>(navigator.currentRoute()->widget());
        ASSERT_NE(detail, nullptr);
        // Notes just the kinds of block, in child order, to show that the quote stands after the
        // first paragraph and not at the end.
        QStringList order;
        for (QObject* child : detail->findChildren<QWidget*>()) {
            const QString name = child->objectName();
            if (name == QLatin1String("seerahParagraph") || name == QLatin1String("seerahQuote"))
                order << name;
        }
        EXPECT_EQ(order, (QStringList { "seerahParagraph", "seerahQuote", "seerahParagraph", "seerahParagraph" }));
        shoot(navigator, QStringLiteral("seerah_event"), look);

        // The second of seven events is open, at index 1, so five steps lead to index 6, the last
        // one.
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(qobject_cast<SeerahEventDetailScreen*>(navigator.currentRoute()->widget())->openNext());
            settle();
        }
        auto* last = qobject_cast<SeerahEventDetailScreen*>(navigator.currentRoute()->widget());
        EXPECT_EQ(last->event().id, QStringLiteral("farewell"));
        EXPECT_EQ(last->findChild<QWidget*>(QStringLiteral("seerahNext")), nullptr);
        EXPECT_FALSE(last->openNext());
        // A single pop returns to the overview, so openNext must replace the open event and not
        // stack another page on top of it.
        navigator.pop();
        settle();
        EXPECT_EQ(navigator.currentRoute()->widget(), overview);
    }
}

// Builds four shelf rows whose files sit on the given server, such as /tafsir_2.pdf for the second
// tafsir volume. The first tafsir volume has no title, to exercise the names used in its place.
QList<BookRow> shelfRows(const QUrl& base)
{
    QList<BookRow> rows;
    const std::vector<std::tuple<const char*, int, const char*>> books { { "seerah", 1, "The Sealed Nectar" }, { "tafsir", 1, nullptr },
        { "tafsir", 2, "Tafsir, volume 2" }, { "tafsir", 3, "Tafsir, volume 3" } };
    for (const auto& [category, volume, title] : books) {
        BookRow row;
        row.category = QString::fromLatin1(category);
        row.volumeNumber = volume;
        if (title)
            row.title = QString::fromLatin1(title);
        row.fileUrl = base.resolved(QUrl(QStringLiteral("/%1_%2.pdf").arg(row.category).arg(volume)));
        row.fileSizeLabel = QStringLiteral("12 MB");
        rows.append(row);
    }
    return rows;
}

TEST_F(LibraryHubScreens, BooksShelfDownloadsAndOffline)
{
    HttpServer server;
    // The first volume arrives whole, while the second never completes. That keeps its download
    // running for as long as the test needs to see and cancel it.
    server.on("GET", QStringLiteral("/tafsir_1.pdf"), HttpServerResponse::text(numberedPagesPdf()));
    server.on("GET", QStringLiteral("/tafsir_2.pdf"), HttpServerResponse::stalled());
    const QList<BookRow> rows = shelfRows(server.url());
    for (const Look& look : kLightAndDarkLooks) {
        // A new folder for each look means no book counts as downloaded at the start; otherwise
        // the first tap in the second pass would open the reader instead of downloading.
        TempDir documents;
        auto service = std::make_shared<BookService>(documents.path());
        Navigator navigator;
        auto* shelf = show(navigator, look, new BooksLibraryScreen([rows]() -> QCoro::Task<QList<BookRow>> { co_return rows; }, service));
        // Three tafsir rows give a single chip, so categories are listed once each, after "All".
        QStringList chips;
        for (const QPushButton* chip : shelf->findChildren<QPushButton*>(QStringLiteral("bookChip")))
            chips << chip->text();
        EXPECT_EQ(chips, (QStringList { "All", "Seerah", "Tafsir" }));
        ASSERT_EQ(shelf->tiles().size(), 4);
        shoot(navigator, QStringLiteral("books_shelf"), look);

        // Tiles are found by accessible name, not by position. "Volume 1" is the name made for the
        // row without a title.
        BookGridItem* first = nullptr;
        BookGridItem* second = nullptr;
        for (BookGridItem* tile : shelf->tiles()) {
            if (tile->accessibleName() == QLatin1String("Volume 1"))
                first = tile;
            if (tile->accessibleName() == QLatin1String("Tafsir, volume 2"))
                second = tile;
        }
        ASSERT_TRUE(first && second);
        // handleAction() does whatever the tile's label offers at that moment: here it downloads,
        // and the same call further down opens the book.
        first->handleAction();
        // The transfer uses a real socket, so this waits in real time, for up to about a second.
        for (int i = 0; i < 100 && !first->isDownloaded(); ++i)
            QTest::qWait(10);
        EXPECT_EQ(first->actionLabel(), QStringLiteral("Read"));
        // The stalled reply holds the tile at "Cancel". The next call therefore cancels, and the
        // tile must go back to "Download" without a message.
        second->handleAction();
        settle();
        EXPECT_EQ(second->actionLabel(), QStringLiteral("Cancel"));
        shoot(navigator, QStringLiteral("books_downloading"), look);
        second->handleAction();
        for (int i = 0; i < 50 && second->isDownloading(); ++i)
            QTest::qWait(5);
        EXPECT_EQ(second->actionLabel(), QStringLiteral("Download"));
        EXPECT_EQ(SnackBar::current(), nullptr) << "a cancel shows no message";

        first->handleAction();
        settle();
        auto* reader = qobject_cast<TafsirPdfScreen*>(navigator.currentRoute()->widget());
        ASSERT_NE(reader, nullptr);
        // With no title in the row the reader falls back to "Book", while the tile said "Volume
        // 1".
        EXPECT_EQ(reader->findChild<QLabel*>(QStringLiteral("pdfTitle"))->text(), QStringLiteral("Book"));
        navigator.pop();
        settle();
    }
    for (const Look& look : kLightAndDarkLooks) {
        {
            Navigator navigator;
            // No loader is passed, so the screen uses its own, which finds no backend. This must
            // read as not set up, with the offline panel hidden.
            auto* shelf = show(navigator, look, new BooksLibraryScreen);
            EXPECT_TRUE(shelf->isNotSetUp()) << "no backend keys here";
            EXPECT_EQ(shelf->error(), "The library is not set up on this computer.");
            auto* notice = shelf->findChild<NotSetUpNotice*>();
            ASSERT_NE(notice, nullptr);
            EXPECT_TRUE(notice->isVisible());
            EXPECT_FALSE(shelf->findChild<QWidget*>(QStringLiteral("booksOffline"))->isVisible());
            shoot(navigator, QStringLiteral("books_not_set_up"), look);
        }
        Navigator navigator;
        // The co_return is never reached, but it makes the lambda a coroutine. The exception is
        // then stored in the task and raised when the screen awaits it, as a failed request would
        // be, and not at the call itself.
        auto* shelf = show(navigator, look, new BooksLibraryScreen([]() -> QCoro::Task<QList<BookRow>> {
            throw BackendException(BackendException::Kind::Network, 0, QStringLiteral("network"), QStringLiteral("offline"));
            co_return QList<BookRow> {};
        }));
        // A network failure must lead to the offline panel and not to the notice, the reverse of
        // the case above.
        EXPECT_FALSE(shelf->isNotSetUp());
        EXPECT_EQ(shelf->error(), BooksShelf::loadError);
        EXPECT_TRUE(shelf->findChild<QWidget*>(QStringLiteral("booksOffline"))->isVisible());
        shoot(navigator, QStringLiteral("books_offline"), look);
    }
}

TEST_F(LibraryHubScreens, PdfReaderReopensWhereItWasLeft)
{
    TempDir documents;
    const QString path = documents.file(QStringLiteral("tafsir_1.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(numberedPagesPdf());
    file.close();
    for (const Look& look : kLightAndDarkLooks) {
        // The pass before this one ends with a page stored for this book, so it is removed to make
        // the reader open at page index 0.
        prefs->remove(PdfReading::bookmarkKey(QStringLiteral("tafsir_1")));
        Navigator navigator;
        auto* reader = show(navigator, look, new TafsirPdfScreen(path, QStringLiteral("Tafsir"), QStringLiteral("tafsir_1")));
        ASSERT_EQ(reader->totalPages(), 3);
        EXPECT_EQ(reader->currentPage(), 0);
        reader->nextPage();
        settle();
        EXPECT_EQ(reader->findChild<QPushButton*>(QStringLiteral("pdfPage"))->text(), QStringLiteral("Page 2 / 3"));
        // Pages are counted from 0 inside and from 1 on screen: index 1 shows as "Page 2 / 3", and
        // 2 of 3 is 66.7 percent, cut down to 66. The stored bookmark is the index, 1.
        EXPECT_EQ(reader->findChild<QLabel*>(QStringLiteral("pdfShare"))->text(), QStringLiteral("66% read"));
        EXPECT_EQ(prefs->getInt(PdfReading::bookmarkKey(QStringLiteral("tafsir_1")), -1), 1);
        shoot(navigator, QStringLiteral("pdf_reader_page"), look);

        reader->showGoToPageDialog();
        settle();
        // The dialog is looked up from the window, not from the reader, as it need not be a child
        // of the page that opened it.
        auto* field = navigator.window()->findChild<QLineEdit*>(QStringLiteral("pdfGoToField"));
        ASSERT_NE(field, nullptr);
        // Not a number, so the dialog must refuse it, name the valid range as the reader sees it,
        // from 1, and stay open.
        field->setText(QStringLiteral("x"));
        auto* dialog = navigator.window()->findChild<QWidget*>(QStringLiteral("pdfGoToDialog"));
        dialog->findChild<AppButton*>(QStringLiteral("pdfGoToGo"))->accessiblePress();
        settle();
        ASSERT_NE(SnackBar::current(), nullptr);
        EXPECT_EQ(SnackBar::current()->message(), QStringLiteral("Please enter a valid page number between 1 and 3"));
        EXPECT_TRUE(dialog->isVisible()) << "the dialog stays for another try";
        shoot(navigator, QStringLiteral("pdf_reader_go_to_page"), look);
        SnackBar::dismiss();
        // The refused dialog would stay over the next reader, so it is removed by hand.
        // deleteLater() takes effect once the event loop runs, in the settle() below.
        dialog->deleteLater();
        navigator.pop();
        settle();

        auto* reopened = show(navigator, look, new TafsirPdfScreen(path, QStringLiteral("Tafsir"), QStringLiteral("tafsir_1")));
        // The stored page is applied after a delay on the fake clock, so the clock has to be moved
        // before currentPage() can show it.
        clock.advanceMs(TafsirPdfScreen::restoreDelayMs);
        settle();
        EXPECT_EQ(reopened->currentPage(), 1) << "reopened at the page where it was left";
        navigator.pop();
        // The three pages have indexes 0 to 2, so 3 is the smallest stored value past the end. It
        // must give the first page and not the last.
        prefs->setInt(PdfReading::bookmarkKey(QStringLiteral("tafsir_1")), 3);
        auto* past = show(navigator, look, new TafsirPdfScreen(path, QStringLiteral("Tafsir"), QStringLiteral("tafsir_1")));
        clock.advanceMs(TafsirPdfScreen::restoreDelayMs);
        settle();
        EXPECT_EQ(past->currentPage(), 0) << "a stored page past the end opens the first page";
    }
    // The book was opened three times in each look, yet its id is listed once.
    EXPECT_EQ(prefs->getStringList(QStringLiteral("books_opened_ids"), {}), QStringList { "tafsir_1" });
}

} // namespace
