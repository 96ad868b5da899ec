#pragma once

#include "ui/core/theme/text_style.h"

// The desktop text scale: Inter for running text, Instrument Serif for titles,
// tabular Inter for times and counters, small upper-case eyebrows, Arabic.
class DesktopType {
public:
    static TextStyle sans(double size, std::optional<double> height = std::nullopt, int weight = 400);
    static TextStyle serif(double size, double height = 1.1);
    // Callers upper-case the text.
    static TextStyle eyebrow(double size = 11);
    // Tabular figures: every digit has the same advance.
    static TextStyle numeral(double size, int weight = 300);
    static TextStyle arabic(double size);
    static TextStyle arabicDate(double size);
    static TextStyle bodySmall();
    // Any style re-set in Inter at weight 400.
    static TextStyle _sans(const TextStyle& style);
};
