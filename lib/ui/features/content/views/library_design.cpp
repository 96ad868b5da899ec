/*
 * Gives the library pages their shared look: text colours picked by measured contrast, a common
 * text style, a section heading and a tappable trail card. The colour searches step from a theme
 * colour towards a fallback until the contrast reaches 4.5. The labels are built in placeholder
 * black, and a theme callback gives them their real colours. The card places its caption and
 * button by hand, again after a restyle, resize or font change, because whether they share a line
 * depends on their measured sizes.
 */
#include "ui/features/content/views/library_design.h"

#include "providers/theme_provider.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/content/views/library_kit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

// Tries eleven blends in steps of a tenth and returns the first that passes on both grounds. If
// the pure primary and the 10% and 20% blends each fail on one of them and 30% passes on both, the
// loop ends at i = 3.
QColor libraryAccent(const AppThemeColors& colors)
{
    constexpr double wanted = 4.5;
    for (int i = 0; i <= 10; ++i) {
        const QColor candidate = ColorUtils::lerp(colors.primary, colors.textPrimary, i / 10.0);
        if (ColorUtils::contrast(candidate, colors.background) >= wanted
            && ColorUtils::contrast(candidate, colors.backgroundCard) >= wanted)
            return candidate;
    }
    return colors.textPrimary;
}

// An empty list of grounds accepts the first candidate, since all_of is true when there is nothing
// to test.
QColor libraryReadable(const QColor& ink, const QList<QColor>& grounds, const QColor& towards)
{
    constexpr double wanted = 4.5;
    for (int i = 0; i <= 10; ++i) {
        const QColor candidate = ColorUtils::lerp(ink, towards, i / 10.0);
        if (std::all_of(grounds.cbegin(), grounds.cend(),
                [&candidate](const QColor& ground) { return ColorUtils::contrast(candidate, ground) >= wanted; }))
            return candidate;
    }
    return towards;
}

QColor librarySecondaryText(const AppThemeColors& colors)
{
    // The opaque colour that a 10% primary wash gives over the page. It has to follow the alpha of
    // the trail card's fill, or contrast is measured against a ground that is not on screen.
    const QColor tinted = ColorUtils::lerp(colors.background, colors.primary, 0.10);
    return libraryReadable(colors.textSecondary, { colors.background, colors.backgroundCard, colors.surface, tinted },
        colors.textPrimary);
}

TextStyle libraryText(const QColor& color, double size, int weight)
{
    TextStyle style = TextStyle::of(AppFonts::poppins, size, weight).withHeight(1.5);
    style.color = color;
    return style;
}

QColor libraryButtonText(const QColor& background)
{
    return ColorUtils::textOn(background);
}

namespace {

AppThemeColors designColors(const QWidget* widget) { return ThemeProvider::of(widget)->colors(); }

void restyle(QLabel* label, const TextStyle& style) { StyledText::apply(label, style); }

// "Explore trail →" on the primary colour.
class ExploreButton final : public TapArea {
public:
    explicit ExploreButton(std::function<void()> onTap)
        : TapArea(std::move(onTap))
    {
        setObjectName(QStringLiteral("exploreTrail"));
        setAccessibleName(QStringLiteral("Explore trail"));
        setFixedSize(sizeHint());
    }

    // Measures the same string, two spaces included, in the same font that paintEvent draws, plus
    // 18 on each side. Change both together, or the label no longer fits the fixed size.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(libraryText(Qt::black, 13, 600).font());
        return { metrics.horizontalAdvance(QStringLiteral("Explore trail  →")) + 36, 40 };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QColor fill = designColors(this).primary;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        // Replaces the NoPen set for the shape; without a pen the text would not show.
        p.setPen(libraryButtonText(fill));
        p.setFont(libraryText(Qt::black, 13, 600).font());
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Explore trail  →"));
    }
};

} // namespace

LibrarySectionHeading::LibrarySectionHeading(const QString& title, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("librarySectionHeading"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 12);
    _title = LibraryKit::label(title, libraryText(Qt::black, 16, 600), Qt::black);
    row->addWidget(_title, 1);
    if (trailing)
        row->addWidget(trailing);
    new ThemeBinding(this, [this] { restyle(_title, libraryText(designColors(this).textPrimary, 16, 600)); });
}

// The base class gets a copy of onTap before the body moves it into the button, so the card and
// the button run the same action.
LibraryTrailCard::LibraryTrailCard(LibraryTrail trail, std::function<void()> onTap, QWidget* parent)
    : TapArea(onTap, parent)
    , _trail(std::move(trail))
{
    setObjectName(QStringLiteral("libraryTrailCard"));
    setAccessibleName(_trail.title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(6);
    _title = LibraryKit::label(_trail.title, libraryText(Qt::black, 25, 600), Qt::black, true);
    _description = LibraryKit::label(_trail.description, libraryText(Qt::black, 12), Qt::black, true);
    column->addWidget(_title);
    column->addWidget(_description);
    column->addSpacing(10);
    // Has no layout of its own: _arrange() positions its two children and fixes its height.
    _line = new QWidget;
    _passages = LibraryKit::label(QStringLiteral("Three connected passages"), libraryText(Qt::black, 11), Qt::black);
    _passages->setParent(_line);
    _button = new ExploreButton(std::move(onTap));
    _button->setParent(_line);
    column->addWidget(_line);
    new ThemeBinding(this, [this] { _style(); });
}

void LibraryTrailCard::_style()
{
    const AppThemeColors colors = designColors(this);
    restyle(_title, libraryText(colors.textPrimary, 25, 600));
    restyle(_description, libraryText(librarySecondaryText(colors), 12));
    restyle(_passages, libraryText(librarySecondaryText(colors), 11));
    _arrange();
    update();
}

void LibraryTrailCard::_arrange()
{
    const int width = contentsRect().width() - 48;
    _passages->adjustSize();
    const QSize text = _passages->size();
    const QSize button = _button->size();
    _wrapped = text.width() + 12 + button.width() > width;
    if (_wrapped) {
        _passages->move(0, 0);
        _button->move(0, text.height() + 10);
        _line->setFixedHeight(text.height() + 10 + button.height());
    } else {
        const int height = std::max(text.height(), button.height());
        _passages->move(0, (height - text.height()) / 2);
        _button->move(width - button.width(), 0);
        _line->setFixedHeight(height);
    }
}

void LibraryTrailCard::resizeEvent(QResizeEvent* event)
{
    TapArea::resizeEvent(event);
    _arrange();
}

void LibraryTrailCard::changeEvent(QEvent* event)
{
    TapArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        _arrange();
}

void LibraryTrailCard::paintEvent(QPaintEvent*)
{
    const AppThemeColors colors = designColors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 20, 20);
    // Keeps the oversized title inside the rounded corners.
    p.setClipPath(shape);
    p.fillPath(shape, ColorUtils::withAlpha(colors.primary, 0.10));
    // The Arabic title as a watermark, reaching 12 above the card's top.
    QFont arabic = TextStyle::of(AppFonts::amiriQuran, 96).font();
    p.setFont(arabic);
    p.setPen(ColorUtils::withAlpha(colors.primary, 0.10));
    p.setLayoutDirection(Qt::RightToLeft);
    const QFontMetricsF metrics(arabic);
    p.drawText(QRectF(0, -12, width() - 12, metrics.height()), Qt::AlignRight | Qt::AlignTop, _trail.arabicTitle);
}
