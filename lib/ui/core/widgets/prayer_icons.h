#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

class PrayerSvgIcon;

// One built-in single-path SVG icon per prayer, chosen by the lower-cased name;
// unknown names get the Fajr stars.
class PrayerIcons {
public:
    static QString getSvgForPrayer(const QString& name);
    static PrayerSvgIcon* getIconForPrayer(const QString& name, const QColor& color, QWidget* parent = nullptr);
};

// Paints an SVG text at its size in one colour: every painted pixel takes the colour.
class PrayerSvgIcon final : public QWidget {
public:
    PrayerSvgIcon(QString svg, int size, QColor color, QWidget* parent = nullptr);

    const QString& svg() const { return _svg; }
    int iconSize() const { return _size; }
    const QColor& color() const { return _color; }

    // The tinted icon as an image at the given device pixel ratio.
    QImage render(qreal devicePixelRatio = 1.0) const;

    QSize sizeHint() const override { return {_size, _size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _svg;
    int _size;
    QColor _color;
};
