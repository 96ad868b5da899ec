#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;

// One entry of the fixed table of bead styles.
struct BeadStyle {
    QString name;
    QColor primary;
    QColor secondary;
    QColor highlight;
    QString beadType;
};

// The six styles in the counter's order; its stored style index points here.
const QList<BeadStyle>& beadStyles();

// Where one bead of the string stands in a frame.
struct BeadPlacement {
    QPointF centre;
    double radius = 0;
    double opacity = 1;
    bool operator==(const BeadPlacement&) const = default;
};

// The string of prayer beads hanging in an arch: four at rest on each side, and
// while a move plays one bead passes over the top from left to right.
struct RealTasbihPainter {
    static constexpr double stringWidth = 3;
    static constexpr double radiusOfWidth = 0.045;
    static constexpr double leftPlaces[4] = {0.04, 0.11, 0.18, 0.26};
    static constexpr double rightPlaces[4] = {0.74, 0.82, 0.89, 0.96};

    qint64 count = 0;
    double progress = 0;
    bool animating = false;
    QColor primary;
    QColor secondary;
    QColor highlight;
    QColor stringColor;
    QString beadType;

    void paint(QPainter& canvas, const QSizeF& size) const;
    // Only the count, progress, animating flag, primary colour and bead type repaint.
    bool shouldRepaint(const RealTasbihPainter& old) const;
    void _drawBead(QPainter& canvas, const QPointF& centre, double radius, double opacity = 1.0) const;

    // The beads of a frame in drawing order, the moving bead last; none for an empty box.
    static QList<BeadPlacement> placements(const QSizeF& size, double progress, bool animating);
};

// One bead of a style, centred in its box, for the style picker.
struct BeadThumbnailPainter {
    QString beadType;
    QColor primary;
    QColor secondary;
    QColor highlight;

    void paint(QPainter& canvas, const QSizeF& size) const;
    bool shouldRepaint(const BeadThumbnailPainter& old) const;
};

// One bead in one of four materials: a soft shadow, the body, then the gloss.
// Blurred touches are rendered once into images and reused.
class BeadMaterial {
public:
    // "amber", "pearl" and "onyx" have their own bodies; anything else is a gem.
    enum class Body { gem, amber, pearl, onyx };
    static Body bodyOf(const QString& beadType);

    static void _paintBeadMaterial(QPainter& canvas, const QPointF& centre, const QString& beadType, const QColor& highlight,
                                   const QColor& primary, const QColor& secondary, double radius, double opacity = 1.0);

    // Forgets the rendered blurs (benchmarks measure a cold frame).
    static void clearCache();

private:
    static void _paintGemBody(QPainter& canvas, const QPointF& centre, const QColor& highlight, const QColor& primary,
                              const QColor& secondary, double radius);
    static void _paintAmberBody(QPainter& canvas, const QPointF& centre, const QColor& highlight, const QColor& primary,
                                const QColor& secondary, double radius);
    static void _paintPearlBody(QPainter& canvas, const QPointF& centre, const QColor& highlight, const QColor& primary,
                                const QColor& secondary, double radius);
    static void _paintOnyxBody(QPainter& canvas, const QPointF& centre, const QColor& highlight, const QColor& primary,
                               const QColor& secondary, double radius);
    static void _paintGloss(QPainter& canvas, const QPointF& centre, Body body, double radius);
};
