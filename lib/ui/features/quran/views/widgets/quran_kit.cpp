/*
 * Supplies the look and the small controls of the Quran screens: colours derived from the theme,
 * text styles, style sheets and hand-painted widgets. Colours start in ThemeProvider and pass
 * through QuranPalette. Many paint handlers look the palette up on each repaint, while labels,
 * icons and style sheets keep the colours they were built with, so a theme change needs those
 * rebuilt or recoloured. Selection and playback state arrive through constructors, and taps only
 * call back. An empty callback leaves a control inert instead of failing.
 */
#include "ui/features/quran/views/widgets/quran_kit.h"

#include "platform/paths/app_paths.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/desktop_spinner.h"
#include "ui/core/widgets/glyph_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Replaces the alpha rather than scaling it: a colour already at 0.5 comes back with exactly the
// value given, which must lie between 0 and 1. The colour is passed by value, so the caller's copy
// is untouched.
QColor kitAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// Takes the font and colour from the style; its line height is not applied separately. The colour
// goes into the WindowText role, which a QLabel uses for plain text.
void kitApplyStyle(QLabel* label, const TextStyle& style)
{
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
}


// A label on one line that ends in an ellipsis when it does not fit.
class KitElidedLabel final : public QLabel {
public:
    KitElidedLabel(const QString& text, const TextStyle& style, QWidget* parent) : QLabel(parent), _full(text)
    {
        setTextFormat(Qt::PlainText);
        kitApplyStyle(this, style);
        setText(text);
        setMinimumWidth(0);
        // Ignored keeps the text's width out of the layout's minimum, so a long title cannot push
        // its neighbours out of the row. The layout hands out a width and resizeEvent fits the
        // text to it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // Cuts from the stored full text, not from text(), so a label that was narrowed gets its
        // words back when it widens. After a resize, text() may hold the shortened form.
        setText(fontMetrics().elidedText(_full, Qt::ElideRight, width()));
    }

private:
    QString _full;
};


// The downward chevron after a tappable title.
class KitDownChevron final : public QWidget {
public:
    KitDownChevron(QColor color, QWidget* parent) : QWidget(parent), _color(color) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(_color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath path;
        // A V centred in the fixed 16 by 16 box: it spans x 4 to 12 and y 6 to 10, leaving 4 free
        // at each side and 6 above and below.
        path.moveTo(4, 6);
        path.lineTo(8, 10);
        path.lineTo(12, 6);
        painter.drawPath(path);
    }

private:
    QColor _color;
};

} // namespace

// ---- palette and style ----

QuranPalette QuranPalette::of(const QWidget* context)
{
    // The context must lead to a provider, since the pointer is used at once.
    ThemeProvider* provider = ThemeProvider::of(context);
    return { provider->colors(), provider->isDarkMode() };
}

QColor QuranPalette::tint() const { return isDark ? QColor(0x14, 0x26, 0x27) : kitAlpha(colors.primary, 0.07); }
QColor QuranPalette::border() const { return isDark ? QColor(0x30, 0x40, 0x43) : kitAlpha(colors.primary, 0.20); }
QColor QuranPalette::accentInk() const
{
    if (isDark)
        return QColor(0xA4, 0xBE, 0xA9);
    // The theme's primary, deepened where it is too light to read as text on the page, its cards and tints.
    const QColor grounds[] = { colors.background, colors.backgroundCard, ColorUtils::lerp(colors.background, colors.primary, 0.12) };
    QColor ink = colors.primary;
    // The ink is tested before it is darkened, so a primary that already reaches 4.6 on all three
    // grounds is returned unchanged. Each step mixes from the primary itself, not from the last
    // ink, which keeps the steps even: pass 1 gives 5% black, pass 4 gives 20%. If no mix passes,
    // step 20 leaves pure black, which is returned without a further test.
    for (int step = 1; step <= 20; ++step) {
        if (std::all_of(std::begin(grounds), std::end(grounds), [&](const QColor& g) { return ColorUtils::contrast(ink, g) >= 4.6; }))
            break;
        ink = ColorUtils::lerp(colors.primary, ColorUtils::black, step / 20.0);
    }
    return ink;
}
QColor QuranPalette::labelOn(const QColor& fill) { return ColorUtils::textOn(fill); }

TextStyle quranStyle(const QColor& color, double size, std::optional<double> height, int weight)
{
    TextStyle style = TextStyle::of(AppFonts::poppins, size, weight);
    style.letterSpacing = 0;
    // The given height is in the same unit as the size and becomes a multiple of it: size 14 with
    // height 22 gives about 1.57. The size must not be zero when a height is passed.
    style.height = height ? *height / size : 1.5;
    style.color = color;
    return style;
}

QString quranIconPath(const QString& name) { return AppPaths::assets() + QStringLiteral("/icons/quran/") + name + QStringLiteral(".svg"); }

namespace {

// Writes #AARRGGBB, the order Qt style sheets read, with alpha first. Plain name() would lose the
// alpha: a border at 0.20 must come out starting with #33, not as a solid colour.
QString cssColor(const QColor& color) { return color.name(QColor::HexArgb); }

} // namespace

QString quranFieldStyleSheet(const QuranPalette& palette)
{
    // The selection and the focused border share %4. Passing the four strings to one arg call
    // fills every marker in a single pass, so the inserted text is not searched for markers again.
    return QStringLiteral("QLineEdit, QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
                          " padding: 6px 10px; selection-background-color: %4; }"
                          " QLineEdit:focus, QPlainTextEdit:focus { border-color: %4; }")
        .arg(cssColor(kitAlpha(palette.colors.textPrimary, 0.05)), cssColor(palette.colors.textPrimary),
            cssColor(palette.border()), cssColor(palette.colors.primary));
}

QString quranSheetButtonStyleSheet(const QuranPalette& palette, QuranSheetButton kind)
{
    using K = QuranSheetButton;
    // A kind other than filled, destructive or pill falls through to secondary text. The fill
    // below has no case for destructive, so that kind differs from the fallback only in its ink.
    const QColor ink = kind == K::filled ? QuranPalette::labelOn(palette.colors.primary)
        : kind == K::destructive         ? palette.colors.error
        : kind == K::pill                ? palette.accentInk()
                                         : palette.colors.textSecondary;
    const QColor fill = kind == K::filled ? palette.colors.primary
        : kind == K::pill                 ? kitAlpha(palette.accentInk(), 0.14)
                                          : QColor(Qt::transparent);
    // Markers are numbered by argument order, not by position: %5, the radius, stands before %3
    // and %4. A pressed filled button darkens its own colour, while the other kinds get a faint
    // wash of the text colour, whatever fill they had.
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %5px; padding: 10px 18px; }"
                          " QPushButton:pressed { background: %3; } QPushButton:disabled { color: %4; }")
        .arg(cssColor(fill), cssColor(ink),
            cssColor(kind == QuranSheetButton::filled ? palette.colors.primary.darker(115) : kitAlpha(palette.colors.textPrimary, 0.08)),
            cssColor(kitAlpha(ink, 0.5)), QString::number(kind == K::pill ? 20 : 12));
}

// ---- QuranTapArea ----

QuranTapArea::QuranTapArea(std::function<void()> action, QWidget* parent) : QWidget(parent), _action(std::move(action))
{
    if (_action)
        setCursor(Qt::PointingHandCursor);
}

void QuranTapArea::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget where the press began, even if the pointer has left it.
    // The position test is therefore what lets a user cancel by dragging off.
    if (_action && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        _action();
}

// ---- QuranIcon ----

QuranIcon::QuranIcon(QString name, double size, QColor color, QWidget* parent)
    : QWidget(parent)
    , _name(std::move(name))
    , _size(size)
    , _color(color)
{
    setFixedSize(sizeHint());
}

void QuranIcon::setColor(const QColor& color)
{
    // The size does not depend on the colour, so a repaint is enough and the layout is left alone.
    _color = color;
    update();
}

// Rounded up so that a fractional size is not clipped: 18.5 gives a 19 by 19 widget, and
// paintEvent centres the image with 0.25 to spare on each side.
QSize QuranIcon::sizeHint() const { return QSize(qCeil(_size), qCeil(_size)); }

void QuranIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The device pixel ratio is passed along so the glyph can be rendered for the screen's
    // density, while its position stays in logical units. It is read at paint time because the
    // window may move to another screen.
    const QImage image = GlyphIcon::tintedFile(quranIconPath(_name), _size, _color, devicePixelRatioF());
    if (!image.isNull())
        painter.drawImage(QPointF((width() - _size) / 2, (height() - _size) / 2), image);
}

// ---- QuranIconButton ----

QuranIconButton::QuranIconButton(QString icon, QString label, std::function<void()> action, Options options, QWidget* parent)
    : QAbstractButton(parent)
    , _icon(std::move(icon))
    , _action(std::move(action))
    , _options(options)
{
    setToolTip(label);
    setAccessibleName(label);
    setFixedSize(_options.size, _options.size);
    // Only a selected button is checkable. Qt flips a checkable button before it emits clicked, so
    // the handler below has to set it back; an unselected one has nothing to flip.
    setCheckable(_options.selected);
    setChecked(_options.selected);
    // Without an action the button is disabled, so Qt emits no clicks for it; paintEvent dims the
    // icon to match.
    setEnabled(static_cast<bool>(_action));
    setCursor(_action ? Qt::PointingHandCursor : Qt::ArrowCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_options.selected)
            setChecked(true); // the selected flag comes from the screen, not from a tap
        if (_action)
            _action();
    });
}

QSize QuranIconButton::sizeHint() const { return { _options.size, _options.size }; }

void QuranIconButton::paintEvent(QPaintEvent*)
{
    const QuranPalette palette = QuranPalette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_options.background) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*_options.background);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
    // Drawn over the background and under the icon, so the press shows as a light wash on either a
    // filled or a bare button.
    if (isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kitAlpha(palette.colors.textPrimary, 0.08));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
    // Set after both rounded rectangles, so only the icon fades to 0.4 and a filled background
    // keeps its full colour.
    if (!_action)
        painter.setOpacity(0.4);
    const double side = _options.iconSize;
    // A given iconFile wins over the icon name, which lets a caller use a glyph from outside the
    // Quran icon folder. The mini player does so for its filled pause sign.
    const QImage image = GlyphIcon::tintedFile(
        _options.iconFile.isEmpty() ? quranIconPath(_icon) : _options.iconFile, side, _options.iconColor.value_or(palette.colors.textSecondary), devicePixelRatioF());
    painter.drawImage(QPointF((width() - side) / 2, (height() - side) / 2), image);
}

// ---- QuranButton ----

QuranButton::QuranButton(QString label, std::function<void()> action, bool secondary, bool busy, QWidget* parent)
    : QAbstractButton(parent)
    , _action(std::move(action))
    , _secondary(secondary)
    , _busy(busy)
{
    setText(label);
    setAccessibleName(label);
    setFixedHeight(52);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Busy disables the button even when it has an action, which prevents a second tap while the
    // first is still being handled.
    setEnabled(_action && !_busy);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_action && !_busy)
            _action();
    });
    // The spinner is a child widget in a centred layout, so it paints itself; paintEvent leaves
    // out the label to make room for it.
    if (_busy) {
        auto* spinner = new DesktopSpinner(Qt::white, this);
        spinner->setFixedSize(20, 20);
        auto* layout = new QHBoxLayout(this);
        layout->addWidget(spinner, 0, Qt::AlignCenter);
    }
}

QSize QuranButton::sizeHint() const { return { 240, 52 }; }

void QuranButton::paintEvent(QPaintEvent*)
{
    const QuranPalette palette = QuranPalette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!_secondary) {
        painter.setPen(Qt::NoPen);
        // A busy button is disabled too, but keeps the full primary colour so that it reads as
        // working rather than unavailable. Only a disabled button that is not busy fades to 0.38.
        painter.setBrush(isEnabled() || _busy ? palette.colors.primary : kitAlpha(palette.colors.primary, 0.38));
        painter.drawRoundedRect(QRectF(rect()), 16, 16);
    }
    if (_busy)
        return;
    const TextStyle style = quranStyle(
        _secondary ? palette.colors.textSecondary : QuranPalette::labelOn(palette.colors.primary), 14, 22, 600);
    painter.setFont(style.font());
    painter.setPen(isEnabled() ? style.color : kitAlpha(style.color, 0.5));
    // The inset of 12 on each side leaves 28 of the fixed height of 52 for the label.
    painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter, text());
}

// ---- QuranHeader ----

QuranHeader::QuranHeader(QString title, std::function<void()> back, Options options, QWidget* parent) : QWidget(parent)
{
    // The palette is looked up through the parent where there is one, since the new widget has
    // only just been attached to it; without a parent the lookup starts from the header itself.
    const QuranPalette palette = QuranPalette::of(parent ? parent : this);
    setMinimumHeight(options.large ? 76 : 64);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(0);
    row->addWidget(new QuranIconButton(QStringLiteral("back"), QStringLiteral("Back"), std::move(back), { .size = 44 }, this));
    row->addSpacing(8);

    // The chevron belongs to the tap area: it promises what a tap on it does.
    auto* block = new QuranTapArea(options.titleTap, this);
    auto* blockRow = new QHBoxLayout(block);
    blockRow->setContentsMargins(0, 0, 0, 0);
    blockRow->setSpacing(0);
    auto* texts = new QVBoxLayout;
    // The tap area received a copy of titleTap, so the callback can still be tested here and
    // below. When it is set, the extra 6 above and below makes the target taller.
    texts->setContentsMargins(0, options.titleTap ? 6 : 0, 0, options.titleTap ? 6 : 0);
    texts->setSpacing(0);
    blockRow->addLayout(texts, 1);
    _title = new KitElidedLabel(title,
        options.large ? quranStyle(palette.colors.textPrimary, 24, 32, 600) : quranStyle(palette.colors.textPrimary, 18, 27, 600),
        block);
    texts->addWidget(_title);
    if (!options.subtitle.isEmpty()) {
        _subtitle = new KitElidedLabel(options.subtitle, quranStyle(palette.colors.textSecondary, 12, 18), block);
        texts->addWidget(_subtitle);
    }
    if (options.titleTap) {
        _chevron = new KitDownChevron(palette.colors.textSecondary, block);
        blockRow->addWidget(_chevron);
    }
    // The stretch of 1 gives the title block all the width left by the fixed buttons, and the
    // elided labels then cut their text to it.
    row->addWidget(block, 1);
    if (options.trailing) {
        row->addSpacing(8);
        // Adding the trailing widget to the layout makes it a child of the header, which then owns
        // and deletes it.
        row->addWidget(options.trailing);
    }
}

// ---- QuranModeTabs ----

namespace {

class KitModeTab final : public QAbstractButton {
public:
    KitModeTab(const QString& label, bool selected, QWidget* parent) : QAbstractButton(parent)
    {
        // The text is stored in the button but drawn by paintEvent. Both policies expand, so two
        // tabs share the track's width and fill its height.
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        setChecked(selected);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QuranPalette palette = QuranPalette::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette.colors.primary);
            painter.drawRoundedRect(QRectF(rect()), 12, 12);
        }
        // The label colour is worked out from the primary fill when the tab is checked, so it
        // stays readable whatever primary the theme has.
        const TextStyle style
            = quranStyle(isChecked() ? QuranPalette::labelOn(palette.colors.primary) : palette.colors.textSecondary, 14, 22, 600);
        painter.setFont(style.font());
        painter.setPen(style.color);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

class KitModeTrack final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QuranPalette::of(this).colors.backgroundCard);
        painter.drawRoundedRect(QRectF(rect()), 16, 16);
    }
};

} // namespace

QuranModeTabs::QuranModeTabs(bool mushafSelected, std::function<void(bool)> onChange, QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 4, 24, 16);
    auto* track = new KitModeTrack(this);
    track->setFixedHeight(44);
    outer->addWidget(track);
    auto* row = new QHBoxLayout(track);
    // With a track height of 44, margins of 4 leave tabs 36 high. The same 4 separates the corner
    // radii, 16 on the track and 12 on a tab, so the curves run parallel.
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    _verse = new KitModeTab(QStringLiteral("Verse"), !mushafSelected, track);
    _mushaf = new KitModeTab(QStringLiteral("Mushaf"), mushafSelected, track);
    row->addWidget(_verse);
    row->addWidget(_mushaf);
    for (auto [tab, flag] : { std::pair { _verse, false }, std::pair { _mushaf, true } }) {
        // The flag says which mode a tab stands for: with mushafSelected true, Verse (false) is
        // unselected and Mushaf (true) is selected.
        const bool selected = flag == mushafSelected;
        // A click on Verse while Mushaf is shown first checks Verse, then this handler unchecks it
        // and calls onChange(false); the highlight moves when the screen supplies the new state.
        // Tapping the tab already selected also calls onChange, so the callback must accept a
        // repeat of the current mode.
        connect(tab, &QAbstractButton::clicked, this, [tab, selected, flag, onChange] {
            tab->setChecked(selected); // the selection follows the screen's state, not the tap
            if (onChange)
                onChange(flag);
        });
    }
}

// ---- QuranPill ----

QuranPill::QuranPill(QString text, std::optional<QColor> textColor, std::optional<QColor> background, QWidget* parent)
    : QWidget(parent)
    , _text(std::move(text))
    , _textColor(textColor)
    , _background(background)
{
    setAccessibleName(_text);
    setFixedHeight(28);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize QuranPill::sizeHint() const
{
    // Measures with the same style that paintEvent draws with; the black is irrelevant to the
    // width. The added 24 matches the inset of 12 on each side there, so a text 41.3 wide gives 42
    // + 24 = 66. Change the font or the inset in both places.
    const QFontMetricsF metrics(quranStyle(Qt::black, 10, 16).font());
    return { qCeil(metrics.horizontalAdvance(_text)) + 24, 28 };
}

void QuranPill::paintEvent(QPaintEvent*)
{
    const QuranPalette palette = QuranPalette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_background.value_or(palette.tint()));
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    const TextStyle style = quranStyle(_textColor.value_or(palette.accentInk()), 10, 16);
    painter.setFont(style.font());
    painter.setPen(style.color);
    painter.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignCenter, _text);
}

// ---- QuranProgressBar ----

QuranProgressBar::QuranProgressBar(double value, std::optional<QColor> fill, QWidget* parent)
    : QWidget(parent)
    , _value(value)
    , _fill(fill)
{
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// NaN needs its own test because clamp would pass it through, and it would then slip past the
// check for zero in paintEvent. Other values are limited to the bar: 1.4 shows as 1 and -0.2 as 0.
double QuranProgressBar::shownValue() const { return std::isnan(_value) ? 0.0 : std::clamp(_value, 0.0, 1.0); }

void QuranProgressBar::paintEvent(QPaintEvent*)
{
    const QuranPalette palette = QuranPalette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double radius = height() / 2.0;
    painter.setBrush(palette.border());
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    if (shownValue() <= 0)
        return;
    painter.setBrush(_fill.value_or(palette.colors.primaryLight));
    // The fill is laid over the full-width track from the left: at 0.25, a bar 300 wide gets 75.
    // It ignores layout direction.
    painter.drawRoundedRect(QRectF(0, 0, width() * shownValue(), height()), radius, radius);
}

// ---- QuranMiniPlayer ----

QuranMiniPlayer::QuranMiniPlayer(Options options, QWidget* parent) : QWidget(parent)
{
    const QuranPalette palette = QuranPalette::of(parent ? parent : this);
    setMinimumHeight(64);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(new QuranIconButton(QStringLiteral("headphones"), QStringLiteral("Choose reciter"), options.chooseReciter,
        { .iconColor = palette.accentInk(), .background = palette.tint(), .size = 40 }, this));

    // With no open callback the text block shows no hand cursor and ignores taps, yet still takes
    // up the free width.
    auto* block = new QuranTapArea(options.open, this);
    auto* texts = new QVBoxLayout(block);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    texts->addWidget(new KitElidedLabel(options.title, quranStyle(palette.colors.textPrimary, 12, 18), block));
    texts->addWidget(new KitElidedLabel(options.subtitle, quranStyle(palette.colors.textSecondary, 10, 16), block));
    block->setAccessibleName(options.title);
    row->addWidget(block, 1);

    // Loading wins over playing, so a recitation that is both shows the spinner. Only the other
    // two branches set _play, so code that uses it must allow for a player without that button.
    if (options.loading) {
        auto* box = new QWidget(this);
        // The box is as large as the button it stands in for, so the row does not shift when
        // loading ends. The spinner's offset of 10 centres its 20 in the 40.
        box->setFixedSize(40, 40);
        auto* spinner = new DesktopSpinner(palette.accentInk(), box);
        spinner->setGeometry(10, 10, 20, 20);
        box->setAccessibleName(QStringLiteral("Loading recitation"));
        row->addWidget(box);
    } else if (options.playing) {
        _play = new QuranIconButton(QStringLiteral("pause"), QStringLiteral("Pause recitation"), options.playPause,
            { .iconColor = QuranPalette::labelOn(palette.colors.primary), .background = palette.colors.primary, .size = 40,
                .iconFile = GlyphIcon::assetPath(Glyph::named(QStringLiteral("pause")), GlyphStyle::fill) },
            this);
        row->addWidget(_play);
    } else {
        _play = new QuranIconButton(QStringLiteral("play"), QStringLiteral("Play recitation"), options.playPause,
            { .iconColor = QuranPalette::labelOn(palette.colors.primary), .background = palette.colors.primary, .size = 40 }, this);
        if (!options.playPause)
            _play->setToolTip(options.subtitle); // off: the bar's line says why
        row->addWidget(_play);
    }
}

// The caller gets a new widget owned by the parent, or by the caller if there is none. Choosing a
// reciter stays possible whenever its callback is set.
QuranMiniPlayer* QuranMiniPlayer::unavailable(std::function<void()> chooseReciter, QWidget* parent)
{
    // No play action: the button is inert and dimmed, and the text says why.
    return new QuranMiniPlayer({ .title = unavailableTitle, .subtitle = unavailableSubtitle, .playing = false,
                                   .loading = false, .playPause = {}, .chooseReciter = std::move(chooseReciter), .open = {} },
        parent);
}

void QuranMiniPlayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QuranPalette::of(this).colors.backgroundCard);
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
}

// ---- QuranWidth ----

QuranWidth::QuranWidth(QWidget* child, QWidget* parent) : QWidget(parent), _child(child)
{
    // The child is required, as it is used without a check. Reparenting hands its ownership to
    // this widget, which deletes it when destroyed.
    _child->setParent(this);
}

void QuranWidth::resizeEvent(QResizeEvent*)
{
    // The child fills the width up to maxWidth and is centred beyond that. With a limit of 600,
    // for example, a width of 1000 puts it at x 200, while a width of 500 puts it at 0. It takes
    // the full height in both cases.
    const int width = std::min(maxWidth, this->width());
    _child->setGeometry((this->width() - width) / 2, 0, width, height());
}

// ---- QuranStopIndicator ----

QuranStopIndicator::QuranStopIndicator(QString label, QWidget* parent) : QWidget(parent), _label(std::move(label))
{
    setAccessibleName(_label);
    // Maximum lets a layout squeeze the label below its hint but not stretch it past that; when
    // squeezed, paintEvent elides the text.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize QuranStopIndicator::sizeHint() const
{
    const QFontMetricsF metrics(quranStyle(Qt::black, 11).font());
    // The width is the bar's 13, a gap of 10 and the text, and paintEvent starts the text at the
    // same 23. The floor of 16.5 is 11 at the default line height of 1.5, rounded up to 17.
    return { 13 + 10 + qCeil(metrics.horizontalAdvance(_label)), qCeil(std::max(16.5, metrics.height())) };
}

void QuranStopIndicator::paintEvent(QPaintEvent*)
{
    const QuranPalette palette = QuranPalette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.save();
    // Moves the origin to the middle of the bar before rotating, so the bar turns about its own
    // centre. The save and restore around it keep the label upright.
    painter.translate(6.5, height() / 2.0);
    // QPainter takes degrees and turns clockwise for positive angles, so -0.66 radians becomes
    // about -37.8 and lifts the bar's right end.
    painter.rotate(-0.66 * 180.0 / M_PI);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.colors.primary);
    painter.drawRoundedRect(QRectF(-6.5, -1.5, 13, 3), 2, 2);
    painter.restore();
    const TextStyle style = quranStyle(palette.accentInk(), 11);
    painter.setFont(style.font());
    painter.setPen(style.color);
    const QRect textRect = rect().adjusted(23, 0, 0, 0);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
        painter.fontMetrics().elidedText(_label, Qt::ElideRight, textRect.width()));
}

// ---- QuranMedallionGlyph ----

QuranMedallionGlyph::QuranMedallionGlyph(int surah, QWidget* parent) : QWidget(parent), _surah(surah)
{
    setFixedSize(126, 126);
    setAccessibleName(QStringLiteral("Surah %1").arg(surah));
}

void QuranMedallionGlyph::paintEvent(QPaintEvent*)
{
    // The ink is fixed and does not follow the theme, so the glyph needs a ground dark enough for
    // this pale colour.
    const QColor ink(0xDA, 0xF1, 0xE8);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ink, 1.5));
    painter.setBrush(Qt::NoBrush);
    // The inset of 0.75 is half the pen's width, which keeps the whole stroke inside the 126 box:
    // the outline is 124.5 across and the pen adds 0.75 at each side.
    painter.drawEllipse(QRectF(0.75, 0.75, 124.5, 124.5));
    QFont arabic(AppFonts::tanzilHafs);
    arabic.setPixelSize(24);
    QFont number(AppFonts::poppins);
    number.setPixelSize(22);
    number.setWeight(QFont::DemiBold);
    const QFontMetricsF arabicMetrics(arabic);
    const QFontMetricsF numberMetrics(number);
    // The two lines are centred as one block and stacked by their font heights. With heights of 40
    // and 30 the total is 70, top is (126 - 70) / 2 = 28, and the number starts at 68.
    const double total = arabicMetrics.height() + numberMetrics.height();
    const double top = (height() - total) / 2;
    painter.setPen(ink);
    painter.setFont(arabic);
    painter.drawText(QRectF(0, top, width(), arabicMetrics.height()), Qt::AlignCenter, QStringLiteral("سُورَة"));
    painter.setFont(number);
    painter.drawText(QRectF(0, top + arabicMetrics.height(), width(), numberMetrics.height()), Qt::AlignCenter,
        QString::number(_surah));
}
