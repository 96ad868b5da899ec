#pragma once

#include <QColor>
#include <QPainterPath>
#include <QWidget>

// The moon's shape on a day of the Hijri month, lit from the right while it
// waxes (days 1 to 15) and from the left while it wanes.
class MoonPhase final : public QWidget {
    Q_OBJECT
public:
    MoonPhase(int day, bool dark, int size, QWidget* parent = nullptr);

    void setDay(int day);
    // The dark colour set; callers pass the palette's isDark.
    void setDark(bool dark);
    int day() const { return _day; }
    bool dark() const { return _dark; }
    QSize sizeHint() const override;

    // Unlit disc and lit part of one colour set.
    static QColor shadowColor(bool dark);
    static QColor lightColor(bool dark);
    // Share of the disc that is lit on `day`, 0..1.
    static double illuminatedFraction(int day);
    static bool isWaxing(int day) { return day < 16; }
    // The lit shape in a square of side `width`.
    static QPainterPath litPath(int day, double width);
    static void paint(QPainter& painter, double width, int day, const QColor& shadow, const QColor& light);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _day;
    bool _dark;
    int _size;
};
