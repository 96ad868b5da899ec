/*
 * Checks the path from a timeline plan to a widget on the desktop. TimelineHost asks a callback
 * for a plan, shows entries by index as their dates come, and asks again at the plan's reload
 * date. VelunorWidgetBundle builds the hosts and windows for the chosen widgets, and WidgetWindow
 * ticks while a countdown is shown. Time moves through FakeClock, which fires due timers as it is
 * set forward; palette changes and bundle reloads also need the Qt event loop to run. The palette
 * and the message handler belong to the whole process, so tests that change them put them back.
 */
#include "tests/widget_extension/widget_test_support.h"
#include "widget_extension/next_prayer_view.h"
#include "widget_extension/timeline_host.h"
#include "widget_extension/widget_bundle.h"
#include "widget_extension/widget_window.h"
#include "platform/preferences/preferences.h"

#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include <gtest/gtest.h>

using widgettest::at;
using widgettest::kFriday;
using widgettest::kThursday;

namespace {

// Stands in for a provider and a view: answers prepared plans and records each request's
// instant and every index shown, in order.
struct RecordingWidget {
    std::vector<TimelineHost::Plan> plans;
    std::vector<QDateTime> requestedAt;
    std::vector<std::pair<int, QDateTime>> shown; // index, instant

    TimelineHost::Plan request()
    {
        requestedAt.push_back(AppClock::now());
        // requestedAt has just grown, so its size minus one is this request's index: the first
        // request gets plan 0, the second plan 1, and requests beyond the last plan repeat it. At
        // least one plan must be set, or at() throws.
        return plans.at(std::min(plans.size() - 1, requestedAt.size() - 1));
    }
};

} // namespace

TEST(TimelineHostTest, ShowsEachEntryAtItsDateAndAsksAgainAtTheReloadDate)
{
    FakeClock clock(at(kThursday, 13, 0));
    RecordingWidget widget;
    // A plan is its entry dates followed by the date to ask again. 15:16 stands at both index 1
    // and index 2.
    widget.plans.push_back({{at(kThursday, 13, 0), at(kThursday, 15, 16), at(kThursday, 15, 16), at(kThursday, 18, 2)}, at(kThursday, 20, 0)});
    widget.plans.push_back({{at(kThursday, 20, 0), at(kThursday, 21, 0)}, at(kThursday.addDays(1), 0, 1)});
    // The callbacks hold widget by reference, so it is declared before the host and outlives it.
    TimelineHost host([&] { return widget.request(); }, [&](int i) { widget.shown.push_back({i, AppClock::now()}); });
    host.reload();

    // One jump passes the entries at 15:16 and 18:02 and the reload at 20:00. The fake clock
    // stands at each timer's own time when it fires, so the recorded instants are exact. The
    // second plan's 21:00 entry is still ahead.
    clock.setNow(at(kThursday, 20, 30));
    // Two entries of one date: the later of them is the one that shows.
    const std::vector<std::pair<int, QDateTime>> expected{{0, at(kThursday, 13, 0)}, {2, at(kThursday, 15, 16)}, {3, at(kThursday, 18, 2)},
        {0, at(kThursday, 20, 0)}};
    EXPECT_EQ(widget.shown, expected);
    EXPECT_EQ(widget.requestedAt, std::vector<QDateTime>({at(kThursday, 13, 0), at(kThursday, 20, 0)}));
    EXPECT_EQ(host.reloadAfter(), at(kThursday.addDays(1), 0, 1));
}

TEST(TimelineHostTest, AReloadFromTheHostReplacesTheTimelineAtOnce)
{
    FakeClock clock(at(kThursday, 13, 0));
    RecordingWidget widget;
    widget.plans.push_back({{at(kThursday, 13, 0), at(kThursday, 15, 16)}, at(kThursday, 20, 0)});
    widget.plans.push_back({{at(kThursday, 13, 5), at(kThursday, 14, 0)}, at(kThursday, 21, 0)});
    TimelineHost host([&] { return widget.request(); }, [&](int i) { widget.shown.push_back({i, AppClock::now()}); });
    host.reload();
    clock.setNow(at(kThursday, 13, 5));
    // Replacing the plan also cancels its timers, both the 15:16 entry and the 20:00 reload; the
    // count of pending timers below would be higher if either survived.
    host.reload();
    clock.setNow(at(kThursday, 15, 30));
    // The old timeline's 15:16 entry never shows; the new one's 14:00 does.
    const std::vector<std::pair<int, QDateTime>> expected{{0, at(kThursday, 13, 0)}, {0, at(kThursday, 13, 5)}, {1, at(kThursday, 14, 0)}};
    EXPECT_EQ(widget.shown, expected);
    EXPECT_EQ(widget.requestedAt.size(), 2u);
    EXPECT_EQ(clock.pendingTimers(), 1) << "only the reload at 21:00 is left";
}

TEST(TimelineHostTest, EntriesOfTheFutureShowTheFirstUntilTheyFallDue)
{
    FakeClock clock(at(kThursday, 13, 0));
    RecordingWidget widget;
    // With both entries ahead of 13:00 nothing is due yet, so index 0 shows at once instead of
    // leaving the widget without an entry. It is not shown a second time at 14:00.
    widget.plans.push_back({{at(kThursday, 14, 0), at(kThursday, 15, 0)}, at(kThursday, 20, 0)});
    TimelineHost host([&] { return widget.request(); }, [&](int i) { widget.shown.push_back({i, AppClock::now()}); });
    host.reload();
    clock.setNow(at(kThursday, 15, 0));
    const std::vector<std::pair<int, QDateTime>> expected{{0, at(kThursday, 13, 0)}, {1, at(kThursday, 15, 0)}};
    EXPECT_EQ(widget.shown, expected);
}

TEST(WidgetWindowTicking, ASecondsTickRunsOnlyWhileACountdownIsShown)
{
    // The clock starts 250 ms past a whole second, so the first tick is due after 750 ms, not
    // 1000.
    FakeClock clock(QDateTime(kThursday, QTime(13, 0, 0, 250), QTimeZone::utc()));
    auto* view = new NextPrayerWidgetView(WidgetFamily::small);
    WidgetWindow window(view, WidgetFamily::small, QStringLiteral("test"), nullptr);
    EXPECT_EQ(window.size(), QSize(170, 170));
    const PrayerSchedule schedule = PrayerSchedule::load(widgettest::StoredDay{kThursday}.snapshot());
    view->setEntry(PrayerEntry{at(kThursday, 13, 0), schedule, schedule.moment(at(kThursday, 13, 0))});
    window.refreshTicking();
    EXPECT_FALSE(window.isTicking()) << "a hidden window sets no timer";

    // Lets show() make the window visible to Qt without putting it on the screen, so it has to be
    // set before show().
    window.setAttribute(Qt::WA_DontShowOnScreen, true);
    window.show();
    EXPECT_TRUE(window.isTicking());
    // The tick falls on the whole second.
    clock.advanceMs(749);
    EXPECT_EQ(clock.pendingTimers(), 1);
    // This last millisecond reaches 13:00:01.000. The tick fires and arms a new timer, so the
    // count is 1 again although the timer is a different one.
    clock.advanceMs(1);
    EXPECT_EQ(clock.pendingTimers(), 1) << "re-armed for the following second";
    EXPECT_TRUE(window.isTicking());

    // An empty schedule has no next prayer and so nothing to count down to: the pending timer is
    // dropped even though the window is still visible.
    const PrayerSchedule empty;
    view->setEntry(PrayerEntry{AppClock::now(), empty, empty.moment(AppClock::now())});
    window.refreshTicking();
    EXPECT_FALSE(window.isTicking());
    EXPECT_EQ(clock.pendingTimers(), 0);

    view->setEntry(PrayerEntry{at(kThursday, 13, 0), schedule, schedule.moment(at(kThursday, 13, 0))});
    window.refreshTicking();
    EXPECT_TRUE(window.isTicking());
    // Hiding alone stops the tick, with no call to refreshTicking.
    window.hide();
    EXPECT_FALSE(window.isTicking());
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(WidgetChoices, TheCommandLineNamesWidgetsAndFamilies)
{
    QString error;
    // A name without a family means small, the space after a comma is ignored, and a widget may be
    // named twice. The order given is kept.
    const auto chosen = parseWidgetChoices(QStringLiteral("next-prayer:large, day-ring,hijri-date,next-prayer"), &error);
    ASSERT_TRUE(chosen.has_value()) << error.toStdString();
    const std::vector<WidgetChoice> expected{{QStringLiteral("VelunorNextPrayerWidget"), WidgetFamily::large},
        {QStringLiteral("VelunorDayRingWidget"), WidgetFamily::small}, {QStringLiteral("VelunorHijriDateWidget"), WidgetFamily::small},
        {QStringLiteral("VelunorNextPrayerWidget"), WidgetFamily::small}};
    EXPECT_EQ(*chosen, expected);

    struct Case {
        const char* text;
        const char* error;
    };
    // A refusal returns no value and puts its reason in the message. Families are checked per
    // widget: large is accepted for next-prayer above but refused for day-ring here.
    const Case refused[] = {
        {"clock", "Unknown widget \"clock\": choose next-prayer, day-ring or hijri-date."},
        {"day-ring:large", "The widget \"day-ring\" has no family \"large\"."},
        {"next-prayer:huge", "The widget \"next-prayer\" has no family \"huge\"."},
        {"", "No widget chosen."},
    };
    for (const Case& c : refused) {
        QString message;
        EXPECT_FALSE(parseWidgetChoices(QString::fromLatin1(c.text), &message).has_value()) << c.text;
        EXPECT_EQ(message, QString::fromLatin1(c.error));
    }
}

TEST(WidgetBundleAppearance, ADesktopPaletteChangeSwitchesEveryViewWithoutANewTimeline)
{
    FakeClock clock(at(kThursday, 13, 0));
    const QPalette original = QApplication::palette();
    VelunorWidgetBundle bundle({{QStringLiteral("VelunorNextPrayerWidget"), WidgetFamily::large},
                                   {QStringLiteral("VelunorHijriDateWidget"), WidgetFamily::small}},
        false, nullptr);
    bundle.reloadAllTimelines();
    bundle.followDesktopAppearance();
    QApplication::setPalette(QPalette(QColor(0x20, 0x20, 0x20)));
    // The palette change reaches the views through events, so isDark is read after the loop has
    // run.
    QCoreApplication::processEvents();
    for (WidgetWindow* window : bundle.windows())
        EXPECT_TRUE(window->view()->isDark());
    QApplication::setPalette(QPalette(QColor(0xF0, 0xF0, 0xF0)));
    QCoreApplication::processEvents();
    for (WidgetWindow* window : bundle.windows())
        EXPECT_FALSE(window->view()->isDark());
    // The single request comes from the reload before the palette changes; switching between dark
    // and light asks for no new plan.
    for (TimelineHost* host : bundle.hosts())
        EXPECT_EQ(host->requests(), 1);
    QApplication::setPalette(original);
}

// Widgets never placed by the user open side by side at the right edge; one
// the user placed keeps its place.
TEST(WidgetBundlePlacement, UnplacedWidgetsNeverOverlapAndARememberedPlaceStands)
{
    FakeClock clock(at(kThursday, 13, 0));
    TempDir dir;
    Preferences places(dir.file(QStringLiteral("places.sqlite")));
    // The key joins the widget's kind and family with an underscore, and the value is x,y. It is
    // stored before the bundle is built, because the windows already have their places after
    // construction.
    places.setString(QStringLiteral("VelunorDayRingWidget_small"), QStringLiteral("40,50"));
    VelunorWidgetBundle bundle({{QStringLiteral("VelunorNextPrayerWidget"), WidgetFamily::large},
                                   {QStringLiteral("VelunorNextPrayerWidget"), WidgetFamily::medium},
                                   {QStringLiteral("VelunorDayRingWidget"), WidgetFamily::small},
                                   {QStringLiteral("VelunorHijriDateWidget"), WidgetFamily::small},
                                   {QStringLiteral("VelunorNextPrayerWidget"), WidgetFamily::small}},
        false, &places);

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const std::vector<WidgetWindow*>& windows = bundle.windows();
    EXPECT_EQ(windows[2]->pos(), QPoint(40, 50));
    for (size_t i = 0; i < windows.size(); ++i) {
        // The remembered window may lie across another one, so it is left out of both loops. The
        // rest must lie within the available screen area and are compared once per pair.
        if (i == 2)
            continue;
        EXPECT_TRUE(area.contains(windows[i]->geometry())) << i;
        for (size_t j = i + 1; j < windows.size(); ++j)
            if (j != 2)
                EXPECT_FALSE(windows[i]->geometry().intersects(windows[j]->geometry())) << i << " and " << j;
    }
    // The first widget named stands rightmost. Both sides use QRect::right(), which is left +
    // width - 1, so the gap is exactly 24 pixels.
    EXPECT_EQ(windows[0]->geometry().right(), area.right() - 24);
}

TEST(WidgetBundleReload, RequestsArrivingTogetherBuildEachTimelineOnce)
{
    FakeClock clock(at(kThursday, 13, 0));
    VelunorWidgetBundle bundle({{QStringLiteral("VelunorNextPrayerWidget"), WidgetFamily::small},
                                   {QStringLiteral("VelunorDayRingWidget"), WidgetFamily::small}},
        false, nullptr);
    // Six calls made before the event loop runs end in a single build. Once that has run, a later
    // call leads to a new one, hence the 2 below.
    for (int i = 0; i < 6; ++i)
        bundle.reloadAllTimelines();
    QCoreApplication::processEvents();
    for (TimelineHost* host : bundle.hosts())
        EXPECT_EQ(host->requests(), 1);
    bundle.reloadAllTimelines();
    QCoreApplication::processEvents();
    for (TimelineHost* host : bundle.hosts())
        EXPECT_EQ(host->requests(), 2);
}

namespace {

QStringList& placeWarnings()
{
    // A message handler is a plain function pointer, so the lambda that collects lines cannot
    // capture a local list and writes to this static one.
    static QStringList lines;
    return lines;
}

} // namespace

TEST(WidgetPlaces, AnUnusablePlacesFileNeverEndsTheProgramAndIsToldOnce)
{
    // The list outlives the test, so lines from an earlier run in the same process would otherwise
    // be counted.
    placeWarnings().clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& line) {
        if (line.contains(QStringLiteral("Widget places")))
            placeWarnings() << line;
    });
    FakeClock clock(at(kThursday, 13, 0));
    TempDir dir;
    // A folder where the file cannot be made.
    QFile blocker(dir.file(QStringLiteral("not-a-folder")));
    // A plain file now stands where the path below needs a folder, so the database cannot be
    // created there and openWidgetPlaces returns null instead of throwing.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    std::unique_ptr<Preferences> none;
    EXPECT_NO_THROW(none = openWidgetPlaces(dir.file(QStringLiteral("not-a-folder/widgets.sqlite"))));
    EXPECT_FALSE(none);

    // A file that opens but cannot be written.
    const QString path = dir.file(QStringLiteral("places.sqlite"));
    { Preferences create(path); create.setString(QStringLiteral("x"), QStringLiteral("y")); }
    Preferences readOnly(path, true);
    VelunorWidgetBundle bundle({{QStringLiteral("VelunorDayRingWidget"), WidgetFamily::small}}, false, &readOnly);
    WidgetWindow* window = bundle.windows().front();
    // Two rounds are sent, so a warning repeated on each release would bring the count above one.
    for (int drag = 0; drag < 2; ++drag) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), window->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), window->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
            Qt::NoButton, Qt::NoModifier);
        EXPECT_NO_THROW(QCoreApplication::sendEvent(window, &press));
        EXPECT_NO_THROW(QCoreApplication::sendEvent(window, &release));
    }
    qInstallMessageHandler(previous);
    // One line in total has to cover the failed open and both rounds of mouse events.
    EXPECT_EQ(placeWarnings().size(), 1) << placeWarnings().join('\n').toStdString();
}
