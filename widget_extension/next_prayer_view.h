#pragma once

#include "widget_extension/prayer_provider.h"
#include "widget_extension/widget_view.h"

#include <QColor>
#include <QDateTime>

class QPainter;

// How a row of the medium or large prayer list looks in one state.
struct PrayerRowStyle {
    QColor marker; // transparent: no dot (the check mark of a passed row uses `text`)
    bool checkmark;
    QColor text;
    QColor background;
    QColor outline;
    bool emphasised;
};
PrayerRowStyle mediumRowStyle(RowState state);
PrayerRowStyle largeRowStyle(RowState state, const WidgetPalette& palette);

// The caption under the countdown: dark blue over a light horizon, else pale.
QColor nextPrayerCaptionColour(const QString& scene);

// The "NEXT PRAYER" column: name with its Arabic name, countdown, caption and window bar.
struct NextPrayerBlock {
    const PrayerEntry& entry;
    double nameSize;
    double countdownSize;
    bool showBar;

    // Answers where the countdown and the bar went.
    QRectF paint(QPainter& painter, const QRectF& rect, const QDateTime& now) const;
    // What the block says, for the accessibility tree.
    QString describe() const;
};

// The Next Prayer widget in its three families.
class NextPrayerWidgetView final : public WidgetView {
    Q_OBJECT
public:
    NextPrayerWidgetView(WidgetFamily family, QWidget* parent = nullptr);
    void setEntry(const PrayerEntry& entry);
    const PrayerEntry& entry() const { return _entry; }
    WidgetFamily family() const { return _family; }
    bool showsCountdown() const override { return _entry.moment.next.has_value(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintSmall(QPainter& painter, const QDateTime& now);
    void paintMedium(QPainter& painter, const QDateTime& now);
    void paintLarge(QPainter& painter, const QDateTime& now);

    WidgetFamily _family;
    PrayerEntry _entry;
};
