#pragma once

#include "platform/keyring/secret_store.h"

#include <QList>
#include <QMap>

// Secrets held for this run only: the fall-back when no keyring service runs,
// and the tests' stand-in for the keyring, which records every operation.
class MemorySecretStore final : public SecretStore {
public:
    struct Operation {
        QString kind; // "read", "write" or "remove"
        QString key;
        QString value; // written value; empty for the other kinds
        bool operator==(const Operation&) const = default;
    };

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // What is held now, without recording a read.
    std::optional<QString> peek(const QString& key) const;
    const QMap<QString, QString>& entries() const { return _entries; }
    const QList<Operation>& operations() const { return _operations; }

private:
    QMap<QString, QString> _entries;
    QList<Operation> _operations;
};
