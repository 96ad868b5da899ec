#include "host/status_item_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Alpha of the ring at a clockwise angle from the top, on the middle of its line.
int ringAlphaAt(const QImage& ring, double degreesClockwise)
{
    const double scale = ring.devicePixelRatio();
    const double radians = degreesClockwise * M_PI / 180;
    const double centre = 7.5;
    const double radius = 6;
    const QPoint pixel(qFloor((centre + radius * std::sin(radians)) * scale),
        qFloor((centre - radius * std::cos(radians)) * scale));
    return qAlpha(ring.pixel(pixel));
}

} // namespace

TEST(StatusRing, TheArcRunsClockwiseFromTheTopOverTheFaintCircle)
{
    const struct {
        double progress;
        std::vector<std::pair<double, bool>> opaqueAt; // angle, drawn solid
    } cases[] = {
        {0.0, {{0, false}, {90, false}, {180, false}, {270, false}}},
        {0.25, {{20, true}, {70, true}, {135, false}, {270, false}}},
        {0.37, {{100, true}, {160, false}, {300, false}}},
        {1.0, {{45, true}, {135, true}, {225, true}, {315, true}}},
        {1.7, {{45, true}, {135, true}, {225, true}, {315, true}}},
        {-0.2, {{45, false}, {135, false}, {225, false}, {315, false}}},
    };
    for (const auto& c : cases) {
        const QImage ring = statusRingImage(c.progress, Qt::black, 4);
        EXPECT_EQ(ring.deviceIndependentSize(), QSizeF(15, 15));
        for (const auto& [angle, solid] : c.opaqueAt) {
            const int alpha = ringAlphaAt(ring, angle);
            if (solid)
                EXPECT_GT(alpha, 200) << c.progress << " at " << angle;
            else
                EXPECT_NEAR(alpha, 77, 20) << c.progress << " at " << angle;
        }
        // The middle stays empty.
        EXPECT_EQ(qAlpha(ring.pixel(30, 30)), 0);
    }
}

TEST(StatusRing, ItIsDrawnInThePanelsForegroundColour)
{
    const QImage ring = statusRingImage(1.0, QColor(Qt::white), 2);
    const QColor top = QColor::fromRgba(ring.pixel(15, 3));
    EXPECT_EQ(top.alpha(), 255);
    EXPECT_EQ(top.rgb(), QColor(Qt::white).rgb());
    const QImage mark = statusMarkImage(QColor(Qt::white), 2);
    ASSERT_FALSE(mark.isNull());
    EXPECT_EQ(mark.deviceIndependentSize(), QSizeF(14, 18));
    bool anyPainted = false;
    for (int y = 0; y < mark.height(); ++y)
        for (int x = 0; x < mark.width(); ++x)
            if (qAlpha(mark.pixel(x, y)) == 255) {
                anyPainted = true;
                EXPECT_EQ(QColor::fromRgba(mark.pixel(x, y)).rgb(), QColor(Qt::white).rgb());
            }
    EXPECT_TRUE(anyPainted);
}

TEST(StatusItemModelTest, UpdatesClampAndSignalOnlyRealChanges)
{
    StatusItemModel model;
    QSignalSpy changes(&model, &StatusItemModel::changed);
    EXPECT_EQ(model.toolTip(), "Velunor");
    model.update(QStringLiteral("12m"), 1.7);
    EXPECT_EQ(model.progress(), 1.0);
    model.update(QStringLiteral("12m"), 1.2);
    EXPECT_EQ(changes.count(), 1);
    model.update(QStringLiteral("Asr · 12m"), std::nullopt);
    EXPECT_EQ(model.toolTip(), "Asr · 12m");
    EXPECT_FALSE(model.progress());
    EXPECT_EQ(changes.count(), 2);
}

TEST(StatusItemModelTest, AWideIconCarriesTheTitleBesideTheRing)
{
    StatusItemModel model;
    model.update(QStringLiteral("12m"), 0.25);
    const QImage narrow = statusIconImage(model, Qt::black, 1, false);
    const QImage wide = statusIconImage(model, Qt::black, 1, true);
    EXPECT_EQ(narrow.deviceIndependentSize(), QSizeF(15, 15));
    EXPECT_GT(wide.width(), 15 + 10);
    EXPECT_EQ(wide.height(), 22);
    model.update(QString(), std::nullopt);
    EXPECT_EQ(statusIconImage(model, Qt::black, 1, true).deviceIndependentSize(), QSizeF(14, 18));
}
