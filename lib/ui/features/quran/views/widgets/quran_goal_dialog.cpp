#include "ui/features/quran/views/widgets/quran_goal_dialog.h"

#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_dialog.h"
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
    QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });

    auto* cancel = new AppButton(QStringLiteral("Cancel"));
    cancel->setVariant(AppButtonVariant::text);
    auto* save = new AppButton(QStringLiteral("Save"));
    save->setVariant(AppButtonVariant::primary);
    QPointer<AppDialog> dialog = new AppDialog(QStringLiteral("Daily reading goal"), content, { cancel, save }, context->window());
    dialog->setObjectName(QStringLiteral("quran-goal-dialog"));
    auto answer = std::make_shared<std::optional<int>>();
    cancel->setOnPressed([dialog] {
        if (dialog)
            dialog->finish(false);
    });
    save->setOnPressed([dialog, field, answer] {
        if (!dialog)
            return;
        *answer = parseQuranDailyGoal(field->text());
        if (*answer)
            dialog->finish(true);
    });
    dialog->show();
    dialog->raise();
    const bool saved = co_await qCoro(dialog.data(), &AppDialog::finished);
    if (dialog)
        dialog->deleteLater();
    co_return saved ? *answer : std::nullopt;
}
