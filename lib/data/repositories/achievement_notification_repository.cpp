/*
 * Keeps achievement ids as one list in a box entry, rewriting the whole list for each new id.
 */
#include "data/repositories/achievement_notification_repository.h"

#include "platform/box_store/box_store.h"

namespace {

Box& queueBox() { return BoxStore::instance().openBox(QString::fromLatin1(AchievementNotificationRepository::boxName)); }

}  // namespace

QStringList AchievementNotificationRepository::pending() const
{
    QStringList ids;
    for (const QVariant& id : queueBox().get(QString::fromLatin1(pendingKey)).toList())
        ids << id.toString();
    return ids;
}

QCoro::Task<> AchievementNotificationRepository::queueNotification(QString id)
{
    // No await separates this read from the put below, so interleaved coroutines cannot drop each
    // other's id.
    QStringList ids = pending();
    if (ids.contains(id))
        co_return;
    ids << id;
    queueBox().put(QString::fromLatin1(pendingKey), QVariant(ids).toList());
    co_return;
}
