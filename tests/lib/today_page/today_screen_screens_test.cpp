/*
 * Renders the today page for chosen moments, themes and window sizes and saves a picture of each.
 * Every picture gets a fresh world: theme and clock are set first, then the view model loads, then
 * the page is shown at the wanted size. Nothing is compared with a stored image; the checks cover
 * the page state in the scene loop, the compact cards in the small window, and that each saved
 * file has content.
 */
#include "today_page_support.h"

#include "engine/guarded_zone.h"
#include "support/screenshot.h"

#include <QFileInfo>

using namespace todaypage;
using TodayPage::State;

namespace {

// The state is both input and expectation: reconnect and loading make the loop below prepare the
// world differently, and the page must then report that same state.
struct Scene {
    const char* name;
    QDate day;
    int hour;
    int minute;
    State state;
};

const Scene kScenes[] = {
    {"before_fajr", wednesday, 4, 10, State::schedule},
    {"morning", wednesday, 9, 0, State::schedule},
    {"friday_noon", friday, 12, 5, State::schedule},
    {"after_isha", wednesday, 21, 0, State::schedule},
    {"loading", wednesday, 10, 0, State::loading},
    {"reconnect", wednesday, 10, 0, State::reconnect},
};

struct TodayLook {
    const char* theme;
    ThemeMode mode;
    const char* label;
};

const TodayLook kLooks[] = {
    {"emerald_teal", ThemeMode::light, "emerald_light"},
    {"midnight_indigo", ThemeMode::dark, "indigo_dark"},
};

const QSize kSizes[] = {{1280, 800}, {1000, 700}, {960, 800}};

TEST(TodayScreenShots, EveryStateAtEverySizeInBothLooks)
{
    for (const Scene& scene : kScenes) {
        for (const TodayLook& look : kLooks) {
            for (const QSize size : kSizes) {
                TodayPageWorld world;
                world.useTheme(look.theme, look.mode);
                world.clock.setNow(at(scene.day, scene.hour, scene.minute));
                if (scene.state == State::reconnect)
                    world.prefs->remove(QStringLiteral("user_city"));
                // Nothing here completes this gate, so the load is started detached and not
                // awaited; waiting for its end would hang this scene.
                if (scene.state == State::loading)
                    world.gate = Completer<void>();
                world.vm = std::make_unique<TodayViewModel>(world.collaborators());
                detached(world.vm->load());
                settle();
                TodayScreen& screen = world.show(size);
                // The two-string arg() fills %1 and %2 in one go, giving for example
                // "today_friday_noon_emerald_light_1280x800". Scene names and look labels must
                // stay unique, or two pictures share a name.
                const QString name = QStringLiteral("today_%1_%2_%3x%4")
                                         .arg(QString::fromLatin1(scene.name), QString::fromLatin1(look.label))
                                         .arg(size.width())
                                         .arg(size.height());
                EXPECT_EQ(screen.state(), scene.state) << name.toStdString();
                const QString path = saveScreenshot(world.host.get(), name, size);
                EXPECT_GT(QFileInfo(path).size(), 0) << name.toStdString();
            }
        }
    }
}

// A third colour theme in both modes, in the afternoon with the Asr sky.
TEST(TodayScreenShots, AnotherThemeInTheAfternoon)
{
    // Needs at least three themes in the list.
    const AppTheme& third = AppThemes::themes().at(2);
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        TodayPageWorld world;
        world.useTheme(third.id.toLatin1().constData(), mode);
        world.loadAt(at(wednesday, 16, 20));
        world.show(QSize(1280, 800));
        const QString name = QStringLiteral("today_afternoon_%1_%2").arg(third.id, mode == ThemeMode::dark ? "dark" : "light");
        EXPECT_GT(QFileInfo(saveScreenshot(world.host.get(), name, QSize(1280, 800))).size(), 0);
    }
}

} // namespace

namespace {

// A small window: compact prayer cards, no Arabic in the hero, a page that scrolls.
TEST(TodayScreenShots, SmallWindow)
{
    TodayPageWorld world;
    world.loadAt(at(wednesday, 16, 20));
    TodayScreen& screen = world.show(QSize(720, 520));
    EXPECT_TRUE(screen.schedule()->cards().first()->isCompact());
    EXPECT_GT(QFileInfo(saveScreenshot(world.host.get(), QStringLiteral("today_small_720x520"), QSize(720, 520))).size(), 0);
}

} // namespace
