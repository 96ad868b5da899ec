/*
 * Keeps notifications until their time, shows them through the presenter and passes the user's
 * answers on. A request goes from zonedSchedule into _pending and the store file, waits on an
 * AppClock timer, and leaves both in _onDue before _present puts it up; show skips the waiting.
 * _shownPayloads then holds its payload until it is closed or cancelled, and _onAction needs that
 * entry to answer. The constructor reloads the file and arms the timers again, so schedules
 * survive a restart. initialize must run before categories and answers take effect.
 */
#include "platform/notifications/local_notification_scheduler.h"

#include "engine/app_clock.h"
#include "platform/paths/app_paths.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimeZone>

#include <algorithm>
#include <limits>

namespace {

constexpr int storeVersion = 1;

QJsonObject toJson(const NotificationRequest& r)
{
    // The time is written as text because a JSON number read as a double cannot hold every 64-bit
    // value; the zone is kept beside it.
    return QJsonObject{
        {QStringLiteral("id"), r.id},
        {QStringLiteral("title"), r.title},
        {QStringLiteral("body"), r.body},
        {QStringLiteral("atMs"), QString::number(r.when.toMSecsSinceEpoch())},
        {QStringLiteral("zone"), QString::fromUtf8(r.when.timeZone().id())},
        {QStringLiteral("presentAlert"), r.presentAlert},
        {QStringLiteral("playSound"), r.playSound},
        {QStringLiteral("soundName"), r.soundName},
        {QStringLiteral("categoryId"), r.categoryId},
        {QStringLiteral("payload"), r.payload},
    };
}

std::optional<NotificationRequest> fromJson(const QJsonObject& o)
{
    bool ok = false;
    const qint64 atMs = o.value(QStringLiteral("atMs")).toString().toLongLong(&ok);
    // Time and id are required; the fields below fall back to defaults when absent.
    if (!ok || !o.value(QStringLiteral("id")).isDouble())
        return std::nullopt;
    const QTimeZone zone(o.value(QStringLiteral("zone")).toString().toUtf8());
    NotificationRequest r;
    r.id = o.value(QStringLiteral("id")).toInt();
    r.title = o.value(QStringLiteral("title")).toString();
    r.body = o.value(QStringLiteral("body")).toString();
    // An unknown zone changes only how the time is expressed: the instant is fixed by atMs.
    r.when = QDateTime::fromMSecsSinceEpoch(atMs, zone.isValid() ? zone : QTimeZone::utc());
    r.presentAlert = o.value(QStringLiteral("presentAlert")).toBool(true);
    r.playSound = o.value(QStringLiteral("playSound")).toBool(true);
    r.soundName = o.value(QStringLiteral("soundName")).toString();
    r.categoryId = o.value(QStringLiteral("categoryId")).toString();
    r.payload = o.value(QStringLiteral("payload")).toString();
    return r;
}

} // namespace

LocalNotificationScheduler::LocalNotificationScheduler(std::shared_ptr<NotificationPresenter> presenter,
                                                       const QString& storePath, QObject* parent)
    : QObject(parent)
    , _presenter(std::move(presenter))
    , _storePath(storePath.isEmpty() ? AppPaths::support() + QStringLiteral("/pending_notifications.json") : storePath)
{
    _presenter->setActionHandler([this](int id, const QString& actionId) { _onAction(id, actionId); });
    _presenter->setClosedHandler([this](int id) { _shownPayloads.remove(id); });
    _load();
}

LocalNotificationScheduler::~LocalNotificationScheduler()
{
    // The timers' callbacks and the presenter's handlers hold this object, so both are taken away
    // here.
    for (const auto& pending : std::as_const(_pending))
        AppClock::cancel(pending.timerId);
    _presenter->setActionHandler({});
    _presenter->setClosedHandler({});
}

void LocalNotificationScheduler::_load()
{
    QFile file(_storePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Text that is not JSON gives no entries, so the scheduler starts empty.
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    const QJsonArray entries = doc.object().value(QStringLiteral("pending")).toArray();
    const qint64 now = AppClock::nowMs();
    bool dropped = false;
    for (const auto& entry : entries) {
        const auto request = fromJson(entry.toObject());
        // A time that passed while the app was not running is not shown late.
        if (!request || request->when.toMSecsSinceEpoch() <= now) {
            dropped = true;
            continue;
        }
        _pending.insert(request->id, Pending{*request, 0});
        _arm(request->id);
    }
    // One write after the loop clears the dropped entries from the file.
    if (dropped)
        _save();
}

void LocalNotificationScheduler::_save() const
{
    QList<NotificationRequest> requests;
    for (const auto& pending : _pending)
        requests.append(pending.request);
    std::sort(requests.begin(), requests.end(),
              [](const NotificationRequest& a, const NotificationRequest& b) { return a.id < b.id; });
    QJsonArray entries;
    for (const auto& request : requests)
        entries.append(toJson(request));
    // The data goes to a temporary file that replaces the store on commit(), so a failed write
    // leaves the earlier file in place.
    QSaveFile file(_storePath);
    if (!file.open(QIODevice::WriteOnly))
        throw NotificationError("cannot write the pending notifications: " + _storePath.toStdString());
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("version"), storeVersion},
                                         {QStringLiteral("pending"), entries}})
                   .toJson(QJsonDocument::Compact));
    if (!file.commit())
        throw NotificationError("cannot write the pending notifications: " + _storePath.toStdString());
}

void LocalNotificationScheduler::_arm(int id)
{
    auto it = _pending.find(id);
    if (it == _pending.end())
        return;
    // Stops the timer already held, so arming twice does not fire twice.
    AppClock::cancel(it->timerId);
    // Due at 5000 with the clock at 3000 waits 2000 ms; a time already past waits 0.
    const qint64 delay = std::max<qint64>(0, it->request.when.toMSecsSinceEpoch() - AppClock::nowMs());
    // Captures the id, not the iterator, as the entry may be replaced or gone by then.
    it->timerId = AppClock::singleShot(delay, this, [this, id] { _onDue(id); });
}

void LocalNotificationScheduler::_onDue(int id)
{
    auto it = _pending.find(id);
    if (it == _pending.end())
        return;
    it->timerId = 0;
    // Timers cannot wait longer than about 24 days; a longer wait is re-armed.
    if (it->request.when.toMSecsSinceEpoch() > AppClock::nowMs()) {
        _arm(id);
        return;
    }
    // Copied because erase destroys the entry.
    const NotificationRequest request = it->request;
    _pending.erase(it);
    try {
        // A failed write is only logged, so the notification is still shown.
        _save();
    } catch (const std::exception& error) {
        qWarning().noquote() << "⚠️ Notification store:" << error.what();
    }
    // The lambda captures nothing: it is destroyed after this statement, while its parameters live
    // on in the coroutine. Errors are caught inside because nobody awaits the task.
    [](LocalNotificationScheduler* self, NotificationRequest r) -> QCoro::Task<> {
        try {
            co_await self->_present(std::move(r));
        } catch (const std::exception& error) {
            qWarning().noquote() << "⚠️ Notification could not be shown:" << error.what();
        }
    }(this, request);
}

QCoro::Task<> LocalNotificationScheduler::_present(NotificationRequest request)
{
    if (!request.presentAlert && !request.playSound)
        co_return;
    QList<NotificationAction> actions;
    if (!request.categoryId.isEmpty()) {
        // Without a matching category the notification gets no extra actions; of two with the same
        // id the later one wins.
        for (const auto& category : std::as_const(_categories)) {
            if (category.id == request.categoryId)
                actions = category.actions;
        }
    }
    // Stored before the request is moved away and before the wait, so an early answer finds its
    // payload.
    _shownPayloads.insert(request.id, request.payload);
    co_await _presenter->present(std::move(request), std::move(actions));
}

void LocalNotificationScheduler::_onAction(int id, const QString& actionId)
{
    // Answers are dropped until initialize has set a handler, and once the id was cancelled or
    // closed.
    if (!_onResponse || !_shownPayloads.contains(id))
        return;
    _onResponse(NotificationResponse{id, actionId, _shownPayloads.value(id)});
}

QCoro::Task<> LocalNotificationScheduler::initialize(QList<NotificationCategory> categories,
                                                     NotificationResponseHandler onResponse)
{
    _categories = std::move(categories);
    _onResponse = std::move(onResponse);
    co_return;
}

QCoro::Task<> LocalNotificationScheduler::zonedSchedule(NotificationRequest request)
{
    if (!request.when.isValid() || request.when.toMSecsSinceEpoch() <= AppClock::nowMs())
        throw NotificationError("the scheduled time must be in the future");
    const int id = request.id;
    // Finds the entry of the same id or makes an empty one, so scheduling an id again replaces it.
    auto& pending = _pending[id];
    AppClock::cancel(pending.timerId);
    pending = Pending{std::move(request), 0};
    _save();
    _arm(id);
    co_return;
}

QCoro::Task<> LocalNotificationScheduler::show(NotificationRequest request)
{
    co_await _present(std::move(request));
}

QCoro::Task<> LocalNotificationScheduler::cancel(int id)
{
    // The id may be waiting, on screen or both, as when it was shown and then scheduled again.
    if (auto it = _pending.find(id); it != _pending.end()) {
        AppClock::cancel(it->timerId);
        _pending.erase(it);
        _save();
    }
    if (_shownPayloads.remove(id) > 0)
        co_await _presenter->withdraw(id);
}

QCoro::Task<> LocalNotificationScheduler::cancelAll()
{
    for (const auto& pending : std::as_const(_pending))
        AppClock::cancel(pending.timerId);
    const bool hadPending = !_pending.isEmpty();
    _pending.clear();
    if (hadPending)
        _save();
    // Copied and cleared before the first wait, since handlers and other calls can change the map
    // while this is suspended.
    const QList<int> shown = _shownPayloads.keys();
    _shownPayloads.clear();
    for (int id : shown)
        co_await _presenter->withdraw(id);
}

QCoro::Task<QList<PendingNotification>> LocalNotificationScheduler::pendingNotificationRequests()
{
    // Lists what still waits, not what is on screen.
    QList<PendingNotification> out;
    for (const auto& pending : std::as_const(_pending))
        out.append({pending.request.id, pending.request.title, pending.request.body, pending.request.payload});
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    co_return out;
}

QCoro::Task<NotificationLaunchDetails> LocalNotificationScheduler::launchDetails()
{
    // The desktop's notification service cannot start the app from a notification.
    co_return NotificationLaunchDetails{};
}

QCoro::Task<std::optional<bool>> LocalNotificationScheduler::requestPermissions(bool, bool, bool)
{
    // The three flags have no effect; the answer is whether the presenter is available.
    co_return co_await _presenter->isAvailable();
}
