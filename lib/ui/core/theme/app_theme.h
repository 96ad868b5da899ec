#pragma once

#include <QColor>
#include <QString>

#include <array>

enum class AppTypographyTrack { standard, modernist, scholarly, commissioned };
enum class AppFeelRadius { sharp, rounded };
enum class AppFeelShadow { crisp, ambient, none };

// "AppFeelRadius.rounded" and friends: the enumeration name, a point, the value.
QString toString(AppTypographyTrack value);
QString toString(AppFeelRadius value);
QString toString(AppFeelShadow value);

// A theme's corner and shadow personality; data only for now.
struct AppFeel {
    AppFeelRadius radius = AppFeelRadius::rounded;
    AppFeelShadow shadow = AppFeelShadow::ambient;
    bool operator==(const AppFeel&) const = default;
};

// The sixteen colours of one brightness of a theme.
struct AppThemeColors {
    QColor primary;
    QColor primaryLight;
    QColor primaryDark;
    QColor accent;
    QColor accentSecondary;
    QColor background;
    QColor surface;
    QColor backgroundCard;
    QColor textPrimary;
    QColor textSecondary;
    QColor textTertiary;
    QColor success;
    QColor warning;
    QColor error;
    QColor info;
    // Start and end of the theme's header gradient.
    std::array<QColor, 2> gradient;

    bool operator==(const AppThemeColors&) const = default;
};

// One named colour theme; every instance is one of the constants of AppThemes.
struct AppTheme {
    QString id;
    QString name;
    QString description;
    QString arabicName;
    AppThemeColors light;
    AppThemeColors dark;
    AppTypographyTrack typographyTrack = AppTypographyTrack::standard;
    AppFeel feel;

    bool operator==(const AppTheme& other) const { return id == other.id; }
};
