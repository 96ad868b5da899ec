/*
 * Builds the shared parts of the phone-style pages: labels, setting tiles, cards and a scrolling
 * page under a header band. A page stays empty until start() is called; from then on a theme
 * change or a new width runs rebuild(), which retires the old content and has build() fill the
 * same layout again. Tiles and cards paint their own rounded backgrounds, while their text and
 * icons are child widgets or painted glyphs.
 */
#include "screens/phone_page_kit.h"

#include "app/phone_routes.h"
#include "engine/navigator.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/max_width_body.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace PhonePageKit {

QList<QColor> nightGradient() { return {QColor(0xFF0A0F2E), QColor(0xFF232A63), QColor(0xFF6E4A86)}; }

AppThemeColors colorsOf(const QWidget* widget) { return ThemeProvider::of(widget)->colors(); }

QWidget* sectionLabel(const AppThemeColors& colors, const QString& english, const QString& arabic)
{
    auto* label = new QWidget;
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(4, 14, 4, 2);
    row->setSpacing(10);
    row->addWidget(StyledText::label(english, AppTypography::_base(600, 16), colors.textPrimary));
    row->addWidget(StyledText::label(arabic, AppArabicTypography::_header(600, 14), ColorUtils::withAlpha(colors.textTertiary, 0.8)));
    row->addStretch();
    return label;
}

QIcon glyphIcon(const QString& name, const QColor& color, double size)
{
    return QIcon(QPixmap::fromImage(GlyphIcon::tinted(Glyph::named(name), GlyphStyle::regular, size, color, 2)));
}

// Completes when the pushed page's result arrives, and gives an empty QVariant at once if the
// widget sits in no navigator. Name and arguments are taken by value so that they last as long as
// the coroutine.
QCoro::Task<QVariant> push(QWidget* from, QString name, QVariant arguments)
{
    Navigator* navigator = Navigator::of(from);
    if (!navigator)
        co_return QVariant();
    co_return co_await navigator->push(PhoneRoutes::route(name, arguments));
}

} // namespace PhonePageKit

PhoneSettingTile::PhoneSettingTile(const AppThemeColors& colors, const QString& glyph, const QString& title,
    const QString& subtitle, std::function<void()> onTap, const QString& trailing)
    : TapArea(std::move(onTap))
    , _colors(colors)
    , _glyph(glyph)
{
    setAccessibleName(title);
    setMinimumHeight(68);
    auto* row = new QHBoxLayout(this);
    // The left margin leaves room for the icon box that paintEvent() draws: 16 before it, 42 for
    // the box and 14 between box and text. Change these together.
    row->setContentsMargins(72, 12, 14, 12);
    row->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(StyledText::label(title, AppTypography::_base(600, 15), colors.textPrimary));
    if (!subtitle.isEmpty()) {
        auto* line = StyledText::label(subtitle, AppTypography::_base(400, 12.5), colors.textSecondary, {}, true);
        line->setObjectName(QStringLiteral("tileSubtitle"));
        texts->addWidget(line);
    }
    row->addLayout(texts, 1);
    auto* icon = new GlyphIcon(Glyph::named(trailing), 18);
    icon->setColor(colors.textTertiary);
    _trailing = icon;
    row->addWidget(icon, 0, Qt::AlignVCenter);
}

void PhoneSettingTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Painting::roundedBox(p, QRectF(rect()), 16, _colors.backgroundCard);
    // Centred by height, so a tile that grows past its minimum keeps the box in the middle; at 68
    // high it starts at 13. The glyph inside is inset by 10 on each side and so is 22 wide.
    const QRectF box(16, (height() - 42) / 2.0, 42, 42);
    Painting::roundedBox(p, box, 12, ColorUtils::withAlpha(_colors.primary, 0.12));
    GlyphIcon::paint(p, box.adjusted(10, 10, -10, -10), Glyph::named(_glyph), GlyphStyle::regular, _colors.primary);
}

PhoneCard::PhoneCard(const QColor& fill, const QColor& border, double radius, QWidget* parent)
    : QWidget(parent)
    , _fill(fill)
    , _border(border)
    , _radius(radius)
{
}

void PhoneCard::setFill(const QColor& fill, const QColor& border)
{
    _fill = fill;
    _border = border;
    update();
}

void PhoneCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An invalid border colour means no border, so the line width drops to 0.
    Painting::roundedBox(p, QRectF(rect()), _radius, _fill, _border, _border.isValid() ? 1 : 0);
}

PhonePage::PhonePage(const QString& objectName, const QString& title, const QString& subtitle, const QString& watermark,
    QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    _header = new AppHeaderBand(title, subtitle, PhonePageKit::nightGradient());
    _header->setWatermark(watermark);
    _body = new QWidget;
    _bodyLayout = new QVBoxLayout(_body);
    _scroll = transparentScrollArea(_body);
    stackUnderHeader(this, {_header}, _scroll);
    // The binding calls rebuild() for the theme, which does nothing before start().
    new ThemeBinding(this, [this] { rebuild(); });
}

void PhonePage::start()
{
    _started = true;
    rebuild();
}

// Replaces the page's content and keeps the scroll position. Widgets made by an earlier build()
// are retired here, so pointers to them must be renewed in the next build().
void PhonePage::rebuild()
{
    if (!_started)
        return;
    const int scrolled = _scroll->verticalScrollBar()->value();
    retireLayoutItems(_bodyLayout);
    _bodyLayout->setContentsMargins(centeredInsets(this, 20, 20, 40).toMargins());
    _bodyLayout->setSpacing(12);
    build(_bodyLayout, PhonePageKit::colorsOf(this));
    _bodyLayout->addStretch();
    // Remembered so that resizeEvent() can tell a new width from a change of height alone.
    _builtWidth = width();
    // The body must take its new size before the scroll position is put back: a scroll bar cuts a
    // value down to its present range, so restoring too early could lose the place.
    _body->adjustSize();
    _scroll->verticalScrollBar()->setValue(scrolled);
}

void PhonePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Done at the first showing and not in the constructor, where the page may not be inside a
    // navigator yet; later showings skip it.
    if (!_backChecked) {
        _backChecked = true;
        _header->showBackWhenPoppable(this);
    }
}

void PhonePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The centred insets follow the width only.
    if (width() != _builtWidth)
        rebuild();
}

// The background colour is read at each paint, so it follows the theme without being stored.
void PhonePage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), PhonePageKit::colorsOf(this).background);
}
