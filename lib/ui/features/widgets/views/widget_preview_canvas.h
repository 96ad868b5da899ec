#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

#include <initializer_list>
#include <utility>

class QPainter;

// One text a preview drew, with its colour; tests read these instead of pixels.
struct PreviewInk {
    QString text;
    QColor color;
};

// The painter of the widget previews: fonts that ignore the user's text size
// (the previews mock fixed-size widgets), gradients, and a record of every text drawn.
class PreviewCanvas {
public:
    explicit PreviewCanvas(QPainter& painter, QList<PreviewInk>* inks = nullptr)
        : painter(painter)
        , _inks(inks)
    {
    }

    // Poppins, the Latin face of the previews.
    static QFont latin(double size, int weight = 400, double letterSpacing = 0);
    // Reem Kufi, for Arabic prayer names and month names.
    static QFont kufi(double size, int weight = 400);
    // Amiri, for the supplication.
    static QFont amiri(double size, int weight = 400);
    // The system text face of the larger iOS-style previews, with tabular digits.
    static QFont system(double size, int weight = 400);
    static double width(const QString& text, const QFont& font);

    void text(const QRectF& box, const QString& text, const QFont& font, const QColor& color,
        int flags = Qt::AlignLeft | Qt::AlignTop);
    // Word-wrapped text cut with an ellipsis after `maxLines` lines.
    void paragraph(const QRectF& box, const QString& text, const QFont& font, const QColor& color, int maxLines,
        Qt::Alignment align = Qt::AlignLeft);
    // A rounded box filled with a diagonal gradient from the top left to the bottom right.
    void diagonal(const QRectF& box, double radius, std::initializer_list<QColor> colors);
    // A full-box vertical gradient with evenly spaced stops.
    void vertical(const QRectF& box, double radius, std::initializer_list<QColor> colors);

    QPainter& painter;

private:
    QList<PreviewInk>* _inks;
};

// White at an opacity: the ink of every text on the dark preview backgrounds.
QColor onWorld(double opacity);
