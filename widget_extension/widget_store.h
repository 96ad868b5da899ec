#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>

// The program's only door into the shared store that the host writes. It never
// writes: a missing or unreadable store reads as empty, and each read goes back
// to the file so that what the host has just saved is seen.
class WidgetStore {
public:
    // One consistent read of every pair (one SELECT), for a whole timeline build.
    class Snapshot {
    public:
        Snapshot() = default;
        explicit Snapshot(QHash<QString, QString> values) : _values(std::move(values)) { }
        // The stored text, or the empty text when the key is absent.
        QString string(const QString& key) const { return _values.value(key); }
        // The stored local time "yyyy-MM-ddTHH:mm:ss.SSS" in the current zone; nothing when
        // the key is absent, empty or in another form.
        std::optional<QDateTime> date(const QString& key) const;

    private:
        QHash<QString, QString> _values;
    };

    static QString string(const QString& key) { return read().string(key); }
    static std::optional<QDateTime> date(const QString& key) { return read().date(key); }
    static Snapshot read();

    // <config>/Velunor/group.com.quillmark.velunor.sqlite unless a path was set.
    static QString path();
    static void setPath(const QString& path);

    // The strict reading of the store's date form; exposed for the tests.
    static std::optional<QDateTime> parseDate(const QString& text);
};

// The desktop theme colours that the app publishes, for one colour scheme. The
// default theme and unreadable colours use the fixed fallbacks.
class WidgetPalette {
public:
    WidgetPalette(bool dark, const WidgetStore::Snapshot& store) : _dark(dark), _store(store) { }
    explicit WidgetPalette(bool dark) : WidgetPalette(dark, WidgetStore::read()) { }

    bool dark() const { return _dark; }
    std::uint32_t card() const { return pick(QStringLiteral("card"), _dark ? 0x131C18 : 0xFFFFFF); }
    std::uint32_t text() const { return pick(QStringLiteral("text"), _dark ? 0xEEF2EC : 0x16201B); }
    std::uint32_t text2() const { return pick(QStringLiteral("text2"), _dark ? 0xA3B0A8 : 0x56635B); }
    std::uint32_t text3() const { return pick(QStringLiteral("text3"), _dark ? 0x7A8880 : 0x6F7A72); }
    std::uint32_t highlight() const { return pick(QStringLiteral("highlight"), _dark ? 0xE3C07E : 0x8A6528); }
    std::uint32_t positive() const { return pick(QStringLiteral("positive"), _dark ? 0x5CC197 : 0x2E7D5A); }

private:
    std::uint32_t pick(const QString& role, std::uint32_t fallback) const;
    bool themed() const;

    bool _dark;
    WidgetStore::Snapshot _store;
};
