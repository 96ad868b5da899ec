#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

// A dialog with one text field (focused at once) above "Cancel" and a confirm
// button; answers the field's text, or none when cancelled or dismissed. With
// `capitaliseWords` each word starts with a capital letter as it is typed.
QCoro::Task<std::optional<QString>> askForText(QWidget* context, QString title, QString initial, QString hint,
    QString confirmLabel, bool capitaliseWords = true);
