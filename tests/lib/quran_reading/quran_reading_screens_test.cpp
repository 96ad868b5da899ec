// The Quran home, the passage browser and the free reader in both looks, with
// checks of what they say and do.
#include "lib/phone_navigator.h"
#include "lib/quran_core/quran_test_pack.h"
#include "lib/quran_reading/quran_reading_support.h"

#include "app/service_locator.h"
#include "data/repositories/bookmark_adapters.h"
#include "data/repositories/bookmark_local_storage.h"
#include "data/repositories/bookmark_repository.h"
#include "data/services/quran_audio_player.h"
#include "data/services/quran_tafsir_service.h"
#include "platform/audio/scripted_audio_player.h"
#include "platform/box_store/box_store.h"
#include "support/contrast.h"
#include "support/screenshot.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/positioned_list.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/features/quran/view_models/quran_free_reading_view_model.h"
#include "ui/features/quran/view_models/quran_home_view_model.h"
#include "ui/features/quran/views/quran_free_recitation_screen.h"
#include "ui/features/quran/views/quran_navigation.h"
#include "ui/features/quran/views/quran_surah_list_screen.h"
#include "ui/features/quran/views/widgets/quran_ayah_tools.h"
#include "ui/features/quran/views/widgets/quran_browser.h"
#include "ui/features/quran/views/widgets/quran_kit.h"
#include "ui/features/quran/views/widgets/quran_surah_row.h"

#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

using todaytest::finish;

// Collects the text of the QLabels under root that are visible relative to it, so labels on a
// hidden tab are left out even while the window itself is not shown. Callers mostly join the list
// with '|' and search for a phrase, which then has to sit inside one label: words split over two
// labels do not match.
QStringList labelTexts(QWidget* root)
{
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root))
            texts << label->text();
    return texts;
}

// The stopping-point labels of the cards.
QStringList stopLabels(QWidget* root)
{
    // Works on accessible names, the wording a screen reader would get, so a test can tell
    // "Stopped here today" from "Stopped here yesterday" without reading pixels.
    QStringList labels;
    // The indicator has no meta-object of its own: filter by its C++ type.
    for (QWidget* widget : root->findChildren<QWidget*>())
        if (dynamic_cast<QuranStopIndicator*>(widget) && widget->isVisibleTo(root))
            labels << widget->accessibleName();
    return labels;
}

// Returns the first visible widget of type T whose accessible name equals name exactly, or null
// when there is none. Visibility is relative to root and ignores scrolling, so a built card
// outside the viewport still counts. Passing QWidget as T finds things that are not buttons, such
// as the hint above the cards. Where several cards carry the same name, the result is the first in
// child order.
template <typename T = QAbstractButton>
T* buttonNamed(QWidget* root, const QString& name)
{
    for (T* button : root->findChildren<T*>())
        if (button->accessibleName() == name && button->isVisibleTo(root))
            return button;
    return nullptr;
}

// Runs the real screens and repositories over the test pack, a temporary box store, a scripted
// audio player and a fake clock. The tests hold the same reading repository that the locator hands
// out, so a stop written by a test reaches an open screen, and what a screen saves can be read
// back. The storage double underneath can be told to refuse writes.
class QuranReadingScreens : public QuranPackFixture {
protected:
    // Adds one reciter with id 7 to the pack, or nothing when withReciter is false. The flag
    // therefore has to be settled before the pack is built, which is why the subclass sets it in
    // its constructor rather than in a test body.
    QString extraSql() const override
    {
        return withReciter ? QStringLiteral("INSERT INTO quran_reciters VALUES (7, 7, 'Reciter Seven', NULL, 'Murattal',"
                                            " 'hafs', NULL, 0, 1);")
                           : QString();
    }
    void SetUp() override
    {
        // The base runs first because the pack service captured further down is not declared here
        // and comes from it.
        QuranPackFixture::SetUp();
        AppFonts::registerAll();
        // With animations off, settle() finds routes and sheets in their final place; it turns the
        // event loop but does not wait for time to pass.
        Motion::setEnabled(false);
        SnackBar::dismiss();
        // The store becomes the shared instance, learns both bookmark adapters and opens the box
        // before any bookmark code runs; seeding the default categories below already needs all
        // three.
        BoxStore::setInstanceForTesting(&boxes);
        boxes.registerAdapter(std::make_shared<BookmarkItemAdapter>());
        boxes.registerAdapter(std::make_shared<BookmarkCategoryAdapter>());
        boxes.openBox(BookmarkLocalStorage::boxName);
        sl.resetForTesting();
        // The factories below capture local copies instead of this, so what the locator holds does
        // not depend on reaching back into the fixture.
        auto pack = service;
        auto reading = readingRepository;
        auto bookmarks = std::make_shared<BookmarkRepository>(std::make_shared<BookmarkLocalStorage>(&boxes));
        // Seeding is awaited here so that the default categories are in place before a test adds a
        // bookmark to "favorites".
        awaitTask(bookmarks->seedDefaultsIfNeeded());
        bookmarkRepository = bookmarks;
        sl.registerLazySingleton<QuranRepository>([pack] { return std::make_shared<QuranRepository>(pack, QuranServiceSettings {}); });
        // Hands out the fixture's own instance. A second repository over the same storage would
        // not be the object the tests write through.
        sl.registerLazySingleton<QuranReadingRepository>([reading] { return reading; });
        sl.registerLazySingleton<BookmarkRepository>([bookmarks] { return bookmarks; });
        sl.registerLazySingleton<QuranTafsirService>([] {
            return std::make_shared<QuranTafsirService>(QuranServiceSettings {}, std::make_shared<QNetworkAccessManager>());
        });
        // A factory, unlike the singletons around it, so one reader's player is not shared with
        // the next. The scripted backend stands in for real playback.
        sl.registerFactory<QuranAudioPlayer>([] { return std::make_shared<QuranAudioPlayer>(std::make_unique<ScriptedAudioPlayer>()); });
        // The registry outlives a single test, so it is emptied before the free reader is
        // registered. The continue card reaches its reader through this entry, which passes on the
        // surah and the ayah of the request.
        QuranReaders::resetForTesting();
        QuranReaders::registerReader(QuranReaderRequest::Reader::freeRecitation,
            [](const QuranReaderRequest& r) { return new QuranFreeRecitationScreen(r.surah, r.position.ayah); });
    }
    // Undoes SetUp roughly in reverse: the message goes first, then the reader factories and the
    // locator's objects, and after them the shared box store they may be using. The store object
    // itself is a member and lives until the fixture is destroyed.
    void TearDown() override
    {
        SnackBar::dismiss();
        QuranReaders::resetForTesting();
        sl.resetForTesting();
        BoxStore::setInstanceForTesting(nullptr);
        Motion::setEnabled(true);
        QuranPackFixture::TearDown();
    }
    // Lets queued work run to rest: a finished task may post an event that builds widgets, which
    // post further events, so one pass is not enough. The number of rounds is fixed, so a test
    // cannot hang here, and the fake clock does not move.
    void settle()
    {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            // processEvents called outside a running event loop does not carry out deleteLater, so
            // deferred deletions are delivered by hand. Without this, popped pages and closed
            // sheets would stay alive.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Pushes a free reader for a surah of the pack and lets it load. The navigator holds the page,
    // so the returned pointer is good only while that route exists; a test that pops it should
    // keep a QPointer.
    QuranFreeRecitationScreen* openReader(Navigator& navigator, int surah, int ayah)
    {
        // Surah numbers start at 1 and the list at 0, so surah 1 is entry 0. value() gives a
        // default Surah for a number outside the list instead of reading past its end.
        const Surah chosen = finish(sl.get<QuranRepository>()->fetchSurahList()).value(surah - 1);
        auto* screen = new QuranFreeRecitationScreen(chosen, ayah);
        navigator.push(Route::page(screen, { QStringLiteral("QuranFreeRecitationScreen"), {} }));
        settle();
        return screen;
    }
    // Gives an empty string when no message is showing, so a comparison with an expected text
    // fails cleanly rather than dereferencing null.
    QString snack() const { return SnackBar::current() ? SnackBar::current()->message() : QString(); }

    // Read by extraSql() while the pack is set up; changing it inside a test body comes too late.
    bool withReciter = true;
    ScopedPreferences prefs;
    // Must stay above boxes: the store's path is taken from this folder, and members are destroyed
    // in reverse order, so the store is gone before its folder.
    TempDir boxDir;
    BoxStore boxes { boxDir.file(QStringLiteral("boxes.sqlite")) };
    // Every test starts at 20:00 on 10 May 2026 in London. The 9th is therefore yesterday, and
    // four hours more is exactly midnight. The zone is fixed so that the machine's own zone cannot
    // shift a day.
    FakeClock clock { QDateTime(QDate(2026, 5, 10), QTime(20, 0), QTimeZone("Europe/London")), QTimeZone("Europe/London") };
    // Declared before the repository that is built on it, and kept as a member so that a test can
    // switch refuseStops and refuseNotes while a screen is open.
    std::shared_ptr<ReadingStorageDouble> storage = std::make_shared<ReadingStorageDouble>();
    std::shared_ptr<QuranReadingRepository> readingRepository = std::make_shared<QuranReadingRepository>(storage);
    std::shared_ptr<BookmarkRepository> bookmarkRepository;
};

// The same fixture with no reciter in the pack. The constructor runs before SetUp, so the flag is
// already false when the extra SQL is asked for.
class QuranReadingScreensWithoutReciter : public QuranReadingScreens {
protected:
    QuranReadingScreensWithoutReciter() { withReciter = false; }
};

} // namespace

// Walks the home screen from no stop to a stop from yesterday, then through the three browser tabs
// and an impossible reference.
TEST_F(QuranReadingScreens, HomeWithBrowserTabsAndContinueCard)
{
    for (const Look& look : kLightAndDarkLooks) {
        // Both looks share one repository, so the stop saved in the first pass would still be
        // there in the second and the card would show from the start. Clearing it makes each pass
        // begin without a card.
        finish(readingRepository->setStopForDay(QDate(2026, 5, 9), std::nullopt));
        Navigator navigator;
        auto theme = showPhoneNavigator(navigator, look, { 420, 860 });
        auto* home = new QuranSurahListScreen;
        navigator.push(Route::page(home, { QStringLiteral("QuranSurahListScreen"), {} }));
        settle();
        EXPECT_EQ(home->continueCard(), nullptr);
        EXPECT_THAT(labelTexts(home).join('|').toStdString(), testing::HasSubstr("Al-Qur’an"));
        ASSERT_TRUE(buttonNamed(home, QStringLiteral("My progress")));
        ASSERT_TRUE(buttonNamed(home, QStringLiteral("Study")));
        ASSERT_TRUE(buttonNamed(home, QStringLiteral("Bookmarks")));
        saveScreenshot(&navigator, QStringLiteral("quran_home_") + look.label);

        // The stop is written while the home screen is already open, so the card has to appear
        // through the repository's change and not because the page was built again.
        finish(readingRepository->setStopForDay(QDate(2026, 5, 9), QStringLiteral("2:255")));
        settle();
        ASSERT_TRUE(home->continueCard());
        const QString card = labelTexts(home->continueCard()).join('|');
        EXPECT_THAT(card.toStdString(), testing::HasSubstr("Continue reading"));
        EXPECT_THAT(card.toStdString(), testing::HasSubstr("Stopped 09/05/2026"));
        // The row is looked up by surah, since the stop 2:255 marks surah 2 as a whole in this
        // list.
        EXPECT_TRUE(home->browser()->findChild<QuranSurahRow*>(QStringLiteral("quran-surah-2"))->isStoppingPoint());
        saveScreenshot(&navigator, QStringLiteral("quran_home_continue_reading_") + look.label);

        QuranBrowser* browser = home->browser();
        QTest::keyClicks(browser->searchField(), QStringLiteral("2:255"));
        settle();
        EXPECT_EQ(browser->list()->count(), 1);
        saveScreenshot(&navigator, QStringLiteral("quran_browser_surah_") + look.label);
        QTest::mouseClick(browser->tabButton(QuranHomeViewModel::juzTab), Qt::LeftButton);
        settle();
        // Changing tabs empties the search. This matters further down too: the text typed on the
        // surah tab must not be appended to the earlier "2:255".
        EXPECT_TRUE(browser->searchField()->text().isEmpty());
        saveScreenshot(&navigator, QStringLiteral("quran_browser_juz_") + look.label);
        QTest::mouseClick(browser->tabButton(QuranHomeViewModel::pageTab), Qt::LeftButton);
        settle();
        saveScreenshot(&navigator, QStringLiteral("quran_browser_page_") + look.label);
        QTest::mouseClick(browser->tabButton(QuranHomeViewModel::surahTab), Qt::LeftButton);
        // Surah 2 has 286 ayahs, so 2:287 is well formed but one past the end. It must bring up
        // the hint and not an empty list without words.
        QTest::keyClicks(browser->searchField(), QStringLiteral("2:287"));
        settle();
        EXPECT_EQ(browser->emptyText(), QStringLiteral("Enter a valid surah and ayah, such as 2:255."));
        saveScreenshot(&navigator, QStringLiteral("quran_browser_invalid_reference_") + look.label);
    }
}

// Follows one stop from the card's wording today, across midnight, into the reader that the card
// opens.
TEST_F(QuranReadingScreens, ContinueCardOpensTheFreeReaderAtTheStopAndTurnsToADateAtMidnight)
{
    finish(readingRepository->setStopForDay(QDate(2026, 5, 10), QStringLiteral("2:255")));
    Navigator navigator;
    auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], { 420, 860 });
    auto* home = new QuranSurahListScreen;
    navigator.push(Route::page(home, { QStringLiteral("QuranSurahListScreen"), {} }));
    settle();
    ASSERT_TRUE(home->continueCard());
    EXPECT_THAT(labelTexts(home->continueCard()).join('|').toStdString(), testing::HasSubstr("Stopped today"));
    EXPECT_EQ(home->continueCard()->accessibleDescription(), QStringLiteral("Al-Baqarah · Ayah 255"));
    // From 20:00 four hours lead to 00:00 on 11 May. The stop stays filed under the 10th, so
    // "today" has to become a date on the card that is already showing.
    clock.advanceSeconds(4 * 3600);
    settle();
    EXPECT_THAT(labelTexts(home->continueCard()).join('|').toStdString(), testing::HasSubstr("Stopped 10/05/2026"));
    QTest::mouseClick(home->continueCard(), Qt::LeftButton);
    settle();
    // The cast is the check that the card went through the registered factory; another kind of
    // page on top would give null.
    auto* reader = qobject_cast<QuranFreeRecitationScreen*>(navigator.currentRoute()->widget());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->surah().id, 2);
    EXPECT_EQ(reader->emphasizedVerse(), QStringLiteral("2:255"));
    bool shown = false;
    // The index is the place in the list, not the ayah number: 2:255 is at index 5 in the test
    // pack. Edges are fractions of the viewport, so a leading edge from 0 up to but not including
    // 1 means the card's top is on screen.
    for (const PositionedList::ItemPosition& position : reader->list()->itemPositions())
        shown = shown || (position.index == 5 && position.itemLeadingEdge >= 0 && position.itemLeadingEdge < 1);
    EXPECT_TRUE(shown);
}

TEST_F(QuranReadingScreens, BrowserSheetAnswersTheChosenPage)
{
    for (const Look& look : kLightAndDarkLooks) {
        Navigator navigator;
        auto theme = showPhoneNavigator(navigator, look, { 420, 860 });
        // The outer optional stays empty until the sheet has closed; the inner one is what the
        // sheet returned, which may be no choice. The later test of answer && *answer tells these
        // apart.
        std::optional<std::optional<QuranBrowserChoice>> answer;
        // The coroutine uses the captures through the lambda object, so the lambda needs a name
        // and must outlive the task. Calling a temporary lambda here would leave the suspended
        // coroutine with dangling references.
        auto run = [&]() -> QCoro::Task<> { answer = co_await showQuranBrowser(&navigator); };
        auto task = run();
        settle();
        QWidget* sheet = navigator.currentRoute()->widget();
        EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("quran-browser-title"))->text(), QStringLiteral("Go to a passage"));
        // 85 percent of the 860 pixel window is 731; the tolerance of 2 leaves room for rounding.
        EXPECT_NEAR(sheet->height(), 860 * 0.85, 2);
        saveScreenshot(&navigator, QStringLiteral("quran_browser_sheet_") + look.label);
        EXPECT_THAT(contrast::lowContrastTexts(&navigator), testing::IsEmpty()) << look.label;
        auto* browser = sheet->findChild<QuranBrowser*>();
        QTest::mouseClick(browser->tabButton(QuranHomeViewModel::pageTab), Qt::LeftButton);
        settle();
        QTest::keyClicks(browser->searchField(), QStringLiteral("page 42"));
        settle();
        ASSERT_EQ(browser->list()->count(), 1);
        QTest::mouseClick(qobject_cast<QAbstractButton*>(browser->list()->builtItem(0)), Qt::LeftButton);
        settle();
        ASSERT_TRUE(answer && *answer);
        EXPECT_TRUE((*answer)->mushaf);
        // The typed page is turned into a full position: page 42 answers surah 2, ayah 255 in this
        // pack, together with the surah's name. The mushaf flag above goes with a choice made by
        // page.
        EXPECT_EQ((*answer)->position, (QuranReadingPosition { 2, 255, 42, QStringLiteral("Al-Baqarah") }));
    }
}

TEST_F(QuranReadingScreens, FreeReaderMarksTodaysStopAndKeepsItAcrossScreens)
{
    // The clock and storage carry over between looks. The second pass starts at 20:00 on 11 May
    // with the first pass's 1:3 filed under the 10th, so today has no stop again and ayah 3 offers
    // to be marked once more.
    for (const Look& look : kLightAndDarkLooks) {
        Navigator navigator;
        auto theme = showPhoneNavigator(navigator, look, { 420, 860 });
        // Opening at ayah 1 is the plain start of a surah, so no verse is emphasised.
        QuranFreeRecitationScreen* reader = openReader(navigator, 1, 1);
        EXPECT_EQ(reader->emphasizedVerse(), std::nullopt);
        EXPECT_TRUE(buttonNamed(reader, QStringLiteral("Go to ayah")));
        EXPECT_TRUE(buttonNamed(reader, QStringLiteral("Mushaf")));
        // The hint is not a button, so the search is widened to QWidget.
        EXPECT_TRUE(buttonNamed<QWidget>(reader->list(), QStringLiteral("Tap an ayah number to mark where you stop.")));
        EXPECT_FALSE(buttonNamed(reader, QStringLiteral("Previous surah"))->isEnabled());
        // A reciter but no recitation source here: play is off.
        EXPECT_FALSE(buttonNamed(reader->list(), QStringLiteral("Play ayah"))->isEnabled());
        saveScreenshot(&navigator, QStringLiteral("quran_free_recitation_") + look.label);

        QTest::mouseClick(buttonNamed(reader, QStringLiteral("Mark stop at ayah 3")), Qt::LeftButton);
        settle();
        EXPECT_EQ(snack(), QStringLiteral("Stopping point saved"));
        EXPECT_EQ(reader->stops()->todayStop(), QStringLiteral("1:3"));
        ASSERT_TRUE(buttonNamed(reader, QStringLiteral("Remove stop at end of ayah 3")));
        EXPECT_TRUE(stopLabels(reader->list()).contains(QStringLiteral("Stopped here today")))
            << stopLabels(reader->list()).join('|').toStdString();
        saveScreenshot(&navigator, QStringLiteral("quran_free_recitation_stop_today_") + look.label);
        // Another ayah moves the stop: only one verse a day carries it.
        QTest::mouseClick(buttonNamed(reader, QStringLiteral("Mark stop at end of ayah 5")), Qt::LeftButton);
        settle();
        // Stops are stored by day key with one verse to a day, so marking 1:5 replaces 1:3 under
        // today's key. The store is read as well as the screen, to show that the move was saved.
        EXPECT_EQ(finish(readingRepository->loadStops()).value(dayKey(AppClock::today())), QStringLiteral("1:5"));
        EXPECT_TRUE(buttonNamed(reader, QStringLiteral("Mark stop at ayah 3")));
        // The message offers "Undo", which puts the stop back where it was.
        ASSERT_TRUE(SnackBar::current() && SnackBar::current()->actionButton());
        EXPECT_EQ(SnackBar::current()->actionButton()->text(), QStringLiteral("Undo"));
        QTest::mouseClick(SnackBar::current()->actionButton(), Qt::LeftButton);
        settle();
        EXPECT_EQ(finish(readingRepository->loadStops()).value(dayKey(AppClock::today())), QStringLiteral("1:3"));
        EXPECT_EQ(reader->stops()->todayStop(), QStringLiteral("1:3"));
        EXPECT_FALSE(SnackBar::current());
        // Past midnight the label moves on by itself.
        clock.advanceSeconds(24 * 3600);
        // Nothing is clicked after the clock moves on a day, so the label has to follow the date
        // itself. The stop remains 1:3 and is now yesterday's.
        settle();
        EXPECT_TRUE(stopLabels(reader->list()).contains(QStringLiteral("Stopped here yesterday")))
            << stopLabels(reader->list()).join('|').toStdString();
    }
}

TEST_F(QuranReadingScreens, GoToAyahAcceptsOnlyAnAyahOfTheSurah)
{
    for (const Look& look : kLightAndDarkLooks) {
        Navigator navigator;
        auto theme = showPhoneNavigator(navigator, look, { 420, 860 });
        QuranFreeRecitationScreen* reader = openReader(navigator, 1, 1);
        // The task stays pending while the dialog is open. It is kept here and finished after a
        // valid entry, because the jump to the ayah belongs to the same task.
        auto asking = reader->askForAyah();
        settle();
        auto* field = navigator.window()->findChild<QLineEdit*>(QStringLiteral("quran-go-to-ayah"));
        ASSERT_TRUE(field);
        auto* problem = navigator.window()->findChild<QLabel*>(QStringLiteral("quran-go-to-ayah-error"));
        // Surah 1 has ayahs 1 to 7, so 0 and 8 lie just outside both ends, and the other two are
        // not numbers. Each refusal leaves the dialog open, which lets the loop go on using the
        // same field and error label.
        for (const char* typed : { "0", "", "x", "8" }) {
            field->setText(QString::fromLatin1(typed));
            QTest::keyClick(field, Qt::Key_Return);
            EXPECT_TRUE(problem->isVisible()) << typed;
            EXPECT_EQ(problem->text(), QStringLiteral("Enter an ayah from 1 to 7.")) << typed;
        }
        saveScreenshot(navigator.window(), QStringLiteral("quran_go_to_ayah_") + look.label);
        field->setText(QStringLiteral("6"));
        QTest::keyClick(field, Qt::Key_Return);
        finish(std::move(asking));
        EXPECT_EQ(reader->emphasizedVerse(), QStringLiteral("1:6"));
        // The keys are the list's again, without a click.
        EXPECT_EQ(reader->list()->window()->focusWidget(), reader->list());
        // The emphasis runs on the fake clock, so it ends exactly at its limit with no real
        // waiting.
        clock.advanceMs(QuranFreeRecitationScreen::emphasisMs);
        EXPECT_EQ(reader->emphasizedVerse(), std::nullopt);
    }
}

TEST_F(QuranReadingScreens, ReciterSheetGroupsByPlaybackMode)
{
    for (const Look& look : kLightAndDarkLooks) {
        Navigator navigator;
        auto theme = showPhoneNavigator(navigator, look, { 420, 860 });
        QuranFreeRecitationScreen* reader = openReader(navigator, 1, 1);
        // In the first look no choice has been saved, so the pack's one reciter must have been
        // picked by default. In the second look the id saved by the first is there as well.
        ASSERT_TRUE(reader->selectedReciter());
        EXPECT_EQ(reader->selectedReciter()->id, 7);
        auto showing = reader->showReciters();
        settle();
        QWidget* sheet = navigator.currentRoute()->widget();
        const QString texts = labelTexts(sheet).join('|');
        // All three headings are expected although the pack has a single reciter. They disappear
        // when there is no reciter at all, which the test without one checks.
        for (const ReciterPlaybackMode mode : { ReciterPlaybackMode::wordByWord, ReciterPlaybackMode::ayahByAyah, ReciterPlaybackMode::continuous })
            EXPECT_THAT(texts.toStdString(), testing::HasSubstr(playbackModeTitle(mode).toStdString()));
        EXPECT_NEAR(sheet->height(), 860 * 0.72, 2);
        saveScreenshot(&navigator, QStringLiteral("quran_reciter_sheet_") + look.label);
        QTest::mouseClick(buttonNamed(sheet, QStringLiteral("Reciter Seven")), Qt::LeftButton);
        finish(std::move(showing));
        EXPECT_EQ(finish(readingRepository->loadSelectedReciterId()), 7);
        // Picking a reciter saves the choice but must not begin loading audio.
        EXPECT_FALSE(reader->hasLoadedAudio());
    }
}

TEST_F(QuranReadingScreensWithoutReciter, WithoutAReciterTheBarSaysSoAndPlayIsOff)
{
    for (const Look& look : kLightAndDarkLooks) {
        Navigator navigator;
        auto theme = showPhoneNavigator(navigator, look, { 420, 860 });
        QuranFreeRecitationScreen* reader = openReader(navigator, 1, 1);
        EXPECT_FALSE(reader->selectedReciter());
        EXPECT_THAT(labelTexts(reader).join('|').toStdString(), testing::HasSubstr(QuranMiniPlayer::unavailableTitle.toStdString()));
        QAbstractButton* play = buttonNamed(reader->list(), QStringLiteral("Play ayah"));
        ASSERT_TRUE(play);
        EXPECT_FALSE(play->isEnabled());
        // The tooltip carries the reason, so a disabled play button still explains itself.
        EXPECT_EQ(play->toolTip(), QuranMiniPlayer::unavailableSubtitle);
        saveScreenshot(&navigator, QStringLiteral("quran_free_recitation_no_reciter_") + look.label);
        EXPECT_THAT(contrast::lowContrastTexts(&navigator), testing::IsEmpty()) << look.label;

        // The reciter sheet says why it lists no one, and offers no empty headings.
        auto showing = reader->showReciters();
        settle();
        const QStringList texts = labelTexts(navigator.currentRoute()->widget());
        EXPECT_TRUE(texts.contains(QuranMiniPlayer::unavailableSubtitle)) << texts.join('|').toStdString();
        for (const ReciterPlaybackMode mode : { ReciterPlaybackMode::wordByWord, ReciterPlaybackMode::ayahByAyah, ReciterPlaybackMode::continuous })
            EXPECT_FALSE(texts.contains(playbackModeTitle(mode)));
        saveScreenshot(&navigator, QStringLiteral("quran_reciter_sheet_empty_") + look.label);
        // The sheet has no reciter to tap, so it is closed by going back. showReciters() waits for
        // that, and finishing its task before the pop would have nothing to wait for but an open
        // sheet.
        navigator.maybePop();
        finish(std::move(showing));
    }
}

// In every theme and mode the passage browser (its typed search too), the free
// reader's cards and bar, its footer and a filled Quran button read against what is
// drawn behind them; an "off" footer button fades where an "on" one keeps its ink.
TEST_F(QuranReadingScreensWithoutReciter, EveryLookReadsOnThePassageBrowserAndTheFreeReader)
{
    for (const Look& look : everyLook()) {
        Navigator navigator;
        auto theme = showPhoneNavigator(navigator, look, { 420, 860 });
        {
            // The block keeps the lambda and its task alive until the pop below has ended the
            // sheet, and drops both before the reader opens.
            auto run = [&]() -> QCoro::Task<> { co_await showQuranBrowser(&navigator, QStringLiteral("Start a reading session")); };
            auto task = run();
            settle();
            auto* browser = navigator.currentRoute()->widget()->findChild<QuranBrowser*>();
            ASSERT_TRUE(browser);
            QTest::keyClicks(browser->searchField(), QStringLiteral("2:255"));
            settle();
            EXPECT_THAT(contrast::lowContrastTexts(&navigator), testing::IsEmpty()) << look.label << ": passage browser";
            navigator.pop();
            settle();
        }
        QuranFreeRecitationScreen* reader = openReader(navigator, 1, 1);
        EXPECT_THAT(contrast::lowContrastTexts(&navigator), testing::IsEmpty()) << look.label << ": free reader";
        // The footer is the last item of the list and has to be scrolled into view before its
        // drawn contrast can be measured.
        reader->list()->jumpTo(reader->list()->count() - 1);
        settle();
        EXPECT_THAT(contrast::lowContrastTexts(&navigator), testing::IsEmpty()) << look.label << ": its footer";
        QAbstractButton* previous = buttonNamed(reader->list(), QStringLiteral("Previous surah"));
        QAbstractButton* next = buttonNamed(reader->list(), QStringLiteral("Next surah"));
        ASSERT_TRUE(previous && next);
        ASSERT_FALSE(previous->isEnabled());
        // Surah 1 has nothing before it, so "Previous surah" is off while "Next surah" is on. The
        // faded one must show under 70 percent of the other's contrast: against a ratio of 10 it
        // has to stay below 7.
        EXPECT_LT(contrast::shownRatio(&navigator, previous), 0.7 * contrast::shownRatio(&navigator, next)) << look.label;

        // A bare page puts the filled button and the mode tabs on the theme's own background.
        // Their callbacks are empty because only the drawing is measured.
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->addWidget(new QuranButton(QStringLiteral("Continue session"), [] {}));
        column->addWidget(new QuranModeTabs(false, [](bool) {}));
        column->addStretch(1);
        navigator.push(Route::page(page, { QStringLiteral("Buttons"), {} }));
        settle();
        EXPECT_THAT(contrast::lowContrastTexts(&navigator), testing::IsEmpty()) << look.label << ": filled Quran buttons";
    }
}

// A kept ayah's ribbon is filled, so it is told apart by its shape, not by a change of colour alone.
TEST_F(QuranReadingScreens, AKeptAyahShowsAFilledRibbon)
{
    // Saved once, before a reader opens, so both looks find ayah 2 of the first surah kept and its
    // neighbours not.
    finish(bookmarkRepository->addBookmark(QStringLiteral("favorites"), QStringLiteral("Al-Fatihah"), QStringLiteral("1:2"),
        QStringLiteral("Al-Fatihah 2"), QStringLiteral("quran_ayah")));
    for (const Look& look : kLightAndDarkLooks) {
        Navigator navigator;
        auto theme = showPhoneNavigator(navigator, look, { 420, 860 });
        QuranFreeRecitationScreen* reader = openReader(navigator, 1, 1);
        QAbstractButton* kept = buttonNamed(reader->list(), QStringLiteral("Remove bookmark"));
        QAbstractButton* plain = buttonNamed(reader->list(), QStringLiteral("Bookmark ayah"));
        ASSERT_TRUE(kept && plain);
        // Both buttons are measured in one picture of the navigator, so they share the same theme
        // and rendering.
        const QImage shown = contrast::render(&navigator);
        // Pixels that stand out from the button's own background.
        auto ink = [&](QAbstractButton* button) {
            // Pixels are addressed in the navigator's coordinates, so the button's corner has to
            // be mapped from its own.
            const QRect box(button->mapTo(&navigator, QPoint(0, 0)), button->size());
            const QRgb background = contrast::measure(shown, box)->background;
            // Counts the pixels whose contrast with the measured background is above 1.5, which
            // leaves out the background and faint edge smoothing.
            int count = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    count += contrast::ratio(shown.pixel(x, y), background) > 1.5;
            return count;
        };
        // The filled ribbon needs more than one and a half times the ink of the outlined one:
        // against 100 pixels it must have over 150. Counting area and not colour lets the same
        // rule hold in light and dark.
        EXPECT_GT(ink(kept), 1.5 * ink(plain)) << look.label;
        saveScreenshot(&navigator, QStringLiteral("quran_free_recitation_kept_ayah_") + look.label);
    }
}

// A reciter from the pack but no recitation source set up: nothing could play, so nothing offers to.
TEST_F(QuranReadingScreens, WithoutARecitationSourcePlayIsOffWithItsReason)
{
    Navigator navigator;
    auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], { 420, 860 });
    QuranFreeRecitationScreen* reader = openReader(navigator, 1, 1);
    ASSERT_TRUE(reader->selectedReciter());
    EXPECT_THAT(labelTexts(reader).join('|').toStdString(), testing::HasSubstr(QuranMiniPlayer::unavailableTitle.toStdString()));
    QAbstractButton* play = buttonNamed(reader->list(), QStringLiteral("Play ayah"));
    ASSERT_TRUE(play);
    EXPECT_FALSE(play->isEnabled());
    EXPECT_EQ(play->toolTip(), QuranMiniPlayer::unavailableSubtitle);
    auto* bar = reader->findChild<QuranMiniPlayer*>();
    ASSERT_TRUE(bar && bar->playButton());
    EXPECT_FALSE(bar->playButton()->isEnabled());
    EXPECT_EQ(bar->playButton()->toolTip(), QuranMiniPlayer::unavailableSubtitle);
    // Called directly, past the disabled buttons, to show that the action itself also ends without
    // loading anything when there is no source.
    finish(reader->togglePlay());
    EXPECT_FALSE(reader->hasLoadedAudio());
}

TEST_F(QuranReadingScreens, OpeningAtAnAyahPlacesItAtTheTopForTwoSecondsOfEmphasis)
{
    // The cases are the plain start, an ayah in the middle and one past the end. Asking for ayah
    // 40 in a surah of 7 falls back to the last, 1:7, and still emphasises it, while ayah 1 opens
    // without emphasis.
    const struct {
        int surah;
        int ayah;
        const char* top;
        bool emphasized;
    } cases[] = { { 1, 1, "1:1", false }, { 1, 4, "1:4", true }, { 1, 40, "1:7", true } };
    for (const auto& c : cases) {
        Navigator navigator;
        auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], { 420, 860 });
        QuranFreeRecitationScreen* reader = openReader(navigator, c.surah, c.ayah);
        EXPECT_EQ(reader->emphasizedVerse().has_value(), c.emphasized) << c.ayah;
        if (c.emphasized)
            EXPECT_EQ(reader->emphasizedVerse(), QString::fromLatin1(c.top));
        clock.advanceMs(QuranFreeRecitationScreen::emphasisMs);
        EXPECT_EQ(reader->emphasizedVerse(), std::nullopt);
        // The opening verse shows in the viewport.
        const int index = static_cast<int>(std::find_if(reader->verses().cbegin(), reader->verses().cend(),
                              [&](const QuranVerse& verse) { return verse.verseKey == QString::fromLatin1(c.top); })
            - reader->verses().cbegin());
        bool shown = false;
        // Accepts a top edge anywhere inside the viewport, since a verse near the end may have too
        // little below it to be scrolled right to the top.
        for (const PositionedList::ItemPosition& position : reader->list()->itemPositions())
            shown = shown || (position.index == index && position.itemLeadingEdge >= 0 && position.itemLeadingEdge < 1);
        EXPECT_TRUE(shown) << c.ayah;
    }
}

TEST_F(QuranReadingScreens, ARefusedNoteWriteKeepsTheSheetOpenWithTheTypedText)
{
    Navigator navigator;
    auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], { 420, 860 });
    QuranFreeRecitationScreen* reader = openReader(navigator, 1, 1);
    const QuranVerse verse = reader->verses().value(1);
    ASSERT_EQ(verse.verseKey, QStringLiteral("1:2"));
    // One action on the note sheet with what must follow: the error shown, or null when the sheet
    // should close, and the note that the reader should then hold for 1:2.
    struct Step {
        const char* what;
        bool refuse;
        bool remove; // "Delete" instead of "Save"
        const char* error; // null: the sheet closed
        std::optional<QString> note;
    };
    // The order matters, as every step starts from the state left by the one before. A refused
    // save leaves the sheet open for the successful save, which closes it; the refused delete
    // opens it again, and the last step closes it.
    const Step steps[] = {
        { "save refused", true, false, "Could not save the Quran note.", std::nullopt },
        { "save", false, false, nullptr, QStringLiteral("Patience first") },
        { "delete refused", true, true, "Could not delete the Quran note.", QStringLiteral("Patience first") },
        { "delete", false, true, nullptr, std::nullopt },
    };
    // Holds the pending edit while the sheet is open. Empty means the next step has to open one,
    // so the sheet is opened at the first and third steps.
    std::optional<QCoro::Task<>> editing;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (!editing) {
            editing = reader->editNote(verse);
            settle();
        }
        auto* sheet = navigator.findChild<QuranNoteEditorSheet*>();
        ASSERT_NE(sheet, nullptr);
        // A successful step may delete the sheet during settle(), so its fate is read through a
        // guarded pointer and not through the raw one.
        QPointer<QuranNoteEditorSheet> alive(sheet);
        // The spaces around the text tell two things apart: the stored note is trimmed to
        // "Patience first", while the field after a refusal still holds exactly what was typed.
        if (!step.remove)
            sheet->field()->setPlainText(QStringLiteral("  Patience first  "));
        storage->refuseNotes = step.refuse;
        sheet->findChild<QPushButton*>(step.remove ? "delete-quran-note" : "save-quran-note")->click();
        settle();
        if (step.error) {
            ASSERT_TRUE(alive);
            EXPECT_TRUE(sheet->errorLabel()->isVisible());
            EXPECT_EQ(sheet->errorLabel()->text(), step.error);
            if (!step.remove)
                EXPECT_EQ(sheet->field()->toPlainText(), "  Patience first  ") << "the typed text stays";
        } else {
            // Finishing consumes the task, and the reset marks the sheet as closed. Leaving out
            // the reset would make the next step look for a sheet that no longer exists.
            finish(std::move(*editing));
            editing.reset();
            settle();
            EXPECT_FALSE(alive && alive->isVisible());
        }
        const QMap<QString, QString> notes = reader->notes();
        // Absence is tested with contains(), because value() alone gives an empty string for a
        // missing note and for an empty one alike.
        EXPECT_EQ(notes.contains("1:2") ? std::optional(notes.value("1:2")) : std::nullopt, step.note);
    }
    // What the store holds after the last step.
    EXPECT_FALSE(finish(sl.get<QuranReadingRepository>()->loadNotesForChapter(1)).contains(QStringLiteral("1:2")));
}

TEST_F(QuranReadingScreens, ARefusedStopOffersRetryWhichSavesItOnceTheStoreAccepts)
{
    Navigator navigator;
    auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], { 420, 860 });
    QuranFreeRecitationScreen* reader = openReader(navigator, 1, 1);
    storage->refuseStops = true;
    QTest::mouseClick(buttonNamed(reader, QStringLiteral("Mark stop at ayah 3")), Qt::LeftButton);
    settle();
    ASSERT_TRUE(SnackBar::current() && SnackBar::current()->actionButton());
    EXPECT_EQ(SnackBar::current()->actionButton()->text(), QStringLiteral("Retry"));
    // A refused write must leave the reader without a stop; marking the card before the store had
    // agreed would show something that was not saved.
    EXPECT_EQ(reader->stops()->todayStop(), std::nullopt);
    // The store has to accept again before Retry is pressed, since the retry makes a fresh attempt
    // with the same ayah.
    storage->refuseStops = false;
    QTest::mouseClick(SnackBar::current()->actionButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(snack(), QStringLiteral("Stopping point saved"));
    EXPECT_EQ(finish(readingRepository->loadStops()).value(dayKey(AppClock::today())), QStringLiteral("1:3"));
}

TEST_F(QuranReadingScreens, TheUndoOfferLeavesWithItsReader)
{
    Navigator navigator;
    auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], { 420, 860 });
    // The guarded pointer becomes null when the reader is destroyed, which is how the test knows
    // that the page is really gone.
    QPointer<QuranFreeRecitationScreen> reader = openReader(navigator, 1, 1);
    QTest::mouseClick(buttonNamed(reader.data(), QStringLiteral("Mark stop at ayah 3")), Qt::LeftButton);
    settle();
    ASSERT_TRUE(SnackBar::current() && SnackBar::current()->actionButton());
    navigator.maybePop();
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    // Asserted before the message is looked at, so the final check speaks of a destroyed reader
    // and not of one still waiting to be deleted.
    ASSERT_FALSE(reader);
    EXPECT_FALSE(SnackBar::current());
}

// The offer times out like any message and leaves when another page covers its reader,
// so its Undo can never reach a stop set on a page opened later.
TEST_F(QuranReadingScreens, TheUndoOfferTimesOutAndLeavesWhenAPageCoversItsReader)
{
    Navigator navigator;
    auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], { 420, 860 });
    QuranFreeRecitationScreen* reader = openReader(navigator, 1, 1);
    QTest::mouseClick(buttonNamed(reader, QStringLiteral("Mark stop at ayah 3")), Qt::LeftButton);
    settle();
    ASSERT_EQ(snack(), QStringLiteral("Stopping point saved"));
    // Stops one millisecond short of the limit, then takes that last one, which pins the timeout
    // to displayMs exactly.
    clock.advanceMs(SnackBar::displayMs - 1);
    settle();
    EXPECT_EQ(snack(), QStringLiteral("Stopping point saved"));
    clock.advanceMs(1);
    settle();
    EXPECT_FALSE(SnackBar::current());

    // The first offer has expired, so removing the stop creates a new one for the second half,
    // where a page covers the reader well before the timeout.
    QTest::mouseClick(buttonNamed(reader, QStringLiteral("Remove stop at end of ayah 3")), Qt::LeftButton);
    settle();
    ASSERT_EQ(snack(), QStringLiteral("Stopping point removed"));
    auto* later = new QWidget;
    navigator.push(Route::page(later, { QStringLiteral("Later"), {} }));
    settle();
    EXPECT_FALSE(SnackBar::current()) << "the reader's offer left with it";
    // Losing the offer does not undo anything: the removal stays stored. A day without an entry
    // reads as a null string, which equals an empty one.
    EXPECT_EQ(finish(readingRepository->loadStops()).value(dayKey(AppClock::today())), QString());
}

// Needs no fixture, as the shared text is made from the verse and the surah name alone.
TEST(QuranShareText, VerseWithoutTranslationKeepsBothBreaks)
{
    QuranVerse verse;
    verse.verseKey = QStringLiteral("1:1");
    for (const char* text : { "a", "b" }) {
        QuranWord word;
        word.textUthmani = QString::fromLatin1(text);
        verse.words << word;
    }
    // A word of type "end" is the ayah number sign. It is part of the verse's words but must not
    // appear in the shared text, which joins "a" and "b" with a space.
    QuranWord end;
    end.charTypeName = QStringLiteral("end");
    end.textUthmani = QStringLiteral("١");
    verse.words << end;
    // With no translation its place stays empty between two double breaks, so four line breaks
    // stand in a row. The next case fills that place with "T" and has two on either side.
    EXPECT_EQ(QuranFreeRecitationScreen::shareText(verse, QStringLiteral("Al-Fatihah")),
        QStringLiteral("a b\n\n\n\n— Al-Fatihah 1:1"));
    verse.translation = QStringLiteral("T");
    EXPECT_EQ(QuranFreeRecitationScreen::shareText(verse, QStringLiteral("Al-Fatihah")),
        QStringLiteral("a b\n\nT\n\n— Al-Fatihah 1:1"));
}
