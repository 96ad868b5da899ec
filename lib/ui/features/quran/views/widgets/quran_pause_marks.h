#pragma once

#include <QChar>
#include <QGlyphRun>
#include <QList>

class QPainter;
class QPointF;
class QTextLayout;

// The small high pause marks of the Quran text (U+06D6 to U+06DC).
bool isQuranPauseMark(QChar character);

// The glyph runs of `layout` from `from` for `length` characters (all of it by
// default), as drawn at the layout's origin, with every pause mark lowered onto
// its word. TanzilHafs (Amiri) attaches no pause mark to a letter: it draws them
// at one height, up to 1.8 em above the baseline, far above its own ascent of
// 1.12 em, so in lines set closer than that a mark stands under the line above,
// between its words. Lowered, a mark sits a hair above the highest ink of the
// letters and vowels beneath it.
QList<QGlyphRun> quranGlyphRuns(const QTextLayout& layout, int from = -1, int length = -1);

// Draws those runs at `origin` in the painter's pen.
void drawQuranGlyphRuns(QPainter& painter, const QPointF& origin, const QList<QGlyphRun>& runs);
