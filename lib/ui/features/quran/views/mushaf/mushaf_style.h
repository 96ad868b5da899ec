#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

#include <functional>

class QImage;
class QPainter;
class QPushButton;
class QWidget;
class QSvgRenderer;

// The ink, gold and recited-verse green of the mushaf pages.
struct MushafColors {
    QColor ink;
    QColor gold;
    QColor green;
    static MushafColors of(bool isDark);
};

// What a surah header reads without its name drawing: "سورة " and the surah's Arabic
// name, or its number in Arabic digits while the name is unknown.
QString surahHeaderText(int surah, const QString& arabicName);

// A surah's name header centred in `row`: a rounded gold frame around the name
// drawing tinted gold (or, without one, `text`), scaled down to fit the row.
void paintSurahHeader(QPainter& painter, const QRectF& row, const QString& text, double size, const MushafColors& colors,
    QSvgRenderer* nameGlyph = nullptr);

// For a dark page: the drawing's black and grey ink becomes `ink` (white paper
// turns clear); coloured strokes, the recited verse's green among them, stay.
void inkDrawingForDarkPage(QImage& image, const QColor& ink);

// A page that failed to load: the no-connection icon and `message` in `color`,
// centred, over the page's Retry button (made on first use; it runs `retry`).
void paintPageFailure(QPainter& painter, QWidget* page, QPushButton*& retryButton, const QColor& color,
    const QColor& buttonColor, const QString& message, const std::function<void()>& retry);
