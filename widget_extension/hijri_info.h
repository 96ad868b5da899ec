#pragma once

#include "widget_extension/timeline.h"
#include "widget_extension/widget_store.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Today's Hijri date as the app published it; only the moon falls back to a formula.
struct HijriInfo {
    QString day; // empty: the widget shows its empty state
    QString month;
    QString monthArabic;
    QString year;
    double illumination = 0;
    bool waxing = true;
    QString nextEvent;
    std::optional<qint64> nextEventDays;

    static HijriInfo load(const WidgetStore::Snapshot& store);
    static HijriInfo load() { return load(WidgetStore::read()); }
    static HijriInfo sample();

    QString arabicLine() const;
    std::optional<QString> eventLine() const;
};

struct HijriEntry {
    QDateTime date;
    HijriInfo hijri;
};

class HijriProvider {
public:
    HijriEntry placeholder() const;
    HijriEntry snapshot(bool preview, const WidgetStore::Snapshot& store) const;
    // One entry now; asks again at the next 00:05 local time.
    Timeline<HijriEntry> timeline(const WidgetStore::Snapshot& store) const;
    Timeline<HijriEntry> timeline() const { return timeline(WidgetStore::read()); }

    static QDateTime nextReload(const QDateTime& now);
};
