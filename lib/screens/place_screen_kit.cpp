/*
 * Builds the widgets and small actions that screens use for their title area, close control,
 * scrolling, background and modal dialogs. A screen typically calls column() once, which installs
 * the layout and wires the close button to the caller's callback, then adds its own widgets to the
 * returned column. To build again, clearChildren() has to come first, because a widget holds only
 * one layout at a time. closeRoute() and showDialog() both look up the Navigator around a widget;
 * the first gives up when there is none, the second creates one for as long as the dialog is open.
 */
#include "screens/place_screen_kit.h"

#include "engine/navigator.h"
#include "engine/route.h"
#include "ui/core/theme/desktop_type.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/thin_scroll_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr double kPlaceDialogRadius = 20;
constexpr int kPlaceScreenMargin = 32;

} // namespace

namespace PlaceScreenKit {

QLabel* label(const QString& text, const TextStyle& style, const QColor& color)
{
    auto* label = new QLabel(text);
    StyledText::apply(label, style, color);
    return label;
}

QVBoxLayout* column(QWidget* screen, const DesktopPalette& palette, const QString& title, double titleSize,
                    const QString& closeTip, const QString& lead, std::function<void()> onClose)
{
    auto* column = new QVBoxLayout(screen);
    column->setContentsMargins(kPlaceScreenMargin, kPlaceScreenMargin, kPlaceScreenMargin, kPlaceScreenMargin);
    column->setSpacing(0);
    auto* titleRow = new QHBoxLayout;
    auto* heading = label(title, DesktopType::serif(titleSize), palette.text);
    heading->setObjectName(QStringLiteral("screenTitle"));
    titleRow->addWidget(heading, 1);
    auto* close = closeButton(closeTip, palette);
    // With `screen` as the context object, Qt drops the connection when the screen is destroyed,
    // so the callback can't run on a dead screen.
    QObject::connect(close, &QToolButton::clicked, screen, std::move(onClose));
    titleRow->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(titleRow);
    column->addSpacing(6);
    auto* leadLine = label(lead, DesktopType::sans(14), palette.text2);
    leadLine->setWordWrap(true);
    leadLine->setObjectName(QStringLiteral("screenLead"));
    column->addWidget(leadLine);
    column->addSpacing(20);
    return column;
}

QToolButton* closeButton(const QString& tooltip, const DesktopPalette& palette)
{
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setIconSize(QSize(18, 18));
    button->setIcon(QPixmap::fromImage(
        GlyphIcon::tinted(Glyph::named(QStringLiteral("x")), GlyphStyle::regular, 18, palette.text2, 2.0)));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    return button;
}

QCoro::Task<QVariant> showDialog(QWidget* context, QWidget* content, QSize size, bool barrierDismissible,
                                 QColor barrier)
{
    ModalOptions options;
    options.size = size;
    options.barrierDismissible = barrierDismissible;
    options.barrierColor = barrier;
    Navigator* navigator = Navigator::of(context);
    // Both are guarded pointers because the window can be destroyed while the dialog is awaited;
    // the clean-up after the await runs only if both still exist.
    QPointer<Navigator> temporary;
    QPointer<Overlay> overlay;
    if (!navigator) {
        // A window without navigator gets one for the dialog's lifetime, floating over it.
        overlay = Overlay::of(context);
        temporary = new Navigator;
        temporary->push(Route::page(new QWidget));
        overlay->insert(temporary);
        temporary->show();
        navigator = temporary;
    }
    const QVariant result = co_await navigator->showDialog(content, options);
    if (temporary && overlay)
        overlay->remove(temporary);
    co_return result;
}

QString css(const QColor& color)
{
    // Alpha is written as a fraction with three decimals: QColor(0, 0, 0, 138) gives 138 / 255 and
    // so "rgba(0, 0, 0, 0.541)".
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 3);
}

void styleScrollArea(QScrollArea* area, const DesktopPalette& palette)
{
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    area->viewport()->setAutoFillBackground(false);
    // The second selector reaches the content widget, which is a child of the viewport and not of
    // the area itself.
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"
                                       "QScrollArea > QWidget > QWidget { background: transparent; }")
        + thinScrollBarStyleSheet(palette.lineStrong));
}

void clearChildren(QWidget* screen)
{
    // The layout goes at once so that a new one can be installed in the same call; deleting it
    // leaves the widgets alive. They are deleted later because the rebuild may have been started
    // by a signal from one of them, and hidden so they don't show until then.
    delete screen->layout();
    for (QWidget* child : screen->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
}

bool closeRoute(QWidget* screen, const QVariant& result)
{
    Navigator* navigator = Navigator::of(screen);
    if (!navigator)
        return false;
    return navigator->pop(result);
}

void paintBackground(QWidget* screen, bool dialog)
{
    // QPainter may open a widget only during its paint event, so call this from the screen's
    // paintEvent().
    QPainter p(screen);
    const QColor base = DesktopPalette::of(screen).base;
    if (!dialog) {
        p.fillRect(screen->rect(), base);
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(screen->rect()), kPlaceDialogRadius, kPlaceDialogRadius);
    p.fillPath(shape, base);
}

} // namespace PlaceScreenKit
