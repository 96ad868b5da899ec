/*
 * Renders the Hijri calendar and the prayer calendar on fixed dates in March 2026, in each light
 * and dark look, checks their state and saves a screenshot of each scene. Every pass builds a new
 * world with a frozen time and a theme, then the page, and drains the event loop before reading
 * anything, since the pages load asynchronously. The prayer calendar gets its day records,
 * completion flags and rest days from replacements installed in static hooks, which must be set
 * before the page is built and cleared after each pass.
 */
#include "lib/calendars/phone_calendars_support.h"
#include "lib/screen_looks.h"
#include "lib/text_size.h"

#include "data/repositories/rest_day_source.h"
#include "data/services/prayer_time_calculator.h"
#include "data/services/user_profile_service.h"
#include "screens/hijri_calendar_screen.h"
#include "screens/hijri_month_grid.h"
#include "screens/prayer_calendar_screen.h"
#include "support/screenshot.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/app_screen.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Matches the accessible name exactly, not the painted text, so a widget without such a name is
// not found. Only widgets hidden themselves are skipped.
bool showsText(const QWidget* root, const QString& text)
{
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        if (widget->accessibleName() == text && !widget->isHidden())
            return true;
    }
    return false;
}

TEST(PhoneCalendarScreens, HijriCalendarInRamadan)
{
    struct Scene {
        const char* name;
        QDate selected;
        double sheet;
        const char* event; // empty: none
    };
    // 16 March 2026 is 27 Ramadan 1447, 13 March is a Friday, and 9 March is a Monday with no
    // event. March runs from Ramadan into Shawwal, hence the double month title.
    const Scene scenes[] = {
        {"laylat_al_qadr", QDate(2026, 3, 16), 0.35, "Laylat al-Qadr (Potential)"},
        {"jumuah_sheet_open", QDate(2026, 3, 13), 0.6, "Jumu'ah (Friday)"},
        {"plain_day", QDate(2026, 3, 9), 0.35, ""},
    };
    for (const Scene& scene : scenes) {
        for (const Look& look : kLightAndDarkLooks) {
            SCOPED_TRACE(std::string(scene.name) + " " + look.label);
            CalendarWorld world(QDateTime(QDate(2026, 3, 6), QTime(10, 0), calendarLondon));
            world.useTheme(look.theme, look.mode);
            world.prefs->setString("user_country", "United Kingdom");
            QWidget* host = world.host(QSize(400, 860));
            auto* screen = new phone::HijriCalendarScreen(host);
            screen->resize(400, 860);
            world.drain();
            screen->_selectDate(scene.selected);
            screen->setSheetFraction(scene.sheet);
            world.drain();
            world.drain();

            EXPECT_EQ(screen->hijriMonthTitle(), "Ramadan / Shawwal");
            EXPECT_EQ(screen->hijriYearTitle(), "1447");
            EXPECT_EQ(screen->arabicMonthTitle(), "رمضان / شوال");
            // Stops the test here if the grid is missing or not loaded, because the next checks
            // dereference it.
            ASSERT_TRUE(screen->grid() && screen->grid()->isLoaded());
            // 27 Ramadan carries the deep purple marks, a plain Friday the indigo ones.
            EXPECT_EQ(screen->grid()->cellLook(16).dot, QColor(0xFF673AB7));
            EXPECT_EQ(screen->grid()->cellLook(27).dot, QColor(0xFF3F51B5));
            EXPECT_TRUE(showsText(screen, "March 2026"));
            if (QString(scene.event).isEmpty()) {
                EXPECT_TRUE(showsText(screen, "No special events for this day"));
            } else {
                EXPECT_TRUE(showsText(screen, scene.event));
                EXPECT_TRUE(showsText(screen, "Special Day"));
                EXPECT_TRUE(showsText(screen, "AUTHENTIC SUNNAH"));
            }
            const QString path = saveScreenshot(screen, QStringLiteral("phone_hijri_calendar_%1_%2")
                                                            .arg(QString::fromLatin1(scene.name), QString::fromLatin1(look.label)));
            EXPECT_TRUE(QFileInfo::exists(path));
        }
    }
}

// At the largest offered text size the header band grows to hold the wrapped
// month names, the Arabic names, the Gregorian month and the Today pill, in the
// phone window's first width and its narrowest.
TEST(PhoneCalendarScreens, HijriCalendarAtTheLargestTextSize)
{
    // Fonts are registered before anything is measured, so that the widths checked below come from
    // the app's own fonts.
    AppFonts::registerAll();
    const TextScaleForTest largest(ThemeProvider::maxFontScale / ThemeProvider::minFontScale);
    for (const int width : {430, 360})
    for (const Look& look : kLightAndDarkLooks) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(width).arg(QLatin1String(look.label)).toStdString());
        CalendarWorld world(QDateTime(QDate(2026, 3, 6), QTime(10, 0), calendarLondon));
        world.useTheme(look.theme, look.mode);
        world.prefs->setString("user_country", "United Kingdom");
        QWidget* host = world.host(QSize(width, 900));
        auto* screen = new phone::HijriCalendarScreen(host);
        screen->resize(width, 900);
        // Showing the host makes Qt lay out its children, so the geometry read below is the final
        // one.
        host->show();
        world.drain();
        screen->_selectDate(QDate(2026, 3, 9));
        world.drain();
        world.drain();
        EXPECT_EQ(screen->hijriMonthTitle(), "Ramadan / Shawwal");
        const QString path = saveScreenshot(screen, QStringLiteral("largest_text_phone_hijri_calendar_%1_%2").arg(width).arg(QString::fromLatin1(look.label)));
        EXPECT_TRUE(QFileInfo::exists(path));
        { const QStringList cut = clippedLabels(screen); EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString(); }
        // Every header line sits inside the band.
        for (const QLabel* label : screen->findChildren<QLabel*>()) {
            // A band is a direct child of the page. Labels nested deeper or sitting directly on
            // the page are left out, as are hidden and empty ones.
            const QWidget* band = label->parentWidget();
            if (!label->isVisibleTo(screen) || label->text().isEmpty() || !band || band->parentWidget() != screen)
                continue;
            // A label's geometry is relative to its parent, so its bottom can be compared with the
            // band's height directly: a label at y 80 with height 20 has its bottom at 99.
            EXPECT_LE(label->geometry().bottom(), band->height()) << label->text().toStdString();
        }
        // A button narrower than its size hint has no room for its whole text.
        for (const QPushButton* pill : screen->findChildren<QPushButton*>()) {
            if (pill->isVisibleTo(screen) && !pill->text().isEmpty())
                EXPECT_GE(pill->width(), pill->sizeHint().width()) << pill->text().toStdString();
        }
    }
}

// A completed history and a cycle with rest days.
class MarchRestDays final : public RestDaySource {
public:
    // Gives 2 to 8 March inclusive, seven days, so the "rest_day" scene on the 5th falls inside
    // and the other two scenes fall outside.
    QCoro::Task<QList<QDate>> getAllCycleDates() override
    {
        QList<QDate> days;
        for (int d = 2; d <= 8; ++d)
            days << QDate(2026, 3, d);
        co_return days;
    }
};

TEST(PhoneCalendarScreens, PrayerCalendarWithRestDaysAndMarks)
{
    struct Scene {
        const char* name;
        QDate selected;
        bool fail;
    };
    const Scene scenes[] = {
        {"today", QDate(2026, 3, 18), false},
        {"rest_day", QDate(2026, 3, 5), false},
        {"error", QDate(2026, 3, 12), true},
    };
    for (const Scene& scene : scenes) {
        for (const Look& look : kLightAndDarkLooks) {
            SCOPED_TRACE(std::string(scene.name) + " " + look.label);
            CalendarWorld world(QDateTime(QDate(2026, 3, 18), QTime(14, 0), calendarLondon));
            world.useTheme(look.theme, look.mode);
            run(UserProfileService::setCycleTrackingEnabled(true));
            RestDaySource::setInstance(std::make_shared<MarchRestDays>());
            PrayerCalendarScreen::Sources sources;
            // Copied to a local so that the loader captures a plain value and does not depend on
            // the scene variable.
            const bool fail = scene.fail;
            sources.loadDay = [fail](QDate day) -> QCoro::Task<PrayerDayRecord> {
                // Today still loads in the error scene, so the page opens normally and the failure
                // comes only when the 12th is selected.
                if (fail && day != QDate(2026, 3, 18))
                    throw std::runtime_error("No location");
                PrayerDayRecord record = PrayerTimeCalculator::calculatePrayerTimes(QString("London"), day, 51.5074, -0.1278, 2);
                record.setHijri(PrayerTimeCalculator::getHijriDate(day));
                co_return record;
            };
            sources.completionFor = [](QDate day) -> QCoro::Task<QMap<QString, bool>> {
                const QStringList names{"Fajr", "Dhuhr", "Asr", "Maghrib", "Isha"};
                QMap<QString, bool> flags;
                // The first (day * 7) % 6 prayers count as done. The 4th gives 28 % 6 = 4, so Fajr
                // to Maghrib are done; the 18th gives 0; the 25th gives 175 % 6 = 1.
                for (int i = 0; i < 5; ++i)
                    flags.insert(names[i], i < (day.day() * 7) % 6);
                co_return flags;
            };
            PrayerCalendarScreen::setSourcesForTesting(sources);

            QWidget* host = world.host(QSize(420, 1180));
            auto* screen = new PrayerCalendarScreen(host);
            screen->resize(420, 1180);
            world.drain();
            // Today is already selected when the page opens, so that scene needs no selection.
            if (scene.selected != QDate(2026, 3, 18))
                screen->_selectDay(scene.selected);
            world.drain();

            ASSERT_NE(screen->findChild<AppScreen*>(), nullptr);
            EXPECT_EQ(screen->findChild<AppScreen*>()->titleLabel()->text(), "Prayer Calendar");
            if (scene.fail) {
                EXPECT_EQ(screen->error().value_or(""), PrayerCalendarScreen::errorText);
            } else {
                ASSERT_TRUE(screen->dayRecord().has_value());
                // Compares both ways: the label must appear on the 5th and must be absent on the
                // 18th.
                EXPECT_EQ(showsText(screen, "Rest day"), scene.selected == QDate(2026, 3, 5));
                if (scene.selected == QDate(2026, 3, 18)) {
                    // At 14:00 on a mid-March day in London, Dhuhr has begun and Asr has not.
                    EXPECT_EQ(screen->_currentPrayerName().value_or(""), "Dhuhr");
                }
            }
            EXPECT_GT(screen->cellLook(QDate(2026, 3, 4)).completion, 0);
            // The source reports one prayer done on the 25th, but that day lies after today, the
            // 18th, so the cell must show none. Both cell checks also run in the error scene,
            // because the marks do not depend on the selected day loading.
            EXPECT_EQ(screen->cellLook(QDate(2026, 3, 25)).completion, 0);
            const QString path = saveScreenshot(screen, QStringLiteral("phone_prayer_calendar_%1_%2")
                                                            .arg(QString::fromLatin1(scene.name), QString::fromLatin1(look.label)));
            EXPECT_TRUE(QFileInfo::exists(path));
            // The hooks are static, so they are cleared before the next pass installs its own.
            PrayerCalendarScreen::setSourcesForTesting({});
            RestDaySource::setInstance(nullptr);
        }
    }
}

} // namespace
