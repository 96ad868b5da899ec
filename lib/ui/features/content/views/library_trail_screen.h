#pragma once

#include "domain/models/library_trail.h"

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>

class LibraryDiscoveryRepository;
class LibraryTrailViewModel;
class QVBoxLayout;

// One reading trail: three passages, the one opened last marked. A passage is
// recorded as opened before its reader opens; a failed record offers Retry.
class LibraryTrailScreen final : public QWidget {
    Q_OBJECT
public:
    explicit LibraryTrailScreen(QString trailId, std::shared_ptr<LibraryDiscoveryRepository> repository = {},
        QWidget* parent = nullptr);
    ~LibraryTrailScreen() override;

    LibraryTrailViewModel* viewModel() const { return _model; }
    // Records the step, then opens its passage alone in its reader.
    QCoro::Task<> open(LibraryTrailStep step);

    static QString kindLabel(LibraryPassageType type);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _rebuild();

    LibraryTrailViewModel* _model;
    QVBoxLayout* _column;
};
