/*
 * Keeps a person's nickname and phone number in the preferences, under keys built from the user
 * id. The getters share _read, which also moves values over from older keys, and the setters share
 * _write, which trims.
 */
#include "data/services/contact_label_store.h"

#include "platform/preferences/preferences.h"


std::optional<QString> ContactLabelStore::getNickname(const QString& userId, const QStringList& legacyKeys)
{
    return _read(nicknameKey(userId), legacyKeys);
}

void ContactLabelStore::setNickname(const QString& userId, const QString& text) { _write(nicknameKey(userId), text); }

std::optional<QString> ContactLabelStore::getPhone(const QString& userId, const QStringList& legacyKeys)
{
    return _read(phoneKey(userId), legacyKeys);
}

void ContactLabelStore::setPhone(const QString& userId, const QString& text) { _write(phoneKey(userId), text); }

std::optional<QString> ContactLabelStore::_read(const QString& key, const QStringList& legacyKeys)
{
    Preferences& prefs = Preferences::instance();
    if (const std::optional<QString> current = prefs.getString(key))
        return current;
    for (const QString& legacy : legacyKeys) {
        // A value of another type throws PreferenceTypeError.
        const std::optional<QString> value = prefs.getString(legacy);
        if (!value)
            continue;
        // Written before the old key is removed, so a stop between the two steps loses nothing.
        // Legacy keys after this one stay untouched.
        prefs.setString(key, *value);
        prefs.remove(legacy);
        return value;
    }
    return std::nullopt;
}

void ContactLabelStore::_write(const QString& key, const QString& text)
{
    const QString trimmed = text.trimmed();
    // "  " removes the key, while " Mum " is stored as "Mum".
    if (trimmed.isEmpty())
        Preferences::instance().remove(key);
    else
        Preferences::instance().setString(key, trimmed);
}
