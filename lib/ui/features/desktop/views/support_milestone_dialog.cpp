/*
 * Builds the content of a milestone message and turns the user's choice into an optional bool.
 * show() creates the widget, hands it to DesktopModal and waits. The two buttons end that wait by
 * finishing the modal around them with true or false, so the widget reports its answer only
 * through the modal and keeps no result itself.
 */
#include "ui/features/desktop/views/support_milestone_dialog.h"

#include "ui/core/theme/desktop_palette.h"
#include "ui/core/theme/desktop_type.h"
#include "ui/core/widgets/desktop_button.h"
#include "ui/core/widgets/desktop_modal.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/styled_text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* milestoneLabel(const QString& text, const TextStyle& style, const QColor& color, const char* name)
{
    QLabel* label = StyledText::label(text, style, color, QString::fromLatin1(name), true);
    // The column gives each label its full width, so the text has to be centred inside the label;
    // the glyph is centred by the layout instead.
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

SupportMilestoneDialog::SupportMilestoneDialog(int days, QWidget* parent)
    : QWidget(parent)
    , _days(days)
{
    setObjectName(QStringLiteral("supportMilestoneDialog"));
    const DesktopPalette palette = DesktopPalette::of(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* glyph = new GlyphIcon(Glyph::named(QStringLiteral("sparkle")), 28);
    glyph->setColor(palette.highlight);
    column->addWidget(glyph, 0, Qt::AlignHCenter);
    // The number is shown as given; whether it is a milestone is for the caller to decide.
    column->addWidget(milestoneLabel(QString::number(days), DesktopType::numeral(66), palette.text, "milestoneDays"));
    column->addWidget(milestoneLabel(QStringLiteral("DAYS WITH VELUNOR"), DesktopType::eyebrow(), palette.text3, "milestoneEyebrow"));
    column->addSpacing(4);
    column->addWidget(milestoneLabel(QStringLiteral("May Allah keep you steadfast."), DesktopType::serif(30), palette.text,
        "milestoneTitle"));
    column->addWidget(milestoneLabel(
        QStringLiteral("Every prayer is another moment to return. Thank you for letting Velunor be part of your day."),
        DesktopType::sans(14, 1.5), palette.text2, "milestoneText"));
    column->addSpacing(10);
    auto* support = new DesktopButton(QStringLiteral("Support development"), [this] {
        // The modal is looked up at the press, because during construction this widget has not yet
        // been handed to one. Outside a modal the press does nothing.
        if (DesktopModal* modal = DesktopModal::of(this))
            modal->finish(true);
    });
    support->setAccent(true);
    support->setExpand(true);
    column->addWidget(support);
    auto* later = new DesktopButton(QStringLiteral("Remember us in your duas"), [this] {
        if (DesktopModal* modal = DesktopModal::of(this))
            modal->finish(false);
    });
    later->setVariant(AppButtonVariant::text);
    later->setExpand(true);
    column->addWidget(later);
}

QCoro::Task<std::optional<bool>> SupportMilestoneDialog::show(QWidget* context, int days)
{
    // The context serves as parent from the start, since the constructor reads its palette from
    // there.
    auto* dialog = new SupportMilestoneDialog(days, context);
    // The dialog pointer is not used after this wait; only the answer is carried on.
    const std::optional<bool> answer = co_await DesktopModal::exec(context, dialog, maxWidth);
    co_return answer;
}
