/*
 * Reads and changes families, members and invites on the backend, and works out which day of
 * prayers is current for each member. Family, member and invite calls first go through
 * _requireUserId, which throws before a request is sent. Renaming, deleting and inviting act on
 * tables directly, while creating, leaving and member administration run as backend procedures.
 * Rows become models through the fromMap functions. Nicknames and phone numbers come from
 * ContactLabelStore instead, under keys built from both the family and the user id.
 */
#include "data/repositories/family_repository.h"

#include "data/repositories/social_backend.h"
#include "data/services/contact_label_store.h"
#include "engine/app_clock.h"
#include "platform/backend/backend_client.h"
#include "utils/day_key.h"

#include <map>

Family Family::fromMap(const nlohmann::json& row)
{
    Family family;
    family.id = SocialBackend::rowText(row, "id");
    family.name = SocialBackend::rowText(row, "name");
    family.createdAt = SocialBackend::rowTime(row, "created_at");
    SocialBackend::rowText(row, "created_by");
    return family;
}

FamilyMember FamilyMember::fromMap(const nlohmann::json& row)
{
    FamilyMember member;
    member.id = SocialBackend::rowText(row, "id");
    member.userId = SocialBackend::rowText(row, "user_id");
    // Any role text other than "admin" becomes a plain member, so an unknown role is never shown
    // as an administrator.
    member.role = SocialBackend::rowText(row, "role") == QLatin1String("admin") ? FamilyRole::admin : FamilyRole::member;
    SocialBackend::rowText(row, "family_id");
    SocialBackend::rowText(row, "status");
    SocialBackend::rowTime(row, "joined_at");
    SocialBackend::rowOptionalTime(row, "removed_at");
    return member;
}

FamilyInvite FamilyInvite::fromMap(const nlohmann::json& row)
{
    FamilyInvite invite;
    invite.token = SocialBackend::rowText(row, "token");
    SocialBackend::rowText(row, "family_id");
    SocialBackend::rowText(row, "inviter_id");
    SocialBackend::rowOptionalText(row, "inviter_display_name");
    SocialBackend::rowTime(row, "created_at");
    SocialBackend::rowTime(row, "expires_at");
    SocialBackend::rowOptionalTime(row, "consumed_at");
    return invite;
}

// Many callers ignore the returned id and call this only for the exception. Inside a coroutine
// that exception reaches whoever awaits the task.
QString FamilyRepository::_requireUserId() const
{
    const std::optional<QString> id = SocialBackend::currentUserId();
    if (!id)
        throw FamilyNotSignedInException();
    return *id;
}

QCoro::Task<QList<Family>> FamilyRepository::getMyFamilies()
{
    _requireUserId();
    const nlohmann::json rows = co_await BackendClient::instance()
                                    .from(QStringLiteral("families"))
                                    .select()
                                    .order(QStringLiteral("created_at"), false, false)
                                    .execute();
    QList<Family> families;
    for (const nlohmann::json& row : rows)
        families.append(Family::fromMap(row));
    co_return families;
}

QCoro::Task<std::optional<Family>> FamilyRepository::getFamily(QString familyId)
{
    _requireUserId();
    const nlohmann::json row = co_await BackendClient::instance()
                                   .from(QStringLiteral("families"))
                                   .select()
                                   .eq(QStringLiteral("id"), familyId)
                                   .maybeSingle()
                                   .execute();
    // A query that matches no row yields JSON null, so an unknown family is an empty result and
    // not an error.
    if (row.is_null())
        co_return std::nullopt;
    co_return Family::fromMap(row);
}

QCoro::Task<QList<FamilyMember>> FamilyRepository::getFamilyMembers(QString familyId)
{
    _requireUserId();
    // The status filter runs in the query, so members who are not active never reach the list.
    const nlohmann::json rows = co_await BackendClient::instance()
                                    .from(QStringLiteral("family_members"))
                                    .select()
                                    .eq(QStringLiteral("family_id"), familyId)
                                    .eq(QStringLiteral("status"), QStringLiteral("active"))
                                    .order(QStringLiteral("joined_at"), false, false)
                                    .execute();
    QList<FamilyMember> members;
    for (const nlohmann::json& row : rows)
        members.append(FamilyMember::fromMap(row));
    co_return members;
}

// Chooses one day per user and returns that day's prayers with a done flag; a user without rows
// gets no entry. Example: at 00:30 on the 6th, if the last window of the 5th ends at 02:00, the
// 5th is still open and is chosen before the 6th. From 02:00 on, the 5th is closed and the 6th is
// taken.
FamilyTodayStatus FamilyRepository::_statusOfRows(const nlohmann::json& rows, const QDateTime& now)
{
    // user -> day -> the rows of that day in the order received
    std::map<QString, std::map<QString, QList<const nlohmann::json*>>> byUser;
    for (const nlohmann::json& row : rows) {
        const QString userId = SocialBackend::rowText(row, "user_id");
        SocialBackend::rowText(row, "prayer_name");
        // The map holds pointers into `rows`, not copies, so it must not outlive this call.
        byUser[userId][SocialBackend::rowText(row, "prayer_date")].append(&row);
    }
    FamilyTodayStatus status;
    for (const auto& [userId, days] : byUser) {
        // Days sort by their "yyyy-MM-dd" text; the member's day is the first whose
        // last window is still open, else the latest day there is.
        const QList<const nlohmann::json*>* chosen = &days.rbegin()->second;
        for (const auto& [day, dayRows] : days) {
            // Stays invalid when no row of the day has a window end. Such a day is never taken as
            // open, only as the latest day when no other is open.
            QDateTime lastEnd;
            for (const nlohmann::json* row : dayRows) {
                const std::optional<QDateTime> end = SocialBackend::rowOptionalTime(*row, "window_end_at");
                if (end && (!lastEnd.isValid() || *end > lastEnd))
                    lastEnd = *end;
            }
            // An end equal to `now` already counts as closed. Stopping at the first match matters,
            // because later days are usually open as well.
            if (lastEnd.isValid() && lastEnd > now) {
                chosen = &dayRows;
                break;
            }
        }
        QMap<QString, bool>& prayers = status[userId];
        // A prayer is done when completed_at is present and not null; its time is not looked at.
        // If a prayer has two rows on the day, the one received last decides.
        for (const nlohmann::json* row : *chosen)
            prayers.insert(SocialBackend::rowText(*row, "prayer_name"),
                row->contains("completed_at") && !row->at("completed_at").is_null());
    }
    return status;
}

QCoro::Task<FamilyTodayStatus> FamilyRepository::getTodayStatus(QStringList userIds)
{
    // Without ids there is nothing to ask, so no request is sent.
    if (userIds.isEmpty())
        co_return FamilyTodayStatus();
    try {
        // A member's day is that member's own date, which is the viewer's
        // yesterday, today or tomorrow; the rows tell which one is current.
        const QDate today = AppClock::now().date();
        QList<BackendValue> ids;
        for (const QString& id : userIds)
            ids.append(id);
        // For a viewer on 1 March of a common year this gives 28 February, 1 March and 2 March.
        // The three days cover members whose time zone puts them on a neighbouring date.
        QList<BackendValue> dates;
        for (int offset = -1; offset <= 1; ++offset)
            dates.append(dayKey(today.addDays(offset)));
        const nlohmann::json rows = co_await BackendClient::instance()
                                        .from(QStringLiteral("buddy_prayer_status"))
                                        .select(QStringLiteral("user_id, prayer_name, prayer_date, window_end_at, completed_at"))
                                        .in(QStringLiteral("prayer_date"), dates)
                                        .in(QStringLiteral("user_id"), ids)
                                        .execute();
        // The clock is read again after the request, so a window that closed during the wait
        // counts as closed.
        co_return _statusOfRows(rows, AppClock::now());
    } catch (const std::exception&) {
        // A failed request or a row that cannot be read empties the status of all the users, and
        // the caller cannot tell this from having no rows.
        co_return FamilyTodayStatus();
    }
}

QCoro::Task<QString> FamilyRepository::createFamily(QString name)
{
    _requireUserId();
    nlohmann::json params = {{"p_name", name.trimmed().toStdString()}};
    const nlohmann::json result = co_await BackendClient::instance().rpc(QStringLiteral("create_family"), params);
    // The new family's id is expected as a bare JSON string. Any other answer, null included,
    // throws instead of passing on an empty id.
    if (!result.is_string())
        throw std::invalid_argument("create_family answered no family id");
    co_return QString::fromStdString(result.get<std::string>());
}

QCoro::Task<> FamilyRepository::renameFamily(QString familyId, QString name)
{
    _requireUserId();
    // Outer blanks are cut as in createFamily, so a name has the same form whichever way it was
    // set.
    nlohmann::json values = {{"name", name.trimmed().toStdString()}};
    // The id filter limits the update to one family; the calls before it name only the table and
    // the new values.
    co_await BackendClient::instance()
        .from(QStringLiteral("families"))
        .update(std::move(values))
        .eq(QStringLiteral("id"), familyId)
        .execute();
}

QCoro::Task<> FamilyRepository::deleteFamily(QString familyId)
{
    _requireUserId();
    // As with the rename, only the id filter narrows the removal to a single family.
    co_await BackendClient::instance().from(QStringLiteral("families")).remove().eq(QStringLiteral("id"), familyId).execute();
}

QCoro::Task<> FamilyRepository::leaveFamily(QString familyId)
{
    _requireUserId();
    // Only the family is sent, so the procedure has to learn from the session who is leaving.
    nlohmann::json params = {{"p_family_id", familyId.toStdString()}};
    co_await BackendClient::instance().rpc(QStringLiteral("leave_family"), params);
}

// Shared by the three member actions below, so their procedures must all use these two parameter
// names. Only the sign-in is tested here; whether the caller is an administrator is left to the
// backend.
QCoro::Task<> FamilyRepository::_callAdminProcedure(QString procedure, QString familyId, QString targetUserId)
{
    _requireUserId();
    nlohmann::json params = {{"p_family_id", familyId.toStdString()}, {"p_target_user_id", targetUserId.toStdString()}};
    co_await BackendClient::instance().rpc(procedure, params);
}

QCoro::Task<> FamilyRepository::removeMember(QString familyId, QString userId)
{
    // Passes the task on without being a coroutine itself. This works because the strings are
    // taken by value, so the inner coroutine keeps its own copies after this function has
    // returned.
    return _callAdminProcedure(QStringLiteral("remove_family_member"), familyId, userId);
}

QCoro::Task<> FamilyRepository::promoteMember(QString familyId, QString userId)
{
    return _callAdminProcedure(QStringLiteral("promote_family_member"), familyId, userId);
}

QCoro::Task<> FamilyRepository::demoteAdmin(QString familyId, QString userId)
{
    return _callAdminProcedure(QStringLiteral("demote_family_admin"), familyId, userId);
}

QCoro::Task<FamilyInvite> FamilyRepository::createInvite(QString familyId)
{
    const QString userId = _requireUserId();
    // The dereference relies on _requireUserId having thrown when nobody is signed in, so it must
    // stay after that call, with no wait in between.
    const QString name = SocialBackend::displayNameOf(*SocialBackend::currentUser());
    nlohmann::json values = {{"family_id", familyId.toStdString()}, {"inviter_id", userId.toStdString()},
        {"inviter_display_name", name.toStdString()}};
    // The token is not among the values sent, so the inserted row is read back in the same request
    // to obtain it.
    const nlohmann::json row = co_await BackendClient::instance()
                                   .from(QStringLiteral("family_invites"))
                                   .insert(std::move(values))
                                   .select()
                                   .single()
                                   .execute();
    co_return FamilyInvite::fromMap(row);
}

QCoro::Task<> FamilyRepository::syncOwnDisplayName()
{
    co_await SocialBackend::publishOwnDisplayName();
}

QCoro::Task<std::optional<QString>> FamilyRepository::getDisplayName(QString userId)
{
    // The task is handed on as it is, and no sign-in test is made here.
    return SocialBackend::fetchDisplayName(std::move(userId));
}

// Answers directly instead of through a task and needs no signed-in user here. The key joins a
// fixed prefix with both ids, so a nickname belongs to a person within one family; changing the
// prefix would lose sight of names stored under it.
std::optional<QString> FamilyRepository::getMemberNickname(const QString& familyId, const QString& userId)
{
    return ContactLabelStore::getNickname(userId, {QStringLiteral("family_nickname_") + _memberKey(familyId, userId)});
}

std::optional<QString> FamilyRepository::getMemberPhone(const QString& familyId, const QString& userId)
{
    // The prefix differs from that of the nickname, so the two labels of one member never share a
    // key.
    return ContactLabelStore::getPhone(userId, {QStringLiteral("family_phone_") + _memberKey(familyId, userId)});
}
