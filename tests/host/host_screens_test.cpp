#include "host/app_delegate.h"
#include "host/login_item.h"
#include "host/menubar_popover_view.h"
#include "host/status_item_model.h"

#include "platform/preferences/preferences.h"
#include "support/fake_clock.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// One moment to draw: a name for the screenshot, the clock's time and the stored pairs that belong
// to it.
struct PopoverScene {
    const char* name;
    QDateTime now;
    QHash<QString, QString> store;
};

// The text carries no zone, so it is plain wall-clock time: 14 March 2026 with 5 and 2 gives
// "2026-03-14T05:02:00.000".
QString screenTime(const QDate& day, int h, int m)
{
    return QDateTime(day, QTime(h, m)).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

QHash<QString, QString> screenDay(const QDate& day)
{
    return {{"fajr_time_raw", screenTime(day, 5, 2)}, {"dhuhr_time_raw", screenTime(day, 12, 11)},
        {"asr_time_raw", screenTime(day, 15, 0)}, {"maghrib_time_raw", screenTime(day, 18, 4)},
        {"isha_time_raw", screenTime(day, 19, 36)}, {"user_city", "London"}, {"hijri_date", "25 Ramadan 1447"}};
}

// The times of day are chosen so that the next prayer and the window's start differ. Before Fajr
// the window began the evening before, and after Isha the next prayer falls on the following day.
std::vector<PopoverScene> popoverScenes()
{
    const QDate saturday(2026, 3, 14);
    const QDate friday(2026, 3, 13);
    // Lays the scene's own pairs over the common day. The base is taken by value, so this changes
    // a copy, and a key present in both takes the later value.
    auto with = [](QHash<QString, QString> base, const QHash<QString, QString>& more) {
        for (auto it = more.begin(); it != more.end(); ++it)
            base.insert(it.key(), it.value());
        return base;
    };
    return {
        {"before_fajr", QDateTime(saturday, QTime(4, 31, 12), QTimeZone::utc()),
            with(screenDay(saturday), {{"next_prayer_name", "Fajr"}, {"next_prayer_time_raw", screenTime(saturday, 5, 2)},
                {"current_prayer", ""}, {"sky_scene", "Isha"}, {"window_start_time_raw", screenTime(saturday.addDays(-1), 19, 35)}})},
        {"morning", QDateTime(saturday, QTime(9, 14, 40), QTimeZone::utc()),
            with(screenDay(saturday), {{"next_prayer_name", "Dhuhr"}, {"next_prayer_time_raw", screenTime(saturday, 12, 11)},
                {"current_prayer", ""}, {"sky_scene", "Dhuhr"}, {"window_start_time_raw", screenTime(saturday, 6, 18)}})},
        {"jummah", QDateTime(friday, QTime(11, 20, 5), QTimeZone::utc()),
            with(screenDay(friday), {{"next_prayer_name", "Jummah"}, {"next_prayer_time_raw", screenTime(friday, 12, 11)},
                {"current_prayer", ""}, {"sky_scene", "Dhuhr"}, {"window_start_time_raw", screenTime(friday, 6, 20)},
                {"time_format_24h", "1"}})},
        {"maghrib", QDateTime(saturday, QTime(18, 31, 47), QTimeZone::utc()),
            with(screenDay(saturday), {{"next_prayer_name", "Isha"}, {"next_prayer_time_raw", screenTime(saturday, 19, 36)},
                {"current_prayer", "Maghrib"}, {"sky_scene", "Maghrib"}, {"window_start_time_raw", screenTime(saturday, 18, 4)}})},
        {"after_isha", QDateTime(saturday, QTime(22, 5, 0), QTimeZone::utc()),
            with(screenDay(saturday), {{"next_prayer_name", "Fajr"}, {"next_prayer_time_raw", screenTime(saturday.addDays(1), 5, 0)},
                {"current_prayer", "Isha"}, {"sky_scene", "Isha"}, {"window_start_time_raw", screenTime(saturday, 19, 36)}})},
    };
}

// A stored colour theme other than the built-in one, as the desktop's appearance sync writes it.
const QHash<QString, QString> kOceanTheme{{"desktop_theme_id", "ocean_blue"},
    {"desktop_text_light", "13243a"}, {"desktop_text2_light", "4a5d75"}, {"desktop_text3_light", "6b7c92"},
    {"desktop_raised_light", "f5f8fc"}, {"desktop_highlight_light", "1e6fb8"}, {"desktop_on_highlight_light", "ffffff"},
    {"desktop_positive_light", "1f8a70"}, {"desktop_text_dark", "e6eef8"}, {"desktop_text2_dark", "a2b4c8"},
    {"desktop_text3_dark", "74869c"}, {"desktop_raised_dark", "142233"}, {"desktop_highlight_dark", "6fb3f2"},
    {"desktop_on_highlight_dark", "08121e"}, {"desktop_positive_dark", "4cc3a0"}};

class HostScreens : public ::testing::Test {
protected:
    // Runs once for the suite, before any widget is drawn, so that the screenshots use the
    // registered fonts.
    static void SetUpTestSuite() { AppDelegate::registerFonts(); }

    // Replaces the whole store. Without the clear, the Friday scene's 24-hour choice or the ocean
    // theme's colours would leak into the next drawing. The local Preferences object is gone
    // before a view opens the file.
    void writeStore(const QHash<QString, QString>& pairs)
    {
        Preferences store(storePath);
        store.clear();
        for (auto it = pairs.begin(); it != pairs.end(); ++it)
            store.setString(it.key(), it.value());
    }

    TempDir dir;
    // Built from dir, which must therefore stay declared above it.
    QString storePath = dir.file("group.sqlite");
};

// Reports the login item as off and ignores changes, so drawing the menu leaves the user's real
// login settings alone.
class NoLoginItemForScreens final : public LoginItem {
public:
    bool isEnabled() const override { return false; }
    void setEnabled(bool) override {}
};

} // namespace

// Draws five scenes in two themes and two appearances, twenty pictures in all.
TEST_F(HostScreens, PopoverInEveryScene)
{
    for (const PopoverScene& scene : popoverScenes()) {
        FakeClock clock(scene.now);
        for (const bool themed : {false, true}) {
            QHash<QString, QString> pairs = scene.store;
            if (themed) {
                for (auto it = kOceanTheme.begin(); it != kOceanTheme.end(); ++it)
                    pairs.insert(it.key(), it.value());
            }
            // Written once per theme; the light and the dark view read the same pairs and differ
            // in the appearance value they are given, 1 or 2.
            writeStore(pairs);
            for (const bool dark : {false, true}) {
                PopoverVisibility visibility;
                MenuBarPopoverView view(visibility, {storePath, [dark] { return dark ? 2 : 1; }, [] { return false; }}, {});
                const QString name = QStringLiteral("host_popover_%1_%2_%3")
                                         .arg(QLatin1String(scene.name), themed ? "ocean" : "default", dark ? "dark" : "light");
                const QString path = saveScreenshot(&view, name);
                EXPECT_TRUE(QFileInfo::exists(path));
                EXPECT_TRUE(view.timerActive()) << "a shown popover refreshes every second";
                EXPECT_EQ(view.state().dark(), dark);
                EXPECT_EQ(view.state().themed(), themed);
                // The header's spoken label carries the countdown.
                const QList<QWidget*> children = view.findChildren<QWidget*>();
                // Searches by accessible name, so the check doesn't depend on the header's class
                // or position.
                const bool hasHeader = std::any_of(children.begin(), children.end(), [](QWidget* w) {
                    return w->accessibleName().startsWith(QLatin1String("Time until "));
                });
                EXPECT_TRUE(hasHeader);
                // Hidden before the next round builds its own view; at this point the timer
                // checked above is still running.
                view.hide();
            }
        }
    }
}

// The store is never written here, and gtest makes a new fixture for each test, so nothing is left
// from other scenes. At noon even Fajr must read as upcoming with a dash, because no time is known
// for it.
TEST_F(HostScreens, PopoverWithAnEmptyStore)
{
    FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(12, 0), QTimeZone::utc()));
    PopoverVisibility visibility;
    MenuBarPopoverView view(visibility, {storePath, [] { return 1; }, [] { return false; }}, {});
    saveScreenshot(&view, QStringLiteral("host_popover_empty_light"));
    QStringList rows;
    for (QWidget* child : view.findChildren<QWidget*>())
        if (child->accessibleName().endsWith(QLatin1String(", upcoming")))
            rows << child->accessibleName();
    EXPECT_EQ(rows, (QStringList{"Fajr, —, upcoming", "Dhuhr, —, upcoming", "Asr, —, upcoming", "Maghrib, —, upcoming",
                        "Isha, —, upcoming"}));
}

TEST_F(HostScreens, StatusRingAtThreeProgresses)
{
    QWidget strip;
    auto* layout = new QHBoxLayout(&strip);
    for (const bool darkPanel : {false, true}) {
        const QColor foreground = darkPanel ? Qt::white : Qt::black;
        // The two ends of the range and a value between them: an empty ring, a partial one and a
        // full one.
        for (const double progress : {0.0, 0.37, 1.0}) {
            StatusItemModel model;
            model.update(QStringLiteral("12m"), progress);
            // Drawn at four times the panel's size so that the ring's shape can be seen.
            const QImage icon = statusIconImage(model, foreground, 4, true);
            const QSizeF logical = icon.deviceIndependentSize();
            // The extra 32 pixels leave a margin of 16 on each side: a logical size of 22 by 22
            // gives 88 + 32 = 120 pixels.
            QImage framed((logical * 4).toSize() + QSize(32, 32), QImage::Format_ARGB32_Premultiplied);
            framed.fill(darkPanel ? QColor(0x202020) : QColor(0xECECEC));
            QPainter painter(&framed);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(QPointF(16, 16), logical * 4), icon);
            // Painting has to end before the image is turned into a pixmap.
            painter.end();
            auto* label = new QLabel();
            label->setPixmap(QPixmap::fromImage(framed));
            label->setFixedSize(framed.size());
            // The layout makes strip the label's parent, so strip deletes it.
            layout->addWidget(label);
        }
    }
    EXPECT_TRUE(QFileInfo::exists(saveScreenshot(&strip, QStringLiteral("host_status_ring"))));
}

TEST_F(HostScreens, StatusMenu)
{
    Preferences prefs(dir.file("prefs.sqlite"));
    // From here on, code that asks for the shared preferences gets this temporary store.
    Preferences::setInstanceForTesting(&prefs);
    {
        AppDelegate::Options options;
        options.storePath = storePath;
        options.loginItem = std::make_unique<NoLoginItemForScreens>();
        // Keeps the delegate out of the real panel; the menu is built directly below.
        options.useStatusArea = false;
        AppDelegate delegate(std::move(options));
        // Declared after the delegate it was built from, so the menu is destroyed first.
        std::unique_ptr<QMenu> menu(AppDelegate::buildStatusMenu(delegate));
        EXPECT_TRUE(QFileInfo::exists(saveScreenshot(menu.get(), QStringLiteral("host_status_menu"), menu->sizeHint())));
    }
    // The inner scope has already ended the delegate. Clearing the pointer now keeps later tests
    // from reaching prefs after this function returns.
    Preferences::setInstanceForTesting(nullptr);
}
