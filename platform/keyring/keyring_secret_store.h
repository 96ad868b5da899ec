#pragma once

#include "platform/keyring/memory_secret_store.h"

#include <memory>

// The system keyring through QtKeychain (the Secret Service on this desktop),
// one entry per key under the service name.
class QtKeychainSecretStore final : public SecretStore {
public:
    explicit QtKeychainSecretStore(QString serviceName);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString _service;
};

// The keyring when one answers; from the first failure on, memory for the rest
// of the run, said once on the console, so that signing in still works but
// nothing outlives the process.
class KeyringSecretStore final : public SecretStore {
public:
    // The app's keyring: QtKeychain under the service "Velunor".
    KeyringSecretStore();
    explicit KeyringSecretStore(std::unique_ptr<SecretStore> keyring);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    bool isInMemory() const { return _inMemory; }

private:
    void _fallBack(const SecretStoreError& error);

    std::unique_ptr<SecretStore> _keyring;
    MemorySecretStore _memory;
    bool _inMemory = false;
};
