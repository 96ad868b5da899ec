#pragma once

#include <QMap>
#include <QString>

#include <optional>
#include <stdexcept>

// The configuration asset could not be read.
class DotEnvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// KEY=VALUE configuration as shipped in the `.env` asset. Lines may be blank,
// comments ("# ..."), or "KEY=VALUE" with an optional "export " prefix; values
// may be single-quoted (taken literally) or double-quoted (backslash escapes
// such as \n and \" are unescaped); an unquoted value ends at " #". A later line
// for the same key wins.
class DotEnv {
public:
    DotEnv() = default;

    static DotEnv parse(const QString& text);
    // Reads and parses a file; a missing or unreadable file throws DotEnvError.
    static DotEnv load(const QString& filePath);
    // The `.env` file among the app's assets (AppPaths::assets()).
    static DotEnv loadAsset(const QString& assetName = QStringLiteral(".env"));

    // The configuration the app runs with; empty until start-up sets it.
    static const DotEnv& current();
    static void setCurrent(const DotEnv& env);

    std::optional<QString> get(const QString& key) const;
    // The value, or `fallback` when the key is missing.
    QString value(const QString& key, const QString& fallback = {}) const;
    // True when the key is present with a non-empty value.
    bool has(const QString& key) const;
    bool isEmpty() const { return _values.isEmpty(); }
    const QMap<QString, QString>& values() const { return _values; }

private:
    QMap<QString, QString> _values;
};
