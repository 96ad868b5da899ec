#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// A store file that could not be read as a database, moved aside so a fresh
// store starts in its place. The old file is never deleted: it may still be
// recovered by hand.
struct DamagedStore {
    QString what;    // what the file held, as the user knows it ("Your preferences")
    QString path;    // where the store lives; a fresh one now
    QString keptAt;  // where the damaged file was moved
    QString reason;  // why it could not be read
    bool singleValue = false;  // one stored value, not a whole file

    bool operator==(const DamagedStore&) const = default;
};

// The one home of damage checks and set-aside files for every SQLite file the
// app opens at start-up.
namespace DamagedStores {

// Why the SQLite file at `path` cannot be read as a database (empty, not a
// database, cut short, or rejected by SQLite); none for a missing file, a sound
// one, or a failure that says nothing about the contents (busy, no access).
std::optional<QString> damageOf(const QString& path);

// Moves the file and its -wal and -shm companions to
// "<path>.damaged-<yyyyMMdd-HHmmss>" (local app-clock time; "-2", "-3"... when
// that name is taken), keeps a notice for the user and returns it. Throws
// std::runtime_error when the file cannot be moved; nothing is ever removed.
DamagedStore setAside(const QString& path, const QString& what, const QString& reason);

// Checks `path` and sets it aside when it is damaged; the notice when it was.
std::optional<DamagedStore> setAsideIfDamaged(const QString& path, const QString& what);

// Keeps `contents`, one stored value that cannot be read, in a new file
// "<keptAtBase>.damaged-<yyyyMMdd-HHmmss>" (same naming rule as above) and keeps
// a notice for the user, whose `path` is `storedAt`. Throws std::runtime_error
// when the file cannot be written.
DamagedStore keepDamagedValue(const QString& keptAtBase, const QByteArray& contents, const QString& storedAt,
                              const QString& what, const QString& reason);

// Receives the notices not yet told, in one batch, at once when set and then
// as files are set aside; each notice reaches it once. Empty stops delivery
// (notices are kept until a receiver comes). Called on the thread that set the
// file aside.
using Receiver = std::function<void(const QList<DamagedStore>& notices)>;
void setReceiver(Receiver receiver);

// Forgets untold notices and the receiver.
void resetForTesting();

}  // namespace DamagedStores
