/*
 * Words, recognises and displays the state of a source that is not configured. A caller tests a
 * failed load with isCause, builds the text with sentence and shows it in a NotSetUpNotice. The
 * notice takes its colours from the theme in _applyTheme, which runs once at construction and is
 * also handed to a ThemeBinding.
 */
#include "ui/core/widgets/not_set_up_notice.h"

#include "platform/backend/backend_exception.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"

#include <QLabel>
#include <QVBoxLayout>

namespace NotSetUp {

QString sentence(const QString& subject, bool plural)
{
    return plural ? QStringLiteral("%1 are not set up on this computer.").arg(subject)
                  : QStringLiteral("%1 is not set up on this computer.").arg(subject);
}

bool isCause(const std::exception& failure)
{
    // Casting the address gives null for other exception types instead of throwing, so they simply
    // answer false.
    const auto* backend = dynamic_cast<const BackendException*>(&failure);
    return backend && backend->kind() == BackendException::Kind::NotConfigured;
}

bool isCause(const std::exception_ptr& failure)
{
    // Rethrowing a null exception_ptr is undefined, so it has to be caught here.
    if (!failure)
        return false;
    try {
        // An exception_ptr cannot be inspected directly; rethrowing recovers the object, and
        // anything not derived from std::exception answers false.
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return isCause(error);
    } catch (...) {
        return false;
    }
}

} // namespace NotSetUp

NotSetUpNotice::NotSetUpNotice(const QString& sentence, QWidget* parent)
    : QWidget(parent)
    , _icon(new GlyphIcon(Glyph::named(QStringLiteral("info")), 32))
    , _label(StyledText::label(sentence, AppTypography::bodyMedium(), {}, QStringLiteral("notSetUpText"), true))
{
    setObjectName(QStringLiteral("notSetUpNotice"));
    setAccessibleName(sentence);
    _label->setAlignment(Qt::AlignHCenter);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    // Equal stretches above and below keep the glyph and sentence centred vertically.
    column->addStretch();
    column->addWidget(_icon, 0, Qt::AlignHCenter);
    column->addWidget(_label);
    column->addStretch();
    new ThemeBinding(this, [this] { _applyTheme(); });
    _applyTheme();
}

QString NotSetUpNotice::text() const { return _label->text(); }

void NotSetUpNotice::_applyTheme()
{
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    _icon->setColor(colors.textTertiary);
    StyledText::apply(_label, AppTypography::bodyMedium(), colors.textSecondary);
}
