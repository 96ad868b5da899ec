/*
 * Asks for a line of text in a dialog and suspends until it is answered. The strings are taken by
 * value, so the coroutine holds its own copies while it waits.
 */
#include "ui/core/widgets/text_prompt.h"

#include "ui/core/widgets/app_dialog.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>

QCoro::Task<std::optional<QString>> askForText(QWidget* context, QString title, QString initial, QString hint,
    QString confirmLabel, bool capitaliseWords)
{
    auto* field = new QLineEdit(initial);
    field->setPlaceholderText(hint);
    field->setAccessibleName(hint.isEmpty() ? title : hint);
    if (capitaliseWords) {
        QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& value) {
            QString capitalised = value;
            for (qsizetype i = 0; i < capitalised.size(); ++i) {
                if ((i == 0 || capitalised.at(i - 1).isSpace()) && capitalised.at(i).isLower())
                    capitalised[i] = capitalised.at(i).toUpper();
            }
            // setText does not emit textEdited, so this does not call itself, but it moves the
            // cursor to the end, hence the restore.
            if (capitalised != value) {
                const int cursor = field->cursorPosition();
                field->setText(capitalised);
                field->setCursorPosition(cursor);
            }
        });
    }
    // Deferred to the event loop, because the field is not yet in the dialog.
    QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
    // Guards against the field being destroyed during the wait.
    QPointer<QLineEdit> text(field);
    const bool confirmed = co_await AppDialog::ask(context, title, field, confirmLabel);
    std::optional<QString> entered;
    if (confirmed && text)
        entered = text->text();
    co_return entered;
}
