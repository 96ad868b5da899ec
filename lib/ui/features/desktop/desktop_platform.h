#pragma once

#include <QString>

class DesktopPlatform {
public:
    // Default family of the desktop root's toolkit themes. The face is not
    // shipped; AppFonts maps it onto Inter.
    static QString sansFont() { return QStringLiteral("Helvetica Neue"); }
};
