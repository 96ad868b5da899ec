/*
 * Opens bottom sheets on a real Navigator and checks their geometry, their response to dragging
 * and the answer they give when dismissed. The navigator is 1000 pixels high, so a fraction of
 * 0.78 reads directly as 780 pixels. A home page lies under the sheets, so one route means that no
 * sheet is open and two mean that one is.
 */
#include "design_test_support.h"
#include "engine/navigator.h"
#include "ui/core/widgets/app_sheet.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace {

class SheetTest : public DesignTest {
protected:
    void SetUp() override
    {
        navigator.resize(400, 1000);
        // Lets the widgets be shown and laid out without a window appearing on the screen.
        navigator.setAttribute(Qt::WA_DontShowOnScreen);
        navigator.show();
        navigator.push(Route::page(new QWidget, { "Home", {} }));
    }

    // Drags from the sheet's top edge by `dy` (positive is down), without letting go when `hold`.
    void drag(QWidget* sheet, int dy, bool hold = false)
    {
        const QPoint start(200, 2);
        QTest::mousePress(sheet, Qt::LeftButton, {}, start);
        // Built by hand so that it carries the left button as held down. The position is in the
        // sheet's own coordinates, and the global one is worked out before the sheet moves.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(0, dy)),
            QPointF(sheet->mapToGlobal(start + QPoint(0, dy))), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(sheet, &move);
        if (!hold)
            QTest::mouseRelease(sheet, Qt::LeftButton, {}, start + QPoint(0, dy));
    }

    Navigator navigator;
};

TEST_F(SheetTest, CappedSheetTakesItsHeightUpToTheFraction)
{
    auto* shortContent = new QLabel("Short");
    shortContent->setFixedHeight(200);
    showCappedSheet(&navigator, shortContent, 0.9);
    // 200 is below the cap of 900, so the content keeps its height and starts at 1000 - 200 = 800.
    EXPECT_EQ(shortContent->geometry(), QRect(0, 800, 400, 200));
    navigator.pop();

    auto* tall = new QWidget;
    auto* layout = new QVBoxLayout(tall);
    for (int i = 0; i < 60; ++i)
        layout->addWidget(new QLabel(QStringLiteral("Row %1").arg(i)));
    tall->setMinimumHeight(0);
    showCappedSheet(&navigator, tall, 0.5);
    EXPECT_EQ(tall->geometry().height(), 500);
    // QRect::bottom() is top + height - 1, so 999 means flush with the lower edge.
    EXPECT_EQ(tall->geometry().bottom(), 999);
}

TEST_F(SheetTest, DraggableSheetOpensAtInitialAndStaysWithinItsBounds)
{
    // The extent is given as initial, min and max.
    auto* sheet = new DraggableSheet({ 0.78, 0.45, 0.95 });
    DraggableSheet::show(&navigator, sheet);
    EXPECT_EQ(sheet->geometry(), QRect(0, 220, 400, 780));

    const struct {
        int dy;
        double fraction;
    } steps[] = {
        { -100, 0.88 }, // up by a tenth
        { -300, 0.95 }, // up past max stops at max
        { 300, 0.65 },  // down
        { 100, 0.55 },
    };
    // Each drag starts where the last one ended: 0.78 + 0.1 = 0.88, then 1.18 is held at 0.95,
    // then 0.65 and 0.55.
    for (const auto& step : steps) {
        drag(sheet, step.dy);
        EXPECT_NEAR(sheet->fraction(), step.fraction, 1e-9) << step.dy;
        EXPECT_EQ(sheet->geometry().height(), qRound(step.fraction * 1000)) << step.dy;
        EXPECT_EQ(sheet->geometry().bottom(), 999);
    }
    EXPECT_EQ(navigator.routes().size(), 2);
}

TEST_F(SheetTest, LettingGoBelowMinDismissesWithNoAnswer)
{
    auto* sheet = new DraggableSheet({ 0.5, 0.4, 0.9 });
    bool done = false;
    // Starts as a non-null value, so a null answer at the end must have come from the sheet.
    QVariant answer = QStringLiteral("unset");
    // The coroutine uses the captures stored in this lambda, so the lambda has to outlive it; a
    // temporary one would not.
    auto run = [&]() -> QCoro::Task<> {
        answer = co_await DraggableSheet::show(&navigator, sheet);
        done = true;
    };
    auto task = run();

    // Held below min, the sheet follows the pointer; still open.
    drag(sheet, 200, true);
    EXPECT_EQ(sheet->geometry().height(), 300);
    // While held, the height goes below min but fraction() stops at min, so the two differ until
    // the pointer lets go.
    EXPECT_DOUBLE_EQ(sheet->fraction(), 0.4);
    EXPECT_EQ(navigator.routes().size(), 2);

    // The drag began at y = 2 and moved by 200, hence 202.
    QTest::mouseRelease(sheet, Qt::LeftButton, {}, QPoint(200, 202));
    QCoreApplication::processEvents();
    EXPECT_TRUE(done);
    EXPECT_TRUE(answer.isNull());
    EXPECT_EQ(navigator.routes().size(), 1);
}

TEST_F(SheetTest, ExtentIsNormalised)
{
    // Max is raised to min first, then the initial value is brought into that range, so 1.4
    // becomes 0.6. With min and max equal, setFraction can't move the sheet.
    DraggableSheet sheet({ 1.4, 0.6, 0.3 });
    EXPECT_DOUBLE_EQ(sheet.extent().max, 0.6); // max never below min
    EXPECT_DOUBLE_EQ(sheet.fraction(), 0.6);
    sheet.setFraction(0.1);
    EXPECT_DOUBLE_EQ(sheet.fraction(), 0.6);
}

} // namespace
