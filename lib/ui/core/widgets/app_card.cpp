/*
 * Paints a rounded card around one child laid out in a padded column. The look is worked out from
 * the theme and the variant at every paint, so nothing about colour is stored and a repaint is
 * enough to follow a change. Shadow and border exclude each other: outlined has only a border, the
 * other two only a shadow.
 */
#include "ui/core/widgets/app_card.h"

#include "providers/theme_provider.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/theme_binding.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr double kCardRadius = 16;
}

QString toString(AppCardVariant value)
{
    static const char* const names[] = {"surface", "tinted", "outlined"};
    return QStringLiteral("AppCardVariant.") + QLatin1String(names[static_cast<int>(value)]);
}

AppCard::AppCard(QWidget* child, AppCardVariant variant, QWidget* parent)
    : QWidget(parent)
    , _variant(variant)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    new ThemeBinding(this);
    if (child)
        setChild(child);
}

// The previous child is deleted later, from the event loop, so it may be replaced from within one
// of its own handlers. Null leaves the card empty.
void AppCard::setChild(QWidget* child)
{
    if (_child)
        _child->deleteLater();
    _child = child;
    if (child)
        layout()->addWidget(child);
}

void AppCard::setVariant(AppCardVariant variant)
{
    _variant = variant;
    update();
}

void AppCard::setPadding(const QMargins& padding) { layout()->setContentsMargins(padding); }

AppCard::Look AppCard::lookFor(const AppThemeColors& theme, AppCardVariant variant)
{
    // The alpha byte 0x0A is 10 of 255, about 4% black.
    const BoxShadow soft{QColor::fromRgba(0x0A000000u), QPointF(0, 1), 4, 0};
    switch (variant) {
    case AppCardVariant::tinted:
        return {theme.surface, {}, {soft}};
    case AppCardVariant::outlined:
        return {theme.backgroundCard, ColorUtils::withAlpha(theme.textTertiary, 0.2), {}};
    case AppCardVariant::surface:
        break;
    }
    return {theme.backgroundCard, {}, {soft}};
}

// The theme is resolved from this widget, so the result can change between calls.
AppCard::Look AppCard::look() const { return lookFor(ThemeProvider::of(this)->colors(), _variant); }

void AppCard::paintEvent(QPaintEvent*)
{
    const Look l = look();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Keep the shadow inside the widget so it is not clipped away.
    const QRectF box = QRectF(rect()).adjusted(0, 0, 0, l.shadows.isEmpty() ? 0 : -2);
    Painting::boxShadows(p, box, kCardRadius, l.shadows);
    // An invalid border colour goes with a border width of 0.
    Painting::roundedBox(p, box, kCardRadius, l.fill, l.border, l.border.isValid() ? 1 : 0);
}
