/*
 * Builds the settings page for theme, display mode, text size and home presentation. build() makes
 * the controls from the current ThemeProvider values and _homePresentation, so a rebuild is what
 * brings them up to date. Mode and text scale are written to the ThemeProvider, while the home
 * presentation is stored through HomeVariant by a coroutine that changes the page only once the
 * store has succeeded. Buttons and slider both send the text scale through snapped(), so they meet
 * on the same steps.
 */
#include "ui/features/appearance/views/appearance_settings_screen.h"

#include "data/services/app_log.h"
#include "engine/guarded_zone.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/features/home/home_variant.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The mode box with the app's own caret: a styled box otherwise falls back to the platform's square arrow.
class ModeBox final : public QComboBox {
public:
    explicit ModeBox(QColor caret) : _caret(std::move(caret)) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base class paints first, since it would otherwise cover the caret.
        QComboBox::paintEvent(event);
        QPainter painter(this);
        constexpr double side = 14;
        // The caret ends 14 pixels before the right edge: in a box 300 wide and 40 high it starts
        // at x 272 and y 13.
        const QRectF box(width() - 14 - side, (height() - side) / 2, side, side);
        GlyphIcon::paint(painter, box, Glyph::named(QStringLiteral("caret-down")), GlyphStyle::regular, _caret);
    }

private:
    QColor _caret;
};

// Scales land on the slider's steps, so that four taps from 80 % reach exactly 100 %.
double snapped(double scale) { return std::round(scale / AppearanceSettingsScreen::fontStep) * AppearanceSettingsScreen::fontStep; }

// A card: the icon on a tinted square, title over subtitle, an optional trailing view, then `content`.
QWidget* settingCard(const AppThemeColors& colors, const QString& glyph, const QString& title, const QString& subtitle,
    QWidget* trailing, QLayout* content)
{
    // trailing and content may be null and are then left out. Adding them to the card's layouts
    // makes the card the parent of their widgets, so they are deleted along with it.
    auto* card = new PhoneCard(colors.backgroundCard, {}, 18);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    auto* icon = new GlyphIcon(Glyph::named(glyph), 22);
    icon->setColor(colors.primary);
    icon->setObjectName(QStringLiteral("cardIcon_") + glyph);
    head->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(StyledText::label(title, AppTypography::_base(600, 15), colors.textPrimary));
    texts->addWidget(StyledText::label(subtitle, AppTypography::_base(400, 12.5), colors.textSecondary, {}, true));
    // The stretch of 1 gives the texts the spare width and pushes a trailing view to the right
    // edge.
    head->addLayout(texts, 1);
    if (trailing)
        head->addWidget(trailing);
    column->addLayout(head);
    if (content)
        column->addLayout(content);
    return card;
}

// Round button for one step of text size. At the end of the range it gets both an empty action,
// which keeps the hand cursor away, and the disabled state, which selects the other tint in
// paintEvent.
class StepButton final : public TapArea {
public:
    StepButton(const AppThemeColors& colors, const QString& glyph, const QString& name, bool enabled, std::function<void()> onTap)
        : TapArea(enabled ? std::move(onTap) : std::function<void()>())
        , _colors(colors)
        , _glyph(glyph)
    {
        setAccessibleName(name);
        setObjectName(name);
        setFixedSize(34, 34);
        setEnabled(enabled);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor tint = isEnabled() ? _colors.primary : _colors.textTertiary;
        p.setPen(Qt::NoPen);
        p.setBrush(ColorUtils::withAlpha(tint, 0.12));
        p.drawEllipse(QRectF(rect()));
        GlyphIcon::paint(p, QRectF(9, 9, 16, 16), Glyph::named(_glyph), GlyphStyle::regular, tint);
    }

private:
    AppThemeColors _colors;
    QString _glyph;
};

// One choice in a row of alternatives. The selection is fixed at construction, so a change needs a
// rebuild. A selected segment keeps its action: tapping it stores the same value once more.
class Segment final : public TapArea {
public:
    Segment(const AppThemeColors& colors, const QString& glyph, const QString& label, bool selected, std::function<void()> onTap)
        : TapArea(std::move(onTap))
        , _colors(colors)
        , _glyph(glyph)
        , _label(label)
        , _selected(selected)
    {
        setAccessibleName(label);
        setObjectName(QStringLiteral("segment_") + label);
        // The class has no getter for the selection; the dynamic property makes it readable from
        // outside.
        setProperty("selected", selected);
        setFixedHeight(40);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (_selected)
            Painting::roundedBox(p, QRectF(rect()), 12, _colors.primary);
        const QColor ink = _selected ? QColor(Qt::white) : _colors.textSecondary;
        const QFont font = AppTypography::_base(600, 14).font();
        const double textWidth = QFontMetricsF(font).horizontalAdvance(_label);
        // Centres icon and text as one group; the 24 are 18 for the icon and 6 for the gap. With a
        // width of 160 and a text of 56 the icon starts at 40 and the text at 64, ending at 120,
        // so 40 remain on both sides.
        const double start = (width() - textWidth - 24) / 2;
        GlyphIcon::paint(p, QRectF(start, (height() - 18) / 2.0, 18, 18), Glyph::named(_glyph), GlyphStyle::regular, ink);
        p.setFont(font);
        p.setPen(ink);
        // The 2 extra pixels keep rounding of the measured width from clipping the last letter.
        p.drawText(QRectF(start + 24, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, _label);
    }

private:
    AppThemeColors _colors;
    QString _glyph;
    QString _label;
    bool _selected;
};

} // namespace

AppearanceSettingsScreen::AppearanceSettingsScreen(QWidget* parent)
    : PhonePage(QStringLiteral("AppearanceSettingsScreen"), QStringLiteral("Appearance"), QStringLiteral("Make it feel like home"),
          QStringLiteral("جَمَال"), parent)
{
    // Called from this body because virtual calls reach this class's build() only once the base
    // constructor is done.
    start();
    detached(_loadHomeVariant(), QStringLiteral("appearance: home presentation"));
}

QCoro::Task<> AppearanceSettingsScreen::_loadHomeVariant()
{
    QPointer<AppearanceSettingsScreen> self(this);
    const QString value = co_await HomeVariant::getPresentation();
    if (!self)
        co_return;
    // The page may already have been built without the stored value, so the segments are made
    // again to mark the right one.
    _homePresentation = value;
    rebuild();
}

bool AppearanceSettingsScreen::canDecreaseFont() const
{
    // Scales are products of floating-point steps and can miss the limit by a tiny amount. The
    // margin treats such a value as the limit; a bare comparison could leave the button enabled
    // there. canIncreaseFont does the same at the other end.
    return ThemeProvider::of(this)->fontScale() > ThemeProvider::minFontScale + 1e-6;
}

bool AppearanceSettingsScreen::canIncreaseFont() const
{
    return ThemeProvider::of(this)->fontScale() < ThemeProvider::maxFontScale - 1e-6;
}

// Moves by whole steps from the current scale, and rounding the sum stops small errors from adding
// up over many taps. The range is not checked here: the two buttons calling this are disabled at
// the limits.
void AppearanceSettingsScreen::stepFont(int steps)
{
    ThemeProvider* provider = ThemeProvider::of(this);
    provider->setFontScale(snapped(provider->fontScale() + steps * fontStep));
}

// Stores first and marks the segment afterwards, so the page does not show a choice that failed to
// save. The value is taken by copy because the coroutine outlives the tap that started it.
QCoro::Task<> AppearanceSettingsScreen::choosePresentation(QString value)
{
    QPointer<AppearanceSettingsScreen> self(this);
    try {
        co_await HomeVariant::setPresentation(value);
    } catch (...) {
        // The segment stays where it was: nothing was stored.
        consolePrint(QStringLiteral("Error saving home presentation: ") + GuardedZone::describe(std::current_exception()));
        co_return;
    }
    if (!self)
        co_return;
    _homePresentation = value;
    rebuild();
}

void AppearanceSettingsScreen::openThemeGallery() { detached(PhonePageKit::push(this, QStringLiteral("ThemeSelectorScreen"))); }

// Fills an empty body on each rebuild. _mode and _slider are pointed at the new controls here, so
// neither pointer may be kept elsewhere across a rebuild.
void AppearanceSettingsScreen::build(QVBoxLayout* body, const AppThemeColors& colors)
{
    ThemeProvider* provider = ThemeProvider::of(this);

    body->addWidget(PhonePageKit::sectionLabel(colors, QStringLiteral("Colour Theme"), QStringLiteral("جَمَال")));
    auto* tile = new PhoneSettingTile(colors, QStringLiteral("palette"), QStringLiteral("App Themes"), provider->effectiveTheme().name,
        [this] { openThemeGallery(); });
    tile->setObjectName(QStringLiteral("themeTile"));
    body->addWidget(tile);

    body->addWidget(PhonePageKit::sectionLabel(colors, QStringLiteral("Display Mode"), QStringLiteral("إِضَاءَة")));
    _mode = new ModeBox(colors.textSecondary);
    _mode->setObjectName(QStringLiteral("displayMode"));
    const struct {
        const char* label;
        ThemeMode mode;
        const char* glyph;
    } modes[] = {{"System Default", ThemeMode::system, "circle-half"}, {"Light Mode", ThemeMode::light, "sun"},
        {"Dark Mode", ThemeMode::dark, "moon"}};
    // Each entry carries its mode as item data, so the order of the table can change without
    // touching the lookup below or the handler.
    for (const auto& entry : modes)
        _mode->addItem(PhonePageKit::glyphIcon(QString::fromLatin1(entry.glyph), colors.textPrimary),
            QString::fromLatin1(entry.label), static_cast<int>(entry.mode));
    _mode->setCurrentIndex(_mode->findData(static_cast<int>(provider->themeMode())));
    _mode->setMinimumHeight(40);
    _mode->setFont(AppTypography::_base(500, 14).font());
    // The style hides the native arrow because ModeBox draws its own in the 36 pixels kept free.
    // The selection colour needs the HexArgb form: plain name() would drop the alpha of 0.35.
    _mode->setStyleSheet(QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; padding: 4px 10px; }"
                                        "QComboBox::drop-down { border: none; width: 36px; } QComboBox::down-arrow { image: none; width: 0; height: 0; }"
                                        "QComboBox QAbstractItemView { background: %1; color: %2; selection-background-color: %3; }")
            .arg(colors.background.name(), colors.textPrimary.name(), ColorUtils::withAlpha(colors.primary, 0.35).name(QColor::HexArgb)));
    // activated comes only from a choice by the user, so setCurrentIndex above does not write the
    // mode back.
    connect(_mode, &QComboBox::activated, this, [this](int index) {
        const QVariant mode = _mode->itemData(index);
        if (mode.isValid())
            ThemeProvider::of(this)->setThemeMode(static_cast<ThemeMode>(mode.toInt()));
    });
    auto* modeRow = new QVBoxLayout;
    modeRow->addWidget(_mode);
    // The icon follows isDarkMode(), not the chosen entry, so System Default also shows a sun or a
    // moon.
    body->addWidget(settingCard(colors, provider->isDarkMode() ? QStringLiteral("moon") : QStringLiteral("sun"), QStringLiteral("Theme"),
        QStringLiteral("Choose your preferred theme"), nullptr, modeRow));

    body->addWidget(PhonePageKit::sectionLabel(colors, QStringLiteral("Text Size"), QStringLiteral("حَجْم")));
    auto* chip = StyledText::label(provider->fontScalePercentage(), AppTypography::_base(700, 13), colors.primary, QStringLiteral("fontChip"));
    chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; padding: 3px 10px;")
            .arg(ColorUtils::withAlpha(colors.primary, 0.12).name(QColor::HexArgb)));
    auto* sizeColumn = new QVBoxLayout;
    auto* controls = new QHBoxLayout;
    controls->setSpacing(10);
    controls->addWidget(new StepButton(colors, QStringLiteral("minus"), QStringLiteral("Smaller text"), canDecreaseFont(), [this] { stepFont(-1); }));
    _slider = new QSlider(Qt::Horizontal);
    _slider->setObjectName(QStringLiteral("fontSlider"));
    // Five positions, each one fontStep apart: position 0 is minFontScale and position 2 is two
    // steps above it. The number of positions is fixed here, so it has to be kept in line with the
    // provider's limits and fontStep.
    _slider->setRange(0, 4);
    // The default page step of 10 would send a click beside the handle straight to the end of this
    // short range.
    _slider->setPageStep(1);
    // lround is needed because the quotient can come out as 2.9999, which a plain cast would turn
    // into 2 instead of 3. Set before the signals are connected, so building the page does not
    // apply a scale.
    _slider->setValue(static_cast<int>(std::lround((provider->fontScale() - ThemeProvider::minFontScale) / fontStep)));
    // A change rebuilds the page, slider included: a drag applies its value when let go.
    auto apply = [this](int position) { ThemeProvider::of(this)->setFontScale(snapped(ThemeProvider::minFontScale + position * fontStep)); };
    // Keys, the wheel and clicks beside the handle change the value without the slider being held
    // down, so they apply at once; a drag is left to sliderReleased.
    connect(_slider, &QSlider::valueChanged, this, [this, apply](int position) {
        if (!_slider->isSliderDown())
            apply(position);
    });
    connect(_slider, &QSlider::sliderReleased, this, [this, apply] { apply(_slider->value()); });
    controls->addWidget(_slider, 1);
    controls->addWidget(new StepButton(colors, QStringLiteral("plus"), QStringLiteral("Larger text"), canIncreaseFont(), [this] { stepFont(+1); }));
    sizeColumn->addLayout(controls);
    auto* sample = StyledText::label(QStringLiteral("لَا إِلَٰهَ إِلَّا ٱللَّٰهُ"), TextStyle::of(AppFonts::tanzilHafs, 14), colors.textSecondary);
    sample->setAlignment(Qt::AlignCenter);
    sample->setMinimumHeight(44);
    sample->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(colors.background.name()));
    sizeColumn->addWidget(sample);
    body->addWidget(settingCard(colors, QStringLiteral("text-t"), QStringLiteral("Font Size"), QStringLiteral("Adjust app text size"), chip, sizeColumn));

    body->addWidget(PhonePageKit::sectionLabel(colors, QStringLiteral("Home"), QStringLiteral("بَيْت")));
    auto* presentation = new QVBoxLayout;
    auto* track = new PhoneCard(colors.background, {}, 14);
    auto* segments = new QHBoxLayout(track);
    segments->setContentsMargins(4, 4, 4, 4);
    segments->setSpacing(4);
    const struct {
        const char* label;
        const char* value;
        const char* glyph;
    } options[] = {{"Calm", HomeVariant::calm, "flower-lotus"}, {"Immersive", HomeVariant::immersive, "panorama"}};
    for (const auto& option : options) {
        // The lambda below keeps its own copy of this string, as the loop's variable is gone by
        // the time of a tap.
        const QString value = QString::fromLatin1(option.value);
        // If _homePresentation matches neither value, no segment is marked. The equal stretch
        // makes both share the width of the track.
        segments->addWidget(new Segment(colors, QString::fromLatin1(option.glyph), QString::fromLatin1(option.label),
                                _homePresentation == value,
                                [this, value] { detached(choosePresentation(value), QStringLiteral("appearance: presentation")); }),
            1);
    }
    presentation->addWidget(track);
    presentation->addWidget(StyledText::label(QStringLiteral("Takes effect on Home immediately."), AppTypography::_base(400, 12),
        colors.textTertiary));
    body->addWidget(settingCard(colors, QStringLiteral("house"), QStringLiteral("Home Presentation"),
        QStringLiteral("How much the day-sky shows on Home"), nullptr, presentation));
}
