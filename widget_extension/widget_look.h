#pragma once

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class QPaintDevice;
class QPainter;

// Fonts, texts and small symbols shared by the widget views.
namespace WidgetLook {

inline constexpr double surfacePadding = 14;

// Registers the program's own fonts (Instrument Serif, Inter) once.
void registerFonts();

QString serifFamily();   // "Instrument Serif"
QString systemFamily();  // Inter
QString tabularFamily(); // Inter with fixed-width digits

// A font whose size is `px` logical pixels on `device`, whatever its resolution.
QFont font(const QPaintDevice* device, const QString& family, double px, QFont::Weight weight = QFont::Normal,
    double letterSpacing = 0);

// One line of text at `topLeft`: shrinks down to `minScale` of its size to fit `maxWidth`,
// then elides. Returns the rectangle it took.
QRectF drawLine(QPainter& painter, QFont font, const QString& text, const QPointF& topLeft, double maxWidth,
    const QColor& colour, double minScale = 1.0, Qt::Alignment align = Qt::AlignLeft);
// The height of one line of that font (ascent + descent).
double lineHeight(const QPaintDevice* device, const QFont& font);

// The live timer text counting down to `end`: h:mm:ss while an hour or more remains,
// else m:ss; zero once `end` has passed.
QString countdownText(const QDateTime& end, const QDateTime& now);

// How far the window from `start` to `end` has run at `now`, 0..1; nothing when the
// window cannot be drawn (an end missing or not later than the start).
std::optional<double> windowBarFraction(
    const std::optional<QDateTime>& start, const std::optional<QDateTime>& end, const QDateTime& now);
// The bar: a track capsule and the filled part.
void paintWindowBar(QPainter& painter, const QRectF& rect, double fraction, const QColor& track, const QColor& fill);

enum class Symbol { checkmark, sunrise, sunset, moon };
// The small line symbols of the rows and the footer, drawn in a square of `size`.
void paintSymbol(QPainter& painter, Symbol symbol, const QPointF& centre, double size, const QColor& colour);

} // namespace WidgetLook
