/*
 * Paints a gradient band and lays out a leading button, title, subtitle, actions and an extra
 * block on it. Setters that change structure or spacing store their value and call _relayout,
 * which throws the layout away and builds a new one around the same widgets; setWatermark needs
 * just a repaint. The static factories make the round buttons, and showBackWhenPoppable ties one
 * to the page's navigator.
 */
#include "ui/core/widgets/app_header_band.h"

#include "engine/navigator.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {


// A round, clipped icon button drawn in white, or in `tint` when one is given
// (an invalid tint follows the theme's primary text colour).
class BandIconButton final : public QWidget {
public:
    BandIconButton(const Glyph& glyph, QColor background, int padding, std::function<void()> onTap,
        QColor tint = ColorUtils::white)
        : _glyph(glyph)
        , _background(background)
        , _padding(padding)
        , _onTap(std::move(onTap))
        , _tint(tint)
    {
        // The glyph is 20 across with the padding on each side: padding 8 gives a 36 pixel button,
        // padding 10 one of 40.
        setFixedSize(20 + 2 * padding, 20 + 2 * padding);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (_background.alpha() > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(_background);
            p.drawEllipse(QRectF(rect()));
        }
        // Read at paint time, so an invalid tint picks up the theme's current colour without a
        // stored copy.
        const QColor tint = _tint.isValid() ? _tint : ThemeProvider::of(this)->colors().textPrimary;
        GlyphIcon::paint(p, QRectF(_padding, _padding, 20, 20), _glyph, GlyphStyle::regular, tint);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (rect().contains(event->position().toPoint()) && _onTap)
            _onTap();
    }

private:
    Glyph _glyph;
    QColor _background;
    int _padding;
    std::function<void()> _onTap;
    QColor _tint;
};

} // namespace

AppHeaderBand::AppHeaderBand(const QString& title, const QString& subtitle, const QList<QColor>& gradient, QWidget* parent)
    : QWidget(parent)
    , _gradient(gradient)
    , _title(new QLabel(title))
    , _subtitle(new QLabel(subtitle))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _relayout();
}

void AppHeaderBand::setWatermark(const QString& watermark)
{
    _watermark = watermark;
    update();
}

void AppHeaderBand::setLeading(QWidget* leading)
{
    _leading = leading;
    _relayout();
}

void AppHeaderBand::setActions(const QList<QWidget*>& actions)
{
    // Replaced actions go once the current event is done: one may be the button being pressed.
    for (QWidget* old : std::as_const(_actions)) {
        if (old && !actions.contains(old)) {
            // Hidden now, since deleteLater leaves it on the band until control returns to the
            // event loop.
            old->hide();
            old->deleteLater();
        }
    }
    _actions = actions;
    _relayout();
}

void AppHeaderBand::setContent(QWidget* content)
{
    // Passing the current block again keeps it; passing null removes it.
    if (_content && _content != content) {
        _content->hide();
        _content->deleteLater();
    }
    _content = content;
    _relayout();
}

void AppHeaderBand::setCompact(bool compact)
{
    _compact = compact;
    _relayout();
}

void AppHeaderBand::setTopInset(int inset)
{
    _topInset = inset;
    _relayout();
}

QMargins AppHeaderBand::padding() const
{
    // The left side shrinks for a leading widget because the back button brings 8 of its own
    // padding: 8 + 8 puts the arrow at 16.
    return {_leading ? 8 : 24, _topInset + 16, 16, _compact ? 18 : 22};
}

void AppHeaderBand::_relayout()
{
    // A widget holds one layout at a time, so the old one has to go first. Deleting it frees its
    // nested layouts and spacings but not the widgets, which stay children of the band and are
    // added again below.
    delete layout();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding());
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    column->addLayout(row);
    if (_leading) {
        row->addWidget(_leading);
        row->addSpacing(4);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(_title);
    // An empty subtitle still keeps its line when there is no content under the title row.
    const bool subtitled = !_subtitle->text().isEmpty() || !_content;
    if (subtitled) {
        texts->addSpacing(2);
        texts->addWidget(_subtitle);
    }
    // Adding this layout to the row also makes the labels children of the band. Showing the
    // subtitle has to wait for that, since a widget without a parent would open as its own window.
    row->addLayout(texts, 1);
    if (!subtitled)
        _subtitle->hide();
    else if (_subtitle->isHidden() && _subtitle->parentWidget() == this)
        _subtitle->show();
    for (QWidget* action : _actions) {
        row->addWidget(action);
        row->addSpacing(8);
    }
    if (_content) {
        // Level with a title that has no back arrow before it.
        auto* below = new QHBoxLayout;
        // The column's left padding already applies, so this adds what is missing to 16: 8 with a
        // leading widget, 0 without one, where the block starts at 24 like the title.
        below->setContentsMargins(std::max(0, 16 - padding().left()), 14, 0, 0);
        below->addWidget(_content);
        column->addLayout(below);
        _content->show();
    }
    StyledText::apply(_title, AppTypography::_base(700, titleSize()), ColorUtils::white);
    StyledText::apply(_subtitle, AppTypography::_base(400, 13), ColorUtils::withAlpha(ColorUtils::white, 0.72));
    updateGeometry();
    update();
}

void AppHeaderBand::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath band;
    const QRectF r(rect());
    const double radius = 28;
    band.moveTo(r.topLeft());
    band.lineTo(r.topRight());
    band.lineTo(r.right(), r.bottom() - radius);
    // Qt counts angles counter-clockwise from three o'clock, so a sweep of -90 turns from the
    // right edge down to the bottom; the second arc goes on from 270 to the left edge.
    band.arcTo(QRectF(r.right() - 2 * radius, r.bottom() - 2 * radius, 2 * radius, 2 * radius), 0, -90);
    band.lineTo(r.left() + radius, r.bottom());
    band.arcTo(QRectF(r.left(), r.bottom() - 2 * radius, 2 * radius, 2 * radius), 270, -90);
    band.closeSubpath();
    QLinearGradient gradient(r.topLeft(), r.bottomRight());
    // Stops are spread evenly: three colours land at 0, 0.5 and 1. A single colour goes to 0,
    // which avoids dividing by zero.
    for (int i = 0; i < _gradient.size(); ++i)
        gradient.setColorAt(_gradient.size() == 1 ? 0 : static_cast<double>(i) / (_gradient.size() - 1), _gradient[i]);
    p.fillPath(band, gradient);
    if (!_watermark.isEmpty()) {
        const TextStyle style = AppArabicTypography::_header(600, watermarkSize());
        p.setFont(style.font());
        p.setPen(ColorUtils::withAlpha(ColorUtils::white, 0.07));
        const QFontMetricsF fm(style.font());
        const double w = fm.horizontalAdvance(_watermark);
        // 6 from the top, overhanging the right edge by 8.
        p.drawText(QRectF(r.right() + 8 - w, 6, w, fm.height()), Qt::AlignRight | Qt::AlignTop, _watermark);
    }
}

QWidget* AppHeaderBand::backButton(std::function<void()> maybePop, const QColor& tint)
{
    auto* button = new BandIconButton(Glyph{QStringLiteral("arrow-left")}, Qt::transparent, 8, std::move(maybePop), tint);
    button->setAccessibleName(QStringLiteral("Back"));
    return button;
}

QWidget* AppHeaderBand::action(std::function<void()> onTap)
{
    return action(std::move(onTap), QStringLiteral("magnifying-glass"), QStringLiteral("Search"));
}

QWidget* AppHeaderBand::action(std::function<void()> onTap, const QString& glyph, const QString& accessibleName)
{
    auto* button = new BandIconButton(Glyph{glyph}, ColorUtils::withAlpha(ColorUtils::white, 0.14), 10, std::move(onTap));
    button->setAccessibleName(accessibleName);
    return button;
}

void AppHeaderBand::showBackWhenPoppable(QWidget* page)
{
    Navigator* navigator = Navigator::of(page);
    if (_leading || !navigator || !navigator->canPop())
        return;
    // The tap may come much later, so the callback holds the page weakly and asks for the
    // navigator and canPop again instead of relying on the answers found here.
    const QPointer<QWidget> shown(page);
    setLeading(backButton([shown] {
        if (!shown)
            return;
        if (Navigator* nav = Navigator::of(shown); nav && nav->canPop())
            nav->pop();
    }));
}
