/*
 * Renders the desktop screens in light and dark looks at several window sizes, saves a screenshot
 * of each, and checks layout rules that can be measured, such as whole words in chips and labels
 * that are not cut. Tests load a view model for a fixed date and time, apply a look, host a screen
 * or shell, settle it and then shoot. Pages load asynchronously, so settling has to come before a
 * shot or a measurement. The pictures are only checked for being written, not compared with a
 * reference.
 */
#include "desktop_shell_support.h"

#include "lib/screen_looks.h"
#include "lib/text_size.h"
#include "support/screenshot.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/desktop_modal.h"
#include "ui/features/desktop/views/hijri_calendar_screen.h"
#include "ui/features/desktop/views/support_milestone_dialog.h"

#include <QFileInfo>

using namespace desktopshell;

namespace {

class ShellShots : public ::testing::Test, public ShellWorld {
protected:
    // QFileInfo reports size 0 for a file that does not exist, so one check covers both a failed
    // save and an empty picture.
    void shoot(const QString& name, QSize size)
    {
        const QString path = saveScreenshot(window.get(), name, size);
        EXPECT_GT(QFileInfo(path).size(), 0) << name.toStdString();
    }
};

TEST_F(ShellShots, OnboardingBothStepsWideAndNarrowInBothLooks)
{
    loadAt(at(wednesday, 10, 0));
    // The host's answer is set up before any onboarding screen is built, so it is ready whenever a
    // screen asks for it.
    menubarHost.answer(QStringLiteral("getLaunchAtLogin"), EncodableValue(false));
    for (const Look& look : kLightAndDarkLooks) {
        useTheme(look.theme, look.mode);
        for (const QSize size : {QSize(1280, 820), QSize(820, 900)}) {
            const QString suffix = QStringLiteral("%1_%2x%3").arg(QString::fromLatin1(look.label)).arg(size.width()).arg(size.height());
            // One screen is carried through three shots, so the order counts: useMyLocation() is
            // tried first, then finish() moves on to the setup step. The assertion stops the test
            // if that step was not reached, rather than saving a picture under the wrong name.
            DesktopOnboardingScreen* screen = host([this](QWidget* parent) {
                return new DesktopOnboardingScreen(vm.get(), [] {}, stayingOnboardingServices(), parent);
            }, size, true);
            shoot(QStringLiteral("onboarding_location_") + suffix, size);
            finish(screen->useMyLocation());
            settle();
            shoot(QStringLiteral("onboarding_location_refused_") + suffix, size);
            finish(screen->finish());
            settle();
            ASSERT_TRUE(screen->isSetupStep());
            shoot(QStringLiteral("onboarding_setup_") + suffix, size);
        }
    }
}

TEST_F(ShellShots, TheShellOnEachSection)
{
    loadAt(at(wednesday, 16, 20));
    const QSize size(1280, 820);
    for (const Look& look : kLightAndDarkLooks) {
        useTheme(look.theme, look.mode);
        DesktopShell* shell = showShell(size, true);
        for (const auto& [section, name] : {std::pair{DesktopSection::today, "today"},
                 std::pair{DesktopSection::hijriCalendar, "calendar"}, std::pair{DesktopSection::support, "support"},
                 std::pair{DesktopSection::settings, "preferences"}}) {
            shell->select(section);
            // Sections differ in how much queued work they start, so a fixed number of passes is
            // used here instead of waiting on one page's loading flag.
            for (int i = 0; i < 50; ++i)
                settle();
            shoot(QStringLiteral("shell_%1_%2").arg(QString::fromLatin1(name), QString::fromLatin1(look.label)), size);
        }
        // Set after the section loop, so that this look's section shots are taken before the
        // banner appears.
        shell->setAvailableUpdate(DesktopUpdate{QStringLiteral("2.1.0"), QUrl(QStringLiteral("https://example.org"))});
        shell->select(DesktopSection::today);
        settle();
        shoot(QStringLiteral("shell_update_banner_%1").arg(QString::fromLatin1(look.label)), size);
    }
}

// At the window's first size (and a wider one) a day's tag chip keeps its whole
// words, wrapping where the cell is narrow.
TEST_F(ShellShots, CalendarChipsKeepWholeWordsAtTheFirstWindowSize)
{
    // The cache is shared by the whole process. It is cleared here so that earlier tests cannot
    // supply the month's data, and again at the end so that this test leaves none behind.
    HijriCacheService::resetForTesting();
    loadAt(at(QDate(2026, 3, 4), 13, 0));
    for (const QSize size : {QSize(1080, 780), QSize(1280, 860)}) {
        for (const Look& look : kLightAndDarkLooks) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(size.width()).arg(QLatin1String(look.label)).toStdString());
            useTheme(look.theme, look.mode);
            DesktopShell* shell = showShell(size, true);
            shell->select(DesktopSection::hijriCalendar);
            for (int i = 0; i < 100; ++i)
                settle();
            shoot(QStringLiteral("calendar_chips_%1_%2").arg(size.width()).arg(QLatin1String(look.label)), size);
            int chips = 0;
            for (const CalendarDayCell* cell : shell->findChildren<CalendarDayCell*>()) {
                const QStringList tags = cell->texts().tags;
                // Days without a tag have no chip to check, and compact cells are exempt from the
                // rule.
                if (tags.isEmpty() || cell->isCompact())
                    continue;
                const std::optional<CalendarChip> chip = cell->chip();
                ASSERT_TRUE(chip) << tags.first().toStdString() << " shows no chip";
                ++chips;
                // Joining the lines with spaces must give back the tag. "White" and "day" pass,
                // while a break inside a word would add a space and a shortened word would lose
                // letters.
                EXPECT_EQ(chip->lines.join(QLatin1Char(' ')), tags.first()) << "cell " << cell->width() << "x" << cell->height() << " chip " << chip->box.width();
                EXPECT_TRUE(QRectF(cell->rect()).contains(chip->box)) << tags.first().toStdString();
            }
            // The loop passes when it finds no chips at all, so a minimum count proves that the
            // rule was really tested.
            EXPECT_GE(chips, 5);
        }
    }
    HijriCacheService::resetForTesting();
}

TEST(CalendarChipLayout, OneLineBesideThePaddingElseWrappedAcrossTheCell)
{
    // Line breaks depend on the width of the text, so the fonts are registered before any layout
    // is measured.
    AppFonts::registerAll();
    struct Case {
        const char* label;
        double cellWidth;
        int lines;
    };
    const Case cases[] = {
        {"Today", 90, 1},
        {"Jumu'ah", 64, 1},
        {"White day", 56, 2},
        {"Battle of Badr", 72, 2},
        {"Ramadan", 64, 1},
        {"Shawwal", 64, 1},
        {"Battle of Badr", 200, 1},
    };
    // The same label wraps or not by width alone: "Battle of Badr" takes two lines at 72 and one
    // at 200. The box keeps 3 pixels free on each side, so at 72 it must lie between 3 and 69, and
    // it rests on the given bottom of 100.
    for (const Case& c : cases) {
        const CalendarChip chip = CalendarChip::layout(QString::fromLatin1(c.label), c.cellWidth, 10, 100, 40);
        EXPECT_EQ(chip.lines.size(), c.lines) << c.label << " in " << c.cellWidth;
        EXPECT_EQ(chip.lines.join(QLatin1Char(' ')), QString::fromLatin1(c.label));
        EXPECT_GE(chip.box.left(), 3);
        EXPECT_LE(chip.box.right(), c.cellWidth - 3);
        EXPECT_DOUBLE_EQ(chip.box.bottom(), 100);
    }
    // No room below the date line: the chip starts there and runs lower.
    EXPECT_DOUBLE_EQ(CalendarChip::layout(QStringLiteral("Ramadan"), 90, 10, 50, 45).box.top(), 45);
}

TEST_F(ShellShots, TheCalendarInBothModesOnRamadanAndDhuAlHijjah)
{
    HijriCacheService::resetForTesting();
    struct Month {
        const char* name;
        QDate today;
    };
    for (const Month& month : {Month{"ramadan", QDate(2026, 3, 4)}, Month{"dhu_al_hijjah", QDate(2026, 5, 27)}}) {
        loadAt(at(month.today, 13, 0));
        for (const Look& look : kLightAndDarkLooks) {
            useTheme(look.theme, look.mode);
            for (const QSize size : {QSize(1280, 860), QSize(900, 760)}) {
                for (const HijriCalendar::Mode mode : {HijriCalendar::Mode::hijri, HijriCalendar::Mode::gregorian}) {
                    // The screen gets a loader that answers at once with a record made for the
                    // requested date. The city is taken by value, so the coroutine has its own
                    // copy and does not depend on the caller's string.
                    HijriCalendarScreen* screen = host([this](QWidget* parent) {
                        return new HijriCalendarScreen(vm.get(), [](QString city, QString, QDate date) -> QCoro::Task<PrayerDayRecord> {
                            co_return todaytest::dayRecord(date, city);
                        }, parent);
                    }, size, true);
                    // Stops as soon as loading ends, and the limit of 100 passes keeps a stuck
                    // load from hanging the test.
                    for (int i = 0; i < 100 && screen->isLoading(); ++i)
                        settle();
                    // The screen is shot in hijri mode without any switch. Changing to gregorian
                    // can start another load, so the wait is repeated before a day is selected.
                    if (mode == HijriCalendar::Mode::gregorian) {
                        screen->setMode(mode);
                        for (int i = 0; i < 100 && screen->isLoading(); ++i)
                            settle();
                    }
                    // Picks a day other than today, for example 6 March when today is 4 March, so
                    // the picture shows the two markings apart.
                    screen->selectDay(month.today.addDays(2));
                    for (int i = 0; i < 20; ++i)
                        settle();
                    shoot(QStringLiteral("calendar_%1_%2_%3_%4")
                              .arg(QString::fromLatin1(month.name),
                                  mode == HijriCalendar::Mode::hijri ? QStringLiteral("hijri") : QStringLiteral("gregorian"),
                                  QString::fromLatin1(look.label))
                              .arg(size.width()),
                        size);
                }
            }
        }
        // The view model was loaded for this month's date. It is disposed before being released,
        // so the next month starts from a new loadAt().
        vm->dispose();
        vm.reset();
    }
    HijriCacheService::resetForTesting();
}

TEST_F(ShellShots, TheMilestoneDialog)
{
    loadAt(at(wednesday, 10, 0));
    const QSize size(1280, 820);
    for (const Look& look : kLightAndDarkLooks) {
        useTheme(look.theme, look.mode);
        DesktopShell* shell = showShell(size, true);
        auto answer = std::make_shared<std::optional<bool>>();
        // The dialog's coroutine stays suspended until an answer comes, long after this temporary
        // lambda is gone. The shell and the result holder are therefore passed as parameters,
        // which are copied into the coroutine frame, and not captured; the shared pointer keeps
        // the result's storage alive until it is written.
        detached([](QWidget* context, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
            const std::optional<bool> result = co_await SupportMilestoneDialog::show(context, 30);
            *out = result;
        }(shell, answer));
        settle();
        ASSERT_NE(window->findChild<DesktopModal*>(), nullptr);
        shoot(QStringLiteral("milestone_dialog_%1").arg(QString::fromLatin1(look.label)), size);
        // Closes the dialog without an answer, which lets the waiting coroutine finish before the
        // next look is shown.
        window->findChild<DesktopModal*>()->finish(std::nullopt);
        settle();
    }
}

} // namespace

// At the largest text size the window offers, every word of the shell, Today,
// the Calendar and Preferences still shows in the narrowest window the program
// allows: labels fit or wrap, the sidebar keeps whole section names, chips keep
// whole words, no page is wider than its view.
TEST_F(ShellShots, EveryWordShowsAtTheLargestTextSize)
{
    // Set before the shell is built, so the widgets are measured at this scale from the start.
    // With a largest font scale of 1.0 it is 1.0 / 0.8 = 1.25.
    const TextScaleForTest largest(DesktopApp::textScaleFor(ThemeProvider::maxFontScale, 1.0));
    loadAt(at(wednesday, 16, 20));
    // The main window's smallest size.
    const QSize size(940, 680);
    for (const Look& look : kLightAndDarkLooks) {
        useTheme(look.theme, look.mode);
        DesktopShell* shell = showShell(size, true);
        for (const auto& [section, name] : {std::pair{DesktopSection::today, "today"},
                 std::pair{DesktopSection::hijriCalendar, "calendar"}, std::pair{DesktopSection::settings, "preferences"}}) {
            SCOPED_TRACE(std::string(name) + " " + look.label);
            shell->select(section);
            for (int i = 0; i < 50; ++i)
                settle();
            shoot(QStringLiteral("largest_text_shell_%1_%2").arg(QString::fromLatin1(name), QString::fromLatin1(look.label)), size);
            // A page that needs more room than the window would make the window grow past the screen's edge.
            EXPECT_EQ(window->size(), size);
            // A name shortened to fit would differ from the full label, so equality means the
            // sidebar shows whole names.
            for (const SidebarNavItem* item : shell->sidebar()->findChildren<SidebarNavItem*>())
                EXPECT_EQ(item->shownLabel(), item->label());
            { const QStringList cut = clippedLabels(shell); EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString(); }
            { const QStringList cut = squeezedDesktopTexts(shell); EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString(); }
        }
    }
}
