/*
 * Handles links between two users through the backend: invites, the links themselves, the other
 * user's name, and the user's own prayer windows. Publishing first asks _publisherId whether a
 * link or a family exists. syncPrayerSchedule then hands over to _uploadSchedule, which fetches
 * the days, turns them into rows with _parsePrayerTimes and _scheduleRows, and upserts them unless
 * the stored throttle string is unchanged. syncPrayerStatus writes single rows to the same table
 * under the same conflict key, so both paths meet on one row per user, day and prayer. Nicknames
 * and phone numbers go through ContactLabelStore under the other user's id.
 */
#include "data/repositories/buddy_repository.h"

#include "app/service_locator.h"
#include "data/repositories/family_repository.h"
#include "data/repositories/prayer_times_repository.h"
#include "data/repositories/social_backend.h"
#include "data/services/contact_label_store.h"
#include "engine/app_clock.h"
#include "platform/backend/backend_client.h"
#include "platform/preferences/preferences.h"
#include "utils/day_key.h"
#include "utils/iso_time.h"
#include "utils/prayer_utils.h"

#include <QCryptographicHash>

#include <array>

namespace {

// One more day is fetched than published, because an Isha window needs the Fajr of the following
// day: the last published index, 13, reads index 14.
constexpr int kBuddyScheduleDaysFetched = 15;
constexpr int kBuddyScheduleDaysPublished = 14;

// A label's older key belongs to the link, not to the buddy: prefix "buddy_phone_" and link id "7"
// give "buddy_phone_7".
QString buddyLinkLegacyKey(const char* prefix, const BuddyLink& link)
{
    return QLatin1String(prefix) + link.id;
}

// The first three columns are the ones named in conflictTarget, so they decide which stored row an
// upsert lands on. syncPrayerStatus adds "completed_at" to the returned object itself.
nlohmann::json buddyStatusRow(const QString& userId, QDate day, const QString& prayer, const QDateTime& windowEnd)
{
    return nlohmann::json {
        {"user_id", userId.toStdString()},
        {"prayer_date", dayKey(day).toStdString()},
        {"prayer_name", prayer.toStdString()},
        {"window_end_at", formatUtcMillis(windowEnd).toStdString()},
    };
}

// A short digest of the rows about to be published: the throttle lets the same
// windows through once a day, and any moved window through at once.
QString buddyRowsFingerprint(const BuddyRepository::ScheduleRows& rows)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Today's rows go in before the later ones and each list keeps its order, so equal rows give
    // an equal digest. A window of the first day that has ended is no longer in `today`, so the
    // digest also changes as the day goes on.
    for (const nlohmann::json* list : {&rows.today, &rows.later}) {
        for (const nlohmann::json& row : *list) {
            // The user id is left out because the throttle string already holds it. The '|' after
            // each value keeps neighbouring values from running together.
            for (const char* key : {"prayer_date", "prayer_name", "window_end_at"})
                hash.addData(QByteArray::fromStdString(row.at(key).get<std::string>()) + '|');
        }
    }
    // Sixteen hex digits keep 64 bits of the hash, enough to tell one schedule from the next in a
    // stored preference.
    return QString::fromLatin1(hash.result().toHex().left(16));
}

} // namespace

BuddyLink BuddyLink::fromMap(const nlohmann::json& row)
{
    BuddyLink link;
    link.id = SocialBackend::rowText(row, "id");
    link.userAId = SocialBackend::rowText(row, "user_a_id");
    link.userBId = SocialBackend::rowText(row, "user_b_id");
    link.createdAt = SocialBackend::rowTime(row, "created_at");
    // Status and revocation time are read just for the readers' checks; the values are not kept.
    SocialBackend::rowText(row, "status");
    SocialBackend::rowOptionalTime(row, "revoked_at");
    return link;
}

BuddyInvite BuddyInvite::fromMap(const nlohmann::json& row)
{
    BuddyInvite invite;
    invite.token = SocialBackend::rowText(row, "token");
    // These columns pass through the same readers for their checks, so a row they reject yields no
    // invite even when its token is fine.
    SocialBackend::rowText(row, "inviter_id");
    SocialBackend::rowTime(row, "created_at");
    SocialBackend::rowTime(row, "expires_at");
    SocialBackend::rowOptionalTime(row, "consumed_at");
    return invite;
}

// Both functions can be replaced by the caller, which lets the publishing code run without the
// registry.
BuddyRepository::BuddyRepository(DayFetcher fetchDay, FamilyCheck hasFamily)
    : _fetchDay(std::move(fetchDay))
    , _hasFamily(std::move(hasFamily))
{
    if (!_fetchDay) {
        // The registry is asked when a day is fetched, not on construction, so the service may be
        // registered later. The lambda captures nothing and takes its arguments by value: they
        // then live in the coroutine frame, while captures would live in the closure object.
        _fetchDay = [](QString city, QString country, QDate day) -> QCoro::Task<PrayerDayRecord> {
            auto repository = sl.get<PrayerTimesRepository>();
            auto record = co_await repository->fetchDay(city, country, day);
            co_return record;
        };
    }
    if (!_hasFamily) {
        _hasFamily = []() -> QCoro::Task<bool> {
            auto families = co_await sl.get<FamilyRepository>()->getMyFamilies();
            co_return !families.isEmpty();
        };
    }
}

// Inside a coroutine the exception is held by the task and reaches the caller at co_await.
QString BuddyRepository::_requireUserId() const
{
    const std::optional<QString> id = SocialBackend::currentUserId();
    if (!id)
        throw BuddyNotSignedInException();
    return *id;
}

// The counterpart of _requireUserId for labels and names, where being signed out is an ordinary
// case and not an error.
std::optional<QString> BuddyRepository::_buddyIdOrNull(const BuddyLink& link) const
{
    const std::optional<QString> id = SocialBackend::currentUserId();
    if (!id)
        return std::nullopt;
    return link.buddyIdFor(*id);
}

QCoro::Task<QList<BuddyLink>> BuddyRepository::getActiveLinks()
{
    const QString userId = _requireUserId();
    // A link stores its two users in fixed columns, and the signed-in user may stand in either, so
    // both are matched.
    const QList<BackendCondition> eitherSide = {BackendCondition::eq(QStringLiteral("user_a_id"), userId),
        BackendCondition::eq(QStringLiteral("user_b_id"), userId)};
    BackendQuery query = BackendClient::instance()
                             .from(QStringLiteral("buddy_links"))
                             .select()
                             .eq(QStringLiteral("status"), QStringLiteral("active"))
                             .orFilter(eitherSide);
    const nlohmann::json rows = co_await query.execute();
    QList<BuddyLink> links;
    // A row that fromMap rejects makes the whole call throw; no partial list is returned.
    for (const nlohmann::json& row : rows)
        links.append(BuddyLink::fromMap(row));
    co_return links;
}

QCoro::Task<BuddyInvite> BuddyRepository::createInvite()
{
    const QString userId = _requireUserId();
    // The dereference relies on _requireUserId having thrown for a signed-out user. Nothing
    // suspends between the two calls.
    const QString name = SocialBackend::displayNameOf(*SocialBackend::currentUser());
    nlohmann::json values = {{"inviter_id", userId.toStdString()}, {"inviter_display_name", name.toStdString()}};
    // The token is not among the values sent, so the inserted row is asked for in the same request
    // and the token is read from it.
    const nlohmann::json row = co_await BackendClient::instance()
                                   .from(QStringLiteral("buddy_invites"))
                                   .insert(std::move(values))
                                   .select()
                                   .single()
                                   .execute();
    co_return BuddyInvite::fromMap(row);
}

QCoro::Task<QString> BuddyRepository::acceptInvite(QString code)
{
    const QString userId = _requireUserId();
    nlohmann::json params = {{"p_user_id", userId.toStdString()}, {"p_token", code.toStdString()}};
    const nlohmann::json result = co_await BackendClient::instance().rpc(QStringLiteral("accept_buddy_invite"), params);
    // Checked before the conversion below, so that another kind of answer gives a message naming
    // the call and not a JSON type error.
    if (!result.is_string())
        throw std::invalid_argument("accept_buddy_invite answered no link id");
    co_return QString::fromStdString(result.get<std::string>());
}

QCoro::Task<> BuddyRepository::revokeLink(QString linkId)
{
    // Called for its exception alone; the id is not used.
    _requireUserId();
    // The row is kept and marked, not deleted. getActiveLinks asks for status "active" and so
    // stops returning it.
    nlohmann::json values = {{"status", "revoked"},
        {"revoked_at", formatUtcMillis(AppClock::now()).toStdString()}};
    co_await BackendClient::instance()
        .from(QStringLiteral("buddy_links"))
        .update(std::move(values))
        .eq(QStringLiteral("id"), linkId)
        .execute();
}

QCoro::Task<> BuddyRepository::syncOwnDisplayName()
{
    co_await SocialBackend::publishOwnDisplayName();
}

// The link is taken by value because the caller's object may be gone when the coroutine resumes.
// Being signed out, a failed fetch and a missing name all come back as none, so callers cannot
// tell them apart.
QCoro::Task<std::optional<QString>> BuddyRepository::getBuddyDisplayName(BuddyLink link)
{
    try {
        const std::optional<QString> buddyId = _buddyIdOrNull(link);
        if (!buddyId)
            co_return std::nullopt;
        const std::optional<QString> name = co_await SocialBackend::fetchDisplayName(*buddyId);
        co_return name;
    } catch (const std::exception&) {
        // A backend client that was never set up shows no name either.
        co_return std::nullopt;
    }
}

// Shared by getNickname and getPhoneNumber, which differ in the old key's prefix and in the store
// function passed as `read`.
std::optional<QString> BuddyRepository::_readLabel(const BuddyLink& link, const char* legacyPrefix,
    std::optional<QString> (*read)(const QString&, const QStringList&))
{
    const QString legacy = buddyLinkLegacyKey(legacyPrefix, link);
    const std::optional<QString> buddyId = _buddyIdOrNull(link);
    // Signed out, only the old per-link key can be read, where it is.
    if (!buddyId)
        return Preferences::instance().getString(legacy);
    return read(*buddyId, {legacy});
}

std::optional<QString> BuddyRepository::getNickname(const BuddyLink& link)
{
    return _readLabel(link, "buddy_nickname_", &ContactLabelStore::getNickname);
}

std::optional<QString> BuddyRepository::getPhoneNumber(const BuddyLink& link)
{
    return _readLabel(link, "buddy_phone_", &ContactLabelStore::getPhone);
}

// When signed out there is no buddy id to store under, so the text is dropped without an error.
// The old per-link key is read by _readLabel but not written here; setPhoneNumber behaves the
// same.
void BuddyRepository::setNickname(const BuddyLink& link, const QString& text)
{
    if (const std::optional<QString> buddyId = _buddyIdOrNull(link))
        ContactLabelStore::setNickname(*buddyId, text);
}

void BuddyRepository::setPhoneNumber(const BuddyLink& link, const QString& text)
{
    if (const std::optional<QString> buddyId = _buddyIdOrNull(link))
        ContactLabelStore::setPhone(*buddyId, text);
}

// Decides whether anyone would see what is published. Exceptions from the link query or the family
// check pass through to syncPrayerSchedule and syncPrayerStatus, which both catch them.
QCoro::Task<std::optional<QString>> BuddyRepository::_publisherId()
{
    const std::optional<QString> userId = SocialBackend::currentUserId();
    if (!userId)
        co_return std::nullopt;
    // Links are asked first: one active link settles the answer and saves the family lookup.
    const QList<BuddyLink> links = co_await getActiveLinks();
    if (!links.isEmpty())
        co_return userId;
    const bool inFamily = co_await _hasFamily();
    if (!inFamily)
        co_return std::nullopt;
    co_return userId;
}

QMap<QString, QDateTime> BuddyRepository::_parsePrayerTimes(const PrayerDayRecord& record, QDate day)
{
    // Pairs the record's lower-case key with the capitalised name under which _scheduleRows looks
    // the time up. A name changed here but not there would give an invalid window end.
    static const QList<QPair<const char*, QString>> keys = {
        {"fajr", QStringLiteral("Fajr")}, {"sunrise", QStringLiteral("Sunrise")}, {"dhuhr", QStringLiteral("Dhuhr")},
        {"asr", QStringLiteral("Asr")}, {"maghrib", QStringLiteral("Maghrib")}, {"isha", QStringLiteral("Isha")}};
    QMap<QString, QDateTime> times;
    for (const auto& [key, name] : keys) {
        const QString text = record.text(key);
        // One missing or unreadable time rejects the whole record. _uploadSchedule catches this
        // and treats the day as absent.
        if (text.isNull())
            throw std::invalid_argument(std::string("The day has no text under ") + key);
        const std::optional<IsoDateTime> parsed = parseIsoDateTime(text);
        if (!parsed)
            throw std::invalid_argument(std::string("The day's ") + key + " is not an ISO-8601 time");
        // Just the hour and minute of the parsed value are used, set on `day` in the app clock's
        // zone; its own date and seconds are dropped. A parsed 05:12:40 becomes 05:12:00 on `day`.
        const QTime clock = parsed->time.time();
        times.insert(name, QDateTime(day, QTime(clock.hour(), clock.minute()), AppClock::zone()));
    }
    return times;
}

BuddyRepository::ScheduleRows BuddyRepository::_scheduleRows(const QString& userId,
    const QList<std::optional<QMap<QString, QDateTime>>>& days, QDate firstDay, const QDateTime& now)
{
    ScheduleRows rows;
    // The second bound allows a shorter list, so the function also works with fewer than fourteen
    // days.
    for (int i = 0; i < kBuddyScheduleDaysPublished && i < days.size(); ++i) {
        if (!days.at(i))
            continue;
        const QMap<QString, QDateTime>& t = *days.at(i);
        // A window ends when the next listed time begins, and Fajr ends at sunrise. Sunrise is an
        // end point and gets no row of its own.
        QList<QPair<QString, QDateTime>> windows = {
            {QStringLiteral("Fajr"), t.value(QStringLiteral("Sunrise"))},
            {QStringLiteral("Dhuhr"), t.value(QStringLiteral("Asr"))},
            {QStringLiteral("Asr"), t.value(QStringLiteral("Maghrib"))},
            {QStringLiteral("Maghrib"), t.value(QStringLiteral("Isha"))},
        };
        // Without the next day's times the end of Isha is unknown, so that row is left out and the
        // day's other four still go. An invalid midnight has the same effect.
        if (i + 1 < days.size() && days.at(i + 1)) {
            const QDateTime midnight = islamicMidnightBetween(t.value(QStringLiteral("Maghrib")),
                days.at(i + 1)->value(QStringLiteral("Fajr")));
            if (midnight.isValid())
                windows.append({QStringLiteral("Isha"), midnight});
        }
        // The index is the distance from firstDay, so an unreadable day must stay in the list as
        // an empty entry. Isha keeps this date even if its window ends on the next one.
        const QDate day = firstDay.addDays(i);
        for (const auto& [prayer, end] : windows) {
            // The comparison is strict, so a window ending exactly now is left out. At 13:00, with
            // sunrise at 06:10 and Asr at 15:30, Fajr is skipped and Dhuhr is kept.
            if (i == 0 && !(end > now))
                continue;
            (i == 0 ? rows.today : rows.later).push_back(buddyStatusRow(userId, day, prayer, end));
        }
    }
    return rows;
}

QCoro::Task<> BuddyRepository::syncPrayerSchedule()
{
    try {
        const std::optional<QString> userId = co_await _publisherId();
        // Without an audience the throttle is not touched, so the first call after a link or
        // family appears can publish at once.
        if (!userId)
            co_return;
        co_await _uploadSchedule(*userId);
    } catch (const std::exception&) {
        // Publishing never fails its caller; the throttle stays unset so the next call retries.
    }
}

QCoro::Task<> BuddyRepository::_uploadSchedule(QString userId)
{
    Preferences& prefs = Preferences::instance();
    const QString city = prefs.getString(QStringLiteral("user_city"), QStringLiteral("Colombo"));
    const QString country = prefs.getString(QStringLiteral("user_country"), QStringLiteral("Sri Lanka"));
    // Taken once, so that fetching, row dates and throttle agree on the first day even if midnight
    // passes during the fetches.
    const QDate firstDay = AppClock::now().date();

    QList<std::optional<QMap<QString, QDateTime>>> days;
    for (int i = 0; i < kBuddyScheduleDaysFetched; ++i) {
        const QDate day = firstDay.addDays(i);
        std::optional<QMap<QString, QDateTime>> times;
        try {
            const PrayerDayRecord record = co_await _fetchDay(city, country, day);
            times = _parsePrayerTimes(record, day);
        } catch (const std::exception&) {
            // A day that cannot be read is left out; its neighbours go on.
        }
        // The empty value is appended too; skipping it would shift the later days onto wrong
        // dates.
        days.append(times);
    }

    // The clock is read again here because the fetches take time, and a window that ended
    // meanwhile should not be sent.
    const ScheduleRows rows = _scheduleRows(userId, days, firstDay, AppClock::now());
    // The day, the city and what is published: a moved prayer (new offsets, method
    // or country) is published again the same day, unchanged windows are not.
    const QString throttle = userId + QLatin1Char('|') + dayKey(firstDay) + QLatin1Char('|') + city
        + QLatin1Char('|') + buddyRowsFingerprint(rows);
    // The comparison needs the finished rows, so the days are fetched on each call; an unchanged
    // throttle saves just the upserts.
    if (prefs.getString(QLatin1String(throttleKey)) == throttle)
        co_return;

    // Rows carry no completion, so merging keeps every completion already published.
    const std::array<const nlohmann::json*, 2> batches = {&rows.today, &rows.later};
    // Today's rows go first, so they are already published if the second upsert throws. Either
    // list can be empty, for example `today` once its windows have ended, and is then skipped.
    for (const nlohmann::json* batch : batches) {
        if (batch->empty())
            continue;
        co_await BackendClient::instance()
            .from(QStringLiteral("buddy_prayer_status"))
            .upsert(*batch, QLatin1String(conflictTarget))
            .execute();
    }
    // Stored after both batches, so a failure in either leaves the old value and the next call
    // sends both again, onto the same rows. If no day could be read, the digest of no rows is
    // stored; a later call that does get rows has another digest and publishes them.
    prefs.setString(QLatin1String(throttleKey), throttle);
}

// With the key gone the next syncPrayerSchedule uploads even unchanged windows.
void BuddyRepository::clearScheduleSyncThrottle() { Preferences::instance().remove(QLatin1String(throttleKey)); }

QCoro::Task<> BuddyRepository::syncPrayerStatus(QString prayerName, QDate prayerDate, QDateTime windowEnd,
    std::optional<QDateTime> completedAt)
{
    try {
        const std::optional<QString> userId = co_await _publisherId();
        if (!userId)
            co_return;
        nlohmann::json row = buddyStatusRow(*userId, prayerDate, prayerName, windowEnd);
        // Without a completion an explicit null is sent, which clears a completion published
        // earlier. Leaving the key out, as the schedule rows do, would keep it.
        row["completed_at"] = completedAt ? nlohmann::json(formatUtcMillis(*completedAt).toStdString()) : nlohmann::json();
        co_await BackendClient::instance()
            .from(QStringLiteral("buddy_prayer_status"))
            .upsert(std::move(row), QLatin1String(conflictTarget))
            .execute();
    } catch (const std::exception&) {
        // A completion that cannot be published is dropped; the buddy sees the window as open.
    }
}

QCoro::Task<> BuddyRepository::deleteAllMyData()
{
    // Stops a signed-out caller before the request. The call itself carries no user id.
    _requireUserId();
    co_await BackendClient::instance().rpc(QStringLiteral("delete_my_buddy_family_data"));
}
