#pragma once

#include "ui/core/theme/app_theme.h"

#include <QColor>

class QWidget;

// The eighteen colour roles the desktop sections paint with, for one brightness.
struct DesktopPalette {
    bool isDark = false;
    QColor base;
    QColor sidebar;
    QColor card;
    QColor raised;
    QColor fill;
    QColor line;
    QColor lineStrong;
    QColor text;
    QColor text2;
    QColor text3;
    QColor highlight;
    QColor highlightSoft;
    QColor onHighlight;
    QColor positive;
    QColor positiveStrong;
    QColor positiveSoft;
    QColor negative;

    bool operator==(const DesktopPalette&) const = default;

    // Resolved from the context's theme provider (its effective theme's own set).
    static DesktopPalette of(const QWidget* context);
    static DesktopPalette resolve(bool isDark, const AppThemeColors& colors, const QString& themeId);
    // `color` moved towards black or white until it reads on `background` (contrast ≥ 4.5).
    static QColor _readableOn(const QColor& color, const QColor& background);

    // The three thresholds, apart so their boundaries can be pinned.
    // Black at or above 0.18 background luminance, else white.
    static QColor _readableTarget(double backgroundLuminance);
    // A contrast of 4.5 or more reads.
    static bool _reads(double contrast);
    // Content on the highlight: black only above 0.18 luminance.
    static QColor _contentOn(double highlightLuminance);
};
