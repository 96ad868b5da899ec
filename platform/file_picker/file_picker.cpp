/*
 * Opens the desktop's file dialog as a coroutine and hands back the chosen path, with a
 * replaceable shared picker behind FilePicker::instance().
 */
#include "platform/file_picker/file_picker.h"

#include <QFileDialog>
#include <QPointer>

#include <QCoro/QCoroSignal>

namespace {

// Returned by reference, so that the setter can replace the pointer the getter reads; null means
// none is installed.
std::shared_ptr<FilePicker>& filePickerOverride()
{
    static std::shared_ptr<FilePicker> picker;
    return picker;
}

} // namespace

std::shared_ptr<FilePicker> FilePicker::instance()
{
    if (auto picker = filePickerOverride())
        return picker;
    static const auto dialog = std::make_shared<DialogFilePicker>();
    return dialog;
}

void FilePicker::setInstanceForTesting(std::shared_ptr<FilePicker> picker) { filePickerOverride() = std::move(picker); }

QCoro::Task<std::optional<QString>> DialogFilePicker::pickFile(QString title, QStringList extensions)
{
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    QPointer<QFileDialog> dialog = new QFileDialog(nullptr, title);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // For title "Import" and extensions json and csv this builds "Import (*.json *.csv)".
    dialog->setNameFilter(title + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    // Returns at once; the outcome comes later through finished().
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    // The selection is already copied, so the dialog can go before either return below.
    dialog->deleteLater();
    if (result != QDialog::Accepted || files.isEmpty())
        co_return std::nullopt;
    co_return files.constFirst();
}
