#pragma once

#include "widget_extension/widget_store.h"

#include "support/text_recorder.h"

#include <QDateTime>
#include <QHash>
#include <QTimeZone>

#include <optional>
#include <ostream>

// Readable failures for texts and lists of texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace widgettest {

// A Thursday and the Friday after it.
inline const QDate kThursday(2026, 3, 12);
inline const QDate kFriday(2026, 3, 13);

inline QTimeZone london() { return QTimeZone(QByteArrayLiteral("Europe/London")); }

inline QDateTime at(const QDate& day, int hour, int minute, const QTimeZone& zone = QTimeZone::utc())
{
    return QDateTime(day, QTime(hour, minute), zone);
}

// The store's date form, as the host writes it.
inline QString stamp(const QDateTime& instant)
{
    return instant.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

// A published day: Fajr 04:42, sunrise 05:58, Dhuhr 12:01, Asr 15:16, Maghrib 18:02, Isha 19:11.
struct StoredDay {
    QDate day;
    QTimeZone zone = QTimeZone::utc();
    bool sunrise = true;
    int prayers = 5; // the first n of the five are stored
    std::optional<QDateTime> nextFajr; // stored as the next prayer named "Fajr"

    QHash<QString, QString> values() const
    {
        const std::pair<const char*, QTime> times[] = {{"fajr", QTime(4, 42)}, {"dhuhr", QTime(12, 1)},
            {"asr", QTime(15, 16)}, {"maghrib", QTime(18, 2)}, {"isha", QTime(19, 11)}};
        QHash<QString, QString> v;
        for (int i = 0; i < prayers; ++i)
            v.insert(QString::fromLatin1(times[i].first) + QStringLiteral("_time_raw"), stamp(QDateTime(day, times[i].second, zone)));
        if (sunrise)
            v.insert(QStringLiteral("sunrise_time_raw"), stamp(QDateTime(day, QTime(5, 58), zone)));
        if (nextFajr) {
            v.insert(QStringLiteral("next_prayer_name"), QStringLiteral("Fajr"));
            v.insert(QStringLiteral("next_prayer_time_raw"), stamp(*nextFajr));
        }
        v.insert(QStringLiteral("user_city"), QStringLiteral("London"));
        return v;
    }
    WidgetStore::Snapshot snapshot() const { return WidgetStore::Snapshot(values()); }
};

using ::TextRecorder;

} // namespace widgettest
