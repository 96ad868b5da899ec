/*
 * Shows the events of seerahEvents() as two pages: a timeline with a row for each event, and a
 * page for one event in full. Both constructors set up a header over a scrolling column, then
 * _build() fills that column from the current theme colours; ThemeBinding holds _build() as its
 * callback, so it must be able to run repeatedly. A tapped row goes through openEvent, which
 * pushes a detail page holding its own copy of the event. From there openNext finds the event's
 * place in the list by id and replaces the page with its successor.
 */
#include "ui/features/content/views/seerah_screens.h"

#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "engine/route.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/max_width_body.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/content/views/library_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// QColor built from a QRgb number ignores the top byte, so these stops are opaque whatever that
// byte says; a translucent stop would need setAlpha.
const QList<QColor> kSeerahGradient { QColor(0xFF1A1030), QColor(0xFF7A2E1E), QColor(0xFFE8934C) };
const QString kSeerahWatermark = QStringLiteral("سِيرَة");

// _base takes the weight before the size, the reverse of the order here. An omitted height is
// passed on as an empty optional.
QLabel* seerahText(const QString& value, double size, int weight, const QColor& color, std::optional<double> height = {})
{
    return LibraryKit::label(value, AppTypography::_base(weight, size, height), color, true);
}

// The colour is taken by value, so the caller's copy stays as it was. The alpha is replaced, not
// multiplied: 0.2 on a half-transparent colour gives 0.2, not 0.1.
QColor seerahTint(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// The dot and the line that joins it to the next row.
class TimelineRail final : public QWidget {
public:
    TimelineRail(QColor color, bool last)
        : _color(std::move(color))
        , _last(last)
    {
        setFixedWidth(20);
        setObjectName(last ? QStringLiteral("seerahRailEnd") : QStringLiteral("seerahRail"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // At the fixed width of 20 the dot spans x 4.5 to 15.5 and y 6 to 17. The line below is 2
        // wide, from x 9 to 11, and runs from y 17 to the widget's bottom, so it grows with the
        // height of the row's texts.
        const QRectF dot(width() / 2.0 - 5.5, 6, 11, 11);
        if (!_last)
            p.fillRect(QRectF(width() / 2.0 - 1, dot.bottom(), 2, height() - dot.bottom()), seerahTint(_color, 0.2));
        // Without this the ellipse would get an outline in the painter's default pen; the fillRect
        // above does not use the pen.
        p.setPen(Qt::NoPen);
        p.setBrush(_color);
        p.drawEllipse(dot);
    }

private:
    QColor _color;
    bool _last;
};

// A rounded, filled background for child layouts. The callback may be left out, as the quote card
// does; the next-event card passes one. The paint override does not call TapArea's, so the fill is
// what gets painted here.
class SeerahCard final : public TapArea {
public:
    SeerahCard(QColor fill, std::function<void()> onTap = {})
        : TapArea(std::move(onTap))
        , _fill(std::move(fill))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_fill);
        p.drawRoundedRect(QRectF(rect()), 16, 16);
    }

private:
    QColor _fill;
};

QWidget* eraChip(const QString& era, const AppThemeColors& colors)
{
    auto* chip = LibraryKit::label(era.toUpper(), AppTypography::_base(700, 11, std::nullopt, 0.6), colors.accent);
    chip->setObjectName(QStringLiteral("seerahEra"));
    // HexArgb keeps the alpha in the colour's name; the default format would drop it and the chip
    // would be filled with solid accent, the same colour as its text.
    chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 11px; padding: 4px 12px;")
                            .arg(seerahTint(colors.accent, 0.14).name(QColor::HexArgb)));
    // The holder takes the full column width and its trailing stretch absorbs the spare room, so
    // the chip stays as wide as its text instead of being stretched across the page.
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(chip);
    row->addStretch(1);
    return holder;
}

// Dereferences arabicQuote, quoteTranslation and quoteReference without checking them, so call it
// only after hasQuote() has answered true, as _build() does.
QWidget* quoteCard(const SeerahEvent& event, const AppThemeColors& colors)
{
    auto* card = new SeerahCard(seerahTint(colors.accent, 0.14));
    card->setObjectName(QStringLiteral("seerahQuote"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 16);
    auto* arabic = LibraryKit::label(*event.arabicQuote, TextStyle::of(AppFonts::amiri, 20, 600), colors.textPrimary, true);
    // AlignAbsolute keeps the Arabic on the physical right. Plain AlignRight, as on the
    // translation below, is mirrored to the left when the layout direction is right-to-left.
    arabic->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    column->addWidget(arabic);
    // Both texts go into one arg() call, which substitutes them together. With chained calls, a
    // "%2" inside the translation would be taken for the second placeholder.
    auto* line = seerahText(QStringLiteral("\"%1\" — %2").arg(*event.quoteTranslation, *event.quoteReference), 13, 400,
        colors.textSecondary);
    line->setAlignment(Qt::AlignRight);
    column->addWidget(line);
    return card;
}


} // namespace

SeerahOverviewScreen::SeerahOverviewScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SeerahOverviewScreen"));
    _header = new AppHeaderBand(QStringLiteral("Seerah"), QStringLiteral("The life of the Prophet, era by era"), kSeerahGradient);
    _header->setWatermark(kSeerahWatermark);
    auto* content = new QWidget;
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(20, 16, 20, 32);
    _column->setSpacing(0);
    stackUnderHeader(this, { _header }, transparentScrollArea(content));
    // _build() works on _column, so the binding comes after the column exists. The direct call
    // that follows fills the page at once, without relying on a theme change.
    new ThemeBinding(this, [this] { _build(); });
    _build();
}

void SeerahOverviewScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it reappears; the flag limits the back button's setup
    // to the first one.
    if (_started)
        return;
    _started = true;
    _header->showBackWhenPoppable(this);
}

void SeerahOverviewScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The colours are read at paint time, so a repaint after a theme change picks up the new
    // background without a stored copy to refresh.
    p.fillRect(rect(), ThemeProvider::of(this)->colors().background);
}

void SeerahOverviewScreen::openEvent(const SeerahEvent& event)
{
    // Without a navigator above this widget the tap does nothing, and no detail page is created.
    // The push is detached, so this returns without waiting for the pushed page to finish.
    if (Navigator* navigator = Navigator::of(this))
        detached(navigator->push(Route::page(new SeerahEventDetailScreen(event), RouteSettings { QStringLiteral("SeerahEventDetailScreen"), event.id })),
            QStringLiteral("seerah event"));
}

void SeerahOverviewScreen::_build()
{
    // Empties the column first; otherwise each rebuild would add another timeline below the old
    // one.
    retireLayoutItems(_column);
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    const QList<SeerahEvent>& events = seerahEvents();
    for (int i = 0; i < events.size(); ++i) {
        const SeerahEvent& event = events[i];
        // An event that carries an era opens a new group with a chip; events without one continue
        // under the chip above. The extra gap is skipped at i = 0, where the column's top margin
        // already gives space.
        if (event.era) {
            if (i > 0)
                _column->addSpacing(6);
            _column->addWidget(eraChip(*event.era, colors));
            _column->addSpacing(4);
        }
        // The event is captured by value, since the tap comes long after this loop's reference has
        // gone out of scope.
        auto* row = new TapArea([this, event] { openEvent(event); });
        row->setObjectName(QStringLiteral("seerahRow"));
        row->setAccessibleName(event.title);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        layout->addWidget(new TimelineRail(colors.primary, i == events.size() - 1));
        auto* texts = new QVBoxLayout;
        // The 18 below the texts belongs to the row, and the column's own spacing is 0. That lets
        // the rail's line run through the gap down to the next row; spacing between rows would
        // break it.
        texts->setContentsMargins(0, 2, 0, 18);
        texts->setSpacing(2);
        texts->addWidget(seerahText(event.dateLabel, 12, 600, colors.primary));
        texts->addWidget(seerahText(event.title, 16, 600, colors.textPrimary));
        texts->addWidget(seerahText(event.summary, 13, 400, colors.textSecondary));
        layout->addLayout(texts, 1);
        _column->addWidget(row);
    }
    // Takes up spare height so that a short list stays at the top instead of spreading out.
    _column->addStretch(1);
}

SeerahEventDetailScreen::SeerahEventDetailScreen(SeerahEvent event, QWidget* parent)
    : QWidget(parent)
    , _event(std::move(event))
{
    setObjectName(QStringLiteral("SeerahEventDetailScreen"));
    // Reads _event, because the parameter has been moved from by now. The subtitle is the era when
    // there is one, else the date label.
    auto* header = new AppHeaderBand(_event.title, _event.era.value_or(_event.dateLabel), kSeerahGradient);
    header->setWatermark(kSeerahWatermark);
    header->setCompact(true);
    header->setLeading(AppHeaderBand::backButton([this] {
        // Looked up at tap time: the page is constructed before it is handed to a navigator, so
        // there is nothing to find earlier.
        if (Navigator* navigator = Navigator::of(this))
            navigator->maybePop();
    }));
    auto* content = new QWidget;
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(20, 24, 20, 40);
    _column->setSpacing(0);
    stackUnderHeader(this, { header }, transparentScrollArea(content));
    new ThemeBinding(this, [this] { _build(); });
    _build();
}

void SeerahEventDetailScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeProvider::of(this)->colors().background);
}

// Also false when the id is not in the list or no navigator is found. With seven events, position
// 5 opens the one at 6, while position 6 gives 7 >= 7 and stops. True means the replacement was
// started, not that it has finished.
bool SeerahEventDetailScreen::openNext()
{
    const int position = seerahIndexOf(_event.id);
    if (position < 0 || position + 1 >= seerahEvents().size())
        return false;
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return false;
    const SeerahEvent next = seerahEvents()[position + 1];
    // Replacing keeps the stack at the same depth, so after several events in a row the back
    // button still leads to the page below the first one.
    detached(navigator->pushReplacement(Route::page(new SeerahEventDetailScreen(next), RouteSettings { QStringLiteral("SeerahEventDetailScreen"), next.id })),
        QStringLiteral("seerah next"));
    return true;
}

void SeerahEventDetailScreen::_build()
{
    retireLayoutItems(_column);
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    // Places the quote. With three paragraphs the order is first, quote, second, third; with one
    // paragraph, or none, the quote comes after the loop. The two places exclude each other, so it
    // appears once.
    const bool quoteInside = _event.hasQuote() && _event.paragraphs.size() >= 2;
    for (int i = 0; i < _event.paragraphs.size(); ++i) {
        auto* paragraph = seerahText(_event.paragraphs[i], 15, 400, colors.textPrimary, 1.65);
        paragraph->setObjectName(QStringLiteral("seerahParagraph"));
        _column->addWidget(paragraph);
        if (i == 0 && quoteInside) {
            _column->addSpacing(18);
            _column->addWidget(quoteCard(_event, colors));
        }
        // Follows the last paragraph too, so the next-event card sits 18 + 12 = 30 below the text,
        // or 12 below a quote that closes the page.
        _column->addSpacing(18);
    }
    if (_event.hasQuote() && !quoteInside)
        _column->addWidget(quoteCard(_event, colors));
    // The same bounds test as in openNext(), so the card is shown just when there is an event to
    // go to. Change both together.
    const int position = seerahIndexOf(_event.id);
    if (position >= 0 && position + 1 < seerahEvents().size()) {
        const SeerahEvent& next = seerahEvents()[position + 1];
        _column->addSpacing(12);
        auto* card = new SeerahCard(colors.backgroundCard, [this] { openNext(); });
        card->setObjectName(QStringLiteral("seerahNext"));
        // The visible words sit in child labels, so the card itself needs a name that joins them.
        card->setAccessibleName(QStringLiteral("NEXT ") + next.title);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(18, 14, 16, 14);
        auto* texts = new QVBoxLayout;
        texts->addWidget(LibraryKit::label(QStringLiteral("NEXT"), AppTypography::_base(700, 11, std::nullopt, 1.5), colors.textSecondary));
        texts->addWidget(seerahText(next.title, 16, 600, colors.textPrimary));
        row->addLayout(texts, 1);
        auto* chevron = new GlyphIcon(Glyph::named(QStringLiteral("caret-right")), 20);
        chevron->setColor(colors.primary);
        row->addWidget(chevron);
        _column->addWidget(card);
    }
    _column->addStretch(1);
}
