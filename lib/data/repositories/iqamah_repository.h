#pragma once

#include "data/repositories/iqamah_local_storage.h"
#include "domain/models/iqamah_config.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// How iqamah alerts reach the local-notification scheduler.
struct IqamahNotifications {
    // One alert at `iqamahTime` titled "<label> Iqamah", on an id of the prayer
    // and its date so that a second call for the same prayer and day replaces
    // the first. Nothing happens before notifications are initialised or for a
    // time that has passed; a scheduler failure reaches the caller.
    std::function<QCoro::Task<>(QDateTime iqamahTime, QString label, QString prayer)> schedule;
    // Withdraws every pending iqamah alert of these prayers.
    std::function<QCoro::Task<>(QStringList prayers)> cancel;

    // The phone-style scheduler's iqamah alert, and withdrawal over NotificationService's scheduler.
    static IqamahNotifications desktop();
};

// One prayer of a day handed to the scheduling.
struct IqamahPrayer {
    QString name;
    QDateTime adhanTime;
};

// Iqamah times and alerts over the stored configuration; keeps no state.
class IqamahRepository {
public:
    explicit IqamahRepository(std::shared_ptr<IqamahLocalStorage> storage,
                              IqamahNotifications notifications = IqamahNotifications::desktop());

    IqamahConfig getConfig() const;
    // None while iqamah is off, for a prayer switched off and for any name
    // other than the five keys.
    std::optional<QDateTime> getIqamahTime(const QString& prayer, const QDateTime& adhanTime) const;
    // Stores the configuration, withdraws the pending alerts of every prayer
    // that no longer gets one, sends the usage event and runs the lock-screen hook.
    QCoro::Task<> saveConfig(IqamahConfig config);
    // One alert per entry that has an iqamah time, in list order; stops at the first failure.
    QCoro::Task<> scheduleIqamahNotifications(QList<IqamahPrayer> prayers);
    // The lock-screen countdown hook; this platform has none, so it does nothing.
    QCoro::Task<> syncLiveActivity();

    // The prayers whose alerts `config` leaves out.
    static QStringList prayersWithoutAlerts(const IqamahConfig& config);

private:
    std::shared_ptr<IqamahLocalStorage> _storage;
    IqamahNotifications _notifications;
};
