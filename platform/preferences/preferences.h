#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// An I/O failure of the store (cannot open, read or write the file).
class PreferenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A key was read with a type other than the one it was stored with.
class PreferenceTypeError : public PreferenceError {
public:
    using PreferenceError::PreferenceError;
};

// A typed key-value store in one SQLite file. Each value keeps the type it was
// written with; reading it as another type fails instead of converting.
// Every write is committed before the call returns.
class Preferences {
public:
    // The app's store: AppPaths::support() + "/preferences.sqlite", opened on first use.
    static Preferences& instance();
    // Tests swap the app's store; nullptr restores the default one.
    static void setInstanceForTesting(Preferences* preferences);

    // `what` names the file's contents as the user knows them, for the notice
    // shown when a damaged file is set aside.
    explicit Preferences(const QString& filePath, bool readOnly = false,
                         const QString& what = QStringLiteral("Your preferences"));
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    std::optional<QString> getString(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;

    // The stored value, or `fallback` when the key is absent.
    QString getString(const QString& key, const QString& fallback) const;
    qint64 getInt(const QString& key, qint64 fallback) const;
    double getDouble(const QString& key, double fallback) const;
    bool getBool(const QString& key, bool fallback) const;
    QStringList getStringList(const QString& key, const QStringList& fallback) const;

    void setString(const QString& key, const QString& value);
    void setInt(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setBool(const QString& key, bool value);
    void setStringList(const QString& key, const QStringList& value);

    bool containsKey(const QString& key) const;
    void remove(const QString& key);
    // All keys, sorted.
    QStringList keys() const;
    // Every key stored as a string with its value, read in one snapshot.
    QHash<QString, QString> stringValues() const;
    void clear();

    // Runs `body` inside one SQLite transaction: all its writes land together or
    // not at all (an exception from `body` rolls back and is rethrown).
    void transaction(const std::function<void()>& body);

    QString filePath() const;
    bool isReadOnly() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

struct DamagedStore;

// A stored text value that cannot be read would fail every later read: its text
// is kept in a file beside the store, the key is removed so the value starts
// empty, and the user is told once (see DamagedStores). `what` names the value
// as the user knows it ("Your rest periods").
DamagedStore setAsideDamagedPreference(Preferences& store, const QString& key, const QString& what,
                                       const QString& reason);
