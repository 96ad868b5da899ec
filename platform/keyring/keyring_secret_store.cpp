/*
 * Keeps secrets in the system keyring and moves to memory once the keyring fails.
 * QtKeychainSecretStore builds one job per call and lets finishKeychainJob run it and turn its
 * error into a result or an exception. KeyringSecretStore tries its keyring first; a
 * SecretStoreError sets _inMemory, and the same operation is then repeated on _memory. The flag is
 * not reset, so later calls skip the keyring.
 */
#include "platform/keyring/keyring_secret_store.h"

#include <QDebug>

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

namespace {

// Runs a started job to its end; a missing entry answers false, any other
// failure throws. The job deletes itself after `finished`.
QCoro::Task<bool> finishKeychainJob(QKeychain::Job* job)
{
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    // Taken right after the wait, while the job still exists.
    const QKeychain::Error error = job->error();
    if (error == QKeychain::NoError)
        co_return true;
    if (error == QKeychain::EntryNotFound)
        co_return false;
    throw SecretStoreError(QStringLiteral("keyring error %1: %2")
                               .arg(static_cast<int>(error))
                               .arg(job->errorString())
                               .toStdString());
}

} // namespace

QtKeychainSecretStore::QtKeychainSecretStore(QString serviceName)
    : _service(std::move(serviceName))
{
}

QCoro::Task<std::optional<QString>> QtKeychainSecretStore::read(QString key)
{
    auto* job = new QKeychain::ReadPasswordJob(_service);
    job->setKey(key);
    const bool found = co_await finishKeychainJob(job);
    if (!found)
        co_return std::nullopt;
    // Must follow the wait directly, since the job deletes itself once it has finished.
    co_return job->textData();
}

QCoro::Task<> QtKeychainSecretStore::write(QString key, QString value)
{
    auto* job = new QKeychain::WritePasswordJob(_service);
    job->setKey(key);
    job->setTextData(value);
    co_await finishKeychainJob(job);
}

QCoro::Task<> QtKeychainSecretStore::remove(QString key)
{
    auto* job = new QKeychain::DeletePasswordJob(_service);
    job->setKey(key);
    // The answer is ignored: false only means there was no entry, which counts as removed.
    co_await finishKeychainJob(job);
}

KeyringSecretStore::KeyringSecretStore()
    : KeyringSecretStore(std::make_unique<QtKeychainSecretStore>(QStringLiteral("Velunor")))
{
}

KeyringSecretStore::KeyringSecretStore(std::unique_ptr<SecretStore> keyring)
    : _keyring(std::move(keyring))
{
}

void KeyringSecretStore::_fallBack(const SecretStoreError& error)
{
    _inMemory = true;
    qWarning().noquote() << "🔐 No keyring service answered; your sign-in is kept in memory for this run only."
                         << error.what();
}

QCoro::Task<std::optional<QString>> KeyringSecretStore::read(QString key)
{
    if (!_inMemory) {
        try {
            auto value = co_await _keyring->read(key);
            co_return value;
        } catch (const SecretStoreError& error) {
            // Only the switch happens here, as C++ forbids co_await in a handler; the memory store
            // is asked below.
            _fallBack(error);
        }
    }
    // Values the keyring took before the switch are not copied over, so their keys read as none
    // until written again.
    auto value = co_await _memory.read(key);
    co_return value;
}

QCoro::Task<> KeyringSecretStore::write(QString key, QString value)
{
    if (!_inMemory) {
        try {
            co_await _keyring->write(key, value);
            co_return;
        } catch (const SecretStoreError& error) {
            _fallBack(error);
        }
    }
    co_await _memory.write(key, value);
}

QCoro::Task<> KeyringSecretStore::remove(QString key)
{
    if (!_inMemory) {
        try {
            co_await _keyring->remove(key);
            co_return;
        } catch (const SecretStoreError& error) {
            _fallBack(error);
        }
    }
    co_await _memory.remove(key);
}
