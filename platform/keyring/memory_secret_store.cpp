/*
 * Implements a secret store over a map, with a log of the calls made to it.
 */
#include "platform/keyring/memory_secret_store.h"

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key)
{
    // Logged before the look-up, so a read that finds nothing is listed too.
    _operations.append({QStringLiteral("read"), key, QString()});
    co_return peek(key);
}

QCoro::Task<> MemorySecretStore::write(QString key, QString value)
{
    _operations.append({QStringLiteral("write"), key, value});
    // Replaces the value of a key already held.
    _entries.insert(key, value);
    co_return;
}

QCoro::Task<> MemorySecretStore::remove(QString key)
{
    _operations.append({QStringLiteral("remove"), key, QString()});
    _entries.remove(key);
    co_return;
}

std::optional<QString> MemorySecretStore::peek(const QString& key) const
{
    const auto found = _entries.constFind(key);
    if (found == _entries.constEnd())
        return std::nullopt;
    return *found;
}
