/*
 * Asks on a modal card whether a detected place should be used, and hands the answer back through
 * a coroutine. A button or Escape emits answered, the connected handler closes the dialog route
 * with that bool, and the awaiting confirmDetectedLocation turns the route's result into true or
 * false. The second coroutine is a separate step, which skips Sri Lanka and otherwise waits for
 * the calculation method dialog.
 */
#include "ui/features/desktop/views/detected_location_confirmation.h"

#include "screens/calculation_method_selection_screen.h"
#include "screens/place_screen_kit.h"
#include "ui/core/theme/desktop_type.h"
#include "ui/core/widgets/desktop_button.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"
#include "utils/sri_lanka_districts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr double kConfirmationRadius = 20;

QLabel* confirmationLabel(const QString& text, const TextStyle& style, const QColor& color)
{
    QLabel* label = PlaceScreenKit::label(text, style, color);
    label->setWordWrap(true);
    return label;
}

} // namespace

DetectedLocationCard::DetectedLocationCard(const DetectedLocationChange& change, QWidget* parent)
    : QWidget(parent), _change(change)
{
    setObjectName(QStringLiteral("detectedLocationCard"));
    // A plain QWidget takes no keyboard focus by default; without this policy the Escape handler
    // would depend on a button having focus.
    setFocusPolicy(Qt::StrongFocus);
    // The first build cannot wait for the theme: confirmDetectedLocation reads the layout's height
    // before the card has a parent.
    _build();
    // Built again once it sits under the window's theme.
    new ThemeBinding(this, [this] {
        // QWidget accepts a new layout only while it has none, so the old content must go before
        // _build makes another column.
        PlaceScreenKit::clearChildren(this);
        _build();
    });
}

void DetectedLocationCard::_build()
{
    const DetectedLocationChange& change = _change;
    const DesktopPalette p = DesktopPalette::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 24);
    column->setSpacing(0);
    auto* pin = new GlyphIcon(Glyph::named(QStringLiteral("map-pin")), 30);
    pin->setColor(p.highlight);
    column->addWidget(pin, 0, Qt::AlignLeft);
    column->addSpacing(14);
    column->addWidget(confirmationLabel(QStringLiteral("Use this location?"), DesktopType::serif(28), p.text));
    column->addSpacing(10);
    auto* place = confirmationLabel(QStringLiteral("%1, %2").arg(change.city, change.country),
                                    DesktopType::sans(15, std::nullopt, 600), p.text);
    place->setObjectName(QStringLiteral("detectedPlace"));
    column->addWidget(place);
    column->addSpacing(8);
    column->addWidget(confirmationLabel(
        QStringLiteral("The city name is the nearest one we know; prayer times use this computer’s exact position."),
        DesktopType::sans(13), p.text2));
    column->addSpacing(22);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* keep = new DesktopButton(QStringLiteral("Keep current"), [this] { emit answered(false); });
    keep->setVariant(AppButtonVariant::text);
    keep->setAccessibleName(QStringLiteral("Keep current"));
    buttons->addWidget(keep);
    buttons->addSpacing(8);
    auto* use = new DesktopButton(QStringLiteral("Use this location"), [this] { emit answered(true); });
    use->setAccessibleName(QStringLiteral("Use this location"));
    buttons->addWidget(use);
    column->addLayout(buttons);
}

void DetectedLocationCard::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        emit answered(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

void DetectedLocationCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const DesktopPalette palette = DesktopPalette::of(this);
    QPainterPath shape;
    // The half-pixel inset keeps the whole 1 px outline inside the widget, as the pen is centred
    // on the path.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kConfirmationRadius, kConfirmationRadius);
    p.fillPath(shape, palette.card);
    p.setPen(QPen(palette.line, 1));
    p.drawPath(shape);
}

QCoro::Task<bool> confirmDetectedLocation(QWidget* context, DetectedLocationChange change)
{
    auto* card = new DetectedLocationCard(change);
    const int width = DetectedLocationCard::maxWidth;
    // The labels wrap, so the height is known only for a given width; a plain size hint could cut
    // off the last lines.
    const QSize size(width, card->layout()->totalHeightForWidth(width));
    QPointer<DetectedLocationCard> guard(card);
    QObject::connect(card, &DetectedLocationCard::answered, card,
                     [guard](bool useLocation) {
                         if (guard)
                             PlaceScreenKit::closeRoute(guard, useLocation);
                     });
    // Focus once shown, so Escape answers.
    QTimer::singleShot(0, card, [guard] {
        if (guard)
            guard->setFocus();
    });
    const QVariant result = co_await PlaceScreenKit::showDialog(context, card, size);
    // A route can close without an answer, so only a real bool counts. An invalid QVariant gives
    // false, QVariant(true) gives true, and a number or string would give false even where toBool
    // alone would accept it.
    co_return result.typeId() == QMetaType::Bool && result.toBool();
}

QCoro::Task<> chooseMethodForDetectedLocation(QWidget* context, DetectedLocationChange change)
{
    if (isSriLankaCountry(change.country))
        co_return;
    co_await showCalculationMethodDialog(context, change.city, change.country);
}
