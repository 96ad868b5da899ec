#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Lets the user choose one file; none when the choice was cancelled.
class FilePicker {
public:
    virtual ~FilePicker() = default;
    virtual QCoro::Task<std::optional<QString>> pickFile(QString title, QStringList extensions) = 0;

    // The desktop's dialog unless a test installed another.
    static std::shared_ptr<FilePicker> instance();
    static void setInstanceForTesting(std::shared_ptr<FilePicker> picker);
};

// The desktop's file dialog.
class DialogFilePicker final : public FilePicker {
public:
    QCoro::Task<std::optional<QString>> pickFile(QString title, QStringList extensions) override;
};
