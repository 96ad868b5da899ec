// The mushaf reader and the study screens over the shipped packs, in both
// looks, with checks of what they show and where they go.
#include "app/service_locator.h"
#include "data/repositories/quran_reading_repository.h"
#include "data/repositories/quran_repository.h"
#include "data/services/app_log.h"
#include "data/services/content_pack_service.h"
#include "data/services/quran_audio_player.h"
#include "data/services/quran_service_settings.h"
#include "engine/app_clock.h"
#include "engine/asset_bundle.h"
#include "engine/guarded_zone.h"
#include "lib/phone_navigator.h"
#include "platform/audio/scripted_audio_player.h"
#include "platform/backend/await_task.h"
#include "platform/env/dotenv.h"
#include "platform/box_store/box_store.h"
#include "platform/paths/app_paths.h"
#include "platform/preferences/preferences.h"
#include "support/arabic_ink.h"
#include "support/contrast.h"
#include "support/fake_clock.h"
#include "support/http_server.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/lazy_pager.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/positioned_list.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/features/quran/views/mushaf/mushaf_drawing_page.h"
#include "ui/features/quran/views/mushaf/mushaf_player_controls.h"
#include "ui/features/quran/views/mushaf/mushaf_recitation.h"
#include "ui/features/quran/views/mushaf/mushaf_screen.h"
#include "ui/features/quran/views/mushaf/mushaf_style.h"
#include "ui/features/quran/views/mushaf/mushaf_text_page.h"
#include "ui/features/quran/views/quran_free_recitation_screen.h"
#include "ui/features/quran/views/study/quran_study_screens.h"
#include "data/services/quran_reference_service.h"
#include "data/repositories/bookmark_local_storage.h"
#include "data/repositories/bookmark_adapters.h"
#include "ui/features/quran/views/widgets/quran_kit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QScopeGuard>
#include <QTest>
#include <QWheelEvent>

#include <sqlite3.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::HasSubstr;

// Gathers what a user could read below root: labels first, then the page pills, then the buttons,
// so the list follows widget kind and not screen position. isVisibleTo asks whether a widget would
// show if root were shown, which leaves out hidden bars and sheets even when the window itself is
// not on screen. Callers join the list with "|" and search it, so a searched text must lie within
// one widget.
QStringList shownTexts(QWidget* root)
{
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root))
            texts << label->text();
    // QuranPill has no meta-object of its own: it is found by name.
    for (QWidget* pill : root->findChildren<QWidget*>(QStringLiteral("mushaf-page-pill")))
        if (pill->isVisibleTo(root))
            texts << static_cast<QuranPill*>(pill)->text();
    // An icon button has no text and is reported by its accessible name, so a button with neither
    // adds an empty entry to the list.
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(root))
            texts << (button->text().isEmpty() ? button->accessibleName() : button->text());
    return texts;
}

// Fixture for the screen tests. Each test gets its own temporary app root, preferences file and
// service registrations over the shipped pack, and opens screens through open(), which swaps in a
// scripted player and lets the page load before it returns.
class MushafScreensTest : public testing::Test {
protected:
    // Runs once for the whole suite, because registered fonts and the motion switch are
    // process-wide. The text measurements further down need the app's fonts in place before the
    // first page is laid out.
    static void SetUpTestSuite()
    {
        AppFonts::registerAll();
        Motion::setEnabled(false);
    }
    // The order matters: the app root is moved into the temporary directory first, then the
    // preferences are installed, and only then are the services registered and the pack made
    // ready. Services registered earlier could reach a real data directory or another test's
    // preferences.
    void SetUp() override
    {
        AppPaths::overrideRoot(_dir.file(QStringLiteral("app")));
        AssetBundle::setRootDirectory({});
        _preferences = std::make_unique<Preferences>(_dir.file(QStringLiteral("preferences.sqlite")));
        Preferences::setInstanceForTesting(_preferences.get());
        setConsoleSinkForTesting([](const QString&) { });
        sl.resetForTesting();
        registerDependencies();
        awaitTask(sl.get<ContentPackService>(ContentPackService::quranPackName)->ensureReady());
    }
    // The locator is emptied while the preferences instance is still installed, so a service that
    // touches preferences as it goes still finds one. The Preferences object itself lives on until
    // the fixture is destroyed.
    void TearDown() override
    {
        SnackBar::dismiss();
        sl.resetForTesting();
        Preferences::setInstanceForTesting(nullptr);
        setConsoleSinkForTesting({});
    }

    // Lets the pages load: the pack answers on the event loop, the font budget runs on the clock.
    void settle()
    {
        // One pass is not enough, since work finished in one round can queue more for the next.
        // Four rounds of 150 ms move the fake clock by 600 ms in all, with the event loop served
        // before and after each step.
        for (int round = 0; round < 4; ++round) {
            settlePage();
            clock.advanceMs(150);
            settlePage();
        }
    }

    // Opens a mushaf screen on top of the navigator and returns it settled, so callers can check
    // it at once. Args is taken by value: the player filled in here does not leak into the
    // caller's copy. A caller that passes its own player leaves scripted as it was.
    MushafScreen* open(Navigator& navigator, MushafScreen::Args args)
    {
        // Every screen gets a scripted player: no real audio in the tests.
        if (!args.player) {
            scripted = new ScriptedAudioPlayer;
            // The unique_ptr takes ownership, so scripted is only a view into the player of the
            // screen opened last. It may be used while that screen or another holder keeps the
            // player alive, and the next open() points it elsewhere.
            args.player = std::make_shared<QuranAudioPlayer>(std::unique_ptr<AudioPlayer>(scripted));
        }
        auto* screen = new MushafScreen(args);
        navigator.push(Route::page(screen, { QStringLiteral("MushafScreen"), {} }));
        settle();
        return screen;
    }

    ScriptedAudioPlayer* scripted = nullptr;
    TempDir _dir;
    // A fixed start time in UTC keeps day-based values, such as the count for today, independent
    // of the machine's clock and time zone. Tests move it on themselves with advanceMs.
    FakeClock clock { QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc()) };
    // Declared after _dir and therefore destroyed before it, so the preferences file is closed
    // before its directory goes away.
    std::unique_ptr<Preferences> _preferences;
};

// Opens five pages in both looks and checks the header texts, the page pill, and that the text
// page loaded without an error and with the expected number of rows.
TEST_F(MushafScreensTest, PagesShowTheirSurahJuzAndRows)
{
    struct Case {
        int page;
        const char* title;
        const char* subtitle;
    };
    // The cases cover the opening page, a page inside the first juz, two pages where a surah
    // begins, and the last page, which holds several surahs and is titled after the first of them.
    // The check is for a substring, so "Juz 10" also matches a longer subtitle that contains it.
    const Case cases[] = {
        { 1, "Al-Fatihah", "The Opening · Juz 1" },
        { 2, "Al-Baqarah", "The Cow · Juz 1" },
        { 50, "Ali 'Imran", "Family of Imran · Juz 3" },
        { 187, "At-Tawbah", "Juz 10" },
        { 604, "Al-Ikhlas", "Juz 30" },
    };
    for (const Look& look : kLightAndDarkLooks) {
        for (const Case& c : cases) {
            Navigator navigator;
            auto theme = showPhoneNavigator(navigator, look, { 420, 860 });
            MushafScreen* screen = open(navigator, { .page = c.page });
            EXPECT_EQ(screen->currentPage(), c.page);
            const QString texts = shownTexts(screen).join(QLatin1Char('|'));
            EXPECT_THAT(texts.toStdString(), HasSubstr(c.title)) << c.page;
            EXPECT_THAT(texts.toStdString(), HasSubstr(c.subtitle)) << c.page;
            EXPECT_THAT(texts.toStdString(), HasSubstr(QStringLiteral("Page %1 / 604").arg(c.page).toStdString()));
            auto* page = screen->findChild<MushafTextPage*>(QStringLiteral("mushaf-page-%1").arg(c.page));
            // An ASSERT returns from the test body, so a page that was not built ends every
            // remaining case instead of being dereferenced below.
            ASSERT_NE(page, nullptr) << c.page;
            EXPECT_FALSE(page->isLoading()) << c.page;
            EXPECT_FALSE(page->error().has_value()) << c.page;
            // Page 1 is the only case with fewer than fifteen rows; the other four, the last page
            // included, must fill the fixed fifteen.
            if (c.page == 1)
                EXPECT_LT(page->rows().size(), 15);
            else
                EXPECT_EQ(page->rows().size(), 15) << c.page;
            saveScreenshot(&navigator, QStringLiteral("mushaf_page_%1_%2").arg(c.page).arg(QString::fromLatin1(look.label)));
        }
    }
}

// Checks two things the screen decides when it opens: the page is brought into 1 to 604, and the
// stored read mode picks the layout.
TEST_F(MushafScreensTest, OpeningClampsThePageAndFollowsTheStoredReadMode)
{
    struct Case {
        int page;
        std::optional<qint64> stored;
        int expectedPage;
        const char* layout;
    };
    // Page 0 becomes 1 and page 700 becomes 604, while 30 and 300 pass unchanged. With nothing
    // stored the layout is horizontal, as it is for 5; 1 gives the vertical pager and -1 the
    // continuous list.
    const Case cases[] = {
        { 0, std::nullopt, 1, "horizontal" },
        { 700, 5, 604, "horizontal" },
        { 30, 1, 30, "vertical" },
        { 300, -1, 300, "continuous" },
    };
    for (const Case& c : cases) {
        // The preferences live through the whole loop, so a case without a stored mode has to
        // remove the key, or it would inherit the mode of the case before it. This must happen
        // before open(), because the screen picks its layout then.
        if (c.stored)
            _preferences->setInt(MushafScreen::readModeKey, *c.stored);
        else
            _preferences->remove(MushafScreen::readModeKey);
        Navigator navigator;
        auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], { 420, 860 });
        MushafScreen* screen = open(navigator, { .page = c.page });
        EXPECT_EQ(screen->currentPage(), c.expectedPage) << c.page;
        auto* pager = screen->findChild<LazyPager*>();
        auto* strip = screen->findChild<PositionedList*>();
        // The strip is tested first and a missing pager second, so the orientation is read only
        // from a pager that exists. A screen with neither gives "none", which fails as a readable
        // mismatch and not as a crash.
        const std::string layout = strip ? "continuous" : !pager ? "none"
            : pager->orientation() == Qt::Horizontal                     ? "horizontal"
                                                                         : "vertical";
        EXPECT_EQ(layout, c.layout) << c.page;
        // Pages count from 1 and pager or list indexes from 0: page 700 is clamped to 604 and must
        // stand at index 603.
        if (pager)
            EXPECT_EQ(pager->currentPage(), c.expectedPage - 1);
        if (strip)
            EXPECT_EQ(strip->firstVisibleIndex(), c.expectedPage - 1);
    }
}

// Follows one free reading twice: once left on the verse it was opened at, and once left after a
// page turn, when only the page and the surah can be returned.
TEST_F(MushafScreensTest, SidewaysPagesTurnLeftForTheNextPageAndFreeLeavingReturnsTheVerse)
{
    Navigator navigator;
    auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], { 420, 860 });
    MushafScreen* screen = open(navigator, { .page = 2, .verseKey = QStringLiteral("2:3") });
    auto* pager = screen->findChild<LazyPager*>();
    ASSERT_NE(pager, nullptr);
    // Reversal is what puts a higher index further left; the position check below depends on it.
    // Page 2 is index 1 here and its successor, page 3, is index 2.
    ASSERT_TRUE(pager->isReversed());
    // The next page lies to the left of the current one.
    QWidget* next = pager->pageAt(2);
    ASSERT_NE(next, nullptr);
    EXPECT_LT(next->geometry().x(), pager->pageAt(1)->geometry().x());

    // Leaving while the opening verse's page shows returns that verse.
    QuranMushafResult result;
    // The lambda writes into a local, and the result is read right after awaitTask, so left has to
    // be emitted before the task of leave() completes.
    QObject::connect(screen, &MushafScreen::left, [&](const QuranMushafResult& r) { result = r; });
    awaitTask(screen->leave());
    ASSERT_TRUE(result.destination.has_value());
    EXPECT_EQ(result.destination->verseKey(), QStringLiteral("2:3"));
    EXPECT_EQ(result.destination->page, 2);
    EXPECT_FALSE(result.home);

    MushafScreen* second = open(navigator, { .page = 2, .verseKey = QStringLiteral("2:3") });
    auto* secondPager = second->findChild<LazyPager*>();
    // The key goes to the pager itself, and Left means forward here because the pages run right to
    // left.
    QTest::keyClick(secondPager, Qt::Key_Left);
    // A turn that is still sliding is ended by jumping to its target, index 2, which is page 3.
    // The void() arm only gives both sides of the conditional the same type.
    secondPager->animation() ? secondPager->jumpToPage(2) : void();
    settle();
    EXPECT_EQ(second->currentPage(), 3);
    EXPECT_FALSE(second->freeVerseKey().has_value()) << "the free target is cleared off its page";
    QuranMushafResult after;
    QObject::connect(second, &MushafScreen::left, [&](const QuranMushafResult& r) { after = r; });
    awaitTask(second->leave());
    ASSERT_TRUE(after.destination.has_value());
    // Without a verse to return, the destination is built from the page: page 3, which still lies
    // in surah 2.
    EXPECT_EQ(after.destination->page, 3);
    EXPECT_EQ(after.destination->chapter, 2);
}

// The header, "Mark stop", the session line and the jump dialog's buttons read in every theme and mode.
TEST_F(MushafScreensTest, EveryLookReadsOnATrackedPageAndTheJumpDialog)
{
    // Runs through every theme and mode, not only the light and dark pair the other tests use,
    // since contrast depends on the colours of each theme.
    for (const Look& look : everyLook()) {
        Navigator navigator;
        auto theme = showPhoneNavigator(navigator, look, { 420, 860 });
        MushafScreen* screen = open(navigator, { .page = 7, .mode = QuranReadingMode::tracked });
        EXPECT_THAT(contrast::lowContrastTexts(&navigator), testing::IsEmpty()) << look.label << ": tracked page";
        // jumpToPage finishes only when its dialog is closed, so awaiting it here would never
        // return. It is started detached, and the dialog is then found by its object name.
        detached(screen->jumpToPage());
        settle();
        auto* dialog = navigator.window()->findChild<AppDialog*>(QStringLiteral("mushaf-jump-dialog"));
        ASSERT_NE(dialog, nullptr);
        // The typed page is measured, not the highlight of a selection.
        dialog->findChild<QLineEdit*>(QStringLiteral("mushaf-jump-field"))->deselect();
        EXPECT_THAT(contrast::lowContrastTexts(navigator.window()), testing::IsEmpty()) << look.label << ": jump dialog";
        // Closing the dialog lets the detached task run to its end before the navigator of this
        // look is destroyed.
        dialog->finish(false);
        settle();
    }
}

// Checks who takes Esc as things cover the page one after another: a dialog, a sheet, then
// nothing. The flag left records whether the page gave itself up too early.
TEST_F(MushafScreensTest, EscClosesWhatCoversThePageAndTheTitleOpensThePassagePicker)
{
    Navigator navigator;
    auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], { 420, 860 });
    MushafScreen* screen = open(navigator, { .page = 50 });
    // Looks for a visible dialog, because a closed one can still be among the window's children
    // until it is deleted.
    const auto shownDialog = [&navigator]() -> AppDialog* {
        for (AppDialog* dialog : navigator.window()->findChildren<AppDialog*>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    };
    bool left = false;
    QObject::connect(screen, &MushafScreen::left, [&left](const QuranMushafResult&) { left = true; });

    // The focus stays on the page while the dialog is open: Esc still closes only the dialog.
    auto jumping = screen->jumpToPage();
    settle();
    ASSERT_NE(shownDialog(), nullptr);
    // The key is sent straight to the screen, as if the focus had stayed there, so the screen
    // itself has to notice that a dialog is in front of it.
    QTest::keyClick(screen, Qt::Key_Escape);
    settle();
    EXPECT_EQ(shownDialog(), nullptr);
    // The task of jumpToPage must have ended together with the dialog; one left waiting would mean
    // that Esc hid the dialog without answering its caller.
    EXPECT_TRUE(jumping.isReady());
    ASSERT_EQ(navigator.currentRoute()->widget(), screen) << "the page stays";

    // A sheet over the page: Esc is not the page's to take (it would leave under the sheet).
    screen->readingSettings();
    settle();
    // A sheet is a route of its own on the navigator but not a page route, and that is how the
    // test tells it from another screen.
    ASSERT_FALSE(navigator.currentRoute()->isPageRoute());
    QTest::keyClick(screen, Qt::Key_Escape);
    settle();
    // The test removes the sheet itself. Had Esc already popped a route, this pop would take the
    // mushaf away, and the route count checked below would not hold.
    navigator.pop();
    settle();
    EXPECT_FALSE(left);

    // The title and its chevron open the passage picker over the mushaf, not the verse reader.
    for (const bool chevron : { false, true }) {
        SCOPED_TRACE(chevron ? "chevron" : "title");
        auto* header = screen->findChild<QuranHeader*>();
        ASSERT_NE(header, nullptr);
        ASSERT_TRUE(header->hasChevron());
        // Both targets are clicked in turn because they are separate widgets in the header, and
        // each has to lead to the same picker.
        QWidget* target = chevron ? header->chevron() : header->titleLabel();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        settle();
        // Three routes are the phone's base route at index 0, the mushaf at 1 and the picker at 2.
        // A count of 3 also shows that the round before closed its picker.
        ASSERT_EQ(navigator.routes().size(), 3);
        EXPECT_FALSE(navigator.currentRoute()->isPageRoute()) << "a sheet, not another reader";
        EXPECT_EQ(navigator.routes().at(1)->widget(), screen);
        navigator.pop();
        settle();
        EXPECT_EQ(navigator.currentRoute()->widget(), screen);
    }

    // The page's own Esc still leaves once nothing covers it.
    QTest::keyClick(screen, Qt::Key_Escape);
    // With no dialog and no sheet left, the same key that was refused twice now makes the screen
    // emit left.
    settle();
    EXPECT_TRUE(left);
}

// Walks through each layout, the hidden bars, the read mode sheet and the jump dialog in both
// looks. Each block has its own scope, so its navigator is destroyed before the next one is built.
TEST_F(MushafScreensTest, LayoutsBarsSheetsAndDialog)
{
    for (const Look& look : kLightAndDarkLooks) {
        const QString label = QString::fromLatin1(look.label);
        {
            _preferences->setInt(MushafScreen::readModeKey, 1);
            Navigator navigator;
            auto theme = showPhoneNavigator(navigator, look, { 420, 860 });
            open(navigator, { .page = 3 });
            saveScreenshot(&navigator, QStringLiteral("mushaf_vertical_") + label);
        }
        {
            // 0 is a stored mode that gives the continuous list, just as -1 does in the test of
            // the stored read mode.
            _preferences->setInt(MushafScreen::readModeKey, 0);
            Navigator navigator;
            auto theme = showPhoneNavigator(navigator, look, { 420, 860 });
            MushafScreen* screen = open(navigator, { .page = 300 });
            EXPECT_TRUE(screen->usesContinuousList());
            saveScreenshot(&navigator, QStringLiteral("mushaf_continuous_") + label);
        }
        // The stored mode is removed here so that the spread and the dialog blocks open in the
        // default layout, and so that the second look does not start from the strip.
        _preferences->remove(MushafScreen::readModeKey);
        {
            // A wide window during a tracked session shows the spread holding the current page.
            Navigator navigator;
            auto theme = showPhoneNavigator(navigator, look, { 1100, 760 });
            MushafScreen* screen = open(navigator, { .page = 7, .mode = QuranReadingMode::tracked });
            EXPECT_TRUE(screen->showsSpread());
            // A spread pairs an odd page with the even one after it, so page 7 shows 7 and 8.
            // Opening at page 1 likewise shows 1 and 2.
            EXPECT_EQ(screen->shownPages(), QList<int>({ 7, 8 }));
            EXPECT_NE(screen->findChild<MushafTextPage*>(QStringLiteral("mushaf-page-8")), nullptr);
            saveScreenshot(&navigator, QStringLiteral("mushaf_spread_tracked_") + label);
        }
        {
            Navigator navigator;
            auto theme = showPhoneNavigator(navigator, look, { 420, 860 });
            MushafScreen* screen = open(navigator, { .page = 50 });
            screen->toggleBars();
            settlePage();
            EXPECT_FALSE(screen->barsVisible());
            saveScreenshot(&navigator, QStringLiteral("mushaf_bars_hidden_") + label);
            // The bars are brought back before the sheet is opened, so the following screenshots
            // show the usual screen.
            screen->toggleBars();
            screen->showReadModeSheet();
            settle();
            saveScreenshot(&navigator, QStringLiteral("mushaf_read_mode_sheet_") + label);
            navigator.pop();
            settle();
            detached(screen->jumpToPage());
            settle();
            auto* dialog = navigator.window()->findChild<AppDialog*>(QStringLiteral("mushaf-jump-dialog"));
            ASSERT_NE(dialog, nullptr);
            saveScreenshot(&navigator, QStringLiteral("mushaf_jump_dialog_") + label);
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("mushaf-jump-field"));
            auto* go = dialog->findChild<QWidget*>(QStringLiteral("mushaf-jump-go"));
            ASSERT_TRUE(field && go);
            auto* why = dialog->findChild<QLabel*>(QStringLiteral("mushaf-jump-error"));
            ASSERT_NE(why, nullptr);
            // One value below the range, one above it and one that is not a number. All three must
            // give the same message and leave the dialog open.
            for (const char* refused : { "0", "605", "12a" }) {
                field->setText(QString::fromLatin1(refused));
                QTest::mouseClick(go, Qt::LeftButton, {}, go->rect().center());
                settlePage();
                EXPECT_TRUE(dialog->isVisible()) << refused;
                EXPECT_TRUE(why->isVisible()) << refused;
                EXPECT_EQ(why->text(), QStringLiteral("Enter a page from 1 to 604.")) << refused;
                // The message has a place of its own below the field.
                EXPECT_GE(why->geometry().top(), field->geometry().bottom()) << refused;
                // The field must keep at least its natural height once the message appears; a
                // squeezed layout would cut the digits.
                EXPECT_GE(field->height(), field->sizeHint().height()) << refused;
                // The lower edge of the message is mapped into the panel's coordinates and must
                // not fall below the panel, so the panel has to make room for the extra line.
                EXPECT_LE(why->mapTo(dialog->panel(), QPoint(0, why->height())).y(), dialog->panel()->height()) << refused;
            }
            saveScreenshot(&navigator, QStringLiteral("mushaf_jump_dialog_refused_") + label);
            // Selecting everything first makes the typed "1" replace the refused "12a". Key events
            // are used here because QLineEdit::setText does not emit textEdited, so it would not
            // stand for a user typing.
            field->selectAll();
            QTest::keyClicks(field, QStringLiteral("1"));
            EXPECT_FALSE(why->isVisible()) << "typing takes the message away";
            field->setText(QStringLiteral("12"));
            QTest::mouseClick(go, Qt::LeftButton, {}, go->rect().center());
            settle();
            // If the turn to page 12 is still sliding, it is finished by jumping to its index, 11.
            // Without a running animation the pager is left alone, so the check below still shows
            // that the dialog moved the page.
            if (LazyPager* pager = screen->findChild<LazyPager*>(); pager && pager->animation())
                pager->jumpToPage(11);
            settle();
            EXPECT_EQ(screen->currentPage(), 12);
        }
    }
}

// A small page drawing in the shape the page bucket uses: fifteen lines of word
// groups (a word is a dark bar), numbered through the page's ayat of surah 2.
QByteArray mushafFixtureDrawing(int firstAyah, int lastAyah)
{
    // Builds the drawing as text, word by word from the right edge. Both ayah numbers are
    // inclusive, and firstAyah must not be greater than lastAyah, or the spread of words over ayat
    // below makes no sense.
    QString svg = QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 345 550">)");
    // Runs on across lines, so the fifteen lines of seven words get the ids 1 to 105 without a
    // repeat.
    int word = 1;
    const int ayat = lastAyah - firstAyah + 1;
    for (int line = 0; line < 15; ++line) {
        double x = 320;
        for (int slot = 0; slot < 7; ++slot) {
            // Integer division spreads the 105 words evenly over the ayat. For 38 to 48 there are
            // 11: word index 0 gives 38, index 10 gives 110 / 105 = 1 and so 39, and the last
            // index, 104, gives 1144 / 105 = 10 and so 48.
            const int ayah = firstAyah + (line * 7 + slot) * ayat / (15 * 7);
            // Varies the bars between 22 and 40 units without randomness, so the same drawing
            // comes out each time. Word 1 gives 37 % 19 = 18 and a width of 40, word 2 gives 17
            // and a width of 39.
            const double width = 22 + (word * 37 % 19);
            // The surah and ayah are padded to three digits, so ayah 38 is written "038", while
            // the line number is plain and counts from 1.
            svg += QStringLiteral(R"(<g id="md-word-%1" data-surah="002" data-aya="%2" data-line="%3">)")
                       .arg(word++)
                       .arg(ayah, 3, 10, QLatin1Char('0'))
                       .arg(line + 1);
            // x is the right edge of the word, so the bar starts at x - width. The first word of
            // the page runs from 280 to 320, and the next one ends at 266, after a gap of 14.
            svg += QStringLiteral(R"(<path d="M%1 %2h%3v10h-%3z" fill="#1a1a1a"/>)").arg(x - width).arg(20 + line * 34).arg(width);
            // This second, thinner bar has no fill of its own and is black by the SVG default. The
            // drawing therefore holds paths both with and without an explicit fill, inside the
            // same word group.
            svg += QStringLiteral(R"(<path d="M%1 %2h%3v3h-%3z"/></g>)").arg(x - width).arg(33 + line * 34).arg(width * 0.6);
            x -= width + 14;
        }
    }
    return (svg + QStringLiteral("</svg>")).toUtf8();
}

// Serves page and name drawings from a local server and checks the verse highlight, zooming, a
// failed load with its retry, and the name drawing in a text page's header.
TEST_F(MushafScreensTest, TheSpreadShowsPageDrawingsWithTheRecitedVerseAndHeadersShowNameDrawings)
{
    HttpServer server;
    server.on("GET", QStringLiteral("/storage/v1/object/public/quran-pages-ligature/madani/007.svg"),
        HttpServerResponse::text(mushafFixtureDrawing(38, 48)));
    server.on("GET", QStringLiteral("/storage/v1/object/public/quran-pages-ligature/madani/008.svg"),
        HttpServerResponse::text(mushafFixtureDrawing(49, 57)));
    // A name drawing: a ring and a bar.
    server.on("GET", QStringLiteral("/svg/3.svg"),
        HttpServerResponse::text(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 120 30"><circle cx="15" cy="15" r="11" )"
                                 R"(fill="none" stroke="#000" stroke-width="4"/><path d="M34 12h80v6H34z"/></svg>)"));
    // The current environment is kept before it is replaced, since it is global and later tests
    // would otherwise look for this test's server.
    const DotEnv before = DotEnv::current();
    // Both addresses are the same server; arg replaces each %1 in the string with the one value.
    DotEnv::setCurrent(DotEnv::parse(QStringLiteral("QURAN_PAGE_DRAWINGS_URL=%1\nQURAN_GLYPHS_URL=%1\n").arg(server.baseUrl())));
    // SetUp registered the services under the earlier environment. They are registered afresh
    // after the change, so that those built from here on see the local addresses.
    sl.resetForTesting();
    registerDependencies();
    awaitTask(sl.get<ContentPackService>(ContentPackService::quranPackName)->ensureReady());
    // Restores the environment in a destructor, because a failed ASSERT returns from the body
    // early and would skip a plain statement at the end.
    struct RestoreEnv {
        DotEnv env;
        ~RestoreEnv() { DotEnv::setCurrent(env); }
    } restore { before };

    for (const Look& look : kLightAndDarkLooks) {
        Navigator navigator;
        auto theme = showPhoneNavigator(navigator, look, { 1100, 760 });
        MushafScreen* screen = open(navigator, { .page = 7, .mode = QuranReadingMode::tracked });
        ASSERT_TRUE(screen->showsSpread());
        // left is page 7 and right is page 8, but the names do not give their place on screen: in
        // a spread the lower page stands on the right, as the opening spread's test checks.
        auto* left = screen->findChild<MushafDrawingPage*>(QStringLiteral("mushaf-drawing-7"));
        auto* right = screen->findChild<MushafDrawingPage*>(QStringLiteral("mushaf-drawing-8"));
        ASSERT_TRUE(left && right);
        EXPECT_EQ(screen->findChild<MushafTextPage*>(), nullptr) << "drawings replace the text pages";
        // The drawings arrive over HTTP in real time, which the fake clock does not move, so the
        // test waits on the event loop until both pages have answered.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !left->isLoading() && !right->isLoading(); }));
        EXPECT_FALSE(left->error().has_value());

        // The recited verse is green; moving on gives the first verse its own colours back.
        const QString loaded = left->shownSvg();
        left->setHighlightedVerse(QStringLiteral("2:41"));
        // The expected text is built from the loaded drawing each time. For the second verse below
        // this proves that the highlight starts from the original and is not laid over the one
        // before.
        EXPECT_EQ(left->shownSvg(), MushafDrawingPage::_applyHighlight(loaded, QStringLiteral("2:41")));
        left->setHighlightedVerse(QStringLiteral("2:40"));
        EXPECT_EQ(left->shownSvg(), MushafDrawingPage::_applyHighlight(loaded, QStringLiteral("2:40")));
        EXPECT_NE(left->shownSvg(), loaded);
        settlePage();
        saveScreenshot(&navigator, QStringLiteral("mushaf_drawing_highlight_") + QString::fromLatin1(look.label));
        left->setHighlightedVerse(QString());
        // An empty verse key means no highlight and must give back the loaded drawing character
        // for character.
        EXPECT_EQ(left->shownSvg(), loaded);
    }

    {
        // Ctrl+wheel zooms and holds the page; a double click resets and page turns come back.
        Navigator navigator;
        auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], { 1100, 760 });
        MushafScreen* screen = open(navigator, { .page = 7, .mode = QuranReadingMode::tracked });
        auto* left = screen->findChild<MushafDrawingPage*>(QStringLiteral("mushaf-drawing-7"));
        ASSERT_NE(left, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !left->isLoading(); }));
        // Records each change in order, so the check below can tell a single switch-off from
        // several.
        QList<bool> swipes;
        int touches = 0;
        QObject::connect(left, &MushafDrawingPage::swipeEnabledChanged, [&](bool enabled) { swipes << enabled; });
        QObject::connect(left, &MushafDrawingPage::interaction, [&] { ++touches; });
        const QPointF centre = QRectF(left->rect()).center();
        // An angle delta of 240 is two notches of an ordinary wheel, at 120 each. The control
        // modifier is what makes it a zoom, and the centre is given in both local and global
        // coordinates, as QWheelEvent needs.
        QWheelEvent zoomIn(centre, left->mapToGlobal(centre), {}, { 0, 240 }, Qt::NoButton, Qt::ControlModifier,
            Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(left, &zoomIn);
        EXPECT_TRUE(left->isZoomed());
        EXPECT_LE(left->zoomScale(), MushafDrawingPage::maxScale);
        EXPECT_EQ(swipes, QList<bool>({ false }));
        // A swipe of -1 leads to the next page: the same call is ignored while the drawing is
        // zoomed and goes from page 7 to page 8 after the reset.
        screen->swipe(-1);
        settle();
        EXPECT_EQ(screen->currentPage(), 7) << "a zoomed drawing keeps its page";
        QTest::mouseDClick(left, Qt::LeftButton, {}, centre.toPoint());
        EXPECT_FALSE(left->isZoomed());
        EXPECT_EQ(swipes.last(), true);
        // The wheel and the double click both count as the user touching the page. The check is a
        // lower bound, because a double click consists of several mouse events.
        EXPECT_GE(touches, 2);
        screen->swipe(-1);
        settle();
        // Even in a spread the swipe moves by one page, from 7 to 8, and not by the two pages
        // shown.
        EXPECT_EQ(screen->currentPage(), 8);
    }
    {
        // A missing drawing says so; Retry fetches it again.
        server.on("GET", QStringLiteral("/storage/v1/object/public/quran-pages-ligature/madani/011.svg"),
            HttpServerResponse::text("gone", 404));
        // The page stands alone without a screen and starts loading as soon as it is constructed.
        MushafDrawingPage missing(11);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !missing.isLoading(); }));
        EXPECT_EQ(missing.error(), QStringLiteral("HTTP 404"));
        // Registers the same path again, so the next request gets a drawing in place of the 404.
        server.on("GET", QStringLiteral("/storage/v1/object/public/quran-pages-ligature/madani/011.svg"),
            HttpServerResponse::text(mushafFixtureDrawing(77, 83)));
        // retry() has to put the page back into its loading state before it returns. Otherwise the
        // wait below would end at once, with the earlier error still in place.
        missing.retry();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !missing.isLoading(); }));
        EXPECT_FALSE(missing.error().has_value());
    }

    // A text page whose surah starts there shows the surah's name drawing in its header.
    Navigator navigator;
    auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], { 420, 860 });
    MushafScreen* screen = open(navigator, { .page = 50 });
    auto* page = screen->findChild<MushafTextPage*>(QStringLiteral("mushaf-page-50"));
    ASSERT_NE(page, nullptr);
    // The name drawing is fetched apart from the page's text, so it can arrive after the page has
    // loaded, and the test waits for it. Surah 3 is the one that begins on page 50.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->hasSurahNameGlyph(3); }));
    saveScreenshot(&navigator, QStringLiteral("mushaf_page_50_name_drawing_light"));
}

// The pixel size most of a page's word rows are set in.
double mushafWordSize(MushafTextPage* page)
{
    // Sizes are counted in tenths of a pixel, so 23.46 counts as 235 and comes back as 23.5.
    // Grouping by whole tenths avoids comparing doubles as map keys.
    QMap<int, int> counts;
    for (const MushafTextPage::DrawnRow& row : page->drawnRows())
        if (row.kind == mushaf::Row::Kind::words)
            ++counts[int(std::lround(row.pixelSize * 10))];
    int best = 0;
    // Finds the most frequent size. The strict comparison over ascending keys lets the smaller
    // size win a tie, and a page without word rows leaves best at 0, so the result is 0.0.
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > counts.value(best))
            best = it.key();
    return best / 10.0;
}

// Measures the rows as drawn and not the screenshot. One type size must hold across pages, rows
// must leave room for the marks, and the block of rows must stand in the middle of the page.
TEST_F(MushafScreensTest, PagesShareOneTypeSizeWithRoomForMarksAndShortPagesStandCentred)
{
    for (const Look& look : kLightAndDarkLooks) {
        QMap<int, double> sizes;
        for (int number : { 2, 3, 50, 604 }) {
            Navigator navigator;
            auto theme = showPhoneNavigator(navigator, look, { 430, 900 });
            MushafScreen* screen = open(navigator, { .page = number });
            auto* page = screen->findChild<MushafTextPage*>(QStringLiteral("mushaf-page-%1").arg(number));
            ASSERT_NE(page, nullptr) << number;
            const QList<MushafTextPage::DrawnRow> rows = page->drawnRows();
            ASSERT_FALSE(rows.isEmpty()) << number;
            // The result is rounded to a tenth of a pixel, which is why the comparisons with
            // single rows below allow a difference of 0.05.
            const double size = mushafWordSize(page);
            sizes.insert(number, size);
            int words = 0;
            int atSize = 0;
            for (const MushafTextPage::DrawnRow& row : rows) {
                // Each row is twice its type size high: the marks above a line clear the one over it.
                EXPECT_GE(row.box.height(), 2 * size - 0.5) << number;
                if (row.kind == mushaf::Row::Kind::basmala)
                    EXPECT_NEAR(row.pixelSize, size, 0.05) << "the basmala in the text's size, page " << number;
                if (row.kind == mushaf::Row::Kind::words) {
                    ++words;
                    // A crowded line may be set smaller than the page's size, but none may be
                    // larger.
                    EXPECT_LE(row.pixelSize, size + 0.05) << number;
                    atSize += std::abs(row.pixelSize - size) < 0.05;
                }
            }
            // At least nine of ten word rows must have the common size. With fifteen word rows
            // that means fourteen: 14 * 10 = 140 reaches 135, while 13 * 10 = 130 does not.
            EXPECT_GE(atSize * 10, words * 9) << "nearly every line in the one size, page " << number;
            // The rows stand centred in the page: a short page has equal space above and below.
            const double above = rows.first().box.top();
            const double below = page->height() - rows.last().box.bottom();
            // The tolerance is half a row and two pixels, so a small offset passes, while a page
            // set a full row too high or too low does not.
            EXPECT_NEAR(above, below, 0.5 * rows.first().box.height() + 2) << number;
            if (number == 2)
                EXPECT_GT(above, page->height() / 4.0) << "page 2 is not set at the top";
            // The header names the surah in Arabic.
            if (number == 2 || number == 50)
                EXPECT_TRUE(QTest::qWaitFor([&] { return !page->surahName(number == 2 ? 2 : 3).isEmpty(); })) << number;
            saveScreenshot(&navigator, QStringLiteral("mushaf_type_page_%1_%2").arg(number).arg(QString::fromLatin1(look.label)));
        }
        // Page 3 is the reference: every other page must have exactly its size, without a
        // tolerance, because mushafWordSize has already rounded both.
        for (int number : sizes.keys())
            EXPECT_DOUBLE_EQ(sizes.value(number), sizes.value(3)) << "page " << number << " in the size of page 3";
    }
    // With a name, the header is the word for surah followed by that name. The line below covers
    // an empty name, where the number takes its place in Arabic-Indic digits.
    EXPECT_EQ(surahHeaderText(2, QStringLiteral("البقرة")), QStringLiteral("سورة البقرة"));
    EXPECT_EQ(surahHeaderText(112, QString()), QStringLiteral("سورة ١١٢")) << "no Latin digits in the header";
}

// Checks the reading order of a spread on the opening pair, whose pages are both short, and that
// the two pages agree on one type size.
TEST_F(MushafScreensTest, TheSpreadReadsRightToLeftInOneSize)
{
    for (const Look& look : kLightAndDarkLooks) {
        Navigator navigator;
        auto theme = showPhoneNavigator(navigator, look, { 1200, 800 });
        MushafScreen* screen = open(navigator, { .page = 1, .mode = QuranReadingMode::tracked });
        ASSERT_TRUE(screen->showsSpread());
        EXPECT_EQ(screen->shownPages(), QList<int>({ 1, 2 }));
        auto* first = screen->findChild<MushafTextPage*>(QStringLiteral("mushaf-page-1"));
        auto* second = screen->findChild<MushafTextPage*>(QStringLiteral("mushaf-page-2"));
        ASSERT_TRUE(first && second);
        // Each page reports positions relative to its own parent, so both origins are mapped into
        // the screen before they are compared.
        EXPECT_GT(first->mapTo(screen, QPoint()).x(), second->mapTo(screen, QPoint()).x()) << "page 1 stands on the right";
        EXPECT_DOUBLE_EQ(mushafWordSize(first), mushafWordSize(second));
        saveScreenshot(&navigator, QStringLiteral("mushaf_spread_opening_") + QString::fromLatin1(look.label));
    }
}

// First compares the state and the tooltips of both arrows at the edges of the book and in both
// reading modes, then clicks through one page forward and back.
TEST_F(MushafScreensTest, TheArrowsTurnAsTheKeysDoAndSayWhichPageTheyOpen)
{
    struct Case {
        int page;
        QuranReadingMode mode;
        bool nextEnabled;
        const char* nextTip;
        bool previousEnabled;
        const char* previousTip;
    };
    // The two cases for page 604 show the difference between the modes: in free reading there is
    // nothing after it and the arrow is disabled, while in tracked reading the arrow stays
    // enabled, because it still has to finish the session.
    const Case cases[] = {
        { 2, QuranReadingMode::free, true, "Next page (page 3)", true, "Previous page (page 1)" },
        { 1, QuranReadingMode::free, true, "Next page (page 2)", false, "Previous page: this is the first page" },
        { 604, QuranReadingMode::free, false, "Next page: this is the last page", true, "Previous page (page 603)" },
        { 10, QuranReadingMode::tracked, true, "Mark page read and go to page 11", true, "Previous page (page 9)" },
        { 604, QuranReadingMode::tracked, true, "Mark page read and finish the session", true, "Previous page (page 603)" },
    };
    for (const Case& c : cases) {
        Navigator navigator;
        auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], { 430, 900 });
        MushafScreen* screen = open(navigator, { .page = c.page, .mode = c.mode });
        auto* next = screen->findChild<QAbstractButton*>(QStringLiteral("mushaf-next-page"));
        auto* previous = screen->findChild<QAbstractButton*>(QStringLiteral("mushaf-previous-page"));
        ASSERT_TRUE(next && previous) << c.page;
        // Right-to-left: the next page's arrow stands on the left, where the Left key turns.
        EXPECT_LT(next->mapTo(screen, QPoint()).x(), previous->mapTo(screen, QPoint()).x()) << c.page;
        EXPECT_EQ(next->isEnabled(), c.nextEnabled) << c.page;
        EXPECT_EQ(previous->isEnabled(), c.previousEnabled) << c.page;
        EXPECT_EQ(next->toolTip(), QString::fromUtf8(c.nextTip)) << c.page;
        EXPECT_EQ(previous->toolTip(), QString::fromUtf8(c.previousTip)) << c.page;
    }
    Navigator navigator;
    auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], { 430, 900 });
    MushafScreen* screen = open(navigator, { .page = 20 });
    QTest::mouseClick(screen->findChild<QAbstractButton*>(QStringLiteral("mushaf-next-page")), Qt::LeftButton);
    // The target of the click is page 21, which is index 20; a turn still in motion is ended
    // there. On the way back below, the target is page 20 at index 19.
    if (LazyPager* pager = screen->findChild<LazyPager*>(); pager && pager->animation())
        pager->jumpToPage(20);
    settle();
    EXPECT_EQ(screen->currentPage(), 21);
    QTest::mouseClick(screen->findChild<QAbstractButton*>(QStringLiteral("mushaf-previous-page")), Qt::LeftButton);
    if (LazyPager* pager = screen->findChild<LazyPager*>(); pager && pager->animation())
        pager->jumpToPage(19);
    settle();
    EXPECT_EQ(screen->currentPage(), 20);
}

// Up and PageUp go back a page, Down and PageDown on, in both pager layouts and after a click on the page.
TEST_F(MushafScreensTest, UpAndPageUpTurnTheSameWayWhereverThePageWasClicked)
{
    const struct {
        qint64 stored;
        const char* layout;
    } layouts[] = { { 5, "horizontal" }, { 1, "vertical" } };
    // The delta is in pages, so it is the same for both layouts, even though the horizontal pager
    // lies right to left.
    const struct {
        Qt::Key key;
        int delta;
    } keys[] = { { Qt::Key_Up, -1 }, { Qt::Key_PageUp, -1 }, { Qt::Key_Down, 1 }, { Qt::Key_PageDown, 1 } };
    for (const auto& layout : layouts) {
        _preferences->setInt(MushafScreen::readModeKey, layout.stored);
        for (const auto& key : keys) {
            // Each key is tried without and with a click first, because a click can move the focus
            // to the page's widget, and the key then arrives somewhere else.
            for (const bool clickFirst : { false, true }) {
                SCOPED_TRACE(std::string(layout.layout) + " key " + std::to_string(key.key) + (clickFirst ? " after a click" : ""));
                Navigator navigator;
                auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], { 420, 860 });
                MushafScreen* screen = open(navigator, { .page = 20 });
                auto* pager = screen->findChild<LazyPager*>();
                ASSERT_NE(pager, nullptr);
                // Index 19 is page 20. If the pager has no widget for it, the pager itself takes
                // the click.
                if (clickFirst)
                    QTest::mouseClick(pager->pageAt(19) ? pager->pageAt(19) : pager, Qt::LeftButton);
                settle();
                // The key is sent to whatever has the focus, as a real key press would be, and to
                // the window when nothing has it. Sending it to the pager would hide a widget that
                // keeps the key for itself.
                QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : navigator.window();
                QTest::keyClick(focused, key.key);
                // From index 19 the target is 18 for a key that goes back and 20 for one that goes
                // on.
                if (pager->animation())
                    pager->jumpToPage(19 + key.delta);
                settle();
                EXPECT_EQ(screen->currentPage(), 20 + key.delta);
            }
        }
    }
}

// Dense ayat of the shipped pack at every Arabic size the free reader offers, with and without the words'
// meanings: the ink of every word (the marks above, the vowels below) lies inside the box it is drawn in.
TEST_F(MushafScreensTest, EveryMarkOfTheAyatIsDrawnWholeAtEverySize)
{
    // The reader's cards ask whether an ayah is kept.
    BoxStore boxes { QString() };
    // The store is installed globally for the reader's cards. boxes is declared before the
    // navigator, so it outlives the screens that ask it.
    BoxStore::setInstanceForTesting(&boxes);
    boxes.registerAdapter(std::make_shared<BookmarkItemAdapter>());
    boxes.registerAdapter(std::make_shared<BookmarkCategoryAdapter>());
    boxes.openBox(BookmarkLocalStorage::boxName);
    // Runs on every way out of the test. It is declared after boxes, so the global pointer is
    // cleared before the store it points to is destroyed.
    const auto unset = qScopeGuard([] { BoxStore::setInstanceForTesting(nullptr); });
    Navigator navigator;
    auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], { 420, 860 });
    const QList<Surah> surahs = awaitTask(sl.get<QuranRepository>()->fetchSurahList());
    // Pairs of surah and ayah, from a very short one to 2:282, the longest in the Quran, so that
    // both single lines and long wrapped text are measured.
    const std::pair<int, int> ayat[] = { { 113, 2 }, { 2, 282 }, { 2, 201 }, { 24, 35 } };
    for (const auto& [surah, ayah] : ayat) {
        // The list starts with surah 1, so surah 113 is at index 112.
        auto* reader = new QuranFreeRecitationScreen(surahs.value(surah - 1), ayah);
        navigator.push(Route::page(reader, { QStringLiteral("QuranFreeRecitationScreen"), {} }));
        settle();
        for (const bool meanings : { false, true }) {
            if (reader->wordByWord() != meanings)
                reader->setWordByWord(meanings);
            // Eleven sizes from 22 to 42, each with and without meanings. The steps are whole
            // numbers, so the double reaches 42 exactly and the last size is not skipped.
            for (double size = 22; size <= 42; size += 2) {
                reader->setArabicSize(size);
                settle();
                // Returns a description of each word whose ink is cut. The filter limits the
                // measurement to the widgets that hold the ayah's words, which are known by their
                // object name.
                const QStringList cut = arabicInkCut(reader, [](const QWidget* w) { return w->objectName() == QLatin1String("quran-ayah-words"); });
                // Guards the check below: with no word widgets on screen, the list of cut words
                // would be empty too, and the test would pass without having measured anything.
                EXPECT_FALSE(reader->findChildren<QWidget*>(QStringLiteral("quran-ayah-words")).isEmpty());
                EXPECT_TRUE(cut.isEmpty()) << surah << ':' << ayah << " at " << size << (meanings ? " with meanings: " : ": ")
                                           << cut.join(QLatin1String("; ")).toStdString();
            }
        }
        // Each reader is taken off again before the next ayah, so only one of them is open and
        // measured at a time.
        navigator.maybePop();
        settle();
    }
}

// Points the page fonts at a local server and opens two pages. A pack whose words have no glyph
// codes must not ask for a font, nor log a failed one.
TEST_F(MushafScreensTest, APackWithoutGlyphCodesFetchesNoPageFont)
{
    // No route is registered, because the server is only there to count the requests that reach
    // it.
    HttpServer server;
    const DotEnv before = DotEnv::current();
    DotEnv::setCurrent(DotEnv::parse(QStringLiteral("QURAN_FONTS_URL=%1\n").arg(server.baseUrl())));
    struct RestoreEnv {
        DotEnv env;
        ~RestoreEnv() { DotEnv::setCurrent(env); }
    } restore { before };
    sl.resetForTesting();
    registerDependencies();
    awaitTask(sl.get<ContentPackService>(ContentPackService::quranPackName)->ensureReady());
    // Replaces the silent sink from SetUp with one that collects the log, so that a failed font
    // load would show up even if no request had reached the server.
    QStringList lines;
    setConsoleSinkForTesting([&](const QString& line) { lines << line; });
    Navigator navigator;
    auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], { 430, 900 });
    MushafScreen* screen = open(navigator, { .page = 50 });
    // A second page is opened because fonts belong to pages: the count below covers page 50 and
    // page 51 together.
    screen->goToPage(51);
    if (LazyPager* pager = screen->findChild<LazyPager*>(); pager && pager->animation())
        pager->jumpToPage(50);
    settle();
    EXPECT_EQ(server.requestCount(), 0) << "every word of the shipped pack lacks its glyph code";
    EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("Error loading font"))) << lines.join(QLatin1Char('\n')).toStdString();
}

// Compares whole images, pixel for pixel, to show that a page which was resized and given a
// highlight keeps nothing of its earlier drawing.
TEST_F(MushafScreensTest, ATextPageRedrawnAfterChangesMatchesOneBuiltFresh)
{
    // Draws the widget into an image of its own size over a white ground, so places the widget
    // leaves transparent are equal from one rendering to the next.
    auto render = [](QWidget& view) {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        view.render(&painter);
        return image;
    };
    MushafTextPage page(50, {});
    page.resize(600, 900);
    settle();
    ASSERT_FALSE(page.isLoading());
    const QImage plain = render(page);
    // A resize and a highlight in between: nothing of the earlier drawing may stay.
    page.resize(599, 900);
    // The image is thrown away; the call makes the page draw itself at 599 pixels, so that
    // anything kept from that width would show after the return to 600.
    render(page);
    page.resize(600, 900);
    page.setHighlightedVerse(QStringLiteral("3:5"));
    const QImage highlighted = render(page);

    MushafTextPage::Options options;
    // The fresh page gets the verse through its options and the older one through the setter. Both
    // ways must lead to the same picture.
    options.highlightVerseKey = QStringLiteral("3:5");
    MushafTextPage fresh(50, options);
    fresh.resize(600, 900);
    settle();
    EXPECT_TRUE(highlighted == render(fresh)) << "the redrawn page differs from a fresh one";
    // Without this check, the comparison above would also pass if neither page drew the highlight
    // at all.
    EXPECT_FALSE(highlighted == plain) << "the verse is tinted";
    page.setHighlightedVerse(QString());
    EXPECT_TRUE(render(page) == plain);
}

// Marks a page in the middle of the book as read and checks the session, the stored page and the
// shown count, then does the same on the last page, where the summary takes the place of a turn.
TEST_F(MushafScreensTest, TrackedPageReadStoresTheVersesEndingThereAndMovesOn)
{
    Navigator navigator;
    auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], { 420, 860 });
    MushafScreen* screen = open(navigator, { .page = 10, .mode = QuranReadingMode::tracked });
    ASSERT_NE(screen->session(), nullptr);
    settle();
    awaitTask(screen->markPageRead(true));
    if (LazyPager* pager = screen->findChild<LazyPager*>(); pager && pager->animation())
        pager->jumpToPage(10);
    settle();
    EXPECT_EQ(screen->currentPage(), 11);
    const QuranReadingProgress& progress = screen->session()->progress();
    ASSERT_TRUE(progress.position.has_value());
    // The stored place is the page to read next, 11, and not the one just marked.
    EXPECT_EQ(progress.position->page, 11);
    EXPECT_GT(screen->session()->todayCount(), 0);
    EXPECT_EQ(_preferences->getInt(MushafScreen::lastPageKey, 0), 11);
    EXPECT_THAT(shownTexts(screen).join(QLatin1Char('|')).toStdString(), HasSubstr("TODAY · "));

    // On the last page the session's summary follows.
    std::optional<QuranSessionSummary> shown;
    // The presenter stands in for the summary's own screen: it keeps the summary and answers
    // false, after which the mushaf must still be open on page 604.
    MushafScreen::setSummaryPresenter([&](QWidget*, const QuranSessionSummary& summary) -> QCoro::Task<bool> {
        shown = summary;
        co_return false;
    });
    screen->goToPage(604);
    if (LazyPager* pager = screen->findChild<LazyPager*>(); pager && pager->animation())
        pager->jumpToPage(603);
    settle();
    awaitTask(screen->markPageRead(true));
    settle();
    EXPECT_TRUE(shown.has_value());
    EXPECT_EQ(screen->currentPage(), 604);
    // The presenter is static and holds a reference to the local shown, so it is cleared before
    // the test returns.
    MushafScreen::setSummaryPresenter({});
}

// Goes through the study screen's two tabs and a list of chosen ayat, then repeats the list with a
// repository that cannot answer. The services are put back at the end of each look.
TEST_F(MushafScreensTest, StudyTopicsTajweedAndTopicVerses)
{
    for (const Look& look : kLightAndDarkLooks) {
        const QString label = QString::fromLatin1(look.label);
        Navigator navigator;
        auto theme = showPhoneNavigator(navigator, look, { 420, 860 });
        auto* study = new QuranReferenceScreen;
        navigator.push(Route::page(study));
        settle();
        ASSERT_TRUE(study->topicsReady());
        auto* search = study->findChild<QLineEdit*>(QStringLiteral("quran-topic-search"));
        ASSERT_NE(search, nullptr);
        EXPECT_EQ(search->placeholderText(), QStringLiteral("Search 68 Quran topics"));
        EXPECT_EQ(study->shownRoots(), QStringList({ "Supplications", "Feelings" }));
        saveScreenshot(&navigator, QStringLiteral("quran_study_topics_") + label);
        // The query has spaces around it and is in capitals, so a match shows that the search
        // trims it and ignores case. Clearing it afterwards brings the full list back.
        study->setQuery(QStringLiteral("  TRAVEL "));
        EXPECT_EQ(study->shownRoots(), QStringList({ "Supplications" }));
        study->setQuery(QString());

        study->showTab(1);
        settle();
        EXPECT_TRUE(study->rulesReady());
        const QString tajweed = shownTexts(study).join(QLatin1Char('|'));
        EXPECT_THAT(tajweed.toStdString(), HasSubstr("Izhar · Clear pronunciation"));
        EXPECT_THAT(tajweed.toStdString(), testing::Not(HasSubstr("Audio available offline")));
        saveScreenshot(&navigator, QStringLiteral("quran_study_tajweed_") + label);

        auto* verses = new QuranTopicVersesScreen(QStringLiteral("Selected ayat"), { 4390, 4391, 1514 });
        navigator.push(Route::page(verses));
        settle();
        EXPECT_FALSE(verses->failed());
        // Three ids were given and three rows must be shown; an id that found no verse would lower
        // the count.
        EXPECT_EQ(verses->shownVerses(), 3);
        EXPECT_THAT(shownTexts(verses).join(QLatin1Char('|')).toStdString(),
            HasSubstr(QuranTopicVersesScreen::unavailableReason.toStdString()));
        saveScreenshot(&navigator, QStringLiteral("quran_topic_verses_loaded_") + label);

        // Without the pack the screen says so and offers another try.
        sl.resetForTesting();
        // Only the repository is registered, around a pack service of its own for which
        // ensureReady is not called here, unlike in SetUp.
        sl.registerLazySingleton<QuranRepository>([] {
            return std::make_shared<QuranRepository>(std::make_shared<ContentPackService>(ContentPackDescriptor::quran()), QuranServiceSettings {});
        });
        // The screen is created after the services were exchanged, so that it meets the repository
        // registered just above.
        auto* failed = new QuranTopicVersesScreen(QStringLiteral("Travel"), { 1 });
        navigator.push(Route::page(failed));
        settle();
        EXPECT_TRUE(failed->failed());
        EXPECT_THAT(shownTexts(failed).join(QLatin1Char('|')).toStdString(), HasSubstr("Unable to load these ayat"));
        saveScreenshot(&navigator, QStringLiteral("quran_topic_verses_failed_") + label);
        // The next look runs in the same test and needs working services again, so the full
        // registration and the ready pack are restored inside the loop.
        sl.resetForTesting();
        registerDependencies();
        awaitTask(sl.get<ContentPackService>(ContentPackService::quranPackName)->ensureReady());
    }
}

// Runs one example through its whole course with a scripted player: play, natural end, a second
// tap that stops it, and a load that fails. The rules come from a small asset directory written
// for this test.
TEST_F(MushafScreensTest, ATajweedExamplePlaysStopsAndSaysWhenItCannot)
{
    // Two rules: one with its recording shipped, one naming a recording that is not.
    TempDir assets;
    // Creates the parent directories first, since QFile does not make them. An ASSERT in here
    // returns only from the lambda, so the test would go on after a failed write.
    const auto write = [&](const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(assets.file(path)).path());
        QFile file(assets.file(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // Both rules name a recording, but only the first one's file is written below. The difference
    // is therefore in the assets and not in the rules' text.
    write(QStringLiteral("quran_resources/core/tajweed_rules.json"), R"({"rules":[
        {"id":"izhar","name":"Izhar","subtitle":"Clear","description":"d","exampleAyah":"a","exampleReference":"r","audioAsset":"izhar.wav"},
        {"id":"idgham","name":"Idgham","subtitle":"Merging","description":"d","exampleAyah":"a","exampleReference":"r","audioAsset":"idgham.wav"}]})");
    // The bytes are no playable recording. The file only has to exist, because the scripted player
    // does not decode it.
    write(QStringLiteral("quran_resources/tajweed_audio/izhar.wav"), QByteArray("RIFF....WAVE"));
    AssetBundle::setRootDirectory(assets.path());
    // Declared after assets and so destroyed first: the bundle stops pointing at the temporary
    // directory before that directory is removed.
    struct RestoreAssets {
        ~RestoreAssets() { AssetBundle::setRootDirectory({}); }
    } restoreAssets;
    sl.resetForTesting();
    sl.registerLazySingleton<QuranReferenceService>([] { return std::make_shared<QuranReferenceService>(); });
    ScriptedAudioPlayer* player = nullptr;
    // The factory notes the player it made last, which the study screen then owns. The pointer
    // stays null until someone asks for a player, and that is why it is checked after the first
    // click.
    sl.registerFactory<AudioPlayer>([&player] {
        auto made = std::make_shared<ScriptedAudioPlayer>();
        player = made.get();
        return made;
    });
    const QList<TajweedRule> rules = awaitTask(sl.get<QuranReferenceService>()->tajweedRules());
    // Both rules must be loaded, so that the missing button for the second one is due to its
    // recording and not to a lost rule.
    ASSERT_EQ(rules.size(), 2);

    Navigator navigator;
    auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], { 420, 860 });
    auto* study = new QuranReferenceScreen;
    navigator.push(Route::page(study));
    settle();
    study->showTab(1);
    settle();
    ASSERT_TRUE(study->rulesReady());
    auto* play = study->findChild<StudyAudioButton*>(QStringLiteral("tajweed-play-izhar"));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(study->findChild<StudyAudioButton*>(QStringLiteral("tajweed-play-idgham")), nullptr) << "no recording, no button";
    EXPECT_EQ(play->toolTip(), QStringLiteral("Play example audio"));

    using Call = ScriptedAudioPlayer::Call;
    QTest::mouseClick(play, Qt::LeftButton);
    settle();
    ASSERT_NE(player, nullptr);
    const QUrl recording = QUrl::fromLocalFile(assets.file(QStringLiteral("quran_resources/tajweed_audio/izhar.wav")));
    EXPECT_EQ(player->playlist(), QList<QUrl>({ recording }));
    ASSERT_FALSE(player->calls.empty());
    EXPECT_EQ(player->calls.back(), (Call { "play", {} }));
    EXPECT_EQ(study->playingRuleId(), QStringLiteral("izhar"));
    EXPECT_EQ(play->state(), StudyAudioState::playing);
    EXPECT_EQ(play->toolTip(), QStringLiteral("Stop example audio"));
    saveScreenshot(&navigator, QStringLiteral("quran_study_tajweed_playing_light"));

    // The recording ends: the button is idle again.
    player->reportState({ false, AudioProcessingState::completed });
    // The button must follow the state the player reports, without another tap, or it would keep
    // offering to stop something that has ended.
    EXPECT_EQ(play->state(), StudyAudioState::idle);

    // A second tap on the playing example stops it, without a message.
    awaitTask(study->toggleRule(rules[0]));
    // The first toggle starts the example again after it had ended. The calls are cleared in
    // between, so that the list below holds only what the second toggle did.
    player->calls.clear();
    awaitTask(study->toggleRule(rules[0]));
    EXPECT_EQ(player->calls, (std::vector<Call> { { "stop", {} } }));
    EXPECT_FALSE(study->playingRuleId().has_value());
    EXPECT_EQ(SnackBar::current(), nullptr);

    // A recording the player cannot load says so.
    player->failNextLoad(QStringLiteral("unsupported"));
    awaitTask(study->toggleRule(rules[0]));
    // Neither a loading nor a playing rule may stay set after the failure, or the button would
    // stay busy and a further tap would be taken as a stop.
    EXPECT_FALSE(study->loadingRuleId().has_value());
    EXPECT_FALSE(study->playingRuleId().has_value());
    // With no snack bar the comparison runs against an empty string, so a missing message fails
    // the check and does not dereference null.
    EXPECT_EQ(SnackBar::current() ? SnackBar::current()->message() : QString(), QuranReferenceScreen::rulePlayFailedText);
    navigator.maybePop();
    settle();
    // Empties the locator while player is still in scope, because the registered factory holds a
    // reference to it.
    sl.resetForTesting();
    registerDependencies();
}

} // namespace

namespace {

// Builds the reader the way the app does, through a request that brings a running session, and
// checks that the screen uses that session and leaves it alive.
TEST_F(MushafScreensTest, APassedSessionIsContinuedAndLeavingReturnsItsPosition)
{
    // The test owns the session. It is declared before the navigator and so outlives the screen,
    // which gets only a pointer to it.
    QuranReadingViewModel session(sl.get<QuranReadingRepository>());
    awaitTask(session.load());
    QuranReaderRequest request;
    request.reader = QuranReaderRequest::Reader::mushaf;
    request.mode = QuranReadingMode::tracked;
    // The position is surah 2, verse 6 on page 3; the screen has to open at that page.
    request.position = { 2, 6, 3, QStringLiteral("Al-Baqarah") };
    request.session = &session;
    // The registration is global, so the last line of the test takes it back.
    QuranReaders::registerReader(QuranReaderRequest::Reader::mushaf, &mushafReaderFor);
    Navigator navigator;
    auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], { 420, 860 });
    // The registry returns a general widget, and the cast gives null if something other than the
    // mushaf was built. This path does not go through open(), so scripted stays null in this test.
    auto* screen = qobject_cast<MushafScreen*>(QuranReaders::build(request));
    ASSERT_NE(screen, nullptr);
    navigator.push(Route::page(screen));
    settle();
    EXPECT_EQ(screen->session(), &session);
    EXPECT_EQ(screen->currentPage(), 3);
    ASSERT_TRUE(session.progress().position.has_value());
    EXPECT_EQ(session.progress().position->page, 3); // the opening page is saved as the session's place

    QuranMushafResult result;
    QObject::connect(screen, &MushafScreen::left, [&](const QuranMushafResult& r) { result = r; });
    // Passes a position far from the session's, page 106 against page 3, so that the two cannot be
    // confused in the result.
    awaitTask(screen->leave(QuranReadingPosition { 5, 1, 106, QStringLiteral("Al-Ma'idah") }));
    settle();
    ASSERT_TRUE(result.destination.has_value());
    EXPECT_EQ(result.destination->page, 3); // the session's place, not the one passed
    // A session that was handed in belongs to its giver, so leaving the screen must not dispose of
    // it.
    EXPECT_FALSE(session.isDisposed());
    QuranReaders::resetForTesting();
}

} // namespace

namespace {

// Covers the shipped state in which no reciter exists: the mini player, the full player and the
// reciter sheet must all give the reason, and nothing may reach the audio player.
TEST_F(MushafScreensTest, StopSavedAndTheFullPlayerWithoutAReciter)
{
    for (const Look& look : kLightAndDarkLooks) {
        const QString label = QString::fromLatin1(look.label);
        Navigator navigator;
        auto theme = showPhoneNavigator(navigator, look, { 420, 860 });
        MushafScreen* screen = open(navigator, { .page = 50 });
        // A verse of its own per look: marking the same one again would remove it.
        awaitTask(screen->markFreeStop(QStringLiteral("3:%1").arg(&look == &kLightAndDarkLooks[0] ? 1 : 2), 50));
        settle();
        ASSERT_NE(SnackBar::current(), nullptr);
        EXPECT_EQ(SnackBar::current()->message(), QStringLiteral("Stopping point saved"));
        // No reciter is shipped: the player says so and plays nothing.
        const std::string texts = shownTexts(screen).join(QLatin1Char('|')).toStdString();
        EXPECT_THAT(texts, HasSubstr(QuranMiniPlayer::unavailableTitle.toStdString()));
        EXPECT_THAT(texts, HasSubstr(QuranMiniPlayer::unavailableSubtitle.toStdString()));
        auto* mini = screen->findChild<QuranMiniPlayer*>();
        ASSERT_NE(mini, nullptr);
        ASSERT_NE(mini->playButton(), nullptr);
        EXPECT_FALSE(mini->playButton()->isEnabled());
        saveScreenshot(&navigator, QStringLiteral("mushaf_stop_saved_") + label);
        // Takes the message away before the next steps. One left over from the first look would
        // otherwise satisfy the check in the second, even if nothing had been saved.
        SnackBar::dismiss();

        detached(screen->openFullPlayer());
        settle();
        auto* sheet = navigator.window()->findChild<MushafPlayerSheet*>();
        ASSERT_NE(sheet, nullptr);
        // With nothing to play there is no duration, so the sheet is built without a slider;
        // callers of slider() have to expect null.
        EXPECT_EQ(sheet->slider(), nullptr);
        auto* reason = sheet->findChild<QLabel*>(QStringLiteral("mushaf-player-reason"));
        ASSERT_NE(reason, nullptr);
        EXPECT_EQ(reason->text(), QuranMiniPlayer::unavailableSubtitle);
        auto* play = sheet->findChild<QAbstractButton*>(QStringLiteral("mushaf-player-play"));
        ASSERT_NE(play, nullptr);
        EXPECT_FALSE(play->isEnabled());
        saveScreenshot(&navigator, QStringLiteral("mushaf_full_player_no_reciter_") + label);
        navigator.maybePop();
        settle();

        // The reciter sheet says why it lists no one.
        detached(screen->showReciterSheet());
        settle();
        auto* reciters = navigator.window()->findChild<QWidget*>(QStringLiteral("mushaf-reciter-sheet"));
        ASSERT_NE(reciters, nullptr);
        auto* none = reciters->findChild<QLabel*>(QStringLiteral("reciter-sheet-empty"));
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(none->text(), QuranMiniPlayer::unavailableSubtitle);
        EXPECT_TRUE(none->isVisible());
        saveScreenshot(&navigator, QStringLiteral("mushaf_reciter_sheet_empty_") + label);
        navigator.maybePop();
        settle();
        // Not even the audio session may have been configured. scripted belongs to the screen
        // opened in this look, so each look is checked on its own player.
        EXPECT_TRUE(scripted->calls.empty());
    }
}

// With a reciter and a local timings service: the pages follow the recitation.
class MushafRecitationScreensTest : public MushafScreensTest {
protected:
    // Adds a reciter to the prepared pack and a local service for his verse timings. A failed
    // ASSERT in here keeps the test body from running, but TearDown still follows.
    void SetUp() override
    {
        // Must come first: it creates the app root and installs the pack that the reciter is added
        // to below.
        MushafScreensTest::SetUp();
        server.on("GET", QStringLiteral("/api/qdc/audio/reciters/7/audio_files"), [](const HttpServerRequest&) {
            // Surah 2 only: ayah n from (n − 1) × 10 s, two words each.
            nlohmann::json timings = nlohmann::json::array();
            for (int ayah = 1; ayah <= 286; ++ayah) {
                // Times are in milliseconds. Ayah 6 starts at 5 * 10,000 = 50,000 and ayah 49 at
                // 480,000, which gives the seek targets and positions the tests below use.
                const qint64 from = qint64(ayah - 1) * 10'000;
                // Each segment holds a word's position, its start and its end: word 1 covers the
                // first five seconds of the ayah and word 2 the rest.
                timings.push_back({ { "verse_key", QStringLiteral("2:%1").arg(ayah).toStdString() }, { "timestamp_from", from },
                    { "timestamp_to", from + 9999 }, { "segments", { { 1, from, from + 5000 }, { 2, from + 5000, from + 9999 } } } });
            }
            return HttpServerResponse::json(QByteArray::fromStdString(
                nlohmann::json { { "audio_files", { { { "id", 2 }, { "audio_url", "http://127.0.0.1:9/2.mp3" }, { "verse_timings", timings } } } } }
                    .dump()));
        });
        // The environment is changed between emptying the locator and registering again, so that
        // the services created afterwards ask the local server for timings.
        sl.resetForTesting();
        DotEnv::setCurrent(DotEnv::parse(QStringLiteral("QURAN_TIMINGS_URL=") + server.url().toString()));
        registerDependencies();
        auto pack = sl.get<ContentPackService>(ContentPackService::quranPackName);
        awaitTask(pack->ensureReady());
        sqlite3* db = nullptr;
        // Opens the pack's database file over a connection of its own, which is possible only
        // after ensureReady has put the file in place.
        ASSERT_EQ(sqlite3_open(QFile::encodeName(pack->db()->path()).constData(), &db), SQLITE_OK);
        // The sevens in the row match the reciter number in the route above. Without this row the
        // screen is in the state of the test without a reciter, and play stays disabled.
        ASSERT_EQ(sqlite3_exec(db, "INSERT INTO quran_reciters VALUES (7, 7, 'Reciter Seven', NULL, 'Murattal', 'hafs', NULL, 0, 1);",
                      nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    void TearDown() override
    {
        // Installs an empty environment, so the address of this fixture's server does not reach
        // later tests. The server itself is destroyed only after this, together with the fixture.
        DotEnv::setCurrent(DotEnv());
        MushafScreensTest::TearDown();
    }
    // Finds a text page anywhere below the screen by its number, counted from 1. The result is
    // null when the pager or the list has not built that page, so callers check it first.
    MushafTextPage* page(MushafScreen* screen, int number)
    {
        return screen->findChild<MushafTextPage*>(QStringLiteral("mushaf-page-%1").arg(number));
    }
    HttpServer server;
};

// Starts a recitation from the shown page, then reports a position far ahead and checks the page,
// the highlight and the calls made to the player.
TEST_F(MushafRecitationScreensTest, PlayHighlightsTheVerseThePagesFollowAndTheSheetShowsHours)
{
    Navigator navigator;
    auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], { 420, 860 });
    MushafScreen* screen = open(navigator, { .page = 3 });
    EXPECT_THAT(shownTexts(screen).join(QLatin1Char('|')).toStdString(), HasSubstr("Al-Baqarah · Full surah"));
    auto* mini = screen->findChild<QuranMiniPlayer*>();
    ASSERT_TRUE(mini && mini->playButton());
    QTest::mouseClick(mini->playButton(), Qt::LeftButton, {}, mini->playButton()->rect().center());
    // The timings come over HTTP before playing can begin, so this waits in real time, up to ten
    // seconds, and not on the fake clock.
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->recitation()->isPlaying(); }, 10'000));
    // Moves the clock past the guard's release time, so that the position reported further down is
    // followed.
    clock.advanceMs(MushafRecitation::guardReleaseMs);
    settle();
    using Call = ScriptedAudioPlayer::Call;
    // Page 3 begins with 2:6, which starts at 50 s, and the player seeks in microseconds:
    // 50,000,000. The order matters as well: the session is set up first and the seek comes before
    // play, so the surah's beginning is not heard.
    EXPECT_EQ(scripted->calls, (std::vector<Call> { { "configureSession", {} }, { "setPlaylist", { "http://127.0.0.1:9/2.mp3" } },
                                   { "seek", { qint64(50'000'000), QVariant() } }, { "play", {} } }));
    ASSERT_NE(page(screen, 3), nullptr);
    EXPECT_EQ(page(screen, 3)->options().highlightVerseKey, QStringLiteral("2:6"));

    // The recitation reaches 2:49, five pages on: the pager lands next to page 8 and slides one.
    scripted->calls.clear();
    auto* pager = screen->findChild<LazyPager*>();
    ASSERT_NE(pager, nullptr);
    // Notes each page the pager settles on, converted from the index to the page number, so that
    // the two steps of the long move can be told apart.
    QList<int> settled;
    QObject::connect(pager, &LazyPager::pageChanged, [&](int index) { settled << index + 1; });
    // 480.1 s in microseconds lies 100 ms into ayah 49, which began at 480 s.
    scripted->reportPosition(480'100'000);
    // The follow move waits between its jump and its slide, and the clock has to pass that pause
    // before the slide can begin.
    clock.advanceMs(MushafRecitation::followJumpPauseMs);
    settle();
    if (pager->animation())
        pager->jumpToPage(7);
    settle();
    // 7 is the jump to the neighbouring page and 8 the slide to the target. Pages 4 to 6 must not
    // appear.
    EXPECT_EQ(settled, (QList<int> { 7, 8 }));
    EXPECT_EQ(screen->currentPage(), 8);
    EXPECT_TRUE(scripted->calls.empty()) << "a turn that follows the recitation does not move it";
    ASSERT_NE(page(screen, 8), nullptr);
    EXPECT_EQ(page(screen, 8)->options().highlightVerseKey, QStringLiteral("2:49"));
    // 100 ms into the ayah is still within word 1, which lasts five seconds.
    EXPECT_EQ(page(screen, 8)->options().highlightWordPosition, 1);

    // An hour-long recitation keeps its hours in the sheet.
    scripted->reportDuration(3'723'000'000);
    detached(screen->openFullPlayer());
    settle();
    auto* sheet = navigator.window()->findChild<MushafPlayerSheet*>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->slider(), nullptr);
    // 3,723 s are one hour, two minutes and three seconds. The position below is 480.1 s, shown as
    // eight minutes without an hour part.
    EXPECT_EQ(sheet->durationText(), QStringLiteral("1:02:03"));
    EXPECT_EQ(sheet->positionText(), QStringLiteral("08:00"));
    EXPECT_NE(sheet->findChild<QWidget*>(QStringLiteral("mushaf-player-ayah")), nullptr);
    saveScreenshot(&navigator, QStringLiteral("mushaf_full_player_light"));
}

// In the continuous list several pages can be in view, so play does not choose a verse itself. The
// test goes through asking, cancelling, asking again and starting at a tapped verse.
TEST_F(MushafRecitationScreensTest, InTheStripPlayAsksForAVerseAndATappedVerseStartsThere)
{
    _preferences->setInt(MushafScreen::readModeKey, 0);
    Navigator navigator;
    auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], { 420, 860 });
    MushafScreen* screen = open(navigator, { .page = 3 });
    ASSERT_TRUE(screen->usesContinuousList());
    // The task completes without playing: it only puts the recitation into the state of waiting
    // for a verse.
    awaitTask(screen->recitation()->toggleAudio());
    settle();
    auto* prompt = screen->findChild<MushafStartAyahPrompt*>();
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_TRUE(scripted->calls.empty());
    ASSERT_NE(page(screen, 3), nullptr);
    // Verses can be tapped only while the prompt is waiting; after the cancel below the pages must
    // refuse taps again.
    EXPECT_TRUE(page(screen, 3)->options().tappable);
    saveScreenshot(&navigator, QStringLiteral("mushaf_start_ayah_prompt_light"));

    // "Cancel" takes the prompt away; play raises it again and a tapped verse starts the surah there.
    auto* cancel = prompt->findChild<QAbstractButton*>(QStringLiteral("mushaf-start-ayah-cancel"));
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
    settle();
    EXPECT_FALSE(screen->recitation()->isAwaitingStartAyah());
    // The prompt must be gone from the widget tree and not merely hidden, since findChild would
    // still find a hidden one.
    EXPECT_EQ(screen->findChild<MushafStartAyahPrompt*>(), nullptr);
    EXPECT_FALSE(page(screen, 3)->options().tappable);

    awaitTask(screen->recitation()->toggleAudio());
    settle();
    // Calls the page's callback directly with a verse key, in place of a click that would have to
    // hit the verse's words on screen.
    page(screen, 3)->options().onVerseTap(QStringLiteral("2:7"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->recitation()->isPlaying(); }, 10'000));
    settle();
    using Call = ScriptedAudioPlayer::Call;
    // 2:7 starts at 6 * 10 s, so the seek goes to 60,000,000 microseconds. The calls were not
    // cleared since the screen opened, so this full list also shows that the cancelled attempt
    // left no trace in the player.
    EXPECT_EQ(scripted->calls, (std::vector<Call> { { "configureSession", {} }, { "setPlaylist", { "http://127.0.0.1:9/2.mp3" } },
                                   { "seek", { qint64(60'000'000), QVariant() } }, { "play", {} } }));
    EXPECT_EQ(screen->findChild<MushafStartAyahPrompt*>(), nullptr);
    EXPECT_EQ(page(screen, 3)->options().highlightVerseKey, QStringLiteral("2:7"));
}

} // namespace
