#pragma once

#include "domain/models/quran_reading_progress.h"
#include "ui/features/quran/views/widgets/quran_kit.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

// A rounded panel: a fill, an optional outline, and its children laid out inside.
class QuranRoundedPanel final : public QWidget {
public:
    QuranRoundedPanel(QColor fill, double radius, QColor border = {}, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _fill;
    double _radius;
    QColor _border;
};

// Ten segments, each a tenth of the daily goal.
class QuranGoalSegments final : public QWidget {
public:
    QuranGoalSegments(int count, int goal, const QuranPalette& palette, QWidget* parent = nullptr);
    double fill(int segment) const;
    QSize sizeHint() const override { return { 200, 6 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _count;
    int _goal;
    QColor _fill;
    QColor _track;
};

// Today against the goal, the streak, the saved place and the start button.
class QuranDailyCard final : public QWidget {
    Q_OBJECT
public:
    QuranDailyCard(const QuranReadingProgress& progress, const QDateTime& now, std::function<void()> start,
        std::function<void()> goal, QWidget* parent = nullptr);
    QuranGoalSegments* segments() const { return _segments; }

private:
    QuranGoalSegments* _segments = nullptr;
};

// The last seven days, oldest on the left.
class QuranReadingWeek final : public QWidget {
    Q_OBJECT
public:
    QuranReadingWeek(const QuranReadingProgress& progress, const QDateTime& now, QWidget* parent = nullptr);
};
