/*
 * Paints a round chip with the gradient of the scene that skySceneFor finds for a name, and a thin
 * border on top. The widget keeps a pointer to that scene, not a copy, so the scene has to outlive
 * it.
 */
#include "ui/features/desktop/widgets/sky_swatch.h"

#include "ui/core/theme/color_utils.h"
#include "ui/features/desktop/widgets/living_sky.h"

#include <QPainter>

namespace {

constexpr double borderWidth = 1;
constexpr double borderOpacity = 0.14;

} // namespace

SkySwatch::SkySwatch(const QString& prayer, int size, QWidget* parent)
    : QWidget(parent)
    , _prayer(prayer)
    , _scene(&skySceneFor(prayer))
    , _size(size)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(size, size);
}

void SkySwatch::setPrayer(const QString& prayer)
{
    // Stored before the comparison, so prayer() returns the latest name even when the sky stays
    // the same. Scenes are compared by address.
    _prayer = prayer;
    const SkyScene* scene = &skySceneFor(prayer);
    if (scene == _scene)
        return;
    _scene = scene;
    update();
}

QSize SkySwatch::sizeHint() const { return {_size, _size}; }

void SkySwatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(0, 0, _size, _size);
    p.setPen(Qt::NoPen);
    p.setBrush(skyGradient(*_scene, disc));
    p.drawEllipse(disc);
    // The border lies inside the circle.
    const double half = borderWidth / 2;
    p.setPen(QPen(ColorUtils::withAlpha(Qt::white, borderOpacity), borderWidth));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(disc.adjusted(half, half, -half, -half));
}
