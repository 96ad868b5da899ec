/*
 * Paints the translucent controls of the onboarding screens and builds the page that holds them.
 * The OnbGlass factories describe a control as a Look and return a GlassSurface, while cards and
 * dialogs are a GlassBox with a GlassDecoration. OnboardingStepScaffold stacks a content column
 * over a backdrop; its entrance Tween calls _place, which derives both the slide and the fade from
 * one value. The backdrop factory is shared by all scaffolds and read in their constructor, so it
 * must be installed before a page is built.
 */
#include "ui/core/widgets/onboarding_glass.h"

#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/styled_text.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Serves both as the text colour on white buttons and as the tint of a pressed surface.
const QColor kInk = QColor::fromRgba(0xFF10131Cu);
QColor white(double a) { return ColorUtils::withAlpha(ColorUtils::white, a); }

// A glass surface: a pill or box with a label, optional trailing arrow, tap action.
class GlassSurface final : public QWidget {
public:
    // The factories below fill this by position, so inserting or reordering a field shifts their
    // values; a new one belongs at the end, with a default.
    struct Look {
        QString label;
        TextStyle style;
        QColor fill;
        QColor border;
        double borderWidth = 0;
        QColor content;
        int height = 0; // 0: from the padding
        QMargins padding;
        bool fullWidth = false;
        bool arrow = false;
        // Far more than half the height of these controls, which asks for fully round ends;
        // dialogDismiss passes 8 instead.
        double radius = 999;
    };

    GlassSurface(Look look, std::function<void()> onTap)
        : _look(std::move(look))
        , _onTap(std::move(onTap))
    {
        setAccessibleName(_look.label);
        // Full-width buttons take the width their layout offers, the others keep their hint; the
        // height is fixed for both.
        setSizePolicy(_look.fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
        if (_onTap)
            setCursor(Qt::PointingHandCursor);
    }

    // The width is label, padding and, with an arrow, an 8 pixel gap plus a 19 pixel glyph.
    // paintEvent uses the same 8 and 19, so change them together. Rounding up keeps a fractional
    // text width from being cut.
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(_look.style.font());
        double w = fm.horizontalAdvance(_look.label) + _look.padding.left() + _look.padding.right();
        if (_look.arrow)
            w += 8 + 19;
        const double h = _look.height > 0 ? _look.height : fm.height() + _look.padding.top() + _look.padding.bottom();
        return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Painting::roundedBox(p, QRectF(rect()), _look.radius, _pressed ? ColorUtils::lerp(_look.fill, kInk, 0.08) : _look.fill,
            _look.border, _look.borderWidth);
        p.setFont(_look.style.font());
        p.setPen(_look.content);
        const QFontMetricsF fm(_look.style.font());
        const double labelWidth = fm.horizontalAdvance(_look.label);
        const double rowWidth = labelWidth + (_look.arrow ? 8 + 19 : 0);
        // Label and arrow are centred as one row, without regard to the padding. In a 300 pixel
        // button a 100 pixel label makes a row of 127, so it starts at 86.5 and the arrow at
        // 194.5.
        const double x = (width() - rowWidth) / 2;
        // One pixel of slack keeps rounding from clipping the last letter.
        p.drawText(QRectF(x, 0, labelWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, _look.label);
        if (_look.arrow)
            GlyphIcon::paint(p, QRectF(x + labelWidth + 8, (height() - 19) / 2.0, 19, 19), Glyph{QStringLiteral("arrow-right")},
                GlyphStyle::regular, _look.content);
    }
    void mousePressEvent(QMouseEvent*) override
    {
        // A surface without an action, such as a chip, does not take the pressed look and so
        // cannot fire on release.
        _pressed = static_cast<bool>(_onTap);
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Releasing outside the surface cancels the tap.
        const bool tap = _pressed && rect().contains(event->position().toPoint());
        _pressed = false;
        update();
        // The action runs last, with the pressed state already cleared, because it may close the
        // page this widget is on.
        if (tap)
            _onTap();
    }

private:
    Look _look;
    std::function<void()> _onTap;
    bool _pressed = false;
};

// A fixed square with a glyph of half its side in the middle: size 40 gives a 20 pixel glyph at
// 10, 10.
class IconBox final : public QWidget {
public:
    IconBox(const Glyph& icon, double size)
        : _icon(icon)
        , _size(size)
    {
        setFixedSize(static_cast<int>(size), static_cast<int>(size));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Painting::roundedBox(p, QRectF(rect()), 12, white(0.14));
        const double side = _size / 2;
        GlyphIcon::paint(p, QRectF((_size - side) / 2, (_size - side) / 2, side, side), _icon, GlyphStyle::regular, ColorUtils::white);
    }

private:
    Glyph _icon;
    double _size;
};

class ProgressDots final : public QWidget {
public:
    ProgressDots(int step, int total)
        : _dots(OnboardingStepScaffold::dotsFor(step, total))
    {
        // Sums the dot widths and the gaps of 5 between them. Step 2 of 5 gives 22 + 4 * 7 + 4 * 5
        // = 70; with no dots the gap count stays at 0 instead of -1.
        double w = 0;
        for (const auto& dot : _dots)
            w += dot.width;
        w += 5 * std::max<qsizetype>(0, _dots.size() - 1);
        setFixedSize(static_cast<int>(std::ceil(w)), 7);
        setAccessibleName(QStringLiteral("Step %1 of %2").arg(step).arg(total));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        double x = 0;
        for (const auto& dot : _dots) {
            Painting::roundedBox(p, QRectF(x, 0, dot.width, 7), 4, dot.color);
            // The same gap of 5 as in the constructor's width, or the last dot would be cut or
            // leave space.
            x += dot.width + 5;
        }
    }

private:
    QList<OnboardingStepScaffold::Dot> _dots;
};

// The plain night sky used until the onboarding screens install their backdrop.
class PlainSky final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Built on each paint because the gradient spans the current height.
        QLinearGradient sky(0, 0, 0, height());
        sky.setColorAt(0, QColor::fromRgba(0xFF0B1026u));
        sky.setColorAt(1, QColor::fromRgba(0xFF2B3A67u));
        p.fillRect(rect(), sky);
    }
};

// Empty until setBackdropFactory is called; scaffolds then fall back to PlainSky.
OnboardingStepScaffold::BackdropFactory g_backdrop;

} // namespace

// Returns a widget without a parent, as the other factories here do; the layout or parent that
// receives it takes ownership. The height of 54 is fixed, so no padding is needed.
QWidget* OnbGlass::primaryButton(const QString& label, std::function<void()> onTap)
{
    return new GlassSurface({label, AppTypography::_base(600, 16), ColorUtils::white, {}, 0, kInk, 54, {}, true, true}, std::move(onTap));
}

QWidget* OnbGlass::secondaryButton(const QString& label, std::function<void()> onTap)
{
    return new GlassSurface({label, AppTypography::_base(600, 15), white(0.1), white(0.3), 1, ColorUtils::white, 50, {}, true, false},
        std::move(onTap));
}

// A height of 0 makes the chip as tall as its text plus 6 above and below, and the empty action
// leaves it inert.
QWidget* OnbGlass::chip(const QString& label)
{
    return new GlassSurface({label, AppTypography::_base(600, 12.5), white(0.14), white(0.18), 1, ColorUtils::white, 0,
                                QMargins(12, 6, 12, 6), false, false},
        {});
}

QWidget* OnbGlass::iconBox(const Glyph& icon, double size) { return new IconBox(icon, size); }

// Both states share the radius of 16, so highlighting changes only the fill and the border.
GlassDecoration OnbGlass::card(bool highlighted)
{
    if (highlighted)
        return {white(0.2), 16, white(0.45), 1.6};
    return {white(0.1), 16, white(0.14), 1};
}

GlassDecoration OnbGlass::dialogPanel() { return {QColor::fromRgba(0xFF141A2Fu), 24, white(0.14), 1}; }

QWidget* OnbGlass::dialogConfirm(const QString& label, std::function<void()> onTap)
{
    return new GlassSurface({label, AppTypography::_base(600, 14), ColorUtils::white, {}, 0, kInk, 0, QMargins(22, 11, 22, 11), false, false},
        std::move(onTap));
}

// The fill is fully transparent, so just the dimmed label shows until a press tints it.
QWidget* OnbGlass::dialogDismiss(const QString& label, std::function<void()> onTap)
{
    return new GlassSurface({label, AppTypography::_base(500, 14), Qt::transparent, {}, 0, white(0.7), 0,
                                QMargins(14, 10, 14, 10), false, false, 8},
        std::move(onTap));
}

// ---- GlassBox

GlassBox::GlassBox(const GlassDecoration& decoration, QWidget* parent)
    : QWidget(parent)
    , _decoration(decoration)
{
    // The corners outside the radius are not painted and let what lies behind show through.
    setAttribute(Qt::WA_TranslucentBackground);
}

void GlassBox::setDecoration(const GlassDecoration& decoration)
{
    if (decoration == _decoration)
        return;
    _decoration = decoration;
    update();
}

void GlassBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Painting::roundedBox(p, QRectF(rect()), _decoration.radius, _decoration.fill, _decoration.border,
        _decoration.borderWidth);
}

// Returns the panel together with its column, so the caller can append content and buttons under
// the title row. The panel has no parent yet; the icon becomes its child through the layout.
GlassDialog GlassDialog::make(const QString& title, QWidget* icon)
{
    auto* panel = new GlassBox(OnbGlass::dialogPanel());
    panel->setAccessibleName(title);
    panel->setFixedWidth(340);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(22, 22, 22, 18);
    column->setSpacing(12);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    titleRow->addWidget(icon);
    auto* label = new QLabel(title);
    label->setWordWrap(true);
    StyledText::apply(label, AppTypography::_base(600, 18), ColorUtils::white);
    // The title takes the rest of the row and wraps there: 340 less the 44 of side margins, the
    // icon and the gap of 12.
    titleRow->addWidget(label, 1);
    column->addLayout(titleRow);
    return {panel, column};
}

// ---- OnboardingStepScaffold

QList<OnboardingStepScaffold::Dot> OnboardingStepScaffold::dotsFor(int step, int totalSteps)
{
    QList<Dot> dots;
    for (int i = 1; i <= totalSteps; ++i)
        dots.append({i == step ? 22.0 : 7.0, i <= step ? ColorUtils::white : white(0.3)});
    return dots;
}

// Pages already built keep their backdrop; only later ones use the new factory.
void OnboardingStepScaffold::setBackdropFactory(BackdropFactory factory) { g_backdrop = std::move(factory); }

// Gives null when no factory is set, unlike the constructor, which then uses PlainSky, so callers
// must check.
QWidget* OnboardingStepScaffold::makeBackdrop(double skyProgress) { return g_backdrop ? g_backdrop(skyProgress) : nullptr; }

// Qt draws no effect of a child (the title's shadow, a page's own fade) inside a parent
// that has an effect of its own, so the fade lives only while it is partial.
void fadeNestedContent(QWidget* content, double opacity)
{
    if (opacity >= 1.0) {
        // Qt deletes the old effect here, so a later partial opacity has to create a new one.
        content->setGraphicsEffect(nullptr);
        return;
    }
    // Reuses the fade from the previous step; an effect of another type fails the cast and is
    // replaced.
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(content->graphicsEffect());
    if (!fade) {
        fade = new QGraphicsOpacityEffect(content);
        content->setGraphicsEffect(fade);
    }
    fade->setOpacity(opacity);
}

OnboardingStepScaffold::OnboardingStepScaffold(double skyProgress, int step, int totalSteps, const QString& title,
    const QString& subtitle, QWidget* body, QWidget* parent)
    : QWidget(parent)
    , _skyProgress(skyProgress)
    , _content(new QWidget(this))
    , _backSlot(new QWidget)
    , _dots(new ProgressDots(step, totalSteps))
    , _headerSlot(new QWidget)
    , _entrance(new Tween(420, QEasingCurve::Linear, this, [this] { _place(); }))
{
    _backdrop = g_backdrop ? g_backdrop(skyProgress) : new PlainSky;
    _backdrop->setParent(this);
    // The content became a child first, so without lower() the backdrop would cover it.
    _backdrop->lower();

    _column = new QVBoxLayout(_content);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);

    // Header row: the back button or an equally wide space, then the dots.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(8, 8, 24, 0);
    // The slot keeps its 36 pixels with or without a back button, so the header row does not
    // shift.
    _backSlot->setFixedSize(36, 36);
    header->addWidget(_backSlot);
    header->addStretch();
    header->addWidget(_dots, 0, Qt::AlignVCenter);
    _column->addLayout(header);

    auto* titleBlock = new QVBoxLayout;
    titleBlock->setContentsMargins(24, 14, 24, 0);
    titleBlock->setSpacing(0);
    auto* titleLabel = new QLabel(title);
    titleLabel->setWordWrap(true);
    StyledText::apply(titleLabel, AppTypography::headlineLarge(), ColorUtils::white);
    // With no offset the blur spreads evenly round the letters, setting them off from the sky.
    auto* shadow = new QGraphicsDropShadowEffect(titleLabel);
    shadow->setColor(ColorUtils::withAlpha(QColor::fromRgba(0xFF000000u), 0.3));
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 0);
    titleLabel->setGraphicsEffect(shadow);
    titleBlock->addWidget(titleLabel);
    titleBlock->addSpacing(5);
    auto* subtitleLabel = new QLabel(subtitle);
    subtitleLabel->setWordWrap(true);
    StyledText::apply(subtitleLabel, AppTypography::bodyMedium().withHeight(1.4), white(0.78));
    titleBlock->addWidget(subtitleLabel);
    auto* headerHolder = new QVBoxLayout(_headerSlot);
    headerHolder->setContentsMargins(0, 10, 0, 0);
    // While hidden, the slot takes no room, so its top margin of 10 appears only once setHeader
    // fills it.
    _headerSlot->hide();
    titleBlock->addWidget(_headerSlot);
    _column->addLayout(titleBlock);
    _column->addSpacing(16);
    // The body, or a stretch in its place, takes the spare height and so pushes a footer added
    // later to the bottom.
    if (body)
        _column->addWidget(body, 1);
    else
        _column->addStretch(1);

    // With motion on, the content waits transparent until the first show plays the entrance.
    // setImmediate calls _place straight away, so the backdrop and content must exist by now.
    _entrance->setImmediate(Motion::enabled() ? 0 : 1);
    fadeNestedContent(_content, _entrance->value());
}

// Replaces the earlier button, if there is one. An empty function just removes it and leaves the
// slot blank.
void OnboardingStepScaffold::setOnBack(std::function<void()> onBack)
{
    delete _back;
    _back = nullptr;
    if (!onBack)
        return;
    auto* button = new GlassSurface({QString(), AppTypography::bodyMedium(), Qt::transparent, {}, 0, white(0.85), 36, {}, false, false},
        std::move(onBack));
    button->setFixedSize(36, 36);
    button->setAccessibleName(QStringLiteral("Back"));
    _back = button;
    auto* icon = new GlyphIcon(Glyph{QStringLiteral("arrow-left")}, 18, button);
    icon->setColor(white(0.85));
    // Centred in the 36 pixel button: (36 - 18) / 2 = 9.
    icon->setGeometry(9, 9, 18, 18);
    // Presses on the arrow must reach the button beneath it, which handles the tap.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    button->setParent(_backSlot);
    // A child added to a parent that is already visible stays hidden until it is shown.
    button->show();
}

void OnboardingStepScaffold::setHeader(QWidget* header)
{
    // The layout makes the header a child of the slot, so the page owns it from here on.
    _headerSlot->layout()->addWidget(header);
    _headerSlot->show();
}

void OnboardingStepScaffold::setFooter(QWidget* footer)
{
    _footer = footer;
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    // No system bottom inset on the desktop: 16 above the window's edge.
    layout->setContentsMargins(24, 12, 24, 16);
    layout->addWidget(footer);
    // Appended after the stretching body, so the footer sits at the lower edge.
    _column->addWidget(holder);
}

void OnboardingStepScaffold::playEntrance(bool fromLeft)
{
    // Set before the tween restarts, because setImmediate places the content at once. The slide
    // starts 18% of the width to one side: 180 pixels on a 1000 pixel page.
    _fromOffset = fromLeft ? -0.18 : 0.18;
    // Also resets the tween's target to 0; otherwise animateTo(1) would be ignored after an
    // earlier entrance.
    _entrance->setImmediate(0);
    _entrance->animateTo(1);
    _place();
}

double OnboardingStepScaffold::entranceValue() const { return _entrance->value(); }

double OnboardingStepScaffold::slideOffset() const
{
    // The tween itself is linear, so the slide is eased here while the fade uses the raw value.
    // Halfway, OutCubic gives 0.875, leaving 0.18 * 0.125 = 0.0225, or 18 pixels on an 800 pixel
    // page, at opacity 0.5.
    const double eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(_entrance->value());
    return _fromOffset * (1 - eased);
}

void OnboardingStepScaffold::_place()
{
    // The backdrop fills the page and stays still; only the content slides over it.
    if (_backdrop)
        _backdrop->setGeometry(rect());
    _content->setGeometry(QRect(static_cast<int>(std::round(slideOffset() * width())), 0, width(), height()));
    fadeNestedContent(_content, _entrance->value());
}

void OnboardingStepScaffold::resizeEvent(QResizeEvent*) { _place(); }
// The page draws nothing itself, since the backdrop child covers it.
void OnboardingStepScaffold::paintEvent(QPaintEvent*) {}

void OnboardingStepScaffold::showEvent(QShowEvent*)
{
    // Only the first show plays the entrance, from the right. A page that should come from the
    // left needs playEntrance(true) after that show, or this one replaces it.
    if (_shown)
        return;
    _shown = true;
    playEntrance(false);
}
