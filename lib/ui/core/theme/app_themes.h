#pragma once

#include "ui/core/theme/app_theme.h"

#include <QList>

class QWidget;

// The thirteen colour themes, in the order every picker shows them.
class AppThemes {
public:
    static const QList<AppTheme>& themes();
    // The first theme whose id matches exactly; "emerald_teal" when none does.
    static const AppTheme& getThemeById(const QString& id);
    static const AppTheme& defaultTheme();
};

// Single colours of the theme in the widget's context, read without
// subscribing: the caller picks up a new theme at its next rebuild.
class ThemeColors {
public:
    static AppThemeColors _getColors(const QWidget* context);
    static QColor getPrimary(const QWidget* context);
    static QColor getBackground(const QWidget* context);
    static QColor getBackgroundCard(const QWidget* context);
    static QColor getTextPrimary(const QWidget* context);
    static QColor getTextSecondary(const QWidget* context);
    static QColor getTextTertiary(const QWidget* context);
    static QColor getError(const QWidget* context);
    // `primary` at alpha 0.1.
    static QColor getPrimaryWithOpacity(const QWidget* context);
};

class AppColors {
public:
    // `color` with its alpha replaced by `opacity` (0..1).
    static QColor withOpacity(const QColor& color, double opacity);
};
