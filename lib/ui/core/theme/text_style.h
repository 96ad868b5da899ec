#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

// A text style in logical pixels: face, size, weight (100..900), line height
// as a multiple of the size, letter spacing in pixels and an optional colour.
struct TextStyle {
    QString family;
    double size = 14;
    int weight = 400;
    std::optional<double> height;
    std::optional<double> letterSpacing;
    QColor color; // invalid: the surrounding colour

    // A plain style of a face.
    static TextStyle of(const QString& family, double size, int weight = 400);

    QFont font() const;
    // size × height when a height is set, else the face's own line spacing.
    double lineHeight() const;

    TextStyle withColor(const QColor& value) const;
    TextStyle withSize(double value) const;
    TextStyle withWeight(int value) const;
    TextStyle withHeight(std::optional<double> value) const;

    bool operator==(const TextStyle&) const = default;

    // The window's text size on top of every style (the user's font scale
    // over the system's text size); 1 keeps sizes as written.
    static double textScale();
    static void setTextScale(double scale);
};
