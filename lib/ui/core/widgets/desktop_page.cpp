/*
 * Builds a page as nested layouts: a wrapping header row with the title block and actions, then
 * the body, in a column centred inside a scroll area. The constructor creates this tree once, and
 * the setters change single parts of it. setScrollable(), setMaxWidth() and each resize end in
 * _arrange(), which decides whether the page is exactly as tall as the view or grows with its
 * content.
 */
#include "ui/core/widgets/desktop_page.h"

#include "ui/core/theme/desktop_palette.h"
#include "ui/core/theme/desktop_type.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/core/widgets/wrap_layout.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QMargins kPagePadding(40, 34, 40, 32);
constexpr int kHeaderGap = 28;
constexpr int kActionSpacing = 16;

} // namespace

DesktopPage::DesktopPage(const QString& title, const QString& subtitle, QWidget* body, QWidget* parent)
    : QWidget(parent)
    , _eyebrow(new QLabel)
    , _title(new QLabel(title))
    , _subtitle(new QLabel(subtitle))
    , _header(new QWidget)
    , _headerColumn(new QWidget)
    , _body(body)
    , _content(new QWidget)
    , _scroll(new QScrollArea(this))
{
    _title->setAccessibleName(title);
    // Wraps at a large text size in a narrow window rather than widening the page.
    _subtitle->setWordWrap(true);
    _eyebrow->hide();

    // Header column: eyebrow, 8, title row, 10, subtitle.
    auto* column = new QVBoxLayout(_headerColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_eyebrow);
    column->addSpacing(8);
    auto* titleHolder = new QWidget;
    _titleRow = new WrapLayout(titleHolder, 14, 0);
    _titleRow->addWidget(_title);
    column->addWidget(titleHolder);
    column->addSpacing(10);
    column->addWidget(_subtitle);

    _headerRow = new WrapLayout(_header, kActionSpacing, kActionSpacing);
    _headerRow->setSpaceBetween(true);
    _headerRow->addWidget(_headerColumn);

    _contentLayout = new QVBoxLayout(_content);
    _contentLayout->setContentsMargins(kPagePadding);
    _contentLayout->setSpacing(0);
    _contentLayout->addWidget(_header);
    _contentLayout->addSpacing(kHeaderGap);
    if (_body)
        _contentLayout->addWidget(_body, 1);

    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidgetResizable(true);
    _scroll->viewport()->setAutoFillBackground(false);
    auto* centre = new QWidget;
    auto* centreLayout = new QHBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->addStretch();
    // The content takes the width up to its maximum, and the two stretches share the rest: in a
    // view 1300 wide with a maximum of 1100, each side gets 100.
    centreLayout->addWidget(_content, 100);
    centreLayout->addStretch();
    _scroll->setWidget(centre);
    // After setWidget, which turns filling on: the page's own background shows through.
    centre->setAutoFillBackground(false);
    // Must follow setWidget(), because _arrange() sizes the scroll area's widget.
    setScrollable(false);

    new ThemeBinding(this, [this] { _applyTheme(); });
    _applyTheme();
}

void DesktopPage::setEyebrow(const QString& eyebrow)
{
    _eyebrow->setText(eyebrow.toUpper());
    _eyebrow->setVisible(!eyebrow.isEmpty());
    // The 8 pixels under the eyebrow go with it.
    auto* column = static_cast<QVBoxLayout*>(_headerColumn->layout());
    // Item 1 is the spacer the constructor adds right after the eyebrow, so that order must stay.
    // A spacer changed in place takes effect only once its layout is invalidated.
    column->itemAt(1)->spacerItem()->changeSize(0, eyebrow.isEmpty() ? 0 : 8);
    column->invalidate();
}

// Takes over the new views and deletes those of the previous call, so a view already shown here
// must not be passed again.
void DesktopPage::setTitleTrailing(const QList<QWidget*>& views)
{
    // Hidden at once: deletion waits for the event loop.
    for (const QPointer<QWidget>& view : _trailing)
        if (view) {
            view->hide();
            view->deleteLater();
        }
    _trailing.clear();
    for (QWidget* view : views) {
        _titleRow->addWidget(view);
        _trailing << view;
    }
}

// The header takes over the widget and the earlier one is deleted, so each call needs a different
// widget.
void DesktopPage::setActions(QWidget* actions)
{
    if (_actions)
        _actions->deleteLater();
    _actions = actions;
    if (actions)
        _headerRow->addWidget(actions);
}

void DesktopPage::setScrollable(bool scrollable)
{
    _scrollable = scrollable;
    _scroll->setVerticalScrollBarPolicy(scrollable ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Without scrolling the body absorbs the spare height; with it the body keeps the height it
    // asks for.
    _contentLayout->setStretchFactor(_body, scrollable ? 0 : 1);
    if (scrollable)
        _contentLayout->addStretch();
    _arrange();
}

void DesktopPage::setMaxWidth(int maxWidth)
{
    _maxWidth = maxWidth;
    _arrange();
}

void DesktopPage::_applyTheme()
{
    const DesktopPalette palette = DesktopPalette::of(this);
    StyledText::apply(_eyebrow, DesktopType::eyebrow(11), palette.text3);
    StyledText::apply(_title, DesktopType::serif(56, 1.0), palette.text);
    StyledText::apply(_subtitle, DesktopType::sans(14), palette.text2);
}

void DesktopPage::_arrange()
{
    // The scroll area sits in no layout of the page, so it is sized by hand.
    _scroll->setGeometry(rect());
    _content->setMaximumWidth(_maxWidth);
    // Not scrollable: the body fills the height left under the header.
    QWidget* inner = _scroll->widget();
    if (_scrollable) {
        // Undoes setFixedHeight(), which sets both the minimum and the maximum. Otherwise a page
        // that was once fixed could not grow with its content.
        inner->setMinimumHeight(0);
        inner->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        inner->setFixedHeight(std::max(0, height()));
    }
}

void DesktopPage::resizeEvent(QResizeEvent*) { _arrange(); }

void DesktopPage::paintEvent(QPaintEvent*) {}
