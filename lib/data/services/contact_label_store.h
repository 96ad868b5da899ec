#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The user's private labels of other people (nickname, phone number), keyed by
// the other person's backend user id so that one person carries one label in
// every feature. Older per-feature keys are moved over on first read.
class ContactLabelStore {
public:
    static QString nicknameKey(const QString& userId) { return QStringLiteral("contact_nickname_") + userId; }
    static QString phoneKey(const QString& userId) { return QStringLiteral("contact_phone_") + userId; }

    static std::optional<QString> getNickname(const QString& userId, const QStringList& legacyKeys = {});
    static void setNickname(const QString& userId, const QString& text);
    static std::optional<QString> getPhone(const QString& userId, const QStringList& legacyKeys = {});
    static void setPhone(const QString& userId, const QString& text);

    // The value under `key`; else the first legacy key holding a value, which
    // is moved to `key`. A legacy value that is not text throws.
    static std::optional<QString> _read(const QString& key, const QStringList& legacyKeys);
    // Stores the trimmed text, or removes the key when nothing is left.
    static void _write(const QString& key, const QString& text);
};
