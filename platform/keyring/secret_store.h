#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

// The keyring could not be reached or refused the operation.
class SecretStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where secrets (session tokens, the sign-in verifier) are kept: the system
// keyring, never the preference store. Values are opaque text.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // None when nothing is stored under `key`; throws SecretStoreError.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing a key that holds nothing is not an error.
    virtual QCoro::Task<> remove(QString key) = 0;
};
