/*
 * Asks for a daily ayah goal in a dialog and hands the result back through a coroutine. The
 * coroutine builds the field and buttons, shows the dialog, then suspends until it finishes;
 * meanwhile the button and Enter handlers do the work. A valid entry is stored in a shared slot
 * before the dialog is finished, and the resumed coroutine reads that slot. An entry that yields
 * no goal only updates the message, so the wait goes on.
 */
#include "ui/features/quran/views/widgets/quran_goal_dialog.h"

#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/features/quran/views/quran_session_texts.h"
#include "ui/features/quran/views/widgets/quran_kit.h"

#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

QCoro::Task<std::optional<int>> showQuranGoalDialog(QWidget* context, int currentGoal)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("Ayahs per day (1–100)"), content);
    label->setTextFormat(Qt::PlainText);
    column->addWidget(label);
    auto* field = new QLineEdit(QString::number(currentGoal), content);
    field->setObjectName(QStringLiteral("quran-goal-field"));
    field->setAccessibleName(label->text());
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    const QuranPalette palette = QuranPalette::of(context);
    field->setStyleSheet(quranFieldStyleSheet(palette));
    field->setFont(quranStyle(palette.colors.textPrimary, 15, 22, 500).font());
    field->setMinimumHeight(44);
    column->addWidget(field);
    auto* refusal = new QLabel(content);
    refusal->setObjectName(QStringLiteral("quran-goal-error"));
    refusal->setTextFormat(Qt::PlainText);
    refusal->setWordWrap(true);
    refusal->hide();
    column->addWidget(refusal);
    // The zero timer runs from the event loop, once the dialog has been shown; with the field as
    // context, the call is dropped if the field is gone.
    QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });

    auto* cancel = new AppButton(QStringLiteral("Cancel"));
    cancel->setVariant(AppButtonVariant::text);
    auto* save = new AppButton(QStringLiteral("Save"));
    save->setVariant(AppButtonVariant::primary);
    QPointer<AppDialog> dialog = new AppDialog(QStringLiteral("Daily reading goal"), content, { cancel, save }, context);
    dialog->setObjectName(QStringLiteral("quran-goal-dialog"));
    StyledText::apply(refusal, quranStyle(palette.colors.error, 13, 18), palette.colors.error);
    // Held by both the submit handler and the coroutine, so the slot lives as long as either needs
    // it.
    auto answer = std::make_shared<std::optional<int>>();
    cancel->setOnPressed([dialog] {
        if (dialog)
            dialog->finish(false);
    });
    const auto submit = [dialog, field, refusal, answer] {
        if (!dialog)
            return;
        *answer = parseQuranDailyGoal(field->text());
        if (*answer) {
            dialog->finish(true);
            return;
        }
        // The dialog stays open and says why.
        refusal->setText(quranDailyGoalRefusal(field->text()).value_or(QString()));
        refusal->show();
    };
    save->setOnPressed(submit);
    QObject::connect(field, &QLineEdit::returnPressed, dialog, submit);
    QObject::connect(field, &QLineEdit::textEdited, refusal, &QLabel::hide);
    dialog->show();
    dialog->raise();
    const bool saved = co_await qCoro(dialog.data(), &AppDialog::finished);
    // The guarded pointer is null if the dialog was destroyed during the wait. Deletion is
    // deferred because this code may be running inside the dialog's own signal.
    if (dialog)
        dialog->deleteLater();
    co_return saved ? *answer : std::nullopt;
}
