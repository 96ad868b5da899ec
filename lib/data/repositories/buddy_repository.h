#pragma once

#include "domain/models/prayer_day_record.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <stdexcept>

// One active link between two users (a `buddy_links` row).
struct BuddyLink {
    QString id;
    QString userAId;
    QString userBId;
    QDateTime createdAt; // as written: a time with an offset stays a UTC time

    // Throws std::invalid_argument for a missing or mistyped key.
    static BuddyLink fromMap(const nlohmann::json& row);
    // The other user of the link (user A for a user who is not part of it).
    QString buddyIdFor(const QString& userId) const { return userId == userAId ? userBId : userAId; }
};

// A created invite; the token is the code the inviter shares.
struct BuddyInvite {
    QString token;
    static BuddyInvite fromMap(const nlohmann::json& row);
};

class BuddyNotSignedInException : public std::runtime_error {
public:
    BuddyNotSignedInException()
        : std::runtime_error("Buddy features require a signed-in account.")
    {
    }
};

// The client of Spiritual Buddy on the hosted backend: invites, links, the
// user's published prayer windows and completions, and the buddy's labels.
class BuddyRepository {
public:
    // One day's prayer record for a place (the prayer-times repository's fetchDay).
    using DayFetcher = std::function<QCoro::Task<PrayerDayRecord>(QString city, QString country, QDate day)>;
    // Whether the user belongs to at least one family (the audience test's second half).
    using FamilyCheck = std::function<QCoro::Task<bool>()>;

    static constexpr const char* throttleKey = "buddy_schedule_last_sync";
    static constexpr const char* conflictTarget = "user_id,prayer_date,prayer_name";

    // Empty functions take the registry's prayer-times and family repositories.
    explicit BuddyRepository(DayFetcher fetchDay = {}, FamilyCheck hasFamily = {});

    QCoro::Task<QList<BuddyLink>> getActiveLinks();
    QCoro::Task<BuddyInvite> createInvite();
    QCoro::Task<QString> acceptInvite(QString code);
    QCoro::Task<> revokeLink(QString linkId);
    QCoro::Task<> syncOwnDisplayName();
    QCoro::Task<std::optional<QString>> getBuddyDisplayName(BuddyLink link);

    std::optional<QString> getNickname(const BuddyLink& link);
    void setNickname(const BuddyLink& link, const QString& text);
    std::optional<QString> getPhoneNumber(const BuddyLink& link);
    void setPhoneNumber(const BuddyLink& link, const QString& text);

    QCoro::Task<> syncPrayerSchedule();
    void clearScheduleSyncThrottle();
    QCoro::Task<> syncPrayerStatus(QString prayerName, QDate prayerDate, QDateTime windowEnd,
        std::optional<QDateTime> completedAt = std::nullopt);
    QCoro::Task<> deleteAllMyData();

    // The six local times ("Fajr", "Sunrise", ... "Isha") of a record on `day`,
    // each at its hour and minute; throws for a missing or non-text time.
    static QMap<QString, QDateTime> _parsePrayerTimes(const PrayerDayRecord& record, QDate day);
    // The status rows of the windows of days[0..13] that end after `now`
    // (day 0) or at all (days 1 to 13); days without times are absent.
    struct ScheduleRows {
        nlohmann::json today = nlohmann::json::array();
        nlohmann::json later = nlohmann::json::array();
    };
    static ScheduleRows _scheduleRows(const QString& userId, const QList<std::optional<QMap<QString, QDateTime>>>& days,
        QDate firstDay, const QDateTime& now);

private:
    QString _requireUserId() const;
    std::optional<QString> _buddyIdOrNull(const BuddyLink& link) const;
    std::optional<QString> _readLabel(const BuddyLink& link, const char* legacyPrefix,
        std::optional<QString> (*read)(const QString& userId, const QStringList& legacyKeys));
    // The signed-in user's id when a buddy or a family sees what is published;
    // none otherwise.
    QCoro::Task<std::optional<QString>> _publisherId();
    QCoro::Task<> _uploadSchedule(QString userId);

    DayFetcher _fetchDay;
    FamilyCheck _hasFamily;
};
