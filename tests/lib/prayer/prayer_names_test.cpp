/*
 * Pins down the label and the icon shown for a prayer. The label is asked for by date, by
 * date-time and for the current moment; the last two run under a fake clock, because the local
 * zone decides which day it is. The icon tests first look at the SVG text picked for a name, then
 * render the widgets and inspect their pixels, and at the end save a row of them as a screenshot.
 */
#include "support/fake_clock.h"
#include "support/screenshot.h"
#include "ui/core/widgets/prayer_icons.h"
#include "utils/prayer_utils.h"

#include <QHBoxLayout>
#include <QImage>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Must stay a Friday, with kThursday the day before it: the zone test crosses midnight from one to
// the other.
const QDate kFriday(2025, 3, 7);
const QDate kThursday(2025, 3, 6);

TEST(PrayerDisplayName, JummahOnlyForDhuhrOnAFriday)
{
    struct Case {
        const char* name;
        QDate date;
        const char* shown;
    };
    // The match is exact: "dhuhr" and "DHUHR" come back untouched even on a Friday, and other
    // names keep their spelling.
    for (const Case& c : {Case{"Dhuhr", kFriday, "Jummah"}, Case{"dhuhr", kFriday, "dhuhr"}, Case{"Asr", kFriday, "Asr"},
                          Case{"Dhuhr", kThursday, "Dhuhr"}, Case{"Fajr", kFriday, "Fajr"}, Case{"DHUHR", kFriday, "DHUHR"}}) {
        EXPECT_EQ(PrayerUtils::getPrayerDisplayName(QString::fromLatin1(c.name), c.date), QString::fromLatin1(c.shown))
            << c.name << ' ' << c.date.toString(Qt::ISODate).toStdString();
    }
}

TEST(PrayerDisplayName, FollowsTheGivenDateInTheLocalZone)
{
    // Thursday 23:30 UTC is already Friday in Dubai.
    FakeClock clock(QDateTime(kThursday, QTime(23, 30), QTimeZone::utc()), QTimeZone("Asia/Dubai"));
    const QDateTime thursdayLateUtc(kThursday, QTime(23, 30), QTimeZone::utc());
    // The argument's own date is still Thursday, so this label needs the conversion to the clock's
    // zone (03:30 on Friday).
    EXPECT_EQ(PrayerUtils::getPrayerDisplayName(QStringLiteral("Dhuhr"), thursdayLateUtc), QStringLiteral("Jummah"));
    EXPECT_EQ(PrayerUtils::getPrayerDisplayNameNow(QStringLiteral("Dhuhr")), QStringLiteral("Jummah"));
    clock.setZone(QTimeZone::utc());
    EXPECT_EQ(PrayerUtils::getPrayerDisplayNameNow(QStringLiteral("Dhuhr")), QStringLiteral("Dhuhr"));
}

TEST(PrayerIcons, ChosenByLowerCasedNameWithStarsForAnythingElse)
{
    struct Case {
        const char* name;
        const char* viewBox;
    };
    // The viewBox alone cannot tell Dhuhr from Asr, which share one; Sunrise shares fajr's because
    // it falls back to that drawing.
    for (const Case& c : {Case{"fajr", "0 0 56 56"}, Case{"Dhuhr", "0 0 576 512"}, Case{"ASR", "0 0 576 512"},
                          Case{"Maghrib", "0 0 640 512"}, Case{"ISHA", "0 0 512 512"}, Case{"isha", "0 0 512 512"},
                          Case{"Sunrise", "0 0 56 56"}, Case{"", "0 0 56 56"}}) {
        const QString svg = PrayerIcons::getSvgForPrayer(QString::fromLatin1(c.name));
        EXPECT_TRUE(svg.contains(QStringLiteral("viewBox=\"%1\"").arg(QString::fromLatin1(c.viewBox)))) << c.name;
        EXPECT_EQ(svg.count(QStringLiteral("<path")), 1) << c.name;
    }
    EXPECT_EQ(PrayerIcons::getSvgForPrayer(QStringLiteral("Isha")), PrayerIcons::getSvgForPrayer(QStringLiteral("ISHA")));
    EXPECT_EQ(PrayerIcons::getSvgForPrayer(QStringLiteral("Sunrise")), PrayerIcons::getSvgForPrayer(QStringLiteral("fajr")));
}

TEST(PrayerIcons, PaintOnlyInTheGivenColour)
{
    const QColor teal(0x12, 0x80, 0x70);
    for (const char* name : {"fajr", "dhuhr", "asr", "maghrib", "isha"}) {
        std::unique_ptr<PrayerSvgIcon> icon(PrayerIcons::getIconForPrayer(QString::fromLatin1(name), teal));
        EXPECT_EQ(icon->iconSize(), 20);
        EXPECT_EQ(icon->size(), QSize(20, 20));
        const QImage image = icon->render(2.0).convertToFormat(QImage::Format_ARGB32);
        int painted = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Smoothed edges are partly transparent, so only fully opaque pixels are held to
                // the exact colour.
                if (pixel.alpha() == 255) {
                    ++painted;
                    EXPECT_EQ(pixel.rgb(), teal.rgb()) << name << ' ' << x << ',' << y;
                }
            }
        }
        // A visible shape, not a filled square.
        EXPECT_GT(painted, image.width() * image.height() / 10) << name;
        // For a 40 by 40 image the two bounds let 161 to 1439 pixels through.
        EXPECT_LT(painted, image.width() * image.height() * 9 / 10) << name;
    }
}

TEST(PrayerIcons, RowOfAllIcons)
{
    // Declared on the stack as the parent, so the layout and icons are deleted with it.
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    for (const char* name : {"fajr", "dhuhr", "asr", "maghrib", "isha"})
        layout->addWidget(PrayerIcons::getIconForPrayer(QString::fromLatin1(name), QColor(0x33, 0x33, 0x33), &row));
    EXPECT_FALSE(saveScreenshot(&row, QStringLiteral("prayer_icons"), QSize(160, 36)).isEmpty());
}

}  // namespace
