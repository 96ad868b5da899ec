/*
 * Runs the tasbih counter, its management screen and their dialogs inside a phone-sized navigator,
 * works them with synthetic mouse and key events, and saves screenshots along the way. The fixture
 * puts temporary preferences behind the screens and a recorder behind the haptics, so a test can
 * follow an action from the click to the stored value and the feedback. Animations are off and the
 * helpers settle the page after each click or page change, so checks read a finished layout.
 * Failures are produced by wrong-typed values, a read-only store or a storage callback that
 * throws.
 */
#include "data/repositories/tasbih_local_storage.h"
#include "data/repositories/tasbih_repository.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "platform/haptics/haptics.h"
#include "platform/preferences/preferences.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/app_switch.h"
#include "ui/core/widgets/elided_label.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/features/tasbih/view_models/tasbih_counter_state.h"
#include "ui/features/tasbih/view_models/tasbih_management_view_model.h"
#include "ui/features/tasbih/view_models/tasbih_view_model.h"
#include "ui/features/tasbih/views/bead_string_painter.h"
#include "ui/features/tasbih/views/tasbih_dialogs.h"
#include "ui/features/tasbih/views/tasbih_kit.h"
#include "ui/features/tasbih/views/tasbih_management_screen.h"
#include "ui/features/tasbih/views/tasbih_screen.h"

#include "lib/phone_navigator.h"
#include "platform/backend/await_task.h"
#include "support/fake_clock.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QGlyphRun>
#include <QRawFont>
#include <QScrollArea>
#include <QTest>
#include <QTextLayout>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using H = HapticKind;

// Paints one frame of the bead string, or the six styles side by side.
class PainterBoard final : public QWidget {
public:
    // Must be set before the board is first painted: calling an empty std::function throws.
    std::function<void(QPainter&, QSizeF)> paint;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xFFF6F3EE));
        paint(p, QSizeF(size()));
    }
};

class TasbihScreens : public testing::Test {
protected:
    // Runs once before the first test of the suite. The fonts have to be registered before a
    // screen is laid out, because text widths decide what elides. With motion off a page reaches
    // its end state without waiting for transitions.
    static void SetUpTestSuite()
    {
        AppFonts::registerAll();
        Motion::setEnabled(false);
    }
    TasbihScreens()
    {
        _preferences = std::make_unique<Preferences>(_dir.file(QStringLiteral("preferences.sqlite")));
        Preferences::setInstanceForTesting(_preferences.get());
    }
    ~TasbihScreens() override
    {
        // The current snack bar is reached through a static call, so one left over could satisfy
        // the next test's check.
        SnackBar::dismiss();
        Preferences::setInstanceForTesting(nullptr);
    }

    // Leaves incrementCycles unset, as the tests here do not look at cycles. The screen is used
    // just while its navigator is in scope.
    TasbihScreen* openCounter(Navigator& navigator, const Look& look)
    {
        // The returned theme is kept in the fixture so that it stays alive while the screen is
        // shown. The next open replaces it.
        _theme = showPhoneNavigator(navigator, look, QSize(420, 860));
        TasbihCounterState::Services services;
        services.haptics = haptics;
        services.updateWidget = [](qint64, qint64) -> QCoro::Task<> { co_return; };
        auto* screen = new TasbihScreen(repository, services);
        navigator.push(Route::page(screen, {"tasbih", {}}));
        settlePage();
        return screen;
    }
    TasbihManagementScreen* openManagement(Navigator& navigator, const Look& look)
    {
        _theme = showPhoneNavigator(navigator, look, QSize(420, 860));
        auto* screen = new TasbihManagementScreen(repository, haptics);
        navigator.push(Route::page(screen, {"tasbih_management", {}}));
        settlePage();
        return screen;
    }
    // Checks that a picture was written, not what it shows. A layout rule that matters needs its
    // own expectation.
    void shoot(QWidget* widget, const QString& name)
    {
        settlePage();
        EXPECT_GT(QFileInfo(saveScreenshot(widget, name)).size(), 0) << name.toStdString();
    }
    // Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a
    // function that returns one. A missing widget is reported by name and comes back as null.
    template <typename W>
    W* find(QWidget* root, const char* name)
    {
        W* widget = root->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // A null point stands for the centre of the widget. Since QPoint(0, 0) is null too, the top
    // left pixel cannot be clicked through this helper.
    void click(QWidget* widget, QPoint at = {})
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
        settlePage();
    }
    // One press, move and release on the body with the instants the test chooses.
    void drag(QWidget* body, double dx, quint64 durationMs)
    {
        // The path is centred on the body's width and lies a third of the way down. A negative dx
        // starts right of the middle and moves left.
        const QPointF start(body->width() / 2.0 - dx / 2, body->height() / 3.0);
        const QPointF end = start + QPointF(dx, 0);
        const auto send = [&](QEvent::Type type, QPointF at, quint64 ms, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, body->mapToGlobal(at), Qt::LeftButton, buttons, {});
            // Swipe speed follows from these stamps rather than from real time, so a slow drag of
            // 4000 ms takes no time to run.
            event.setTimestamp(ms);
            QCoreApplication::sendEvent(body, &event);
        };
        // Moves well past the end of the previous drag, the longest of which lasts 4000 ms, so
        // stamps keep rising from one gesture to the next.
        _stamp += 10'000;
        send(QEvent::MouseButtonPress, start, _stamp, Qt::LeftButton);
        send(QEvent::MouseMove, (start + end) / 2, _stamp + durationMs / 2, Qt::LeftButton);
        send(QEvent::MouseMove, end, _stamp + durationMs, Qt::LeftButton);
        // By the time of the release no button is held any more, so the held buttons are empty
        // while the released one is still given.
        send(QEvent::MouseButtonRelease, end, _stamp + durationMs, Qt::NoButton);
    }

    // The records as they were saved, so that a test can hand them straight to a dialog without
    // reading the store again.
    struct LongNamed {
        QList<TasbihCategory> categories;
        TasbihCategory category;
        TasbihItem item;
    };
    // A custom category and a custom dhikr in it, both named `kLongName`; `described` also
    // gives both that text as their description (and the dhikr as its translation).
    LongNamed addLongNamedCategoryAndDhikr(bool described)
    {
        awaitTask(repository->initializeDefaultData());
        QList<TasbihCategory> categories = awaitTask(repository->getCategories());
        TasbihCategory category;
        category.id = QStringLiteral("long_category");
        category.name = kLongName;
        if (described)
            category.description = kLongName;
        // Far above the built-in orders of 1 to 5, so it cannot share a position with one of them.
        category.order = 99;
        categories.append(category);
        awaitTask(repository->saveCategories(categories));
        TasbihItem item;
        item.id = QStringLiteral("long_item");
        item.name = kLongName;
        item.arabicText = QStringLiteral("سُبْحَانَ اللَّهِ وَبِحَمْدِهِ سُبْحَانَ اللَّهِ الْعَظِيمِ أَسْتَغْفِرُ اللَّهَ وَأَتُوبُ إِلَيْهِ مِائَةَ مَرَّةٍ فِي الْيَوْمِ");
        if (described) {
            item.englishText = kLongName;
            item.description = kLongName;
            item.targetCount = 33;
        }
        item.categoryId = category.id;
        item.isCustom = true;
        awaitTask(repository->addItem(item));
        return {categories, category, item};
    }
    // Mixes Latin, emoji and Arabic, so eliding has to cope with several fonts and both writing
    // directions. The elision test finds its labels by the words "very long", which must stay in
    // the text.
    static inline const QString kLongName = QStringLiteral(
        "A very long remembrance name that goes on and on 🌙✨ سبحان الله وبحمده سبحان الله العظيم and more");

    TempDir _dir;
    std::unique_ptr<Preferences> _preferences;
    FakeClock clock{QDateTime(QDate(2025, 3, 7), QTime(16, 30), QTimeZone::utc())};
    std::shared_ptr<RecordingHaptics> haptics = std::make_shared<RecordingHaptics>();
    // Built before the constructor body installs the test preferences, so its construction must
    // not depend on what they hold.
    std::shared_ptr<TasbihRepository> repository = std::make_shared<TasbihRepository>(
        std::make_shared<TasbihLocalStorage>([](const QString&, const QString&, const QString&) {}),
        []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("Asr"); });
    std::unique_ptr<ThemeProvider> _theme;
    quint64 _stamp = 0;
};

// Gives the light and the dark picture different names, so the second look does not overwrite the
// first.
QString suffix(const Look& look) { return QStringLiteral("_") + QString::fromLatin1(look.label); }

TEST_F(TasbihScreens, CounterInItsMainStates)
{
    for (const Look& look : kLightAndDarkLooks) {
        // The previous look ended with an empty enabled list and a changed counter. Without
        // clearing, the first expectations would fail on the second pass.
        Preferences::instance().clear();
        {
            Navigator navigator;
            TasbihScreen* screen = openCounter(navigator, look);
            EXPECT_EQ(find<QWidget>(screen, "tasbihDhikrCard")->accessibleName(), "SubhanAllah");
            EXPECT_EQ(find<QWidget>(screen, "tasbihLoop")->accessibleName(), "Loop 1");
            EXPECT_EQ(find<QWidget>(screen, "tasbihCountRow")->accessibleName(), "00 / 33");
            EXPECT_TRUE(find<QWidget>(screen, "tasbihBeads")->isVisible());
            shoot(&navigator, "tasbih_counter_beads" + suffix(look));
            // Searched below the counter body, which also shows that the mode switch sits inside
            // the area that counts taps.
            click(find<QWidget>(screen, "tasbihCounterBody")->findChild<QWidget*>("tasbihModeSimple"));
            EXPECT_TRUE(find<QWidget>(screen, "tasbihSimpleCounter")->isVisible());
            screen->state()->_onAdd();
            shoot(&navigator, "tasbih_counter_simple" + suffix(look));
        }
        // Overwrites the count saved by the tap above. The next navigator loads a completed first
        // dhikr, so the advance button shows and the hint makes room for it.
        Preferences::instance().setInt("tasbih_count", 33);
        Preferences::instance().setInt("tasbih_target", 33);
        {
            Navigator navigator;
            TasbihScreen* screen = openCounter(navigator, look);
            auto* advance = find<AppButton>(screen, "tasbihAdvance");
            EXPECT_TRUE(advance->isVisible());
            EXPECT_EQ(advance->label(), "Next Dhikr →");
            EXPECT_FALSE(find<QWidget>(screen, "tasbihHint")->isVisible());
            shoot(&navigator, "tasbih_counter_at_target" + suffix(look));
        }
        // An empty list is not the same as a missing key: it means nothing is enabled, whereas the
        // cleared store above gave the built-in dhikrs.
        Preferences::instance().setStringList("tasbih_enabled_items", {});
        {
            Navigator navigator;
            TasbihScreen* screen = openCounter(navigator, look);
            EXPECT_EQ(find<QWidget>(screen, "tasbihDhikrCard")->accessibleName(), "Start Dhikr");
            shoot(&navigator, "tasbih_counter_empty" + suffix(look));
        }
    }
}

TEST_F(TasbihScreens, TheHapticSwitchIsOfferedOnlyWhereThereIsAMotor)
{
    // Adds a bool for each widget, so the result is the number of chips. They are found by
    // accessible name, which covers a chip whatever its widget class.
    const auto hapticChips = [](QWidget* screen) {
        int count = 0;
        for (QWidget* widget : screen->findChildren<QWidget*>())
            count += widget->accessibleName().startsWith("Haptic");
        return count;
    };
    {
        Navigator navigator;
        TasbihScreen* screen = openCounter(navigator, kLightAndDarkLooks[0]);
        EXPECT_EQ(hapticChips(screen), 1) << "a device that vibrates keeps its switch";
    }
    Navigator navigator;
    _theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], QSize(430, 860));
    TasbihCounterState::Services services;
    // The desktop haptics report no motor, which the state passes on through hapticsAvailable().
    // The recorder used by openCounter stands for a device that can vibrate.
    services.haptics = Haptics::desktop();
    services.updateWidget = [](qint64, qint64) -> QCoro::Task<> { co_return; };
    auto* screen = new TasbihScreen(repository, services);
    navigator.push(Route::page(screen, {"tasbih", {}}));
    settlePage();
    EXPECT_FALSE(screen->state()->hapticsAvailable());
    EXPECT_EQ(hapticChips(screen), 0) << "no switch for feedback nobody can feel";
    shoot(&navigator, "tasbih_counter_no_motor");
}

TEST_F(TasbihScreens, EveryCategoryIconHasAGlyphInTheIconFace)
{
    QFont face(AppFonts::materialIconsRound);
    face.setPixelSize(24);
    // If the icon font were missing, Qt would fall back to another face and the glyph comparison
    // below would say nothing about the icons.
    ASSERT_EQ(QFontInfo(face).family(), AppFonts::materialIconsRound);
    const QRawFont raw = QRawFont::fromFont(face);
    for (const TasbihKit::IconChoice& choice : TasbihKit::iconChoices()) {
        // The face also draws an icon from its name: both must give the same glyph.
        QTextLayout byName(choice.name, face);
        // QTextLayout gives glyph runs just for text that has been laid out in a line, so the
        // three calls are needed before glyphRuns().
        byName.beginLayout();
        byName.createLine();
        byName.endLayout();
        const QList<QGlyphRun> runs = byName.glyphRuns();
        ASSERT_EQ(runs.size(), 1) << choice.name.toStdString();
        // The font joins a known icon name into one glyph through a ligature. An unknown name
        // would be drawn letter by letter and give more than one.
        ASSERT_EQ(runs[0].glyphIndexes().size(), 1) << choice.name.toStdString();
        EXPECT_EQ(raw.glyphIndexesForString(QString(TasbihKit::categoryGlyph(choice.name))).value(0),
                  runs[0].glyphIndexes()[0])
            << choice.name.toStdString();
    }
    // A built-in category carries this icon, though the picker does not preselect it. It has to be
    // drawn with the glyph that the picker starts from.
    EXPECT_EQ(TasbihKit::categoryGlyph("add_circle"), TasbihKit::categoryGlyph("radio_button_checked"));
}

TEST_F(TasbihScreens, BeadStylesAndAMoveHalfWay)
{
    PainterBoard styles;
    // Each style gets a cell of 96 px: 8 px of margin, the 80 px thumbnail and 8 px again, so six
    // of them need 576 px.
    styles.resize(6 * 96, 110);
    styles.paint = [](QPainter& p, QSizeF) {
        for (int i = 0; i < beadStyles().size(); ++i) {
            const BeadStyle& style = beadStyles()[i];
            // Without save and restore the offsets would add up, and the third thumbnail would
            // land far to the right of its cell.
            p.save();
            p.translate(i * 96 + 8, 14);
            BeadThumbnailPainter{style.beadType, style.primary, style.secondary, style.highlight}.paint(p, QSizeF(80, 80));
            p.restore();
        }
    };
    shoot(&styles, "tasbih_bead_styles");

    for (const Look& look : kLightAndDarkLooks) {
        PainterBoard move;
        move.resize(420, 300);
        // A different bead style for each look, so the two pictures together cover two kinds of
        // bead.
        const BeadStyle& style = beadStyles()[look.mode == ThemeMode::dark ? 5 : 1];
        // Captures the style by reference. That holds because the board and its painting end
        // within this pass of the loop.
        move.paint = [&](QPainter& p, QSizeF size) {
            RealTasbihPainter{4, 0.5, true, style.primary, style.secondary, style.highlight, QColor(80, 80, 80, 100),
                              style.beadType}
                .paint(p, size);
        };
        shoot(&move, "tasbih_bead_move_t050" + suffix(look));
    }
}

TEST_F(TasbihScreens, TheBodyCountsClicksQuickSwipesAndKeysButNotItsControls)
{
    Navigator navigator;
    TasbihScreen* screen = openCounter(navigator, kLightAndDarkLooks[0]);
    QWidget* body = screen->counterBody();
    TasbihCounterState* state = screen->state();
    state->setBeadMode(false);

    for (int i = 0; i < 3; ++i) {
        // Near the top and in the middle of the body, clear of the inner controls, which would
        // take the click for themselves.
        click(body, QPoint(body->width() / 2, 60));
        clock.advanceMs(1000);
    }
    EXPECT_EQ(state->count(), 3);
    EXPECT_EQ(Preferences::instance().getInt("tasbih_count"), 3);

    // 200 px in 100 ms. Both directions count, so a swipe adds one whichever way the beads are
    // pulled.
    drag(body, 200, 100); // 2000 px/s
    EXPECT_EQ(state->count(), 4);
    drag(body, -200, 100);
    EXPECT_EQ(state->count(), 5);
    // The same distance at a fortieth of the speed. It must count neither as a swipe nor as a tap
    // when the button is released.
    drag(body, 200, 4000); // 50 px/s
    EXPECT_EQ(state->count(), 5);

    body->setFocus();
    // Five of the six keys count, taking the count from 5 to 10. The letter is ignored.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Left, Qt::Key_Right, Qt::Key_A})
        QTest::keyClick(body, key);
    EXPECT_EQ(state->count(), 10);

    // Inner controls take their own clicks.
    click(body->findChild<QWidget*>("tasbihModeBeads"));
    click(body->findChild<QWidget*>("tasbihStyle_4"));
    click(body->findChild<QWidget*>("tasbihDhikrCard"));
    EXPECT_EQ(state->count(), 10);
    EXPECT_TRUE(state->beadMode());
    EXPECT_EQ(state->beadStyleIndex(), 4);
    // The click on the dhikr card has opened the selector, so the card received the event that the
    // counter did not.
    EXPECT_NE(navigator.findChild<QWidget*>("dhikrSelector"), nullptr);
}

TEST_F(TasbihScreens, SelectorAndTargetDialog)
{
    for (const Look& look : kLightAndDarkLooks) {
        Preferences::instance().clear();
        Navigator navigator;
        TasbihScreen* screen = openCounter(navigator, look);
        // One booking for today, which the sheet's progress shows as 1 of the 13 enabled dhikrs.
        awaitTask(repository->markTasbihCompletedToday("subhanallah_daily", false));
        screen->state()->chooseDhikr(4);
        // Started without waiting for its end, since the sheet has to stay open while the test
        // looks at it and clicks a tile.
        detached(screen->_showDhikrSelector());
        settlePage();
        QWidget* sheet = navigator.findChild<QWidget*>("dhikrSelector");
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(find<QLabel>(sheet, "dhikrProgress")->text(), "1/13");
        // The sheet takes 60% of the window height: 516 of 860 px, with 2 px left for rounding.
        EXPECT_NEAR(sheet->height(), 860 * 0.6, 2);
        shoot(&navigator, "tasbih_selector" + suffix(look));
        const QList<QWidget*> tiles = sheet->findChildren<QWidget*>("dhikrTile");
        ASSERT_EQ(tiles.size(), 13);
        click(tiles[2]);
        EXPECT_EQ(screen->state()->index(), 2);
        // Choosing a tile must also close the sheet, or the dialog opened next would lie above it.
        // The message prints the route stack for a failure.
        ASSERT_EQ(navigator.currentRoute()->widget(), screen) << navigator.routes().size() << " "
                                                             << navigator.currentRoute()->name().toStdString() << " "
                                                             << int(navigator.currentRoute()->kind());

        detached(screen->_showTargetDialog());
        settlePage();
        // Searched from the window because the dialog is not a child of the screen. The field
        // starts with the target of the dhikr just chosen.
        auto* field = navigator.window()->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), "33");
        field->setText("100");
        shoot(&navigator, "tasbih_target_dialog" + suffix(look));
        const QList<AppButton*> buttons = navigator.window()->findChildren<AppButton*>();
        for (AppButton* button : buttons)
            if (button->label() == "Set" && button->isVisible())
                click(button);
        EXPECT_EQ(screen->state()->target(), 100);
        EXPECT_EQ(screen->state()->count(), 0);
    }
}

TEST_F(TasbihScreens, AFailedLoadOffersTryAgain)
{
    // Text under a number key makes the load throw, and the screen has to turn that into its error
    // view.
    Preferences::instance().setString("tasbih_loop", "not a number");
    Navigator navigator;
    TasbihScreen* screen = openCounter(navigator, kLightAndDarkLooks[0]);
    EXPECT_TRUE(screen->isShowingError());
    EXPECT_EQ(find<QLabel>(screen, "tasbihLoadErrorMessage")->text(), "Could not load your dhikr.");
    // The cause is removed before the retry, so the button has to read the store again to succeed.
    Preferences::instance().remove("tasbih_loop");
    for (AppButton* button : screen->errorView()->findChildren<AppButton*>())
        if (button->label() == "Try again")
            click(button);
    EXPECT_FALSE(screen->isShowingError());
}

TEST_F(TasbihScreens, ManagementTabsCardsAndErrors)
{
    for (const Look& look : kLightAndDarkLooks) {
        Preferences::instance().clear();
        {
            Navigator navigator;
            TasbihManagementScreen* screen = openManagement(navigator, look);
            ASSERT_FALSE(screen->isLoading());
            QStringList tallies;
            for (QLabel* label : screen->findChildren<QLabel*>("tasbihTally"))
                tallies.append(label->text());
            EXPECT_THAT(tallies, testing::ElementsAre("4/4 items enabled", "3/3 items enabled", "3/3 items enabled",
                                                      "3/3 items enabled", "0/0 items enabled"));
            // One add button belongs to each tab and just the current tab's is shown, so a press
            // cannot open the wrong dialog.
            EXPECT_TRUE(screen->addButton("add_category")->isVisible());
            EXPECT_FALSE(screen->addButton("add_tasbih")->isVisible());
            shoot(&navigator, "tasbih_management_categories" + suffix(look));
            QWidget* list = screen->findChild<QScrollArea*>()->viewport();
            // 200 px to the left and 10 px down: clearly sideways, so it changes the tab rather
            // than scrolling the list.
            QTest::mousePress(list, Qt::LeftButton, {}, QPoint(300, 200));
            QTest::mouseRelease(list, Qt::LeftButton, {}, QPoint(100, 210));
            settlePage();
            EXPECT_EQ(screen->currentTab(), 1);
            EXPECT_EQ(screen->currentAddButton(), "add_tasbih");
            EXPECT_TRUE(screen->addButton("add_tasbih")->isVisible());
            shoot(&navigator, "tasbih_management_items" + suffix(look));
        }
        // Both keys now hold the wrong type, a text for a list and a number for the items, so the
        // load cannot succeed.
        Preferences::instance().setString("tasbih_enabled_items", "stored as text");
        Preferences::instance().setInt("tasbih_items", 5);
        {
            Navigator navigator;
            // The storage callback throws as well, so recovering from the bad values by way of the
            // storage cannot hide the failure.
            auto failing = std::make_shared<TasbihRepository>(std::make_shared<TasbihLocalStorage>(
                [](const QString&, const QString&, const QString&) { throw std::runtime_error("disk full"); }));
            _theme = showPhoneNavigator(navigator, look, QSize(420, 860));
            auto* screen = new TasbihManagementScreen(failing, haptics);
            navigator.push(Route::page(screen, {"tasbih_management", {}}));
            settlePage();
            EXPECT_TRUE(screen->isShowingError());
            shoot(&navigator, "tasbih_management_error" + suffix(look));
        }
    }
}

TEST(TasbihManagementText, ACardCountsWithTheNounThatAgrees)
{
    const struct {
        // The singular is used for exactly 1. Zero takes the plural, as do the larger counts.
        qint64 count;
        const char* line;
    } cases[] = {{1, "1 time • Morning"}, {0, "0 times • Morning"}, {33, "33 times • Morning"}, {100, "100 times • Morning"}};
    for (const auto& c : cases)
        EXPECT_EQ(TasbihManagementScreen::itemLine(c.count, QStringLiteral("Morning")), QString::fromUtf8(c.line)) << c.count;
}

TEST_F(TasbihScreens, LongNamesElideWithinTheirCardsAndTheControlsStayInPlace)
{
    addLongNamedCategoryAndDhikr(false);

    // One narrow phone width and one wide window, because a card may fit the first and still
    // stretch its controls out of place in the second.
    for (const int width : {430, 800}) {
        SCOPED_TRACE(width);
        Navigator navigator;
        _theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], QSize(width, 860));
        auto* screen = new TasbihManagementScreen(repository, haptics);
        navigator.push(Route::page(screen, {"tasbih_management", {}}));
        settlePage();
        for (const int tab : {0, 1}) {
            SCOPED_TRACE(tab);
            screen->setCurrentTab(tab);
            settlePage();
            QWidget* viewport = screen->findChild<QScrollArea*>()->viewport();
            // Built by a lambda called on the spot, so the list can be const. Hidden widgets are
            // skipped, since the tab that is not shown may have controls of its own with stale
            // positions.
            const QList<QWidget*> controls = [&] {
                QList<QWidget*> found;
                for (QWidget* more : screen->findChildren<QWidget*>(QStringLiteral("tasbihMore")))
                    if (more->isVisible())
                        found << more;
                for (AppSwitch* toggle : screen->findChildren<AppSwitch*>())
                    if (toggle->isVisible())
                        found << toggle;
                return found;
            }();
            ASSERT_FALSE(controls.isEmpty());
            for (QWidget* control : controls) {
                // Mapped into the viewport because the cards lie in scrolled content, where a
                // widget's own position says nothing about being cut off.
                const QRect inViewport(control->mapTo(viewport, QPoint(0, 0)), control->size());
                EXPECT_LE(inViewport.right(), viewport->width()) << control->accessibleName().toStdString();
                EXPECT_GE(inViewport.left(), viewport->width() / 2) << "the control stays at the card's right";
            }
            // Without this flag the loop would pass when it met no long label. It proves that at
            // least one was checked.
            bool sawElided = false;
            for (QLabel* plain : screen->findChildren<QLabel*>()) {
                auto* label = qobject_cast<ElidedLabel*>(plain);
                if (!label || !label->isVisible() || !label->fullText().contains(QStringLiteral("very long")))
                    continue;
                sawElided = true;
                EXPECT_TRUE(label->isElided());
                EXPECT_LE(label->mapTo(viewport, QPoint(label->width(), 0)).x(), viewport->width());
            }
            EXPECT_TRUE(sawElided);
        }
        shoot(&navigator, QStringLiteral("tasbih_management_long_names_%1").arg(width));
    }
}

TEST_F(TasbihScreens, TheAddAndEditDialogsFitTheWindowWithLongNames)
{
    const auto [categories, category, item] = addLongNamedCategoryAndDhikr(true);

    for (const int width : {430, 800}) {
        SCOPED_TRACE(width);
        Navigator navigator;
        _theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], QSize(width, 860));
        auto* screen = new TasbihManagementScreen(repository, haptics);
        navigator.push(Route::page(screen, {"tasbih_management", {}}));
        settlePage();
        const TasbihDialogs::Context context{screen, repository, haptics, {}};
        // Functions rather than dialogs, so that each one opens when its turn comes and the panels
        // do not lie on top of each other.
        const std::pair<const char*, std::function<AppDialog*()>> dialogs[] = {
            {"add_tasbih", [&] { return TasbihDialogs::showAddTasbih(context, categories); }},
            {"edit_tasbih", [&] { return TasbihDialogs::showEditTasbih(context, item, categories); }},
            {"add_category", [&] { return TasbihDialogs::showAddCategory(context); }},
            {"edit_category", [&] { return TasbihDialogs::showEditCategory(context, category); }},
        };
        for (const auto& [name, show] : dialogs) {
            SCOPED_TRACE(name);
            AppDialog* dialog = show();
            settlePage();
            QWidget* window = navigator.window();
            QWidget* panel = dialog->panel();
            const QRect panelInWindow(panel->mapTo(window, QPoint(0, 0)), panel->size());
            // The whole panel has to lie inside the window, including its top and bottom, which a
            // long description could push out.
            EXPECT_TRUE(QRect(QPoint(0, 0), window->size()).contains(panelInWindow))
                << panelInWindow.x() << "," << panelInWindow.y() << " " << panelInWindow.width() << "x" << panelInWindow.height();
            int fields = 0;
            for (QWidget* field : panel->findChildren<QWidget*>()) {
                // isVisibleTo asks about the chain up to the panel, so the answer does not depend
                // on whether the window itself is shown.
                if (!field->objectName().startsWith(QLatin1String("tasbihField_")) || !field->isVisibleTo(panel))
                    continue;
                ++fields;
                // Every field lies whole inside the panel's padding, none cut at its right.
                const QRect inPanel(field->mapTo(panel, QPoint(0, 0)), field->size());
                EXPECT_GE(inPanel.left(), 20) << field->objectName().toStdString();
                EXPECT_LE(inPanel.right(), panel->width() - 20) << field->objectName().toStdString();
            }
            // Guards against a loop that found no fields, which would make the bounds above pass
            // unchecked.
            EXPECT_GE(fields, 3);
            // The edit dialogs open filled with the long texts and the add dialogs open empty, so
            // the narrow edit dialogs are the ones worth a picture.
            if (width == 430 && QByteArray(name).startsWith("edit"))
                shoot(&navigator, QStringLiteral("tasbih_dialog_%1_long_names_430").arg(QLatin1String(name)));
            dialog->finish(false);
            settlePage();
        }
    }
}

TEST_F(TasbihScreens, AFailedSwitchOrDeleteShowsAnErrorAndChangesNothing)
{
    Navigator navigator;
    TasbihManagementScreen* screen = openManagement(navigator, kLightAndDarkLooks[0]);
    const TasbihItem item = awaitTask(repository->getItems())[0];
    // A second store on the same file that refuses writes. The screen has loaded by now, so just
    // the switch fails.
    Preferences readOnly(_dir.file("preferences.sqlite"), true);
    Preferences::setInstanceForTesting(&readOnly);
    awaitTask(screen->_toggleItemEnabled(item));
    // Restored before the first ASSERT, which may leave the test early while the read-only store
    // is about to be destroyed.
    Preferences::setInstanceForTesting(_preferences.get());
    ASSERT_NE(SnackBar::current(), nullptr);
    EXPECT_THAT(SnackBar::current()->message().toStdString(), testing::StartsWith("Could not switch this dhikr: "));
    // The dhikr was enabled at the start and must still be: the model may not keep a change that
    // was not stored.
    EXPECT_TRUE(screen->viewModel()->enabledItemIds().contains(item.id));
    // Feedback confirms a stored change, so the failed switch stays silent and the second one
    // gives a single light impact.
    EXPECT_TRUE(haptics->kinds.isEmpty());

    awaitTask(screen->_toggleItemEnabled(item));
    EXPECT_FALSE(screen->viewModel()->enabledItemIds().contains(item.id));
    EXPECT_EQ(haptics->kinds, QList<H>{H::lightImpact});
}

TEST_F(TasbihScreens, DialogsCheckTheirFieldsAndReportAFailedSave)
{
    for (const Look& look : kLightAndDarkLooks) {
        // The pass saves a dhikr and a category. Without clearing, the second look would end with
        // seven categories instead of six.
        Preferences::instance().clear();
        Navigator navigator;
        TasbihManagementScreen* screen = openManagement(navigator, look);
        screen->setCurrentTab(1);
        click(screen->addButton("add_tasbih"));
        QWidget* window = navigator.window();
        auto* name = window->findChild<QLineEdit*>("tasbihField_name");
        auto* target = window->findChild<QLineEdit*>("tasbihField_target");
        ASSERT_TRUE(name && target);
        EXPECT_EQ(window->findChild<QComboBox*>("tasbihField_category")->currentText(), "After Salah");
        target->setText("abc");
        // Looks for the button on each call and skips hidden ones, so it presses the dialog that
        // is open at that moment.
        const auto pressAdd = [&] {
            for (AppButton* button : window->findChildren<AppButton*>())
                if (button->label() == "Add" && button->isVisible())
                    click(button);
        };
        pressAdd();
        // Both messages appear after one press: a wrong name does not stop the target from being
        // checked.
        EXPECT_EQ(window->findChild<QLabel*>("tasbihError_name")->text(), "Please enter a name");
        EXPECT_EQ(window->findChild<QLabel*>("tasbihError_target")->text(), "Please enter a valid number");
        shoot(&navigator, "tasbih_dialog_add_invalid" + suffix(look));

        // A store that refuses writes: the dialog stays with what was typed.
        name->setText("<b>x</b>");
        target->setText("7");
        Preferences readOnly(_dir.file("preferences.sqlite"), true);
        Preferences::setInstanceForTesting(&readOnly);
        pressAdd();
        Preferences::setInstanceForTesting(_preferences.get());
        ASSERT_NE(SnackBar::current(), nullptr);
        EXPECT_THAT(SnackBar::current()->message().toStdString(), testing::StartsWith("Error adding tasbih: "));
        // The message shows the reason alone, without the technical prefix of an exception.
        EXPECT_THAT(SnackBar::current()->message().toStdString(), testing::Not(testing::HasSubstr("Exception: ")));
        EXPECT_EQ(name->text(), "<b>x</b>");
        // The same dialog, still holding the typed values, succeeds now that writes are possible
        // again. The field being gone afterwards shows that it closed.
        pressAdd();
        settlePage();
        EXPECT_EQ(window->findChild<QLineEdit*>("tasbihField_name"), nullptr);
        EXPECT_EQ(haptics->kinds.last(), H::lightImpact);
        const QList<QLabel*> labels = screen->findChildren<QLabel*>();
        const auto literal = std::find_if(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "<b>x</b>"; });
        ASSERT_NE(literal, labels.end());
        // A QLabel left on its automatic format would read this name as markup and draw a bold x.
        // Plain text shows it as typed.
        EXPECT_EQ((*literal)->textFormat(), Qt::PlainText);

        screen->setCurrentTab(0);
        click(screen->addButton("add_category"));
        EXPECT_EQ(window->findChild<QComboBox*>("tasbihField_icon")->currentData().toString(), "radio_button_checked");
        // The name field is found under the same object name as in the dhikr dialog. That is
        // unambiguous because the earlier dialog is gone, as checked above.
        window->findChild<QLineEdit*>("tasbihField_name")->setText("After Fajr");
        shoot(&navigator, "tasbih_dialog_category" + suffix(look));
        for (AppButton* button : window->findChildren<AppButton*>())
            if (button->label() == "Add" && button->isVisible())
                click(button);
        const QList<TasbihCategory> categories = awaitTask(repository->getCategories());
        // The five built-in categories and the new one, which takes the next order, 6.
        ASSERT_EQ(categories.size(), 6);
        EXPECT_EQ(categories.last().order, 6);
    }
}

} // namespace
