#pragma once

#include "domain/models/library_trail.h"
#include "engine/change_notifier.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class LibraryDiscoveryRepository;

// One reading trail: its three passages and the one opened last. Opening a
// passage first records it; a second open while one is recorded is refused.
class LibraryTrailViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    static inline const QString loadErrorText = QStringLiteral("This reading trail could not be loaded. Please retry.");
    static inline const QString unavailableText = QStringLiteral("This passage is unavailable. Please choose another.");
    static inline const QString saveErrorText = QStringLiteral("Could not save your place. Please try again.");

    LibraryTrailViewModel(std::shared_ptr<LibraryDiscoveryRepository> repository, QString trailId, QObject* parent = nullptr);

    // Never throws.
    QCoro::Task<> load();
    // True once the step is recorded as opened last, so its passage may open.
    QCoro::Task<bool> openStep(QString stepId);
    void dispose() { _disposed = true; }

    const QString& trailId() const { return _trailId; }
    const std::optional<LibraryTrail>& trail() const { return _trail; }
    const std::optional<QString>& lastOpenedStepId() const { return _lastOpenedStepId; }
    const std::optional<QString>& error() const { return _error; }
    bool isLoading() const { return _isLoading; }
    bool isOpening() const { return _isOpening; }

private:
    void _notify();

    std::shared_ptr<LibraryDiscoveryRepository> _repository;
    QString _trailId;
    std::optional<LibraryTrail> _trail;
    std::optional<QString> _lastOpenedStepId;
    std::optional<QString> _error;
    bool _isLoading = true;
    bool _isOpening = false;
    bool _disposed = false;
};
