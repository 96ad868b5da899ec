/*
 * Builds a vertically centred column of icon, title, message and optional action, then colours it
 * from the theme. The constructor fixes the layout once, and _applyTheme is the one place that
 * sets colours and text styles; it runs at the end of construction and is also handed to a
 * ThemeBinding.
 */
#include "ui/core/widgets/app_empty_state.h"

#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"

#include <QLabel>
#include <QVBoxLayout>

AppEmptyState::AppEmptyState(const QString& title, const QString& message, const Glyph& icon, AppButton* action, QWidget* parent)
    : QWidget(parent)
    , _icon(new GlyphIcon(icon, 48))
    , _title(new QLabel(title))
    , _message(new QLabel(message))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    column->addStretch();
    // Aligned items keep their own width; the labels get the full column width, so that long text
    // can wrap.
    column->addWidget(_icon, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    _title->setAlignment(Qt::AlignHCenter);
    _title->setWordWrap(true);
    column->addWidget(_title);
    column->addSpacing(8);
    _message->setAlignment(Qt::AlignHCenter);
    _message->setWordWrap(true);
    column->addWidget(_message);
    // The gap belongs to the action, so without one no extra space pushes the rest off centre.
    if (action) {
        column->addSpacing(20);
        column->addWidget(action, 0, Qt::AlignHCenter);
    }
    column->addStretch();
    new ThemeBinding(this, [this] { _applyTheme(); });
    _applyTheme();
}

void AppEmptyState::_applyTheme()
{
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    _icon->setColor(colors.textTertiary);
    StyledText::apply(_title, AppTypography::titleLarge(), colors.textPrimary);
    StyledText::apply(_message, AppTypography::bodyMedium(), colors.textSecondary);
}
