#pragma once

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// Whether the popover is on screen; the popover's timer follows it.
class PopoverVisibility final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isVisible() const { return _isVisible; }
    void setVisible(bool visible);

signals:
    void visibilityChanged(bool visible);

private:
    bool _isVisible = false;
};

enum class RowState { passed, current, next, upcoming };

// Reads the shared app-group store. One reader holds one snapshot of it, taken
// in a single read, so a refresh sees a whole save or none of it.
class PopoverDR {
public:
    PopoverDR() = default;
    explicit PopoverDR(QHash<QString, QString> values) : _values(std::move(values)) {}
    // Opens the store at `path` read-only; a store that cannot be opened reads as empty.
    static PopoverDR open(const QString& path);

    // The text under `key`; empty when absent.
    QString str(const QString& key) const { return _values.value(key); }
    // "yyyy-MM-dd'T'HH:mm:ss.SSS" read as wall-clock time in the app's zone; none
    // for an empty text or any other form (a zone, more or fewer fraction digits).
    std::optional<QDateTime> date(const QString& key) const;

private:
    QHash<QString, QString> _values;
};

// The popover's state and every value its views derive from it.
class PopoverState {
public:
    struct PrayerTime {
        QString name;
        std::optional<QDateTime> time;
    };

    struct Row {
        QString name;        // "Dhuhr"
        QString displayName; // "Jummah" for Dhuhr on a Friday
        std::optional<QString> arabic;
        QString time;        // short time, or "—"
        RowState state;
    };

    // The five prayers, in order.
    static const QStringList& names();

    // Reads every field from the store; `themeMode` is the library's theme_mode (0 system, 1 light, 2 dark).
    void refresh(const PopoverDR& store, qint64 themeMode, const QDateTime& now);
    // Follows the desktop's light or dark appearance (used when the theme mode is 0).
    void setSystemDark(bool dark) { _systemDark = dark; }

    const QString& prayerName() const { return _prayerName; }
    const std::optional<QDateTime>& prayerTime() const { return _prayerTime; }
    const std::optional<QDateTime>& windowStart() const { return _windowStart; }
    const QString& current() const { return _current; }
    const QString& scene() const { return _scene; }
    const QString& city() const { return _city; }
    const QString& hijri() const { return _hijri; }
    const QDateTime& now() const { return _now; }
    const std::vector<PrayerTime>& times() const { return _times; }
    qint64 appearance() const { return _appearance; }

    RowState rowState(const QString& name, const QString& displayName, const std::optional<QDateTime>& time) const;
    // The rows in order, with their display names, Arabic names, short times and states.
    std::vector<Row> rows() const;
    // "HH:MM:SS" to the next prayer, never negative; "—" without one.
    QString countdown() const;
    QString subtitle() const;
    // Through the open window, 0..1; none without a window or before it opens.
    std::optional<double> progress() const;
    // "HH:mm" with the 24-hour flag "1", else "h:mm AM".
    QString shortTime(const QDateTime& time) const;
    static std::optional<QString> arabicName(const QString& name);
    // "Jummah" for Dhuhr on a Friday, else the name.
    static QString displayName(const QString& name, const std::optional<QDateTime>& time);

    bool dark() const;
    // A colour theme other than the built-in one is in use.
    bool themed() const;
    // A colour role ("text", "text2", "text3", "raised", "highlight", "on_highlight"):
    // the theme's stored colour, or the built-in one for the appearance.
    QColor palette(const QString& role) const;
    std::uint32_t positiveHex() const;
    QColor positiveText() const;
    QColor hairline() const;
    QColor active() const;

private:
    PopoverDR _store;
    QString _prayerName;
    std::optional<QDateTime> _prayerTime;
    std::optional<QDateTime> _windowStart;
    QString _current;
    QString _scene = QStringLiteral("Isha");
    QString _city;
    QString _hijri;
    QDateTime _now;
    std::vector<PrayerTime> _times;
    qint64 _appearance = 0;
    QString _desktopThemeId;
    QString _accentDark;
    QString _accentLight;
    bool _systemDark = false;
};

// 0xRRGGBB as an opaque colour.
QColor popoverColor(std::uint32_t rgb, double opacity = 1);
