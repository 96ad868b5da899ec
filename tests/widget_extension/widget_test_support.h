#pragma once

#include "widget_extension/widget_store.h"

#include <QDateTime>
#include <QHash>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QStringList>
#include <QTimeZone>
#include <QWidget>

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

// Every text a widget paints, as the painter hands it on: an elided name arrives
// here with its ellipsis.
class TextRecorder final : public QPaintDevice {
public:
    explicit TextRecorder(QSize size) : _size(size) { }
    QPaintEngine* paintEngine() const override { return &_engine; }
    const QStringList& texts() const { return _engine.texts; }

    static QStringList of(QWidget& view)
    {
        TextRecorder recorder(view.size());
        view.render(&recorder);
        return recorder.texts();
    }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return _size.width();
        case PdmHeight: return _size.height();
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    struct Engine final : QPaintEngine {
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) { }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override { }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { }
        void drawPath(const QPainterPath&) override { }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override { }
        void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
        Type type() const override { return QPaintEngine::User; }
        QStringList texts;
    };
    QSize _size;
    mutable Engine _engine;
};

} // namespace widgettest
