// Screenshots of the tracked reading screens in both looks, with checks of what they say and do.
#include "lib/quran_core/quran_test_pack.h"

#include "app/service_locator.h"
#include "data/repositories/bookmark_adapters.h"
#include "data/repositories/bookmark_local_storage.h"
#include "data/repositories/bookmark_repository.h"
#include "data/repositories/quran_reading_repository.h"
#include "data/services/quran_audio_player.h"
#include "data/services/quran_ayah_clip.h"
#include "data/services/quran_font_loader.h"
#include "data/services/quran_tafsir_service.h"
#include "engine/completer.h"
#include "lib/notifications/notify_test_support.h"
#include "lib/phone_navigator.h"
#include "platform/audio/media_audio_player.h"
#include "platform/audio/scripted_audio_player.h"
#include "platform/env/dotenv.h"
#include "platform/box_store/box_store.h"
#include "support/arabic_ink.h"
#include "support/contrast.h"
#include "support/fake_clock.h"
#include "support/http_server.h"
#include "support/markup_probe.h"
#include "support/screenshot.h"
#include "support/test_env.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/features/quran/view_models/quran_reading_view_model.h"
#include "ui/features/quran/views/mushaf/mushaf_screen.h"
#include "ui/features/quran/views/quran_full_audio_player_screen.h"
#include "ui/features/quran/views/quran_progress_screen.h"
#include "ui/features/quran/views/quran_session_complete_screen.h"
#include "ui/features/quran/views/quran_translation_screen.h"
#include "ui/features/quran/views/study/quran_study_screens.h"
#include "ui/core/widgets/sliding_segmented_control.h"
#include "ui/features/quran/views/widgets/quran_ayah_tools.h"
#include "ui/features/quran/views/widgets/quran_focus_view.h"
#include "ui/features/quran/views/widgets/quran_kit.h"
#include "ui/features/quran/views/widgets/quran_progress_widgets.h"
#include "utils/day_key.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <QAbstractButton>

#include <QLabel>
#include <QNetworkAccessManager>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// A Wednesday.
const QDate kReadingDay(2026, 12, 16);

// A missing label gives a marker text instead of a null pointer, so a wrong object name appears in
// the failure message and the test can go on.
QString labelText(QWidget* root, const QString& name)
{
    QLabel* label = root->findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<no %1>").arg(name);
}

QStringList buttonNames(QWidget* root)
{
    QStringList names;
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (button->isVisible())
            names << button->accessibleName();
    return names;
}

// Compares the whole accessible name and takes the first visible match, since a hidden control may
// carry the same name. Gives null when nothing matches, so check the result before using it.
QAbstractButton* buttonNamed(QWidget* root, const QString& name)
{
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (button->accessibleName() == name && button->isVisible())
            return button;
    return nullptr;
}

// The pill is found as a plain widget and then cast. A missing widget and a widget of another
// class under that name both end in the marker text.
QString pillText(QWidget* root, const char* name)
{
    auto* pill = dynamic_cast<QuranPill*>(root->findChild<QWidget*>(QString::fromLatin1(name)));
    return pill ? pill->text() : QStringLiteral("<no pill>");
}

// Builds ayah 2:255 from the given number of equal words and one closing glyph, so the list has
// one entry more than asked for. The glyph is marked as "end" to set it apart from real words,
// which matters where a test stands right at a word limit, as with 9 and 10 below.
QuranVerse verseOfWords(int words)
{
    QuranVerse verse;
    verse.verseNumber = 255;
    verse.verseKey = QStringLiteral("2:255");
    verse.pageNumber = 42;
    verse.juzNumber = 3;
    for (int i = 1; i <= words; ++i) {
        QuranWord word;
        word.position = i;
        word.textQpcHafs = QString::fromUtf8("ٱللَّهُ");
        word.verseKey = verse.verseKey;
        verse.words << word;
    }
    QuranWord end;
    end.charTypeName = QStringLiteral("end");
    end.textQpcHafs = QString::fromUtf8("٢٥٥");
    verse.words << end;
    verse.translation = QStringLiteral("Allah - there is no deity except Him, the Ever-Living, the Sustainer of existence.");
    return verse;
}

class QuranReadingScreensTest : public QuranPackFixture {
protected:
    // Each step builds on the one before: the box store becomes the current one, learns the two
    // bookmark types, opens the bookmark box, and then the repository seeds its default
    // collections there.
    void SetUp() override
    {
        QuranPackFixture::SetUp();
        AppFonts::registerAll();
        BoxStore::setInstanceForTesting(&boxes);
        boxes.registerAdapter(std::make_shared<BookmarkItemAdapter>());
        boxes.registerAdapter(std::make_shared<BookmarkCategoryAdapter>());
        boxes.openBox(BookmarkLocalStorage::boxName);
        bookmarks = std::make_shared<BookmarkRepository>(std::make_shared<BookmarkLocalStorage>(&boxes));
        awaitTask(bookmarks->seedDefaultsIfNeeded());
        // Default settings name no recitation source, so tests that need sound replace this
        // repository through serveRecitation.
        quran = std::make_shared<QuranRepository>(service, QuranServiceSettings {});
    }
    // The current SnackBar is shared between tests, and one of them expects none at all, so a
    // message still showing is dismissed. The BoxStore pointer leads to a member of this fixture
    // and is cleared before that member is destroyed.
    void TearDown() override
    {
        SnackBar::dismiss();
        BoxStore::setInstanceForTesting(nullptr);
        QuranPackFixture::TearDown();
    }

    // Work done in one round can queue more for the next, so the page is settled several times
    // over. Tests that need just a short wait pass a smaller number.
    void settle(int rounds = 20)
    {
        for (int i = 0; i < rounds; ++i)
            settlePage();
    }

    // Describes a session that ended at 9:30 on the reading day. ayahsRead belongs to the session
    // and todayRead to the whole day, so the two can differ. The day holds 2:1 up to 2:todayRead,
    // and the position is the ayah after those: with 12 read it is ayah 13.
    QuranSessionSummary summary(int ayahsRead, int seconds, int todayRead, int goal, bool withPosition)
    {
        QuranSessionSummary s;
        s.ayahsRead = ayahsRead;
        s.seconds = seconds;
        s.finishedAt = QDateTime(kReadingDay, QTime(9, 30));
        s.progress.dailyGoal = goal;
        QuranReadingDay day;
        for (int i = 1; i <= todayRead; ++i)
            day.ayahs << QStringLiteral("2:%1").arg(i);
        day.goalReached = todayRead >= goal;
        s.progress.days.insert(dayKey(kReadingDay), day);
        if (withPosition)
            s.progress.position = QuranReadingPosition { 2, todayRead + 1, 2, QStringLiteral("Al-Baqarah") };
        return s;
    }

    ScopedPreferences prefs;
    FakeClock clock { QDateTime(kReadingDay, QTime(9, 0), QTimeZone("Europe/London")), QTimeZone("Europe/London") };
    BoxStore boxes { QString() };
    std::shared_ptr<BookmarkRepository> bookmarks;
    std::shared_ptr<QuranRepository> quran;
    std::shared_ptr<QuranReadingRepository> reading = std::make_shared<QuranReadingRepository>(std::make_shared<QuranReadingLocalStorage>());
};

} // namespace

TEST_F(QuranReadingScreensTest, ProgressWithNothingStoredAndWithTheGoalMet)
{
    // The empty case has to come first, because what the second pass saves stays in the same
    // store.
    for (const bool met : { false, true }) {
        if (met) {
            awaitTask(reading->setGoal(3));
            // Four ayahs are read against a goal of 3, and the position handed over is the ayah to
            // go on from, 1:5, not the last one read.
            awaitTask(reading->recordReads({ "1:1", "1:2", "1:3", "1:4" }, { 1, 5, 1, QStringLiteral("Al-Fatihah") }));
        }
        for (const Look& look : kLightAndDarkLooks) {
            Navigator navigator;
            auto theme = showPhoneNavigator(navigator, look, { 420, 800 });
            auto* screen = new QuranProgressScreen(quran, reading);
            navigator.push(Route::page(screen, { "QuranProgressScreen", {} }));
            settle();
            if (!met) {
                EXPECT_EQ(labelText(screen, "quran-today-count"), "0");
                EXPECT_EQ(labelText(screen, "quran-goal"), "of 10 ayahs");
                EXPECT_EQ(labelText(screen, "quran-remaining"), "Ten more, at your own pace.");
                // With no stored position the screen offers the first ayah of the Quran as the
                // place to start, rather than an empty line.
                EXPECT_EQ(labelText(screen, "quran-position-surah"), "Al-Fatihah");
                EXPECT_EQ(labelText(screen, "quran-position-line"), "Continue from ayah 1 · Juz 1");
                EXPECT_EQ(labelText(screen, "quran-streak"), "0");
                EXPECT_EQ(labelText(screen, "quran-week-completed"), "0 days completed");
                EXPECT_NE(buttonNamed(screen, "Start session"), nullptr);
            } else {
                EXPECT_EQ(labelText(screen, "quran-today-count"), "4");
                EXPECT_EQ(labelText(screen, "quran-remaining"), "Your daily goal is complete.");
                EXPECT_EQ(labelText(screen, "quran-position-line"), "Continue from ayah 5 · Juz 1");
                EXPECT_EQ(labelText(screen, "quran-streak"), "1");
                EXPECT_EQ(labelText(screen, "quran-week-completed"), "1 days completed");
                EXPECT_NE(buttonNamed(screen, "Continue session"), nullptr);
                // Four ayahs fill even the segment at index 9, so the segments show the share of
                // the goal that is done and do not stand for one ayah each.
                EXPECT_DOUBLE_EQ(screen->findChild<QuranDailyCard*>()->segments()->fill(9), 1.0);
            }
            QStringList initials;
            for (QLabel* label : screen->findChildren<QLabel*>("quran-week-initial"))
                initials << label->text();
            // The week shown is the seven days that end today. The clock stands on a Wednesday, so
            // it runs from Thursday to Wednesday.
            EXPECT_EQ(initials.join(QString()), "TFSSMTW");
            saveScreenshot(&navigator, QStringLiteral("quran_progress_%1_%2").arg(met ? "goal_met" : "empty", look.label));
        }
    }
}

TEST_F(QuranReadingScreensTest, GoalDialogKeepsBadEntriesOpenAndSavesTheGoal)
{
    // Light: entries are checked and 25 saved; dark then opens on the saved goal and is cancelled.
    for (const Look& look : kLightAndDarkLooks) {
        const bool light = look.mode == ThemeMode::light;
        Navigator navigator;
        auto theme = showPhoneNavigator(navigator, look, { 420, 800 });
        auto* screen = new QuranProgressScreen(quran, reading);
        navigator.push(Route::page(screen, { "QuranProgressScreen", {} }));
        settle();
        // The task ends when the dialog closes, so it is kept here and not awaited yet: waiting
        // now would wait for a click that the test has still to make.
        auto task = screen->editGoal();
        settle();
        QWidget* dialog = navigator.window()->findChild<QWidget*>("quran-goal-dialog");
        ASSERT_NE(dialog, nullptr);
        QLineEdit* field = dialog->findChild<QLineEdit*>("quran-goal-field");
        EXPECT_EQ(field->text(), light ? "10" : "25");
        saveScreenshot(navigator.window(), QStringLiteral("quran_goal_dialog_%1").arg(look.label), { 420, 800 });
        // Finds a control of the dialog by its accessible name, whatever class it has. The cast on
        // the last return is needed because a lambda without a stated return type must return one
        // type throughout, and a bare nullptr has a type of its own.
        const auto action = [dialog](const char* name) {
            for (QWidget* child : dialog->findChildren<QWidget*>())
                if (child->accessibleName() == QLatin1String(name))
                    return child;
            return static_cast<QWidget*>(nullptr);
        };
        ASSERT_NE(action("Save"), nullptr);
        if (!light) {
            QTest::mouseClick(action("Cancel"), Qt::LeftButton);
            settle();
            // Awaiting the task after the click also shows that Cancel ends it.
            awaitTask(std::move(task));
            EXPECT_EQ(awaitTask(reading->load()).dailyGoal, 25) << "cancel keeps the goal";
            continue;
        }
        QLabel* refusal = dialog->findChild<QLabel*>("quran-goal-error");
        ASSERT_NE(refusal, nullptr);
        EXPECT_FALSE(refusal->isVisible());
        // There are two reasons for refusal. A whole number outside 1 to 100 gets the range
        // message, and that includes −5 and 99999999999, which does not fit a 32-bit int and must
        // neither wrap into the range nor be taken for text. Everything without the digits 0 to 9
        // gets the other message: letters, an empty field, and the Arabic-Indic three, although
        // Unicode counts it as a digit.
        const struct {
            QString text;
            const char* reason;
        } refused[] = {
            { "0", "Enter a number from 1 to 100." },
            { "101", "Enter a number from 1 to 100." },
            { "-5", "Enter a number from 1 to 100." },
            { "99999999999", "Enter a number from 1 to 100." },
            { "abc", "Enter a whole number with the digits 0–9." },
            { QString::fromUtf8("٣"), "Enter a whole number with the digits 0–9." },
            { "", "Enter a whole number with the digits 0–9." },
        };
        for (const auto& bad : refused) {
            field->setText(bad.text);
            QTest::mouseClick(action("Save"), Qt::LeftButton);
            settle(2);
            // The dialog staying open is as important as the message, since the user corrects the
            // entry in the same field.
            EXPECT_TRUE(dialog->isVisible()) << bad.text.toStdString();
            EXPECT_TRUE(refusal->isVisible()) << bad.text.toStdString();
            EXPECT_EQ(refusal->text(), QString::fromUtf8(bad.reason)) << bad.text.toStdString();
        }
        // Enter in the field saves as Save does.
        field->setText(" 25 ");
        // The field holds 25 with blanks on both sides, so this shows as well that surrounding
        // blanks are accepted.
        QTest::keyClick(field, Qt::Key_Return);
        settle();
        EXPECT_EQ(awaitTask(reading->load()).dailyGoal, 25);
        EXPECT_EQ(labelText(screen, "quran-goal"), "of 25 ayahs");
    }
}

TEST_F(QuranReadingScreensTest, AGoalTypedAfterAnyKeysIsStoredAndEscClosesOnlyTheDialog)
{
    Navigator navigator;
    auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], { 420, 800 });
    auto* screen = new QuranProgressScreen(quran, reading);
    navigator.push(Route::page(screen, { "QuranProgressScreen", {} }));
    settle();
    // The test opens several dialogs in turn under one window, and a closed one may stay in the
    // widget tree for a while. Searching for the visible one keeps an old dialog from being taken
    // for the new.
    const auto shownDialog = [&navigator]() -> QWidget* {
        for (QWidget* dialog : navigator.window()->findChildren<QWidget*>("quran-goal-dialog"))
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    };
    // Keys typed into the field before Esc; each time the dialog closes as Cancel does.
    const QStringList sequences[] = { {}, { "1", "2" }, { "Backspace", "x" }, { "Return" } };
    // The empty list presses Esc at once, two others change the text first, and Return saves and
    // closes the dialog, so that pass ends before Esc. The goal is still 10 afterwards, because
    // Return saved the number that was already there.
    for (const QStringList& keys : sequences) {
        SCOPED_TRACE(keys.join(' ').toStdString());
        auto task = screen->editGoal();
        settle();
        QWidget* dialog = shownDialog();
        ASSERT_NE(dialog, nullptr);
        QLineEdit* field = dialog->findChild<QLineEdit*>("quran-goal-field");
        // Backspace and Return name a key to press; any other entry is typed as text.
        for (const QString& key : keys) {
            if (key == "Backspace")
                QTest::keyClick(field, Qt::Key_Backspace);
            else if (key == "Return")
                QTest::keyClick(field, Qt::Key_Return);
            else
                QTest::keyClicks(field, key);
        }
        if (!shownDialog())
            continue; // Return saved what was there
        QTest::keyClick(field, Qt::Key_Escape);
        settle();
        ASSERT_EQ(shownDialog(), nullptr);
        // Esc must stop at the dialog. If it went on to the navigator, the page below would close
        // as well.
        EXPECT_EQ(navigator.currentRoute()->widget(), screen);
        // The task is not awaited in this loop, so its end is checked directly: a dialog that
        // closed without ending its task would leave the caller waiting.
        EXPECT_TRUE(task.isReady());
    }
    auto task = screen->editGoal();
    settle();
    QWidget* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    QLineEdit* field = dialog->findChild<QLineEdit*>("quran-goal-field");
    // With everything selected the 7 replaces the goal in the field. Typed behind the 10 it would
    // make 107, which is out of range, and the dialog would stay open.
    field->selectAll();
    QTest::keyClicks(field, "7");
    QTest::keyClick(field, Qt::Key_Return);
    awaitTask(std::move(task));
    settle();
    EXPECT_EQ(awaitTask(reading->load()).dailyGoal, 7);
    EXPECT_EQ(labelText(screen, "quran-goal"), "of 7 ayahs");
}

TEST_F(QuranReadingScreensTest, FocusViewSizesLongAyahsAndScrollsShortWindows)
{
    for (const Look& look : kLightAndDarkLooks) {
        struct Case {
            const char* name;
            int words;
            QSize size;
            double points;
            int minimumHeight;
            bool tall;
        };
        // The step between the type sizes lies between 9 and 10 words: 9 give 32 points and a
        // least height of 112, 10 give 27 points and 136. The third case keeps 9 words in a window
        // 559 high and gets the same type, so the words decide the size while the window's height
        // decides whether the view counts as tall.
        const Case cases[] = {
            { "quran_focus_view", 9, { 420, 860 }, 32, 112, true },
            { "quran_focus_view_long_ayah", 10, { 420, 860 }, 27, 136, true },
            { "quran_focus_view_short_window", 9, { 420, 559 }, 32, 112, false },
        };
        for (const Case& c : cases) {
            Navigator navigator;
            auto theme = showPhoneNavigator(navigator, look, c.size);
            QuranFocusState state;
            state.verse = verseOfWords(c.words);
            state.ayahCount = 286;
            state.todayCount = 3;
            state.dailyGoal = 10;
            state.title = "Al-Baqarah";
            state.subtitle = "The Cow · Juz 3";
            state.translationLabel = "English · Sahih International";
            state.elapsedLabel = "02:05";
            state.reciterName = "Default reciter";
            QuranFocusActions actions;
            int readNext = 0;
            actions.readNext = [&readNext] { ++readNext; };
            actions.finish = [] { };
            auto* page = new QWidget;
            // The reader fills its page with the theme's background; so does this stand-in.
            page->setAutoFillBackground(true);
            page->setPalette(QPalette(theme->colors().background));
            auto* layout = new QVBoxLayout(page);
            layout->setContentsMargins(0, 0, 0, 0);
            navigator.push(Route::page(page, { "Focus", {} }));
            settle(2);
            auto* view = new QuranFocusView(state, actions, page);
            layout->addWidget(view);
            settle();
            EXPECT_DOUBLE_EQ(view->arabicLabel()->font().pointSizeF(), c.points) << c.name;
            EXPECT_EQ(view->arabicLabel()->minimumHeight(), c.minimumHeight) << c.name;
            EXPECT_EQ(view->isTall(), c.tall) << c.name;
            // In a short window the ayah area has a fixed height, so the rest of the view keeps
            // its room.
            if (!c.tall)
                EXPECT_EQ(view->ayahArea()->height(), QuranFocusView::shortAyahAreaHeight);
            EXPECT_EQ(labelText(view, "quran-focus-today"), "Today · 3 of 10 ayahs");
            // No previous action: the control is there but inert.
            QAbstractButton* previous = buttonNamed(view, "Previous ayah");
            ASSERT_NE(previous, nullptr);
            EXPECT_FALSE(previous->isEnabled());
            QTest::mouseClick(buttonNamed(view, "Read & next"), Qt::LeftButton);
            EXPECT_EQ(readNext, 1);
            saveScreenshot(&navigator, QStringLiteral("%1_%2").arg(c.name, look.label));
            EXPECT_THAT(contrast::lowContrastTexts(&navigator), testing::IsEmpty()) << c.name << " " << look.label;
            // The verse card belongs to the look: no pale card in a dark one.
            QWidget* card = view->findChild<QWidget*>(QStringLiteral("quran-ayah-card"));
            ASSERT_NE(card, nullptr);
            // The picture is taken of the whole navigator, so the card's box is first mapped into
            // the navigator's coordinates; measured in its own it would point at the top left
            // corner of the window.
            const QRect cardBox(card->mapTo(&navigator, QPoint(0, 0)), card->size());
            const QRgb cardFill = contrast::measure(contrast::render(&navigator), cardBox)->background;
            // Two yes-or-no answers are compared, so one line covers both looks: the fill has to
            // be darker than 0.2 in the dark look and must not be in the light one.
            EXPECT_EQ(contrast::luminance(cardFill) < 0.2, look.mode == ThemeMode::dark) << c.name << " " << look.label;
        }
    }
}

TEST_F(QuranReadingScreensTest, FocusViewGivenANewStateShowsWhatAFreshViewShows)
{
    QuranFocusState base;
    base.verse = verseOfWords(9);
    base.ayahCount = 286;
    base.todayCount = 3;
    base.title = "Al-Baqarah";
    base.subtitle = "The Cow · Juz 3";
    base.translationLabel = "English · Sahih International";
    base.elapsedLabel = "02:05";
    base.reciterName = "Default reciter";
    // Changes the words, the key, the number and the translation together and takes all the rest
    // from the base, so such a case differs from it by its ayah alone.
    const auto next = [&base](int words, const char* key, int number) {
        QuranFocusState state = base;
        state.verse = verseOfWords(words);
        state.verse.verseKey = QString::fromLatin1(key);
        state.verse.verseNumber = number;
        state.verse.translation = QStringLiteral("Ayah %1 in translation, long enough to wrap onto a second line here.").arg(number);
        return state;
    };
    struct Case {
        const char* name;
        QuranFocusState state;
        QSize size;
    };
    // The state comes in by value, so the change works on a copy and neither the base nor another
    // case is touched.
    const auto with = [](QuranFocusState state, const std::function<void(QuranFocusState&)>& change) {
        change(state);
        return state;
    };
    const QSize tall(420, 860), shortWindow(420, 559);
    // The cases replace the ayah, take a text away, or switch one part of the display, in tall and
    // short windows. Going from 9 words to 14 also passes the word limit checked in the test
    // above, so that update has to change the type size and not just the text.
    const Case cases[] = {
        { "next ayah", next(9, "2:256", 256), tall },
        { "next ayah is long", next(14, "2:257", 257), tall },
        { "next ayah in a short window", next(14, "2:257", 257), shortWindow },
        { "no translation", with(next(9, "2:256", 256), [](QuranFocusState& s) { s.verse.translation.reset(); }), tall },
        { "larger Arabic", with(base, [](QuranFocusState& s) { s.arabicScale = 1.25; }), tall },
        { "bookmarked", with(base, [](QuranFocusState& s) { s.bookmarked = true; }), tall },
        { "translation hidden", with(base, [](QuranFocusState& s) { s.showTranslation = false; }), tall },
        { "error", with(base, [](QuranFocusState& s) { s.error = QStringLiteral("Could not save this ayah."); }), shortWindow },
        { "one more read", with(base, [](QuranFocusState& s) { s.todayCount = 4; s.elapsedLabel = "02:06"; }), shortWindow },
        { "playing", with(base, [](QuranFocusState& s) { s.playing = true; }), tall },
        { "another reciter", with(base, [](QuranFocusState& s) { s.reciterName = "Another reciter"; }), shortWindow },
        { "repeating", with(base, [](QuranFocusState& s) { s.repeating = true; }), tall },
    };
    // Shows the first state in a window of its own and, when a second one is given, hands it to
    // the same view through setState. It returns a picture of the view and its Arabic type size.
    // The navigator ends with the call, so two runs share no widgets.
    const auto shown = [this](const QSize& size, const QuranFocusState& first, const std::optional<QuranFocusState>& then) {
        Navigator navigator;
        auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], size);
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator.push(Route::page(page, { "Focus", {} }));
        settle(2);
        auto* view = new QuranFocusView(first, {}, page);
        layout->addWidget(view);
        settle();
        if (then) {
            view->setState(*then);
            settle();
        }
        return std::pair { view->grab().toImage(), view->arabicLabel()->font().pointSizeF() };
    };
    for (const Case& c : cases) {
        // The way a state was reached must not show. A view that started with the base and was
        // then updated has to match, pixel for pixel, a view built with the final state. Anything
        // setState leaves over from the old state, or forgets to refresh, turns up as a difference
        // in the pictures.
        const auto [updated, updatedPoints] = shown(c.size, base, c.state);
        const auto [fresh, freshPoints] = shown(c.size, c.state, std::nullopt);
        // Comparing the two views with each other would miss a size that is wrong in both, so it
        // is also held against the rule itself.
        EXPECT_DOUBLE_EQ(updatedPoints, QuranFocusView::arabicPointSize(c.state.verse, c.state.arabicScale)) << c.name;
        EXPECT_DOUBLE_EQ(updatedPoints, freshPoints) << c.name;
        EXPECT_TRUE(updated == fresh) << c.name;
    }
}

// The translation's name comes from the remote list; the verse's texts from the pack.
TEST_F(QuranReadingScreensTest, FocusViewShowsEveryTextAsWritten)
{
    Navigator navigator;
    auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], { 420, 860 });
    QuranFocusState state;
    state.verse = verseOfWords(9);
    // The same probe text goes into the translation, the title, the subtitle, the translation's
    // name, the reciter and the error, so one look over the view covers them all.
    state.verse.translation = markupProbe;
    state.ayahCount = 286;
    state.title = markupProbe;
    state.subtitle = markupProbe;
    state.translationLabel = markupProbe;
    state.elapsedLabel = "02:05";
    state.reciterName = markupProbe;
    state.error = markupProbe;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    navigator.push(Route::page(page, { "Focus", {} }));
    settle(2);
    auto* view = new QuranFocusView(state, {}, page);
    layout->addWidget(view);
    settle();
    // A QLabel by default guesses from its text whether it is rich text, so a label that shows
    // text from elsewhere needs the plain format set. The list names those that took the probe as
    // markup and has to be empty.
    EXPECT_EQ(labelsRenderingMarkup(view), QStringList());
}

TEST_F(QuranReadingScreensTest, SessionCompleteSaysWhatTheSessionLeft)
{
    struct Case {
        const char* name;
        QuranSessionSummary summary;
        const char* pill;
        const char* state;
        const char* time;
        const char* place;
        const char* streak;
    };
    // Times are cut to full minutes: 359 seconds are 5 minutes and 59 seconds, shown as "5 min",
    // while 45 seconds are shown in seconds. The second summary has no position, so the screen
    // names the first ayah of the Quran. Its streak is 0 because no ayah was read today, and the
    // goal was not reached.
    const Case cases[] = {
        { "reached", summary(12, 359, 12, 10, true), "DAILY GOAL REACHED", "Complete", "5 min", "Al-Baqarah · Ayah 13", "1 day" },
        { "saved", summary(0, 45, 0, 10, false), "READING SESSION SAVED", "In progress", "45 sec", "Al-Fatihah · Ayah 1", "0 days" },
    };
    for (const Look& look : kLightAndDarkLooks) {
        for (const Case& c : cases) {
            Navigator navigator;
            auto theme = showPhoneNavigator(navigator, look, { 420, 900 });
            auto* screen = new QuranSessionCompleteScreen(c.summary);
            // Pushing the route gives a task that ends with the route's result, so it is kept
            // until a button has closed the screen.
            auto answer = navigator.push(Route::page(screen, { "QuranSessionCompleteScreen", {} }));
            settle();
            EXPECT_EQ(pillText(screen, "quran-session-pill"), c.pill) << c.name;
            EXPECT_EQ(pillText(screen, "quran-session-state"), c.state) << c.name;
            EXPECT_EQ(labelText(screen, "quran-session-time"), c.time) << c.name;
            EXPECT_EQ(labelText(screen, "quran-session-place"), c.place) << c.name;
            EXPECT_EQ(labelText(screen, "quran-session-streak"), c.streak) << c.name;
            EXPECT_EQ(labelText(screen, "quran-session-ayahs"), QString::number(c.summary.ayahsRead)) << c.name;
            saveScreenshot(&navigator, QStringLiteral("quran_session_complete_%1_%2").arg(c.name, look.label));
            // The two buttons answer through the route's result: Back to Quran, clicked for the
            // session with reads, gives true, and Keep reading, clicked for the one without, gives
            // false. The caller can tell from this whether the user is done.
            QTest::mouseClick(buttonNamed(screen, c.summary.ayahsRead ? "Back to Quran" : "Keep reading"), Qt::LeftButton);
            settle();
            EXPECT_EQ(awaitTask(std::move(answer)).toBool(), c.summary.ayahsRead > 0) << c.name;
        }
    }
}

TEST_F(QuranReadingScreensTest, FullPlayerSpeedSeeksSleepAndAFailedSwitch)
{
    auto* scripted = new ScriptedAudioPlayer;
    // The audio player owns the scripted one from here on. The raw pointer stays behind to play
    // the part of the sound backend and is good for as long as player lives.
    QuranAudioPlayer player { std::unique_ptr<AudioPlayer>(scripted) };
    Navigator navigator;
    auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[1], { 420, 860 });
    QuranFullAudioPlayerScreen::Options options;
    options.surahName = "Al-Fatihah";
    options.chapter = 1;
    options.player = &player;
    Reciter good { 7, "Reciter A", "Murattal", std::nullopt, false, true };
    Reciter gone { 12000, "Reciter B", "Mujawwad", QStringLiteral("b/"), true, false };
    options.reciters = { gone, good };
    options.reciter = good;
    QList<int> switchedTo;
    options.onReciterChanged = [&switchedTo](Reciter reciter) -> QCoro::Task<> {
        switchedTo << reciter.id;
        // The co_return below is not reached, yet it is what makes this lambda a coroutine.
        // Without it the error would come straight out of the call, and not through the task as it
        // does when a real switch fails.
        throw std::runtime_error("offline");
        co_return;
    };
    int ensures = 0;
    options.onEnsureAudio = [&ensures]() -> QCoro::Task<bool> {
        ++ensures;
        co_return false;
    };
    auto* screen = new QuranFullAudioPlayerScreen(options);
    navigator.push(Route::page(screen, { "QuranFullAudioPlayerScreen", {} }));
    settle();
    EXPECT_NE(screen->findChild<QLabel*>("quran-player-streaming"), nullptr);
    saveScreenshot(&navigator, QStringLiteral("quran_full_player_idle_dark"));

    // Without audio the disc asks the opener first, and plays nothing when it could not load.
    awaitTask(screen->togglePlay());
    EXPECT_EQ(ensures, 1);
    EXPECT_TRUE(std::none_of(scripted->calls.begin(), scripted->calls.end(), [](const auto& call) { return call.name == "play"; }));

    QList<double> speeds;
    // Six steps go once round the list: from 1.0 up to 2.0, over to 0.5, and back to 1.0.
    for (int i = 0; i < 6; ++i) {
        screen->changeSpeed();
        speeds << screen->speed();
    }
    EXPECT_EQ(speeds, (QList<double> { 1.25, 1.5, 2.0, 0.5, 0.75, 1.0 }));

    // The scripted player counts in microseconds while seekBy takes milliseconds. The position is
    // 4 seconds, so ten seconds back would be 6 seconds before the start and is held at 0.
    scripted->reportDuration(90'000'000);
    scripted->reportPosition(4'000'000);
    scripted->reportState({ true, AudioProcessingState::ready });
    settle();
    // Loading and reporting left calls of their own, so the list is emptied to let the two seeks
    // be counted exactly.
    scripted->calls.clear();
    screen->seekBy(-10'000);
    screen->seekBy(10'000);
    ASSERT_EQ(scripted->calls.size(), 2u);
    EXPECT_EQ(scripted->calls[0].name, "seek");
    EXPECT_EQ(scripted->calls[0].arguments.value(0).toLongLong(), 0);
    // The first seek moved the player to 0.
    EXPECT_EQ(scripted->calls[1].arguments.value(0).toLongLong(), 10'000'000);
    saveScreenshot(&navigator, QStringLiteral("quran_full_player_playing_dark"));

    screen->startSleepTimer(30);
    settle(2);
    EXPECT_EQ(screen->sleepMinutes(), 30);
    EXPECT_NE(buttonNamed(screen, "30m"), nullptr);
    saveScreenshot(&navigator, QStringLiteral("quran_full_player_sleep_dark"));
    scripted->calls.clear();
    // The sleep timer runs on the fake clock, so half an hour costs no waiting. After 29 minutes
    // nothing may have happened; the thirtieth brings the pause.
    clock.advanceMs(29 * 60'000);
    EXPECT_TRUE(scripted->calls.empty());
    clock.advanceMs(60'000);
    settle(2);
    ASSERT_FALSE(scripted->calls.empty());
    EXPECT_EQ(scripted->calls.back().name, "pause");
    // A timer that has run out clears itself, and the button goes back to its first label, so the
    // screen does not promise a second pause.
    EXPECT_FALSE(screen->sleepMinutes());
    EXPECT_NE(buttonNamed(screen, "Sleep"), nullptr);

    // A failed switch clears the spinner, says why and keeps the reciter.
    awaitTask(screen->switchReciter(gone));
    settle();
    EXPECT_EQ(switchedTo, QList<int> { 12000 });
    EXPECT_FALSE(screen->isBusy());
    EXPECT_EQ(screen->reciter()->id, 7);
    ASSERT_NE(SnackBar::current(), nullptr);
    EXPECT_EQ(SnackBar::current()->message(), QuranFullAudioPlayerScreen::switchFailedText);

    auto sheet = screen->showReciterSheet();
    settle();
    saveScreenshot(&navigator, QStringLiteral("quran_full_player_reciters_dark"));
    navigator.maybePop();
    settle();
}

namespace {

// The real storage whose progress writes can be refused.
class RefusableReadingStorage final : public QuranReadingLocalStorage {
public:
    // A write can end in three ways: refuse throws at once, hold makes it wait until the test
    // completes it, and otherwise it goes through to the real storage. heldWrites counts the
    // writes that got as far as waiting, so a test can make sure one is under way before it acts.
    QCoro::Task<> write(nlohmann::ordered_json map) override
    {
        if (refuse)
            throw std::runtime_error("Could not save Quran reading progress.");
        if (hold) {
            ++heldWrites;
            // The future is taken into a local before the wait, since the tests reset hold right
            // after completing it, when this write may not have gone on yet.
            auto waiting = hold->future();
            co_await waiting;
        }
        co_await QuranReadingLocalStorage::write(std::move(map));
    }
    QCoro::Task<> writeNote(QString verseKey, QString text) override
    {
        // Noted before the refusal and before the real storage trims anything, so a test sees
        // exactly what the storage was handed, even by a call that fails.
        noteCalls << QStringList { "write", verseKey, text };
        if (refuseNotes)
            throw std::runtime_error("Could not save the Quran note.");
        co_await QuranReadingLocalStorage::writeNote(std::move(verseKey), std::move(text));
    }
    QCoro::Task<> deleteNote(QString verseKey) override
    {
        noteCalls << QStringList { "delete", verseKey };
        if (refuseNotes)
            throw std::runtime_error("Could not delete the Quran note.");
        co_await QuranReadingLocalStorage::deleteNote(std::move(verseKey));
    }
    bool refuse = false;
    // While set, writes wait for it.
    std::optional<Completer<void>> hold;
    int heldWrites = 0;
    bool refuseNotes = false;
    QList<QStringList> noteCalls;
};

// Opens the verse reader in a phone-sized window, with scripted players and with its translation
// and word audio addresses on a local server. A test may open several readers in turn; recitation
// and words then point to the players of the newest one. Settings such as textServiceSetUp, and
// the replacement of quran by serveRecitation, take effect for readers opened afterwards.
class VerseReaderTest : public QuranReadingScreensTest {
protected:
    QString extraSql() const override
    {
        // These are the two reciters that serveRecitation has timings for.
        return QStringLiteral("INSERT INTO quran_reciters VALUES (7, 7, 'Reciter Seven', NULL, 'Murattal', NULL, NULL, NULL, 1);"
                              "INSERT INTO quran_reciters VALUES (9, 9, 'Reciter Nine', NULL, 'Mujawwad', NULL, NULL, NULL, 1);");
    }
    void SetUp() override
    {
        QuranReadingScreensTest::SetUp();
        // Puts the storage that can refuse and hold writes under the repository. Readers take it
        // from reading when they are opened, so it has to be in place before the first open().
        reading = std::make_shared<QuranReadingRepository>(storage);
        theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], { 420, 860 });
        // The user works in the reader's window.
        QApplication::setActiveWindow(&navigator);
    }

    bool textServiceSetUp = true;

    // The word player is a scripted one unless one is given.
    QuranTranslationScreen* open(int chapter, int ayah, QString name = {}, std::unique_ptr<AudioPlayer> wordPlayer = {})
    {
        QuranTranslationScreen::Services services;
        services.quran = quran;
        services.reading = reading;
        services.bookmarks = bookmarks;
        services.tafsir = std::make_shared<QuranTafsirService>(QuranServiceSettings {}, std::make_shared<QNetworkAccessManager>());
        QuranServiceSettings online;
        // Without this address the translation service counts as not set up, which the picker test
        // relies on.
        if (textServiceSetUp)
            online.apiUrl = server.url();
        services.translations = std::make_shared<QuranTranslationService>(online, std::make_shared<QNetworkAccessManager>());
        // The reader's services own the players, so this pointer and words are good while that
        // reader lives and must not be used after it has closed.
        recitation = new ScriptedAudioPlayer;
        services.player = std::make_shared<QuranAudioPlayer>(std::unique_ptr<AudioPlayer>(recitation));
        if (wordPlayer) {
            words = nullptr;
            services.wordPlayer = std::move(wordPlayer);
        } else {
            words = new ScriptedAudioPlayer;
            services.wordPlayer = std::unique_ptr<AudioPlayer>(words);
        }
        services.wordAudioUrl = server.url(QStringLiteral("/words"));
        auto* screen = new QuranTranslationScreen(name, chapter, ayah, std::move(services));
        navigator.push(Route::page(screen, { "QuranTranslationScreen", {} }));
        waitUntilLoaded(screen);
        return screen;
    }

    void waitUntilLoaded(QuranTranslationScreen* screen)
    {
        // Loads may wait on the local server: let events run until the reader (and its recitation) is ready.
        EXPECT_TRUE(QTest::qWaitFor(
            [this, screen] {
                // The last condition applies after serveRecitation. Without a recitation source no
                // audio gets loaded, and waiting for it would run to the limit of ten seconds and
                // fail.
                return !screen->isLoading() && screen->session()->isLoaded() && !screen->isAudioLoading()
                    && (!recitationServed || screen->isAudioLoaded());
            },
            10'000));
        settle();
    }

    // The mushaf takes its repositories and its player from the registry.
    void registerMushafServices()
    {
        sl.resetForTesting();
        // These functions read the fixture's members when they are called and not when they are
        // registered, so a repository replaced in between is still picked up. The player is a
        // factory, which makes a new one at each call, so a screen does not share its player with
        // another.
        sl.registerLazySingleton<QuranRepository>([this] { return quran; });
        sl.registerLazySingleton<QuranReadingRepository>([this] { return reading; });
        sl.registerLazySingleton<QuranFontLoader>([] { return std::make_shared<QuranFontLoader>(QuranServiceSettings {}); });
        sl.registerFactory<QuranAudioPlayer>([] { return std::make_shared<QuranAudioPlayer>(std::make_unique<ScriptedAudioPlayer>()); });
    }

    // Moves the clock a second at a time, as the reading ticker sees it.
    void read(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            clock.advanceSeconds(1);
            settlePage();
        }
        settle();
    }

    // The window the user works in (none: another program's).
    void activate(QWidget* window)
    {
        QApplication::setActiveWindow(window);
        settle();
    }

    // Asks the repository, so this is the time that was saved. The session's own seconds() also
    // holds time that is still to be saved, and the two can differ while a screen is open.
    int savedSeconds() { return awaitTask(reading->load()).day(kReadingDay).seconds; }

    QStringList todayKeys() { return awaitTask(reading->load()).day(kReadingDay).ayahs; }

    // Leaves the reader and lets it go.
    void closeReader(QuranTranslationScreen* screen)
    {
        // A QPointer becomes null when its widget is deleted, so it can be asked after the close,
        // where the plain pointer would be left dangling.
        QPointer<QuranTranslationScreen> alive(screen);
        ASSERT_EQ(navigator.currentRoute()->widget(), screen);
        navigator.maybePop();
        settle();
        // A failed ASSERT returns from this helper alone, so the test that called it goes on.
        ASSERT_FALSE(alive) << "the reader is still there";
    }

    // Translation 161 chosen earlier: each surah load fetches it.
    void storeTranslation161()
    {
        // This path answers for surah 1 alone. A test that goes on to another surah with this
        // translation has to set up an answer for that one too.
        server.on("GET", QStringLiteral("/api/v4/verses/by_chapter/1"),
            HttpServerResponse::json(TestEnv::fixtureText(QStringLiteral("quran/translation_161_surah_1.json")).toUtf8()));
        Preferences::instance().setInt(QStringLiteral("quran_translation_id"), 161);
        Preferences::instance().setString(QStringLiteral("quran_translation_name"), QStringLiteral("Urdu"));
        Preferences::instance().setString(QStringLiteral("quran_translation_language"), QStringLiteral("Urdu"));
    }

    void useLook(const Look& look)
    {
        theme->setColorTheme(AppThemes::getThemeById(QString::fromLatin1(look.theme)));
        theme->setThemeMode(look.mode);
        settle();
    }

    // Recitation of surahs 1 and 2 from the local timings service, for reciter 7.
    void serveRecitation()
    {
        // The timings are in milliseconds and the player counts in microseconds, so 1:2, from 6000
        // to 11000 here, appears as 6,000,000 and 11,000,000 in the tests. In surah 1 reciter 7
        // has times for 1:2 and 1:3 alone, which leaves 1:4 as an ayah that cannot be played.
        server.on("GET", QStringLiteral("/api/qdc/audio/reciters/7/audio_files"), HttpServerResponse::json(R"({"audio_files":[
            {"id":7,"chapter_id":1,"audio_url":"https://audio.example/001.mp3","verse_timings":[
            {"verse_key":"1:2","timestamp_from":6000,"timestamp_to":11000,"segments":[[1,6000,8000],[2,8000,11000]]},
            {"verse_key":"1:3","timestamp_from":11000,"timestamp_to":15500,"segments":[[1,11000,13000],[2,13000,15500]]}]}]})"),
            { { QStringLiteral("chapter"), QStringLiteral("1") } });
        // Both surahs share one path, and the chapter in the query picks the answer. Each surah
        // has a file of its own, so a test can tell from the playlist which one was loaded.
        server.on("GET", QStringLiteral("/api/qdc/audio/reciters/7/audio_files"), HttpServerResponse::json(R"({"audio_files":[
            {"id":7,"chapter_id":2,"audio_url":"https://audio.example/002.mp3","verse_timings":[
            {"verse_key":"2:1","timestamp_from":9000,"timestamp_to":12000,"segments":[[1,9000,12000]]}]}]})"),
            { { QStringLiteral("chapter"), QStringLiteral("2") } });
        // Reciter 9 times every ayah of surah 1, each 5 s long, on other times than reciter 7.
        QString nine;
        // Ayah n runs from (n − 1) × 5000 to n × 5000 milliseconds. The third is thus at 10000 to
        // 15000, where reciter 7 has it at 11000 to 15500, so a position carried over from one
        // reciter to the other would show.
        for (int ayah = 1; ayah <= 7; ++ayah)
            nine += QStringLiteral(R"(%1{"verse_key":"1:%2","timestamp_from":%3,"timestamp_to":%4,"segments":[[1,%3,%4]]})")
                        .arg(ayah > 1 ? QStringLiteral(",") : QString())
                        .arg(ayah)
                        .arg((ayah - 1) * 5000)
                        .arg(ayah * 5000);
        server.on("GET", QStringLiteral("/api/qdc/audio/reciters/9/audio_files"),
            HttpServerResponse::json(QStringLiteral(R"({"audio_files":[{"id":9,"chapter_id":1,"audio_url":"https://audio.example/9/001.mp3","verse_timings":[%1]}]})")
                    .arg(nine)
                    .toUtf8()),
            { { QStringLiteral("chapter"), QStringLiteral("1") } });
        server.on("GET", QStringLiteral("/api/qdc/audio/reciters/9/audio_files"), HttpServerResponse::json(R"({"audio_files":[
            {"id":9,"chapter_id":2,"audio_url":"https://audio.example/9/002.mp3","verse_timings":[
            {"verse_key":"2:1","timestamp_from":0,"timestamp_to":4000,"segments":[[1,0,4000]]}]}]})"),
            { { QStringLiteral("chapter"), QStringLiteral("2") } });
        // From here on waitUntilLoaded waits for the recitation as well.
        recitationServed = true;
        QuranServiceSettings settings;
        settings.timingsUrl = server.url();
        // Readers already open keep the repository they were given; this one is for those opened
        // next.
        quran = std::make_shared<QuranRepository>(service, settings, std::make_shared<QNetworkAccessManager>());
    }

    HttpServer server;
    std::shared_ptr<RefusableReadingStorage> storage = std::make_shared<RefusableReadingStorage>();
    Navigator navigator;
    std::unique_ptr<ThemeProvider> theme;
    ScriptedAudioPlayer* recitation = nullptr;
    ScriptedAudioPlayer* words = nullptr;
    // Every surah the readers open has a recitation to load.
    bool recitationServed = false;
};

} // namespace

TEST_F(VerseReaderTest, ReadingPreferencesFallBackAndClampTheFontSize)
{
    struct Case {
        std::optional<double> stored;
        double used;
    };
    // The cases share one store and run in order. The first needs the key to be absent, so it has
    // to stay in front. After it 50 is held to 40, 10 is raised to 16, and 24 is used as it is.
    for (const Case& c : { Case { std::nullopt, 32 }, Case { 50, 40 }, Case { 10, 16 }, Case { 24, 24 } }) {
        if (c.stored)
            Preferences::instance().setDouble(QStringLiteral("quran_arabic_font_size"), *c.stored);
        const QuranTranslationScreen::ReadingPrefs prefs = QuranTranslationScreen::ReadingPrefs::read();
        EXPECT_EQ(prefs.arabicFontSize, c.used);
        // Nothing was stored for the other settings, so each pass shows their defaults.
        EXPECT_TRUE(prefs.translationMode);
        EXPECT_TRUE(prefs.wordByWord);
        EXPECT_EQ(prefs.translation, packQuranTranslation());
    }
}

TEST_F(VerseReaderTest, ReadAndNextCrossesIntoTheNextSurahAndPreviousComesBack)
{
    QuranTranslationScreen* screen = open(1, 7, QStringLiteral("Al-Fatihah"));
    ASSERT_EQ(screen->currentVerse()->verseKey, "1:7");
    // 1:7 ends its surah, so this step also loads the next one, hence the wait that follows.
    awaitTask(screen->readNext());
    waitUntilLoaded(screen);
    EXPECT_EQ(screen->chapter(), 2);
    EXPECT_EQ(screen->surahName(), "Al-Baqarah");
    EXPECT_EQ(screen->currentVerse()->verseKey, "2:1");
    EXPECT_EQ(todayKeys(), QStringList { "1:7" });
    // The ayah that was left is counted, while the saved position is the one arrived at, so the
    // next visit goes on at 2:1.
    EXPECT_EQ(awaitTask(reading->load()).position, (QuranReadingPosition { 2, 1, 2, QStringLiteral("Al-Baqarah") }));
    // Within a surah the reader moves one ayah and counts the one it left.
    awaitTask(screen->readNext());
    settle();
    EXPECT_EQ(screen->currentVerse()->verseKey, "2:2");
    EXPECT_EQ(todayKeys(), (QStringList { "1:7", "2:1" }));

    // The first step goes from 2:2 to 2:1, the second to the last ayah of surah 1, which has to
    // load before it can be shown.
    awaitTask(screen->previous());
    awaitTask(screen->previous());
    waitUntilLoaded(screen);
    EXPECT_EQ(screen->currentVerse()->verseKey, "1:7");
    EXPECT_EQ(todayKeys(), (QStringList { "1:7", "2:1" })) << "going back counts nothing";
    saveScreenshot(&navigator, QStringLiteral("quran_translation_screen_light"));
}

TEST_F(VerseReaderTest, TheFirstAyahOfTheQuranHasNoPrevious)
{
    QuranTranslationScreen* screen = open(1, 1);
    EXPECT_FALSE(screen->hasPrevious());
    QAbstractButton* previous = buttonNamed(screen, "Previous ayah");
    ASSERT_NE(previous, nullptr);
    EXPECT_FALSE(previous->isEnabled());
    // A requested ayah beyond the surah opens at its first.
    QuranTranslationScreen* beyond = open(1, 99);
    EXPECT_EQ(beyond->currentVerse()->verseKey, "1:1");
}

TEST_F(VerseReaderTest, AFailedSaveKeepsTheAyahAndSaysSo)
{
    QuranTranslationScreen* screen = open(1, 3);
    // Set after opening, so the write that fails is the one made by the read.
    storage->refuse = true;
    awaitTask(screen->readNext());
    settle();
    // The step forward depends on the save. If the reader moved on anyway, 1:3 would be passed
    // without being counted; staying lets the user try again.
    EXPECT_EQ(screen->currentVerse()->verseKey, "1:3");
    EXPECT_EQ(labelText(screen, "quran-focus-error"), "Could not save this ayah. Please try again.");
}

TEST_F(VerseReaderTest, FinishingShowsTheSummaryAndKeepReadingStartsAgain)
{
    QuranTranslationScreen* screen = open(1, 1);
    awaitTask(screen->readNext());
    awaitTask(screen->readNext());
    settle();
    // The task ends when the summary is closed, so it is held while the test works on that screen.
    auto finishing = screen->finishSession();
    settle();
    auto* summary = dynamic_cast<QuranSessionCompleteScreen*>(navigator.currentRoute()->widget());
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->summary().ayahsRead, 2);
    EXPECT_EQ(summary->todayCount(), 2);
    QTest::mouseClick(buttonNamed(summary, "Keep reading"), Qt::LeftButton);
    settle();
    EXPECT_EQ(navigator.currentRoute()->widget(), screen);
    EXPECT_EQ(screen->currentVerse()->verseKey, "1:3");
    // Keep reading starts a new session with its time at 0, but at the place where the old one
    // stopped.
    EXPECT_EQ(screen->session()->seconds(), 0);
}

TEST_F(VerseReaderTest, TranslationsAreFetchedOnceAndFailuresKeepTheCurrentOne)
{
    // The translations query picks the answer on a shared path: 136 gets its texts and 161 an
    // error.
    server.on("GET", QStringLiteral("/api/v4/verses/by_chapter/1"),
        HttpServerResponse::json(TestEnv::fixtureText(QStringLiteral("quran/translation_136_surah_1.json")).toUtf8()),
        { { QStringLiteral("translations"), QStringLiteral("136") } });
    server.on("GET", QStringLiteral("/api/v4/verses/by_chapter/1"), HttpServerResponse::json("{}", 503),
        { { QStringLiteral("translations"), QStringLiteral("161") } });
    QuranTranslationScreen* screen = open(1, 2);
    const QuranTranslationEntry french { 136, "French", "French", "Translation 136" };
    awaitTask(screen->changeTranslation(french));
    settle();
    EXPECT_EQ(screen->currentVerse()->translation, QStringLiteral("Louange à Allah, Seigneur de l'univers"));
    EXPECT_EQ(screen->currentVerse()->verseKey, "1:2");
    EXPECT_EQ(Preferences::instance().getInt(QStringLiteral("quran_translation_id")), 136);
    // Counted after the first fetch. Going to the pack's own translation and back must leave the
    // number as it is, since one needs no service and the other is already here.
    const int asked = server.requestCount();
    awaitTask(screen->changeTranslation(packQuranTranslation()));
    awaitTask(screen->changeTranslation(french));
    EXPECT_EQ(server.requestCount(), asked) << "a cached translation is not asked again";

    awaitTask(screen->changeTranslation({ 161, "Urdu", "Urdu", "Translation 161" }));
    settle();
    // The failed choice falls back to 136, the one that was showing, and not to the pack's own
    // translation.
    EXPECT_EQ(screen->translation().id, 136);
    ASSERT_NE(SnackBar::current(), nullptr);
    EXPECT_EQ(SnackBar::current()->message(), QuranTranslationScreen::translationFailedText);
    EXPECT_FALSE(screen->isLoading());
}

TEST_F(VerseReaderTest, AStoredTranslationIsFetchedAtStart)
{
    server.on("GET", QStringLiteral("/api/v4/verses/by_chapter/1"),
        HttpServerResponse::json(TestEnv::fixtureText(QStringLiteral("quran/translation_161_surah_1.json")).toUtf8()));
    Preferences::instance().setInt(QStringLiteral("quran_translation_id"), 161);
    Preferences::instance().setString(QStringLiteral("quran_translation_name"), QStringLiteral("Urdu"));
    Preferences::instance().setString(QStringLiteral("quran_translation_language"), QStringLiteral("Urdu"));
    QuranTranslationScreen* screen = open(1, 4);
    // open() returns once the surah has loaded, so the stored choice was fetched as part of that
    // load without any choice being made on screen.
    EXPECT_EQ(screen->translation().id, 161);
    EXPECT_EQ(screen->currentVerse()->translation, QString::fromUtf8("روز جزا کا مالک ہے"));
    saveScreenshot(&navigator, QStringLiteral("quran_translation_screen_urdu_light"));
}

TEST_F(VerseReaderTest, WordAudioIsAskedByPaddedPosition)
{
    QuranTranslationScreen* screen = open(1, 1);
    QuranWord word;
    word.verseKey = QStringLiteral("2:255");
    word.position = 3;
    awaitTask(screen->playWord(word));
    ASSERT_GE(words->calls.size(), 3u);
    // A word that may still be sounding is stopped before the next source is set.
    EXPECT_EQ(words->calls[0].name, "stop");
    EXPECT_EQ(words->calls[1].name, "setPlaylist");
    // Surah, ayah and position are each padded to three digits, so 2, 255 and 3 make 002_255_003.
    // The leading /words comes from the address that open() gives the reader.
    EXPECT_EQ(words->playlist().value(0).path(), QStringLiteral("/words/wbw/002_255_003.mp3"));
    EXPECT_EQ(words->calls[2].name, "play");
}

// The tasks below outlive the reader: each must end without touching it (run
// under valgrind to see that nothing reads the closed reader).
QCoro::Task<> noteEnd(QCoro::Task<> task, bool* ended)
{
    // The task is held by value, so it lives in this coroutine until it is done, whatever becomes
    // of the reader. If it ends in an exception, the flag stays false and the test that waits for
    // it fails. The flag itself must outlive the wait.
    co_await std::move(task);
    *ended = true;
}

TEST_F(VerseReaderTest, LeavingWhileTheNextSurahLoadsEndsTheLoadQuietly)
{
    storeTranslation161();
    // The stored translation makes the move to surah 2 go to the server, and an answer that does
    // not come holds the load open for as long as the test needs.
    server.on("GET", QStringLiteral("/api/v4/verses/by_chapter/2"), HttpServerResponse::stalled());
    QuranTranslationScreen* screen = open(1, 7, QStringLiteral("Al-Fatihah"));
    ASSERT_EQ(screen->translation().id, 161);
    const int asked = server.requestCount();
    bool ended = false;
    auto moving = noteEnd(screen->readNext(), &ended);
    // The next surah's translation is on its way when the reader closes; its
    // network goes with the reader, which ends the request as dropped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == asked + 1; }, 10'000));
    ASSERT_FALSE(ended);
    closeReader(screen);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 5'000));
    // The read was saved before the next surah began to load, so it counts although the move was
    // cut short.
    EXPECT_EQ(todayKeys(), QStringList { "1:7" });
}

TEST_F(VerseReaderTest, LeavingWhileTheTranslationChangesEndsTheChangeQuietly)
{
    QuranTranslationScreen* screen = open(1, 2);
    // Reading time to save: the change pauses the session, which waits for the store.
    clock.advanceMs(5'000);
    // The held write stops the change at its pause, before the translation is asked for. The
    // reader then closes, and releasing the write lets the task go on without it, which is the
    // moment this test is about.
    storage->hold = Completer<void>();
    const int asked = server.requestCount();
    bool ended = false;
    auto changing = noteEnd(screen->changeTranslation({ 136, "French", "French", "Translation 136" }), &ended);
    settle();
    // Makes sure the change has really reached the waiting write; closing earlier would test
    // nothing.
    ASSERT_GE(storage->heldWrites, 1);
    ASSERT_FALSE(ended);
    closeReader(screen);
    storage->hold->complete();
    storage->hold.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 5'000));
    EXPECT_EQ(server.requestCount(), asked) << "a closed reader fetches no translation";
}

TEST_F(VerseReaderTest, LeavingWhileAWordsAudioLoadsEndsTheLoadAndItsTimeLimit)
{
    // The real player: its source never answers, so it waits for its time limit.
    server.on("GET", QStringLiteral("/words/wbw/002_255_003.mp3"), HttpServerResponse::stalled());
    QuranTranslationScreen* screen = open(1, 1, {}, std::make_unique<MediaAudioPlayer>());
    QuranWord word;
    word.verseKey = QStringLiteral("2:255");
    word.position = 3;
    bool ended = false;
    auto playing = noteEnd(screen->playWord(word), &ended);
    // The request at the server shows that the load is under way, so closing the reader interrupts
    // it and does not come before it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, 15'000));
    ASSERT_FALSE(ended);
    closeReader(screen);
    // The player went with the reader: the wait ends at once, not at the limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 5'000));
    // Nothing is left to wake at the limit either.
    clock.advanceMs(MediaAudioPlayer::loadTimeLimitMs);
    settle();
}

// Each media player loads the media backend: a reader makes one for words only where a word could be heard.
TEST_F(VerseReaderTest, TheReaderMakesAWordPlayerOnlyWhereWordAudioIsSetUp)
{
    registerMushafServices();
    // The reader's services need the bookmarks and the tafsir as well, which the registrations for
    // the mushaf leave out.
    sl.registerLazySingleton<BookmarkRepository>([this] { return bookmarks; });
    sl.registerLazySingleton<QuranTafsirService>(
        [] { return std::make_shared<QuranTafsirService>(QuranServiceSettings {}, std::make_shared<QNetworkAccessManager>()); });
    for (const bool wordAudio : { false, true }) {
        // The word audio address is the one setting that differs between the passes, so it alone
        // decides whether a player is made.
        DotEnv::setCurrent(DotEnv::parse(wordAudio ? QStringLiteral("QURAN_WORD_AUDIO_URL=https://words.example/") : QString()));
        const QuranTranslationScreen::Services services = QuranTranslationScreen::Services::fromRegistry();
        EXPECT_EQ(services.wordPlayer != nullptr, wordAudio);
    }
    DotEnv::setCurrent(DotEnv());
}

// Without the text service only the translation already here can be chosen; the others are listed after it,
// off, with the reason.
TEST_F(VerseReaderTest, WithoutTheTextServiceThePickerOffersOnlyTheTranslationHere)
{
    // Has to be set before open(), where the translation service is built.
    textServiceSetUp = false;
    QuranTranslationScreen* screen = open(1, 1);
    auto picking = screen->showTranslationPicker();
    settle();
    auto* count = navigator.findChild<QLabel*>(QStringLiteral("quran-translation-count"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), QStringLiteral("1 available"));
    const QList<QAbstractButton*> rows = navigator.findChildren<QAbstractButton*>(QStringLiteral("quran-translation-row"));
    // At least two rows are needed, since the loop below would otherwise pass without looking at a
    // switched-off one.
    ASSERT_GT(rows.size(), 1);
    EXPECT_EQ(rows.first()->property("translationId").toInt(), 131) << "the usable one comes first";
    EXPECT_TRUE(rows.first()->isEnabled());
    EXPECT_EQ(rows.first()->accessibleDescription(), "English • Sahih International");
    for (QAbstractButton* row : rows.mid(1)) {
        EXPECT_FALSE(row->isEnabled()) << row->text().toStdString();
        EXPECT_TRUE(row->accessibleDescription().endsWith(QuranTranslationScreen::translationNotSetUpText)) << row->text().toStdString();
    }
    saveScreenshot(&navigator, QStringLiteral("quran_translation_picker_not_set_up"));
    // The picker's task ends with its sheet, so the sheet is closed first. Awaiting the task
    // before that would not return.
    navigator.maybePop();
    settle();
    awaitTask(std::move(picking));
}

TEST_F(VerseReaderTest, SheetsOfTheReader)
{
    for (const Look& look : kLightAndDarkLooks) {
        useLook(look);
        QuranTranslationScreen* screen = open(1, 1);
        // The task passed in is already running: the sheet began to open when the argument was
        // evaluated. What remains is to let it appear, check it, take the picture, close it and
        // then await the task, which ends with the sheet. A failed ASSERT inside a check returns
        // from the check alone, so the sheet is still closed and the next one can open.
        const auto shot = [&](QCoro::Task<> task, const QString& name, const std::function<void()>& check = {}) {
            settle();
            if (check)
                check();
            saveScreenshot(&navigator, name + QLatin1Char('_') + QString::fromLatin1(look.label));
            navigator.maybePop();
            settle();
            awaitTask(std::move(task));
        };
        shot(screen->showReadingOptions(), QStringLiteral("quran_reading_options"), [&] {
            auto* modes = navigator.findChild<SlidingSegmentedControl*>(QStringLiteral("quran-reading-mode"));
            ASSERT_NE(modes, nullptr);
            EXPECT_EQ(modes->selected(), 1) << "translation shown";
        });
        shot(screen->showTranslationPicker(), QStringLiteral("quran_translation_picker"), [&] {
            int rows = 0;
            for (QAbstractButton* row : navigator.findChildren<QAbstractButton*>(QStringLiteral("quran-translation-row"))) {
                ++rows;
                // The pack's own translation is described by language and name; the ids of the
                // other rows are not looked at.
                if (row->property("translationId").toInt() == 131)
                    EXPECT_EQ(row->accessibleDescription(), "English • Sahih International");
            }
            EXPECT_EQ(rows, 19);
        });
        shot(screen->toggleBookmark(), QStringLiteral("quran_save_to_collection"), [&] {
            // The default collections keep their star and clock.
            QStringList rows;
            for (QAbstractButton* row : navigator.findChildren<QAbstractButton*>(QStringLiteral("quran-collection-row")))
                rows << row->accessibleName() + QLatin1Char(':') + row->property("glyph").toString();
            EXPECT_EQ(rows, (QStringList { "Favorites:star", "Read Later:clock" }));
        });
        shot(screen->editNote(), QStringLiteral("quran_note_sheet"), [&] {
            auto* sheet = navigator.findChild<QuranNoteEditorSheet*>();
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(sheet->field()->placeholderText(), "Write your thoughts about this ayah...");
        });
        shot(screen->exploreWords(), QStringLiteral("quran_word_sheet"), [&] {
            // Each word whole, marks included, and set from the right as Arabic reads.
            const QList<QWidget*> rows = navigator.findChildren<QWidget*>(QStringLiteral("quran-word-row"));
            ASSERT_FALSE(rows.isEmpty());
            const QWidget* sheet = navigator.currentRoute()->widget();
            EXPECT_EQ(arabicInkCut(sheet, [](const QWidget* w) { return w->objectName() == QLatin1String("quran-word-row"); }), QStringList());
            for (const QWidget* row : rows) {
                // The box around what was actually drawn is compared with the middle of the row.
                // Asking the label for its alignment would not show where the word really stands.
                const QRect ink = inkBounds(row);
                EXPECT_GT(ink.center().x(), row->width() / 2) << "a word stands at the right of its row";
            }
        });
        // Each text has to be labelled with the rule it is listed under. Unicode's normal form
        // would put the vowel fatha, class 30, before shadda, class 33, so the first word is
        // spelled out by code points to hold the pack's order. A rule that looked for shadda
        // behind the vowel alone would miss it.
        const std::pair<const char*, QString> details[] = {
            // The pack writes shadda before the vowel.
            { "ghunna", QString(QChar(0x0625)) + QChar(0x0650) + QChar(0x0646) + QChar(0x0651) + QChar(0x064E) },
            { "qalqalah", QString::fromUtf8("فَٱفۡرُقۡ") },
            { "madd", QString(QChar(0x0621)) + QChar(0x0627) + QChar(0x0653) + QString::fromUtf8("مَنُوا۟") },
        };
        for (const auto& [name, text] : details) {
            QuranWord word;
            word.textUthmani = text;
            word.verseKey = QStringLiteral("2:2");
            auto detail = screen->showWordDetail(word);
            settle();
            auto* pill = dynamic_cast<QuranPill*>(navigator.findChild<QWidget*>(QStringLiteral("quran-tajweed-chip")));
            ASSERT_NE(pill, nullptr) << name;
            EXPECT_EQ(pill->text().toLower(), QString::fromLatin1(name));
            saveScreenshot(&navigator, QStringLiteral("quran_word_detail_%1_%2").arg(name, look.label));
            navigator.maybePop();
            settle();
            awaitTask(std::move(detail));
        }
        // Closes this look's reader, so the next pass opens one of its own.
        navigator.maybePop();
        settle();
    }
}

// No recitation source here: the player says so and its transport is off, with the reason.
TEST_F(VerseReaderTest, TheFullPlayerSaysRecitationIsNotSetUpAndCannotPlay)
{
    // serveRecitation was not called, so the repository has no source for recitation.
    QuranTranslationScreen* screen = open(1, 1);
    auto opened = screen->openFullPlayer();
    settle();
    auto* player = qobject_cast<QuranFullAudioPlayerScreen*>(navigator.currentRoute()->widget());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(labelText(player, "quran-player-streaming"), "Recitation is not set up on this computer.");
    auto* disc = player->findChild<QAbstractButton*>(QStringLiteral("quran-play-disc"));
    ASSERT_NE(disc, nullptr);
    EXPECT_FALSE(disc->isEnabled());
    EXPECT_EQ(disc->toolTip(), "Recitation is not set up on this computer.");
    saveScreenshot(&navigator, QStringLiteral("quran_full_player_not_set_up_light"));
    navigator.maybePop();
    settle();
    // The opening task ends when the player screen has been left.
    awaitTask(std::move(opened));
}

TEST_F(VerseReaderTest, TheWordSheetShowsThePacksTextsAsWritten)
{
    QuranTranslationScreen* screen = open(1, 1);
    QuranWord word;
    word.textUthmani = QString::fromUtf8("فَٱفۡرُقۡ");
    // Even the verse key, normally two numbers and a colon, is text from the pack and must be
    // shown as it stands. The Arabic stays a real word, so the sheet has a tajweed rule to show
    // beside it.
    word.verseKey = markupProbe;
    word.translation = markupProbe;
    auto detail = screen->showWordDetail(word);
    settle();
    EXPECT_EQ(labelsRenderingMarkup(&navigator), QStringList());
    navigator.maybePop();
    settle();
    awaitTask(std::move(detail));
}

TEST_F(VerseReaderTest, TheReadingModeSegmentWritesOnlyAChange)
{
    QuranTranslationScreen* screen = open(1, 1);
    auto options = screen->showReadingOptions();
    settle();
    auto* modes = navigator.findChild<SlidingSegmentedControl*>(QStringLiteral("quran-reading-mode"));
    ASSERT_NE(modes, nullptr);
    // Segment 1, with the translation shown, is active at the start. Writing on this click would
    // turn a default into a stored choice that the user did not make.
    QTest::mouseClick(modes->segment(1), Qt::LeftButton);
    EXPECT_FALSE(Preferences::instance().containsKey(QStringLiteral("quran_reading_mode"))) << "the active segment writes nothing";
    QTest::mouseClick(modes->segment(0), Qt::LeftButton);
    settle();
    EXPECT_EQ(modes->selected(), 0);
    EXPECT_FALSE(screen->preferences().translationMode);
    EXPECT_TRUE(Preferences::instance().containsKey(QStringLiteral("quran_reading_mode")));
    // The fallback given here is true, so a false result can come from the stored value alone.
    EXPECT_FALSE(Preferences::instance().getBool(QStringLiteral("quran_reading_mode"), true));
    navigator.maybePop();
    settle();
    awaitTask(std::move(options));
}

TEST_F(VerseReaderTest, ARefusedNoteWriteKeepsTheSheetOpenWithTheText)
{
    QuranTranslationScreen* screen = open(1, 2);
    // One press of Save or Delete: what the storage must be handed, which error the sheet shows,
    // and the note the reader holds afterwards.
    struct Step {
        const char* what;
        bool refuse;
        bool remove; // "Delete" instead of "Save"
        QStringList received;
        const char* error; // null: the sheet closed
        std::optional<QString> note;
    };
    // The steps build on one another and must keep this order. A refusal leaves its sheet open for
    // the next step, and the two deletions need the note that the second step saved.
    const Step steps[] = {
        { "save refused", true, false, { "write", "1:2", "Patience first" }, "Could not save the Quran note.", std::nullopt },
        { "save", false, false, { "write", "1:2", "Patience first" }, nullptr, QStringLiteral("Patience first") },
        { "delete refused", true, true, { "delete", "1:2" }, "Could not delete the Quran note.", QStringLiteral("Patience first") },
        { "delete", false, true, { "delete", "1:2" }, nullptr, std::nullopt },
    };
    // Holds the task of the open sheet from one step to the next. Empty means that the last sheet
    // has closed and the next step opens a new one.
    std::optional<QCoro::Task<>> editing;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (!editing) {
            editing = screen->editNote();
            settle();
        }
        auto* sheet = navigator.findChild<QuranNoteEditorSheet*>();
        ASSERT_NE(sheet, nullptr);
        QPointer<QuranNoteEditorSheet> alive(sheet);
        // The blanks are part of the test: the storage is to be handed the trimmed text, while
        // after a refusal the field still holds what was typed, blanks included.
        if (!step.remove)
            sheet->field()->setPlainText(QStringLiteral("  Patience first  "));
        storage->refuseNotes = step.refuse;
        storage->noteCalls.clear();
        sheet->findChild<QPushButton*>(step.remove ? "delete-quran-note" : "save-quran-note")->click();
        settle();
        EXPECT_EQ(storage->noteCalls, QList<QStringList> { step.received });
        if (step.error) {
            ASSERT_TRUE(alive);
            EXPECT_TRUE(sheet->errorLabel()->isVisible());
            EXPECT_EQ(sheet->errorLabel()->text(), step.error);
            if (!step.remove)
                EXPECT_EQ(sheet->field()->toPlainText(), "  Patience first  ") << "the typed text stays";
        } else {
            awaitTask(std::move(*editing));
            editing.reset();
            settle();
            // A closed sheet may be deleted already or just hidden, and both will do.
            EXPECT_FALSE(alive && alive->isVisible());
        }
        // Compared as optionals, so a missing note is not mistaken for an empty one. A refused
        // deletion has to leave the note in the reader's own map as well as in the store.
        EXPECT_EQ(screen->notes().contains("1:2") ? std::optional(screen->notes().value("1:2")) : std::nullopt, step.note);
    }
}

TEST_F(VerseReaderTest, ListenToAyahPlaysTheAyahAloneAndRepeatStartsItOver)
{
    // Without a recitation service the control is off and says why.
    QuranTranslationScreen* off = open(1, 2);
    QWidget* offListen = off->findChild<QWidget*>(QStringLiteral("quran-listen-ayah"));
    ASSERT_NE(offListen, nullptr);
    EXPECT_FALSE(offListen->isEnabled());
    EXPECT_EQ(offListen->toolTip(), QuranFocusView::listenUnavailableReason);

    serveRecitation();
    QuranTranslationScreen* screen = open(1, 2);
    ASSERT_TRUE(screen->isRecitationAvailable());
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("quran-listen-ayah"))->isEnabled());
    using Call = ScriptedAudioPlayer::Call;
    // 1:2 starts at 6000 milliseconds in reciter 7's timings.
    const Call start { "seek", { qint64(6'000'000), QVariant() } };
    const Call play { "play", {} }, pause { "pause", {} };
    recitation->calls.clear();
    awaitTask(screen->listenAyah());
    EXPECT_EQ(recitation->playlist(), QList<QUrl> { QUrl("https://audio.example/001.mp3") });
    ASSERT_GE(recitation->calls.size(), 3u);
    // The player is paused before anything else, so nothing goes on sounding while the clip is
    // prepared. The last two calls are pinned too; what comes between is left open.
    EXPECT_EQ(recitation->calls.front(), pause);
    EXPECT_EQ(std::vector<Call>(recitation->calls.end() - 2, recitation->calls.end()), (std::vector<Call> { start, play }));
    EXPECT_TRUE(screen->ayahClip().isActive());

    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<Call> received;
        bool playing;
    };
    // One clip goes through the steps in turn, from 6,000,000 to 11,000,000. At its end it pauses
    // and seeks back to its start, and with repeat on it then plays again. Switching repeat on
    // starts a clip that had stopped, while switching it off in a playing one sends the player
    // nothing. A report of 11,200,000, somewhat past the end, counts as the end too, since
    // positions arrive in steps.
    const Step steps[] = {
        { "inside the ayah", [&] { recitation->reportPosition(9'000'000); }, {}, true },
        { "its end stops at its start", [&] { recitation->reportPosition(11'000'000); }, { pause, start }, false },
        { "repeat on starts it", [&] { screen->toggleRepeat(); }, { pause, start, play }, true },
        { "its end starts it over", [&] { recitation->reportPosition(11'200'000); }, { pause, start, play }, true },
        { "repeat off lets it end", [&] { screen->toggleRepeat(); }, {}, true },
        { "and stop at its start", [&] { recitation->reportPosition(11'000'000); }, { pause, start }, false },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        recitation->calls.clear();
        step.act();
        settle();
        EXPECT_EQ(recitation->calls, step.received);
        EXPECT_EQ(recitation->state().playing, step.playing);
        // Playing alone neither moves the reader nor counts the ayah.
        EXPECT_EQ(screen->currentVerse()->verseKey, "1:2");
        EXPECT_TRUE(todayKeys().isEmpty());
    }

    // Play from the mini player is continuous recitation again: the reader follows it.
    awaitTask(screen->togglePlay());
    // Continuous play drops the clip and its repeat, so the end of 1:2 no longer stops the sound.
    EXPECT_FALSE(screen->ayahClip().isActive());
    EXPECT_FALSE(screen->ayahClip().repeats());
    // This position lies in 1:3, which runs from 11,000 to 15,500 milliseconds. While the clip was
    // active it would have been an end; now the reader moves there and counts 1:2, the ayah it
    // leaves.
    recitation->reportPosition(12'000'000);
    settle();
    EXPECT_EQ(screen->currentVerse()->verseKey, "1:3");
    EXPECT_EQ(todayKeys(), QStringList { "1:2" });

    // An ayah without timing is not played; the reader says so.
    QuranTranslationScreen* untimed = open(1, 4);
    // open() has pointed recitation at the new reader's player, so the calls checked below are
    // those of that reader.
    recitation->calls.clear();
    awaitTask(untimed->listenAyah());
    settle();
    EXPECT_TRUE(std::none_of(recitation->calls.begin(), recitation->calls.end(), [](const Call& call) { return call.name == "play"; }));
    ASSERT_NE(SnackBar::current(), nullptr);
    EXPECT_EQ(SnackBar::current()->message(), QuranTranslationScreen::recitationUnavailableText);
}

TEST_F(VerseReaderTest, AnotherSurahPlaysItsOwnRecitation)
{
    serveRecitation();
    QuranTranslationScreen* screen = open(1, 7, QStringLiteral("Al-Fatihah"));
    awaitTask(screen->togglePlay());
    EXPECT_EQ(recitation->playlist(), QList<QUrl> { QUrl("https://audio.example/001.mp3") });
    awaitTask(screen->readNext());
    waitUntilLoaded(screen);
    ASSERT_EQ(screen->currentVerse()->verseKey, "2:1");
    // The player holds surah 2's recitation, loaded with the surah.
    recitation->calls.clear();
    awaitTask(screen->listenAyah());
    // The clip has to use the file loaded with surah 2. With the one left over from surah 1, the
    // seek to the start of 2:1 would land in the wrong recitation.
    EXPECT_EQ(recitation->playlist(), QList<QUrl> { QUrl("https://audio.example/002.mp3") });
    ASSERT_GE(recitation->calls.size(), 2u);
    EXPECT_EQ(std::vector<ScriptedAudioPlayer::Call>(recitation->calls.end() - 2, recitation->calls.end()),
        (std::vector<ScriptedAudioPlayer::Call> { { "seek", { qint64(9'000'000), QVariant() } }, { "play", {} } }));
}

TEST_F(VerseReaderTest, TheMushafTakesTheSessionAndHandsBackAPlace)
{
    registerMushafServices();
    struct Case {
        const char* what;
        // Where the session stands when the mushaf is left (the mushaf hands back the session's place).
        std::optional<QuranReadingPosition> readTo;
        bool home;
        QString shown; // empty: the reader closed too
    };
    // The first place is within the open surah, the second makes the reader load another one, and
    // the third goes home, which closes the reader along with the mushaf.
    const Case cases[] = {
        { "same surah", QuranReadingPosition { 1, 5, 1, QStringLiteral("Al-Fatihah") }, false, "1:5" },
        { "another surah", QuranReadingPosition { 2, 2, 2, QStringLiteral("Al-Baqarah") }, false, "2:2" },
        { "home", std::nullopt, true, QString() },
    };
    for (const Case& c : cases) {
        QuranTranslationScreen* screen = open(1, 1, QStringLiteral("Al-Fatihah"));
        QPointer<QuranTranslationScreen> alive(screen);
        auto handOver = screen->openMushaf();
        settle();
        auto* mushaf = dynamic_cast<MushafScreen*>(navigator.currentRoute()->widget());
        ASSERT_NE(mushaf, nullptr) << c.what;
        // Both screens have to hold the same session object. Time and reads then go on in one
        // count, and the place needs no copying between them.
        EXPECT_EQ(mushaf->session(), screen->session()) << c.what;
        // Saving to the shared session stands in for reading inside the mushaf.
        if (c.readTo)
            awaitTask(screen->session()->savePosition(*c.readTo));
        settle();
        awaitTask(mushaf->leave(std::nullopt, c.home));
        awaitTask(std::move(handOver));
        // Going home may have deleted the reader, so it is asked for its state just when it is
        // still there.
        if (alive)
            waitUntilLoaded(screen);
        settle();
        // Deletion can come later than the close, so a reader that exists but is no longer in
        // front also passes.
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(!alive || navigator.currentRoute()->widget() != screen) << c.what;
        } else {
            ASSERT_TRUE(alive) << c.what;
            EXPECT_EQ(screen->currentVerse()->verseKey, c.shown) << c.what;
            navigator.maybePop();
            settle();
        }
    }
    // The registered functions point to this fixture, so they are dropped before it is destroyed.
    sl.resetForTesting();
}

// The topic verses and the readers share one rule: any recitation source set up here can play.
TEST_F(VerseReaderTest, TopicAyatCanPlayWithAnyRecitationSource)
{
    const struct {
        const char* what;
        QString timings;
        QString verseArchive;
        QString gaplessArchive;
        bool playable;
    } cases[] = {
        { "nothing set up", {}, {}, {}, false },
        { "timings", QStringLiteral("https://timings.example"), {}, {}, true },
        { "ayah archive", {}, QStringLiteral("https://verses.example"), {}, true },
        { "surah archive", {}, {}, QStringLiteral("https://surahs.example"), true },
    };
    for (const auto& c : cases) {
        QuranServiceSettings settings;
        settings.timingsUrl = QUrl(c.timings);
        settings.verseAudioUrl = QUrl(c.verseArchive);
        settings.gaplessAudioUrl = QUrl(c.gaplessArchive);
        // Checks the rule in the settings first, so a failure further down points to the button
        // and not to the rule.
        ASSERT_EQ(settings.hasRecitationSource(), c.playable) << c.what;
        auto repository = std::make_shared<QuranRepository>(service, settings, std::make_shared<QNetworkAccessManager>());
        // The repository differs in each pass, so the registry is emptied and filled again before
        // the screen looks it up.
        sl.resetForTesting();
        sl.registerLazySingleton<QuranRepository>([repository] { return repository; });
        sl.registerLazySingleton<QuranReadingRepository>([this] { return reading; });
        // The ids count the ayahs from the beginning of the Quran, so 2 and 3 are 1:2 and 1:3.
        auto* topic = new QuranTopicVersesScreen(QStringLiteral("Patience"), { 2, 3 });
        navigator.push(Route::page(topic, { "QuranTopicVersesScreen", {} }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !topic->isLoading(); }, 5000)) << c.what;
        auto* play = topic->findChild<StudyAudioButton*>(QStringLiteral("topic-play-1:3"));
        ASSERT_NE(play, nullptr) << c.what;
        EXPECT_EQ(play->isEnabled(), c.playable) << c.what;
        navigator.pop();
        settle();
    }
    sl.resetForTesting();
}

TEST_F(VerseReaderTest, ATopicAyahPlaysAloneFromItsStartToItsEndAndASecondTapStopsIt)
{
    serveRecitation();
    sl.resetForTesting();
    sl.registerLazySingleton<QuranRepository>([this] { return quran; });
    sl.registerLazySingleton<QuranReadingRepository>([this] { return reading; });
    // Stays null until the screen asks for a player, hence the check after the first tap. The
    // factory writes to this local by reference, so it must not be called once the test has
    // returned; the reset at the end takes it out of the registry.
    ScriptedAudioPlayer* scripted = nullptr;
    sl.registerFactory<QuranAudioPlayer>([&scripted] {
        scripted = new ScriptedAudioPlayer;
        return std::make_shared<QuranAudioPlayer>(std::unique_ptr<AudioPlayer>(scripted));
    });
    // Surah 1 has seven ayahs, so id 8 is 2:1, which lets the test go to another surah's
    // recitation. Id 4 is 1:4, which has no timing with reciter 7.
    auto* topic = new QuranTopicVersesScreen(QStringLiteral("Patience"), { 2, 3, 4, 8 });
    navigator.push(Route::page(topic, { "QuranTopicVersesScreen", {} }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !topic->isLoading(); }, 5000));
    auto* play = topic->findChild<StudyAudioButton*>(QStringLiteral("topic-play-1:3"));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->toolTip(), QStringLiteral("Play ayah audio"));
    EXPECT_EQ(play->state(), StudyAudioState::idle);

    using Call = ScriptedAudioPlayer::Call;
    awaitTask(topic->toggleVerse(QStringLiteral("1:3")));
    ASSERT_NE(scripted, nullptr);
    EXPECT_EQ(topic->playingVerseKey(), QStringLiteral("1:3"));
    EXPECT_EQ(play->state(), StudyAudioState::playing);
    EXPECT_EQ(play->toolTip(), QStringLiteral("Stop ayah audio"));
    EXPECT_EQ(scripted->playlist(), QList<QUrl> { QUrl("https://audio.example/001.mp3") });
    ASSERT_GE(scripted->calls.size(), 2u);
    // 1:3 starts at 11000 milliseconds in reciter 7's timings, not at the beginning of the surah's
    // file.
    EXPECT_EQ(std::vector<Call>(scripted->calls.end() - 2, scripted->calls.end()),
        (std::vector<Call> { { "seek", { qint64(11'000'000), QVariant() } }, { "play", {} } }));

    // Past the ayah's end the clip stops and waits at its start; the button is idle again.
    scripted->calls.clear();
    scripted->reportPosition(15'600'000);
    settle();
    EXPECT_EQ(scripted->calls, (std::vector<Call> { { "pause", {} }, { "seek", { qint64(11'000'000), QVariant() } } }));
    EXPECT_FALSE(topic->playingVerseKey().has_value());
    EXPECT_EQ(play->state(), StudyAudioState::idle);

    // A second tap on the playing ayah stops it, without a message.
    awaitTask(topic->toggleVerse(QStringLiteral("1:3")));
    scripted->calls.clear();
    awaitTask(topic->toggleVerse(QStringLiteral("1:3")));
    // The whole list is compared: a tap pauses and does no more, while the end of the ayah also
    // seeks back to the start.
    EXPECT_EQ(scripted->calls, (std::vector<Call> { { "pause", {} } }));
    EXPECT_FALSE(topic->playingVerseKey().has_value());
    EXPECT_EQ(play->state(), StudyAudioState::idle);
    EXPECT_EQ(SnackBar::current(), nullptr);

    // A tap while the ayah is being prepared is not lost: it cancels, and nothing plays.
    auto* other = topic->findChild<StudyAudioButton*>(QStringLiteral("topic-play-2:1"));
    ASSERT_NE(other, nullptr);
    // No events run between the two clicks, so the ayah is still being prepared when the second
    // one comes.
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(topic->loadingVerseKey(), QStringLiteral("2:1"));
    EXPECT_EQ(other->state(), StudyAudioState::loading);
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_FALSE(topic->loadingVerseKey().has_value());
    // Emptied before the events run, so a play that the cancelled preparation might still send
    // would be caught below.
    scripted->calls.clear();
    settle();
    EXPECT_TRUE(std::none_of(scripted->calls.begin(), scripted->calls.end(), [](const Call& call) { return call.name == "play"; }));
    EXPECT_EQ(other->state(), StudyAudioState::idle);
    EXPECT_EQ(SnackBar::current(), nullptr);

    // An ayah without timing says so and clears the button.
    scripted->calls.clear();
    awaitTask(topic->toggleVerse(QStringLiteral("1:4")));
    EXPECT_FALSE(topic->loadingVerseKey().has_value());
    EXPECT_FALSE(topic->playingVerseKey().has_value());
    EXPECT_EQ(SnackBar::current() ? SnackBar::current()->message() : QString(), QuranTopicVersesScreen::playFailedText);
    sl.resetForTesting();
}

namespace {

// Makes the comparison independent of the order in which ayahs were read. The order is that of
// text, which would put 1:10 before 1:2, so write expected lists the same way.
QStringList sorted(QStringList keys)
{
    keys.sort();
    return keys;
}

} // namespace

TEST_F(VerseReaderTest, TheReaderInFrontRunsTheSessionClockAcrossTheMushaf)
{
    registerMushafServices();
    QuranTranslationScreen* screen = open(1, 1, QStringLiteral("Al-Fatihah"));
    // The session's clock runs while its screen is in the active window, so the window is made
    // active before any time is read.
    activate(&navigator);
    QuranReadingViewModel* session = screen->session();
    ASSERT_TRUE(session->isRunning());
    read(10);
    auto handOver = screen->openMushaf();
    settle();
    auto* mushaf = dynamic_cast<MushafScreen*>(navigator.currentRoute()->widget());
    ASSERT_NE(mushaf, nullptr);
    EXPECT_EQ(savedSeconds(), 10) << "the verse reader's time is saved at the hand-over";
    EXPECT_TRUE(session->isRunning()) << "the mushaf in front runs the clock";
    // The mushaf goes on with the same session, so its 46 seconds join the 10 from the verse
    // reader and make 56.
    read(46);
    EXPECT_EQ(session->seconds(), 56);
    awaitTask(mushaf->leave());
    awaitTask(std::move(handOver));
    settle();
    EXPECT_EQ(savedSeconds(), 56) << "leaving the mushaf saves its time";
    EXPECT_TRUE(session->isRunning()) << "the verse reader, in front again, runs it";
    // Four more seconds in the verse reader bring the same count to 60; no hand-over starts it
    // again from 0.
    read(4);
    EXPECT_EQ(session->seconds(), 60);
    sl.resetForTesting();
}

TEST_F(VerseReaderTest, ATrackedMushafCountsOnlyWhileItIsInFront)
{
    registerMushafServices();
    MushafScreen::Args args;
    args.page = 1;
    args.surahName = QStringLiteral("Al-Fatihah");
    // Opened on its own and not from a verse reader, so there is no session to take over.
    args.mode = QuranReadingMode::tracked;
    auto* mushaf = new MushafScreen(args);
    navigator.push(Route::page(mushaf, { "MushafScreen", {} }));
    activate(&navigator);
    ASSERT_TRUE(QTest::qWaitFor([mushaf] { return mushaf->session()->isLoaded(); }, 5000));
    settle();
    QuranReadingViewModel* session = mushaf->session();
    // With this attribute Qt treats the window as shown without putting it on the screen, so it
    // can be made the active one.
    QWidget elsewhere; // another window of the app
    elsewhere.setAttribute(Qt::WA_DontShowOnScreen);
    elsewhere.show();
    struct Step {
        const char* what;
        std::function<void()> act;
        int seconds;
        bool counts;
    };
    // Time counts in four of the steps: 60 + 5 + 5 + 5 make 75 seconds. The 62, 30 and 30 seconds
    // spent elsewhere must add nothing, neither while they pass nor later when the mushaf is in
    // front again.
    const Step steps[] = {
        { "in front", [] {}, 60, true },
        { "another program in front", [&] { activate(nullptr); }, 62, false },
        { "back", [&] { activate(&navigator); }, 5, true },
        { "another window of the app in front", [&] { activate(&elsewhere); }, 30, false },
        { "back again", [&] { activate(&navigator); }, 5, true },
        { "covered by another page", [&] { navigator.push(Route::page(new QWidget, { "Cover", {} })); settle(); }, 30, false },
        { "uncovered", [&] { navigator.maybePop(); settle(); }, 5, true },
    };
    int expected = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // Checked before any time passes, so a clock that started or stopped too late is seen here
        // and not just in the sum.
        EXPECT_EQ(session->isRunning(), step.counts);
        read(step.seconds);
        if (step.counts)
            expected += step.seconds;
        EXPECT_EQ(session->seconds(), expected);
    }
    awaitTask(mushaf->leave());
    settle();
    EXPECT_EQ(savedSeconds(), expected);
    sl.resetForTesting();
}

TEST_F(VerseReaderTest, TheReaderFollowsTheRecitationWhereverItMoves)
{
    serveRecitation();
    // Reciter 9 has a time for each ayah of surah 1, which is needed because the recitation goes
    // as far as 1:7. The choice is stored before the reader opens, as the reader takes it up from
    // there.
    awaitTask(reading->saveSelectedReciterId(9));
    QuranTranslationScreen* screen = open(1, 1, QStringLiteral("Al-Fatihah"));
    ASSERT_EQ(screen->selectedReciter()->id, 9);
    awaitTask(screen->togglePlay());
    ASSERT_TRUE(recitation->state().playing);
    // The full player is opened in one step and closed in a later one, so its task has to live
    // outside both.
    std::optional<QCoro::Task<>> fullPlayer;
    struct Step {
        const char* what;
        std::function<void()> act;
        QString shown;
        QStringList read;
    };
    // Each ayah lasts 5 seconds with this reciter, so 21,000,000 lies in 1:5. What counts as read
    // is the ayah that was left: the jump from 1:2 to 1:5 adds 1:2 but not 1:3 and 1:4, which were
    // passed over, and going back from 1:6 to 1:3 adds 1:6. The steps build on one another, so
    // their order matters.
    const Step steps[] = {
        { "on to the next ayah", [&] { recitation->reportPosition(6'000'000); }, "1:2", { "1:1" } },
        { "a seek ahead over two ayat", [&] { recitation->reportPosition(21'000'000); }, "1:5", { "1:1", "1:2" } },
        { "and on from there", [&] { recitation->reportPosition(26'000'000); }, "1:6", { "1:1", "1:2", "1:5" } },
        { "a seek back", [&] { recitation->reportPosition(11'000'000); }, "1:3", { "1:1", "1:2", "1:5", "1:6" } },
        { "paused, a seek moves nothing",
            [&] {
                // Paused, the position can still move, here into 1:4, but nobody is hearing that
                // ayah. The reader therefore stays and counts nothing.
                recitation->pause();
                recitation->reportPosition(16'000'000);
            },
            "1:3", { "1:1", "1:2", "1:5", "1:6" } },
        { "the full player plays on from a seek of its own; the covered reader waits",
            [&] {
                fullPlayer = screen->openFullPlayer();
                settle();
                // 31 seconds lie in 1:7. The covered reader must neither move nor count until it
                // is in front again; then it goes there in one step and counts 1:3, the ayah it
                // had been showing.
                recitation->play();
                recitation->reportPosition(31'000'000);
            },
            "1:3", { "1:1", "1:2", "1:5", "1:6" } },
        { "the full player closed, the reader goes where the recitation is",
            [&] {
                navigator.maybePop();
                settle();
                awaitTask(std::move(*fullPlayer));
                recitation->reportPosition(32'000'000);
            },
            "1:7", { "1:1", "1:2", "1:3", "1:5", "1:6" } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        settle();
        EXPECT_EQ(screen->currentVerse()->verseKey, step.shown);
        EXPECT_EQ(sorted(todayKeys()), step.read);
    }
}

TEST_F(VerseReaderTest, AnotherReciterGoesOnFromTheRecitedAyah)
{
    serveRecitation();
    QuranTranslationScreen* screen = open(1, 1, QStringLiteral("Al-Fatihah"));
    ASSERT_EQ(screen->selectedReciter()->id, 7);
    EXPECT_EQ(recitation->playlist(), QList<QUrl> { QUrl("https://audio.example/001.mp3") }) << "the surah's recitation loads with it";
    awaitTask(screen->togglePlay());
    recitation->reportPosition(12'000'000); // reciter 7's 1:3
    settle();
    ASSERT_EQ(screen->currentVerse()->verseKey, "1:3");

    using Call = ScriptedAudioPlayer::Call;
    struct Case {
        const char* what;
        bool playing;
        int reciter;
        QUrl audio;
        qint64 ayahStartUs; // 1:3 in that reciter's timings
    };
    // The same ayah starts at 10 seconds with reciter 9 and at 11 with reciter 7. The change has
    // to look the place up in the new timings; keeping the old position in the file would start in
    // the middle of the ayah. The second case begins where the first one ends.
    const Case cases[] = {
        { "playing, to reciter 9", true, 9, QUrl("https://audio.example/9/001.mp3"), 10'000'000 },
        { "paused, back to reciter 7", false, 7, QUrl("https://audio.example/001.mp3"), 11'000'000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case left the recitation playing, so this pauses it.
        if (!c.playing)
            awaitTask(screen->togglePlay());
        ASSERT_EQ(recitation->state().playing, c.playing);
        recitation->calls.clear();
        QAbstractButton* choose = buttonNamed(screen, "Choose reciter");
        ASSERT_NE(choose, nullptr);
        QTest::mouseClick(choose, Qt::LeftButton);
        settle();
        EXPECT_EQ(navigator.findChild<QuranFullAudioPlayerScreen*>(), nullptr);
        QWidget* sheet = navigator.findChild<QWidget*>(QStringLiteral("mushaf-reciter-sheet"));
        ASSERT_NE(sheet, nullptr) << "Choose reciter opens the reciter sheet";
        QWidget* row = sheet->findChild<QWidget*>(QStringLiteral("mushaf-reciter-%1").arg(c.reciter));
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(row, Qt::LeftButton);
        // The click returns before the new recitation is there, so the test waits for its file and
        // for the end of loading.
        EXPECT_TRUE(QTest::qWaitFor([&] { return recitation->playlist() == QList<QUrl> { c.audio } && !screen->isAudioLoading(); }, 5000));
        settle();
        EXPECT_EQ(screen->selectedReciter()->id, c.reciter);
        EXPECT_EQ(awaitTask(reading->loadSelectedReciterId()), c.reciter);
        ASSERT_FALSE(recitation->calls.empty());
        EXPECT_EQ(recitation->calls.front(), (Call { "stop", {} })) << "no old audio under the new name";
        // Calls before the new file is set are left open apart from the first. From there on the
        // list is exact: one seek to the start of 1:3, and a play if the old reciter had been
        // playing. A further play in the paused case would start sound that nobody asked for.
        const auto loaded = std::find_if(recitation->calls.begin(), recitation->calls.end(), [](const Call& call) { return call.name == "setPlaylist"; });
        ASSERT_NE(loaded, recitation->calls.end());
        std::vector<Call> after { { "seek", { c.ayahStartUs, QVariant() } } };
        if (c.playing)
            after.push_back({ "play", {} });
        EXPECT_EQ(std::vector<Call>(loaded + 1, recitation->calls.end()), after);
        EXPECT_EQ(recitation->state().playing, c.playing);
        EXPECT_EQ(screen->currentVerse()->verseKey, "1:3");
    }

    // Another reader stores its own choice meanwhile; the next surah keeps this
    // reader's and loads its recitation, waiting at the ayah shown.
    awaitTask(reading->saveSelectedReciterId(9));
    // Goes ayah by ayah to the end of the surah and over into the next, where a new recitation has
    // to be loaded.
    for (const char* next : { "1:4", "1:5", "1:6", "1:7", "2:1" }) {
        awaitTask(screen->readNext());
        waitUntilLoaded(screen);
        ASSERT_EQ(screen->currentVerse()->verseKey, next);
    }
    EXPECT_EQ(screen->selectedReciter()->id, 7);
    EXPECT_EQ(recitation->playlist(), QList<QUrl> { QUrl("https://audio.example/002.mp3") });
    // 2:1 starts at 9000 milliseconds with reciter 7. The player was paused, so the seek is the
    // last call and no play follows it.
    EXPECT_EQ(recitation->calls.back(), (Call { "seek", { qint64(9'000'000), QVariant() } }));
    EXPECT_FALSE(recitation->state().playing);
}

TEST_F(VerseReaderTest, PreviousWaitsWhileTheSessionSavesARead)
{
    serveRecitation();
    QuranTranslationScreen* screen = open(1, 2);
    awaitTask(screen->togglePlay());
    // The recitation moves on and the ayah it left is being saved.
    storage->hold = Completer<void>();
    // 12 seconds lie in 1:3, so the reader leaves 1:2 and saves it, and that write now waits.
    recitation->reportPosition(12'000'000);
    settle();
    // When it follows the recitation, the reader shows the new ayah before the old one is saved.
    // That leaves a time in which a step back could meet the unfinished save.
    ASSERT_EQ(screen->currentVerse()->verseKey, "1:3");
    ASSERT_TRUE(screen->session()->isBusy());
    // The call ends without moving and is not queued either: the reader goes back after the save
    // only when it is asked again.
    awaitTask(screen->previous());
    settle();
    EXPECT_EQ(screen->currentVerse()->verseKey, "1:3");
    storage->hold->complete();
    storage->hold.reset();
    settle();
    ASSERT_FALSE(screen->session()->isBusy());
    awaitTask(screen->previous());
    settle();
    EXPECT_EQ(screen->currentVerse()->verseKey, "1:2");
    // 1:2 was counted once, by the recitation; going back to it adds nothing.
    EXPECT_EQ(todayKeys(), QStringList { "1:2" });
}

TEST_F(VerseReaderTest, TheTopicVersesScreenShowsItsHeaderWordsAndFallbacks)
{
    serveRecitation();
    sl.resetForTesting();
    sl.registerLazySingleton<QuranRepository>([this] { return quran; });
    sl.registerLazySingleton<QuranReadingRepository>([this] { return reading; });
    // Ids 2 and 10 are 1:2 and 2:3 (which has no translation); 99 names no ayah; a repeat shows once.
    auto* topic = new QuranTopicVersesScreen(QStringLiteral("Patience"), { 2, 99, 10, 2 });
    navigator.push(Route::page(topic, { "QuranTopicVersesScreen", {} }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !topic->isLoading(); }, 5000));
    auto* header = topic->findChild<QWidget*>(QStringLiteral("topic-verses-header"));
    ASSERT_NE(header, nullptr);
    // Collects each label of the header, so an extra line would fail the comparison as well as a
    // missing one.
    QStringList headerTexts;
    for (QLabel* label : header->findChildren<QLabel*>())
        headerTexts << label->text();
    EXPECT_EQ(headerTexts, QStringList({ QStringLiteral("Patience · 2 ayat"), QuranTopicVersesScreen::playHint }));

    // One ayah found: the noun agrees with the count.
    auto* single = new QuranTopicVersesScreen(QStringLiteral("Gratitude"), { 2, 99 });
    navigator.push(Route::page(single, { "QuranTopicVersesScreen", {} }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !single->isLoading(); }, 5000));
    auto* singleHeader = single->findChild<QWidget*>(QStringLiteral("topic-verses-header"));
    ASSERT_NE(singleHeader, nullptr);
    EXPECT_EQ(singleHeader->findChildren<QLabel*>().value(0)->text(), QStringLiteral("Gratitude · 1 ayah"));
    // Brings the first screen back in front, as the rest of the test looks at its cards.
    navigator.pop();
    settle();

    auto* card = topic->findChild<QWidget*>(QStringLiteral("topic-ayah-2:3"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("topic-translation"))->text(), QStringLiteral("Translation not available"));
    // One column per word, the ayah-end glyph left out, right to left.
    auto* words = card->findChild<QWidget*>(QStringLiteral("topic-words"));
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->layoutDirection(), Qt::RightToLeft);
    const QList<QWidget*> cells = words->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // Two words without the closing glyph; a third cell would mean that the glyph was given a
    // column.
    ASSERT_EQ(cells.size(), 2);
    for (QWidget* cell : cells)
        EXPECT_GE(cell->minimumWidth(), 54);
    // The layout is given a box by hand, so the places are known whatever the size of the window.
    // In a box 300 wide, the right edge of the first word is at 299, because QRect::right() is the
    // left edge plus the width minus 1.
    words->layout()->setGeometry(QRect(0, 0, 300, 80));
    EXPECT_GT(cells[0]->x(), cells[1]->x()) << "the first word stands on the right";
    EXPECT_EQ(cells[0]->geometry().right(), 299);
    sl.resetForTesting();
}
