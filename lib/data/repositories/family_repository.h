#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

struct Family {
    QString id;
    QString name;
    QDateTime createdAt; // as written, never moved into the local zone

    static Family fromMap(const nlohmann::json& row);
};

enum class FamilyRole { admin, member };

struct FamilyMember {
    QString id;
    QString userId;
    FamilyRole role = FamilyRole::member;

    // Exactly "admin" is an admin; any other text a member.
    static FamilyMember fromMap(const nlohmann::json& row);
};

struct FamilyInvite {
    QString token;
    static FamilyInvite fromMap(const nlohmann::json& row);
};

class FamilyNotSignedInException : public std::runtime_error {
public:
    FamilyNotSignedInException()
        : std::runtime_error("Family Circle requires a signed-in account.")
    {
    }
};

// User id to prayer name to whether that prayer of the member's day is done.
using FamilyTodayStatus = QHash<QString, QMap<QString, bool>>;

// The client of Family Circle on the hosted backend. What a user may see or
// change is the backend's to enforce; the client adds no filter of its own to
// the family list.
class FamilyRepository {
public:
    QCoro::Task<QList<Family>> getMyFamilies();
    QCoro::Task<std::optional<Family>> getFamily(QString familyId);
    QCoro::Task<QList<FamilyMember>> getFamilyMembers(QString familyId);
    QCoro::Task<FamilyTodayStatus> getTodayStatus(QStringList userIds);
    QCoro::Task<QString> createFamily(QString name);
    QCoro::Task<> renameFamily(QString familyId, QString name);
    QCoro::Task<> deleteFamily(QString familyId);
    QCoro::Task<> leaveFamily(QString familyId);
    QCoro::Task<> removeMember(QString familyId, QString userId);
    QCoro::Task<> promoteMember(QString familyId, QString userId);
    QCoro::Task<> demoteAdmin(QString familyId, QString userId);
    QCoro::Task<FamilyInvite> createInvite(QString familyId);
    QCoro::Task<> syncOwnDisplayName();
    QCoro::Task<std::optional<QString>> getDisplayName(QString userId);

    std::optional<QString> getMemberNickname(const QString& familyId, const QString& userId);
    std::optional<QString> getMemberPhone(const QString& familyId, const QString& userId);

    // Each member's prayers of that member's own current day, from rows of
    // several days: the day is the earliest one whose last window has not
    // ended at `now` (members may live in other zones than the viewer).
    static FamilyTodayStatus _statusOfRows(const nlohmann::json& rows, const QDateTime& now);
    static QString _memberKey(const QString& familyId, const QString& userId) { return familyId + "_" + userId; }

private:
    QString _requireUserId() const;
    QCoro::Task<> _callAdminProcedure(QString procedure, QString familyId, QString targetUserId);
};
