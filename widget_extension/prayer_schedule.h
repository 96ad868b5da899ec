#pragma once

#include "widget_extension/widget_store.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The day's five prayers in their canonical names; "Jummah" is only Dhuhr's display on a Friday.
const QStringList& prayerOrder();

// The Arabic name of a prayer or of "Jummah"; the empty text for anything else.
QString prayerArabic(const QString& name);

struct PrayerTime {
    QString name;    // canonical, from prayerOrder()
    QString display; // "Jummah" for Dhuhr on a Friday
    QDateTime time;
};

enum class RowState { passed, current, next, upcoming };

// One day's prayers as the host stored them, carried onto today when the app has
// not published for a while. Every rule that the views show is decided here.
class PrayerSchedule {
public:
    struct Moment {
        std::optional<PrayerTime> next;
        std::optional<QDateTime> windowStart;
        QString scene;
        std::optional<QString> current;
    };

    std::vector<PrayerTime> prayers; // 0 to 5, in prayerOrder() order
    std::optional<QDateTime> sunrise;
    std::optional<QDateTime> tomorrowFajr;
    QString city;
    // The app's clock choice as the host published it; 12-hour until it says otherwise.
    bool use24 = false;
    // The store holds a day later than today (the clock was set back): nothing of it is shown.
    bool stale = false;

    static PrayerSchedule load(const WidgetStore::Snapshot& store);
    static PrayerSchedule load() { return load(WidgetStore::read()); }

    bool isComplete() const { return prayers.size() >= 5; }
    PrayerSchedule carried(const QDateTime& to) const;
    Moment moment(const QDateTime& at) const;
    std::vector<QDateTime> boundaries(const QDateTime& after) const;
    RowState row(const PrayerTime& prayer, const QDateTime& at) const;
    // A clock time in the app's 12- or 24-hour choice, hours and minutes only.
    QString clockText(const QDateTime& time) const;

    // The date moved onto asOf's day when it lies on an earlier day, same clock time.
    static QDateTime onDay(const QDateTime& date, const QDateTime& asOf);
    // "Jummah" for Dhuhr when its own day is a Friday, else the name.
    static QString displayName(const QString& name, const QDateTime& time);
};
