/*
 * Builds a settings row from child widgets for the texts and the trailing control, while the tile
 * itself paints the card, the tinted square and the icon. The two factories choose the trailing
 * widget and what a click does: a toggle row leaves it to the switch, a link row runs its callback
 * on a release inside the tile. The layout margins and the painted icon rely on the same fixed
 * measures and have to change together.
 */
#include "ui/core/widgets/settings_tile.h"

#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_switch.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

SettingsTile::SettingsTile(const AppThemeColors& colors, const QString& icon, GlyphStyle iconStyle, const QString& title,
    const QString& subtitle, QWidget* trailing)
    : _colors(colors)
    , _icon(icon)
    , _iconStyle(iconStyle)
{
    setAccessibleName(title);
    auto* row = new QHBoxLayout(this);
    // The left margin clears the icon square that paintEvent draws from x 16 to 58 and leaves a
    // gap of 14 before the texts.
    row->setContentsMargins(72, 14, 16, 14);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    // Wraps: at the largest text size a long title would push the switch out of a phone window.
    texts->addWidget(StyledText::label(title, AppTypography::_base(600, 15), colors.textPrimary, {}, true));
    texts->addWidget(StyledText::label(subtitle, AppTypography::_base(400, 12.5), colors.textSecondary, {}, true));
    row->addLayout(texts, 1);
    row->addWidget(trailing, 0, Qt::AlignVCenter);
}

SettingsTile* SettingsTile::toggle(const AppThemeColors& colors, const QString& icon, const QString& title,
    const QString& subtitle, bool value, std::function<void(bool)> onChanged, GlyphStyle iconStyle)
{
    auto* toggle = new AppSwitch(value, std::move(onChanged));
    toggle->setAccessibleName(title);
    auto* tile = new SettingsTile(colors, icon, iconStyle, title, subtitle, toggle);
    tile->_switch = toggle;
    return tile;
}

SettingsTile* SettingsTile::link(const AppThemeColors& colors, const QString& icon, const QString& title,
    const QString& subtitle, std::function<void()> onTap)
{
    auto* chevron = new GlyphIcon(Glyph::named(QStringLiteral("caret-right")), 18);
    chevron->setColor(colors.textTertiary);
    auto* tile = new SettingsTile(colors, icon, GlyphStyle::regular, title, subtitle, chevron);
    tile->_onTap = std::move(onTap);
    tile->setCursor(Qt::PointingHandCursor);
    return tile;
}

void SettingsTile::tap()
{
    // A toggle row has no callback, so a click beside its switch does nothing.
    if (_onTap && isEnabled())
        _onTap();
}

void SettingsTile::mouseReleaseEvent(QMouseEvent* event)
{
    // A press dragged off the tile before the release does not count as a tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
    QWidget::mouseReleaseEvent(event);
}

void SettingsTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Painting::roundedBox(p, QRectF(rect()), 16, _colors.backgroundCard);
    // Centred on the current height, which grows when the texts wrap; the inset of 10 below leaves
    // a 22 pixel glyph.
    const QRectF box(16, (height() - 42) / 2.0, 42, 42);
    Painting::roundedBox(p, box, 12, ColorUtils::withAlpha(_colors.primary, 0.12));
    GlyphIcon::paint(p, box.adjusted(10, 10, -10, -10), Glyph::named(_icon), _iconStyle, _colors.primary);
}
