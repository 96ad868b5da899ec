#include "ui/core/widgets/app_screen.h"

#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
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
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 8, 0);
    row->addWidget(_title, 1);
    for (QWidget* action : actions)
        row->addWidget(action);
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

void AppScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeProvider::of(this)->colors().background);
}
