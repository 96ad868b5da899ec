/*
 * Stacks a fixed-height top bar over the body and fills the background from the theme. The back
 * button is not decided in the constructor, because the enclosing route is found through the
 * page's place in the widget tree; showEvent triggers the check on each show, and once _back is
 * set later shows change nothing.
 */
#include "ui/core/widgets/app_screen.h"

#include "providers/theme_provider.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/page_route.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

AppScreen::AppScreen(const QString& title, QWidget* body, const QList<QWidget*>& actions, QWidget* parent)
    : QWidget(parent)
    , _title(new QLabel(title))
    , _body(body)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget;
    bar->setFixedHeight(56);
    _bar = new QHBoxLayout(bar);
    _bar->setContentsMargins(16, 0, 8, 0);
    // The stretch gives the title the spare width, which pushes the actions to the right edge.
    _bar->addWidget(_title, 1);
    for (QWidget* action : actions)
        _bar->addWidget(action);
    column->addWidget(bar);
    if (body)
        column->addWidget(body, 1);
    new ThemeBinding(this, [this] { _applyTheme(); });
    _applyTheme();
}

void AppScreen::_applyTheme()
{
    StyledText::apply(_title, AppTypography::headlineMedium(), ThemeProvider::of(this)->colors().textPrimary);
}

void AppScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    _showBackWhenPushed();
}

void AppScreen::_showBackWhenPushed()
{
    if (_back)
        return;
    // A page embedded in the bottom route (a tab of the main screen) has nowhere to go back to.
    const Route* route = enclosingPageRoute(this);
    if (!route || route->isFirst())
        return;
    // Held weakly, so a tap once the page is gone finds no navigator and does nothing. The invalid
    // colour passed below selects the theme's text colour, as no band lies behind this arrow.
    const QPointer<AppScreen> self(this);
    _back = AppHeaderBand::backButton([self] {
        if (Navigator* navigator = self ? Navigator::of(self) : nullptr)
            navigator->maybePop();
    }, QColor());
    // The button pads its arrow by 8, so a margin of 4 puts the arrow itself at 12.
    _bar->setContentsMargins(4, 0, 8, 0);
    _bar->insertWidget(0, _back);
}

void AppScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeProvider::of(this)->colors().background);
}
