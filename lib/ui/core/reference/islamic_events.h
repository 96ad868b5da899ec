#pragma once

#include <QColor>
#include <QList>
#include <QString>

// A notable day of the Hijri calendar.
struct IslamicEvent {
    QString title;
    QString description;
    QColor color;
    // Grounded in the Sunnah, as opposed to culturally observed.
    bool isSunnah = false;
    bool isWeekly = false;
};

// One entry of the fixed table: key "<month>-<day>" (unpadded Hijri month and day).
struct KeyedIslamicEvent {
    QString key;
    IslamicEvent event;
};

class IslamicEventsData {
public:
    // The eleven fixed days, in table order.
    static const QList<KeyedIslamicEvent>& fixedEvents();
    // The fixed day on a Hijri month and day, or nullptr.
    static const IslamicEvent* find(int month, int day);
    static QString key(int month, int day);
};
