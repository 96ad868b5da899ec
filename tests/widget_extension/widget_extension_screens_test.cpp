// Every widget in every family at five moments of a day, light and dark, plus the
// empty and the stale store; and one review sheet with all of them side by side.
#include "tests/widget_extension/widget_test_support.h"
#include "widget_extension/day_ring_view.h"
#include "widget_extension/hijri_date_view.h"
#include "widget_extension/next_prayer_view.h"
#include "widget_extension/prayer_provider.h"
#include "widget_extension/widget_look.h"

#include "platform/preferences/preferences.h"
#include "support/fake_clock.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

using widgettest::kFriday;
using widgettest::kThursday;

namespace {

// name is both the caption on the sheet and the key into lastSays; path is what saveScreenshot
// returned and is loaded back from disk later.
struct WidgetShot {
    QString name;
    QString path;
};

// Day and time are combined in UTC, the zone StoredDay uses by default, so they compare directly
// with the stored times: 18:30 falls between Maghrib at 18:02 and Isha at 19:11.
struct ScreenMoment {
    const char* name;
    QDate day;
    QTime time;
};

// The names become part of the screenshot names and so of the lastSays keys. Renaming a row here
// means changing the expectations that look it up.
const ScreenMoment kScreenMoments[] = {
    {"before_fajr", kThursday, QTime(3, 0)},
    {"morning", kThursday, QTime(9, 0)},
    {"friday_noon", kFriday, QTime(13, 0)},
    {"maghrib", kThursday, QTime(18, 30)},
    {"after_isha", kThursday, QTime(22, 0)},
};

// Points the process-wide store at a file in a temporary directory, fills it like the host, and
// renders the widgets from it. A test sets the clock first, then publishes, then renders, because
// the providers take their entries from both.
class WidgetScreens : public ::testing::Test {
protected:
    WidgetScreens()
    {
        WidgetLook::registerFonts();
        // Fixes the locale so that the expected texts do not depend on the machine running the
        // test.
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        // path is already set here, since member initialisers run before the constructor body.
        WidgetStore::setPath(path);
    }
    // Runs before the members are destroyed, so the store stops pointing at the file before its
    // directory object goes away.
    ~WidgetScreens() override { WidgetStore::setPath(QString()); }

    // What the host would have stored for `day`, with the Hijri keys and a theme when asked.
    void publish(const QDate& day, bool withHijri = true)
    {
        // Starts from no file, because setString replaces only the keys it is given and a key from
        // an earlier scene would otherwise survive into this one.
        QFile::remove(path);
        Preferences store(path);
        // The defaults store all five prayers and sunrise in UTC but no next Fajr, so the "Fajr at
        // 04:42" expected after Isha has to be worked out from the day's own times.
        QHash<QString, QString> values = widgettest::StoredDay{day}.values();
        // Selects the 24-hour clock, which is why the expectations read 19:11 and not 7:11 PM.
        values.insert(QStringLiteral("time_format_24h"), QStringLiteral("1"));
        if (withHijri) {
            values.insert(QStringLiteral("hijri_day"), QStringLiteral("23"));
            values.insert(QStringLiteral("hijri_month_name"), QStringLiteral("Ramadan"));
            values.insert(QStringLiteral("hijri_month_ar"), QStringLiteral("رمضان"));
            values.insert(QStringLiteral("hijri_year"), QStringLiteral("1447"));
            values.insert(QStringLiteral("moon_illumination"), QStringLiteral("0.78"));
            values.insert(QStringLiteral("moon_waxing"), QStringLiteral("0"));
            values.insert(QStringLiteral("next_event_title"), QStringLiteral("1 Shawwal"));
            values.insert(QStringLiteral("next_event_days"), QStringLiteral("7"));
        }
        store.transaction([&] {
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                store.setString(it.key(), it.value());
        });
    }

    // Renders every widget at the clock's instant; returns the shots in sheet order.
    std::vector<WidgetShot> renderAll(const QString& prefix, bool dark)
    {
        std::vector<WidgetShot> shots;
        // front() needs a timeline with at least one entry, and that includes the scene where no
        // store file exists.
        const PrayerEntry entry = PrayerProvider().timeline().entries.front();
        // The ring gets an entry from its own provider, built with a different argument than the
        // default one above.
        const PrayerEntry ringEntry = PrayerProvider(600.0).timeline().entries.front();
        for (const WidgetFamily family : {WidgetFamily::small, WidgetFamily::medium, WidgetFamily::large}) {
            auto view = std::make_unique<NextPrayerWidgetView>(family);
            view->setDark(dark);
            view->setEntry(entry);
            const QString name = prefix + QStringLiteral("_next_prayer_") + familyText(family);
            shots.push_back({name, saveScreenshot(view.get(), name, widgetFamilySize(family))});
            // Descriptions pile up across calls, keyed by the full name, so each call needs its
            // own prefix or it overwrites earlier ones.
            lastSays.insert(name, view->accessibleDescription());
        }
        auto ring = std::make_unique<DayRingView>();
        ring->setDark(dark);
        ring->setEntry(ringEntry);
        shots.push_back({prefix + QStringLiteral("_day_ring"), saveScreenshot(ring.get(), prefix + QStringLiteral("_day_ring"), {170, 170})});
        lastSays.insert(prefix + QStringLiteral("_day_ring"), ring->accessibleDescription());
        auto hijri = std::make_unique<HijriDateView>();
        hijri->setDark(dark);
        hijri->setEntry(HijriProvider().timeline().entries.front());
        shots.push_back({prefix + QStringLiteral("_hijri_date"), saveScreenshot(hijri.get(), prefix + QStringLiteral("_hijri_date"), {170, 170})});
        lastSays.insert(prefix + QStringLiteral("_hijri_date"), hijri->accessibleDescription());
        return shots;
    }

    // The result becomes part of the screenshot name; a value other than small or medium reads as
    // large.
    static QString familyText(WidgetFamily family)
    {
        return family == WidgetFamily::small ? QStringLiteral("small") : family == WidgetFamily::medium ? QStringLiteral("medium") : QStringLiteral("large");
    }

    // Must stay declared before path, whose initialiser calls it; members are initialised in
    // declaration order.
    TempDir dir;
    QString path = dir.file(QStringLiteral("group.com.quillmark.velunor.sqlite"));
    // Accessible description of each rendered widget by shot name. value() gives a default string
    // for an unknown name, so a mistyped key fails its comparison and does not crash.
    QHash<QString, QString> lastSays;
};

// One row per scene, each widget at its own size, named underneath.
QString saveReviewSheet(const std::vector<std::vector<WidgetShot>>& rows)
{
    // Works in two passes with the same arithmetic: the first measures the sheet, the second
    // paints it. A change to the spacing in one pass has to be made in the other, or pictures run
    // off the edge.
    constexpr int gap = 16;
    constexpr int label = 18;
    int width = 0;
    // Starts with the top margin. Each row then adds its tallest image, the caption and a gap, so
    // a row 170 high takes 170 + 18 + 16 = 204 and the last gap is the bottom margin.
    int height = gap;
    for (const auto& row : rows) {
        int w = gap;
        int h = 0;
        for (const WidgetShot& shot : row) {
            // A file that cannot be loaded gives a null image of width and height 0, which takes
            // up only a gap.
            const QImage image(shot.path);
            w += image.width() + gap;
            h = std::max(h, image.height());
        }
        width = std::max(width, w);
        height += h + label + gap;
    }
    QImage sheet(width, height, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so the background must be filled before painting.
    sheet.fill(QColor(0x80, 0x86, 0x8c));
    QPainter painter(&sheet);
    painter.setFont(QFont(QStringLiteral("Inter"), 8));
    int y = gap;
    for (const auto& row : rows) {
        int x = gap;
        int h = 0;
        for (const WidgetShot& shot : row) {
            const QImage image(shot.path);
            painter.drawImage(x, y, image);
            // The caption starts 2 pixels under its own image, not under the tallest in the row,
            // and is clipped to the image's width.
            painter.drawText(QRect(x, y + image.height() + 2, image.width(), label), Qt::AlignLeft, shot.name);
            x += image.width() + gap;
            h = std::max(h, image.height());
        }
        y += h + label + gap;
    }
    // Painting has to be finished before the image is saved.
    painter.end();
    const QString out = TestEnv::outputDir(QStringLiteral("screens")) + QStringLiteral("/widgets_review_sheet.png");
    sheet.save(out);
    return out;
}

} // namespace

TEST_F(WidgetScreens, EveryWidgetAtFiveMomentsLightAndDarkEmptyAndStaleOnOneSheet)
{
    // Ends with 14 rows: five moments in light and dark make ten, then two empty and two stale.
    std::vector<std::vector<WidgetShot>> rows;
    for (const ScreenMoment& moment : kScreenMoments) {
        // Lives for one pass of the loop, so each moment is published and rendered under its own
        // clock.
        FakeClock clock(QDateTime(moment.day, moment.time, QTimeZone::utc()));
        publish(moment.day);
        for (const bool dark : {false, true}) {
            const QString prefix = QStringLiteral("widgets_%1_%2").arg(QString::fromLatin1(moment.name), dark ? QStringLiteral("dark") : QStringLiteral("light"));
            rows.push_back(renderAll(prefix, dark));
        }
    }
    EXPECT_EQ(lastSays.value("widgets_before_fajr_dark_next_prayer_small"), QStringLiteral("Next prayer Fajr at 04:42"));
    EXPECT_EQ(lastSays.value("widgets_morning_light_next_prayer_large"), QStringLiteral("Next prayer Dhuhr at 12:01"));
    // At 13:00 Friday's 12:01 prayer is over, so Asr is next.
    EXPECT_EQ(lastSays.value("widgets_friday_noon_dark_next_prayer_medium"), QStringLiteral("Next prayer Asr at 15:16"));
    EXPECT_EQ(lastSays.value("widgets_maghrib_dark_day_ring"), QStringLiteral("Next prayer Isha at 19:11"));
    EXPECT_EQ(lastSays.value("widgets_after_isha_light_day_ring"), QStringLiteral("Next prayer Fajr at 04:42"));
    EXPECT_EQ(lastSays.value("widgets_after_isha_dark_hijri_date"), QStringLiteral("23 Ramadan 1447"));

    {
        // Nothing published yet: every widget shows its empty state.
        FakeClock clock(QDateTime(kThursday, QTime(13, 0), QTimeZone::utc()));
        // The last moment's file is still there, and publish is not called in this block, so it
        // has to be removed by hand.
        QFile::remove(path);
        rows.push_back(renderAll(QStringLiteral("widgets_empty_dark"), true));
        rows.push_back(renderAll(QStringLiteral("widgets_empty_light"), false));
        EXPECT_EQ(lastSays.value("widgets_empty_dark_next_prayer_small"), QStringLiteral("Velunor. Open Velunor to load today’s times"));
        EXPECT_EQ(lastSays.value("widgets_empty_dark_day_ring"), QStringLiteral("—"));
        EXPECT_EQ(lastSays.value("widgets_empty_light_hijri_date"), QStringLiteral("Open Velunor to load today’s Hijri date"));
    }
    {
        // Yesterday's data on a Friday: the times move onto today and Dhuhr reads Jummah.
        FakeClock clock(QDateTime(kFriday, QTime(11, 0), QTimeZone::utc()));
        publish(kThursday);
        rows.push_back(renderAll(QStringLiteral("widgets_stale_dark"), true));
        rows.push_back(renderAll(QStringLiteral("widgets_stale_light"), false));
        EXPECT_EQ(lastSays.value("widgets_stale_dark_next_prayer_large"), QStringLiteral("Next prayer Jummah at 12:01"));
    }

    // Loads each picture back, which catches a screenshot that was never written.
    for (const auto& row : rows) {
        for (const WidgetShot& shot : row)
            EXPECT_FALSE(QImage(shot.path).isNull()) << shot.path.toStdString();
    }
    const QImage sheet(saveReviewSheet(rows));
    // The returned path says nothing about whether saving worked, but a sheet that failed to load
    // has height 0. Fourteen rows at least 170 high need 14 * 204 + 16 = 2872 pixels, well above
    // the 2380 asked for.
    EXPECT_GT(sheet.height(), 14 * 170);
}
