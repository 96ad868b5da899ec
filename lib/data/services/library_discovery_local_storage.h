#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The reading-trail step opened last, anywhere in the app.
struct LastOpenedTrailStep {
    QString stepId;
    QString trailId;
    bool operator==(const LastOpenedTrailStep&) const = default;
};

// Keeps the last opened trail step in the preference store as a JSON text.
class LibraryDiscoveryLocalStorage {
public:
    static inline const QString key = QStringLiteral("library_last_trail_v1");

    virtual ~LibraryDiscoveryLocalStorage() = default;

    // None for a missing, malformed or mistyped value.
    virtual QCoro::Task<std::optional<LastOpenedTrailStep>> read();
    // Throws std::runtime_error "Could not save your reading trail." when the store refuses.
    virtual QCoro::Task<> write(QString trailId, QString stepId);
};
