/*
 * Lists the feelings by group as tappable chips, narrowed by a search field, and opens a dua
 * reader for the one chosen. The groups come from filterFeelingGroups() without any waiting, so
 * there is no loading or failed state. _rebuild() is the centre: the constructor, each change of
 * the filter text and the ThemeBinding callback all run it, and it replaces the whole list every
 * time. The chips paint themselves and animate a small shrink while pressed.
 */
#include "ui/features/content/views/feelings_screen.h"

#include "domain/models/feeling_groups.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "engine/route.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/max_width_body.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/content/views/library_kit.h"
#include "ui/features/content/views/library_reader_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The tint with its saturation raised by 0.32 and the given lightness.
QColor feelingVivid(QRgb tint, double lightness)
{
    // A tint with saturation 0.8 would reach 1.12, so the sum is clamped to 1. The tint's own
    // alpha is not handed on, and the result is opaque.
    const QColor base = QColor::fromRgba(tint).toHsl();
    return QColor::fromHslF(base.hslHueF(), std::clamp(base.hslSaturationF() + 0.32f, 0.0f, 1.0f),
        static_cast<float>(lightness));
}

QString feelingGroupGlyph(const QString& iconName)
{
    if (iconName == QLatin1String("healing"))
        return QStringLiteral("bandaids");
    if (iconName == QLatin1String("waves"))
        return QStringLiteral("waves");
    // Any other icon name ends up here, so a new group still gets a glyph.
    return QStringLiteral("sun");
}

class FeelingChip final : public TapArea {
public:
    static constexpr int pressMs = 110;
    static constexpr double pressedScale = 0.93;

    FeelingChip(const QString& feeling, QRgb tint, const QString& glyph, std::function<void()> onTap)
        : TapArea(std::move(onTap))
        , _feeling(feeling)
        , _tint(tint)
        , _glyph(glyph)
    {
        setAccessibleName(feeling);
        setObjectName(QStringLiteral("feelingChip"));
        QEasingCurve easeOut(QEasingCurve::BezierSpline);
        // An ease-out curve: it moves fast at first and slows towards the end.
        easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        // The callback reads _scale, so the tween must not report a value before this assignment
        // is done; the starting value is set afterwards.
        _scale = new Tween(pressMs, easeOut, this, [this] {
            setProperty("pressScale", _scale->value());
            update();
        });
        _scale->setImmediate(1);
    }
    QSize sizeHint() const override
    {
        // Must be the font that paintEvent uses, or the measured width would not fit the drawn
        // text.
        const QFontMetrics metrics(AppTypography::_base(600, 13).font());
        // Left inset, glyph, gap, text and right inset: a text 50 wide gives a chip of 98 by 36.
        return QSize(14 + 12 + 6 + metrics.horizontalAdvance(_feeling) + 16, 36);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            _scale->animateTo(pressedScale);
        TapArea::mousePressEvent(event);
    }
    // Released inside or out (a cancelled touch), the chip grows back.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        _scale->animateTo(1);
        TapArea::mouseReleaseEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The lowest 4 pixels stay empty, so the pill is 32 high in a chip of 36.
        QRectF box = QRectF(rect()).adjusted(0, 0, 0, -4);
        // Shrinks the pill about its own centre: 98 by 32 becomes about 91 by 30 at full press.
        // The glyph and text keep their size and only move with the box.
        if (const double scale = _scale->value(); scale < 1) {
            const QPointF centre = box.center();
            box = QRectF(0, 0, box.width() * scale, box.height() * scale);
            box.moveCenter(centre);
        }
        QLinearGradient fill(box.topLeft(), box.bottomRight());
        fill.setColorAt(0, feelingVivid(_tint, 0.52));
        fill.setColorAt(1, feelingVivid(_tint, 0.30));
        QPainterPath pill;
        pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
        p.fillPath(pill, fill);
        GlyphIcon::paint(p, QRectF(box.left() + 14, box.center().y() - 6, 12, 12), Glyph::named(_glyph),
            GlyphStyle::regular, ColorUtils::withAlpha(Qt::white, 0.85));
        p.setFont(AppTypography::_base(600, 13).font());
        p.setPen(Qt::white);
        p.drawText(box.adjusted(14 + 12 + 6, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, _feeling);
    }

private:
    QString _feeling;
    QRgb _tint;
    QString _glyph;
    Tween* _scale;
};

} // namespace

FeelingsScreen::FeelingsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FeelingsScreen"));
    _header = new AppHeaderBand(QStringLiteral("How are you feeling?"), QStringLiteral("Find a dua for this moment"),
        { QColor(0xFF2A1B3D), QColor(0xFF6E4A86), QColor(0xFFC97B8B) });
    _header->setWatermark(QStringLiteral("قَلْب"));
    _filter = LibraryKit::searchField(QStringLiteral("Search a feeling…"));
    _filter->setObjectName(QStringLiteral("feelingFilter"));
    auto* filterBand = new QWidget;
    filterBand->setObjectName(QStringLiteral("feelingFilterBand"));
    auto* filterRow = new QHBoxLayout(filterBand);
    filterRow->setContentsMargins(20, 10, 20, 10);
    filterRow->addWidget(_filter);
    // The id selector keeps the colour on the band; without it the search field inside would
    // inherit it. The colour equals the middle stop of the header gradient.
    filterBand->setStyleSheet(QStringLiteral("#feelingFilterBand { background: #6E4A86; }"));

    auto* list = new QWidget;
    _listLayout = new QVBoxLayout(list);
    stackUnderHeader(this, { _header, filterBand }, transparentScrollArea(list));
    // Connected after _listLayout exists, because _rebuild() fills that layout. The slot takes no
    // argument and reads the text from the field itself.
    connect(_filter, &QLineEdit::textChanged, this, &FeelingsScreen::_rebuild);
    new ThemeBinding(this, [this] { _rebuild(); });
    _rebuild();
}

void FeelingsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The back button is set up on the first show only; later shows leave the header alone.
    if (_started)
        return;
    _started = true;
    _header->showBackWhenPoppable(this);
}

void FeelingsScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeProvider::of(this)->colors().background);
}

void FeelingsScreen::openFeeling(const QString& feeling)
{
    // Without a navigator around the screen the tap is ignored and no reader is created.
    if (Navigator* navigator = Navigator::of(this)) {
        auto* reader = new LibraryReaderScreen(LibraryReaderKind::feelingDua(), feeling, std::nullopt, false);
        detached(navigator->push(Route::page(reader, { QStringLiteral("FeelingDetailScreen"), feeling })),
            QStringLiteral("open feeling"));
    }
}

void FeelingsScreen::_rebuild()
{
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    // Clears the rows of the previous run, which would otherwise stay above the new ones.
    retireLayoutItems(_listLayout);
    const QMarginsF insets = centeredInsets(this, 20, 20, 40);
    _listLayout->setContentsMargins(insets.toMargins());
    _listLayout->setSpacing(0);
    // Trimmed, so a filter of blanks counts as no filter.
    const QString query = _filter->text().trimmed();
    const QList<FeelingGroup> groups = filterFeelingGroups(query);
    // With no group left the loop below does nothing, and this message is all the list holds.
    if (groups.isEmpty()) {
        _listLayout->addSpacing(60);
        QLabel* none = LibraryKit::label(QStringLiteral("No feeling matches \"%1\"").arg(query),
            AppTypography::_base(500, 15), colors.textSecondary, true);
        none->setObjectName(QStringLiteral("feelingNoMatch"));
        none->setAlignment(Qt::AlignCenter);
        _listLayout->addWidget(none);
    }
    for (const FeelingGroup& group : groups) {
        // Rows are widgets, so that a rebuild retires everything in them.
        auto* headingRow = new QWidget;
        auto* heading = new QHBoxLayout(headingRow);
        heading->setContentsMargins(0, 0, 0, 0);
        heading->setSpacing(10);
        auto* icon = new GlyphIcon(Glyph::named(feelingGroupGlyph(group.iconName)), 18);
        icon->setColor(QColor::fromRgba(group.tint));
        heading->addWidget(icon);
        heading->addWidget(LibraryKit::label(group.name, AppTypography::_base(700, 16), colors.textPrimary));
        heading->addWidget(LibraryKit::label(group.arabicWord, AppArabicTypography::_header(400, 14),
            ColorUtils::withAlpha(colors.textTertiary, 0.8)));
        heading->addStretch();
        _listLayout->addWidget(headingRow);
        _listLayout->addSpacing(12);
        // One flow box per group, so the chips wrap within their own family and the next heading
        // starts below them.
        auto* chips = new FlowBox(10);
        chips->setObjectName(QStringLiteral("feelingGroup_") + group.name);
        // The handler copies the feeling, since the groups are local to this call and gone by the
        // time a chip is tapped.
        for (const QString& feeling : group.feelings)
            chips->addWidget(new FeelingChip(feeling, group.tint, feelingGroupGlyph(group.iconName),
                [this, feeling] { openFeeling(feeling); }));
        _listLayout->addWidget(chips);
        _listLayout->addSpacing(24);
    }
    // Takes up the spare height, so a short list stays at the top.
    _listLayout->addStretch();
}
