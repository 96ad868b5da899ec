#pragma once

#include "engine/change_notifier.h"

#include <QDateTime>
#include <QMap>
#include <QMetaObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class MidnightTimer;
class QuranReadingRepository;

// The daily stopping points of free reading: today's stop, the latest day an
// ayah was the stop, its label, and set / clear / undo of today's stop.
// Notifies at every local midnight so "today" and "yesterday" move on.
class QuranFreeReadingViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    static inline const QString loadError = QStringLiteral("Could not load your stopping point. Please retry.");
    static inline const QString saveError = QStringLiteral("Could not save your stopping point. Please try again.");

    explicit QuranFreeReadingViewModel(std::shared_ptr<QuranReadingRepository> repository, QObject* parent = nullptr);
    ~QuranFreeReadingViewModel() override;

    const QMap<QString, QString>& stops() const { return _stops; }
    bool isSaving() const { return _isSaving; }
    const std::optional<QString>& error() const { return _error; }
    bool isDisposed() const { return _disposed; }
    bool canUndo() const { return _lastChange.has_value(); }

    std::optional<QString> todayStop() const;
    std::optional<QString> stopDayFor(const QString& verseKey) const;
    // "Stopped here today", "Stopped here yesterday" or "Stopped here d/M/yyyy".
    static QString stopLabel(const QString& dayKey);

    QCoro::Task<> load();
    // Sets today's stop to the ayah, or clears it when it already is; false while saving or on failure.
    QCoro::Task<bool> toggleStop(QString verseKey);
    // Restores the day of the last successful change, even after midnight.
    QCoro::Task<bool> undoStop();

    void dispose();

private:
    struct Change {
        QDateTime at;
        std::optional<QString> before;
    };
    QCoro::Task<bool> _save(QDateTime day, std::optional<QString> verseKey);
    void _notify();

    std::shared_ptr<QuranReadingRepository> _repository;
    QMap<QString, QString> _stops;
    bool _isSaving = false;
    std::optional<QString> _error;
    std::optional<Change> _lastChange;
    bool _disposed = false;
    MidnightTimer* _midnight;
    QMetaObject::Connection _subscription;
};
