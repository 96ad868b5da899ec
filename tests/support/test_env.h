#pragma once

#include <QString>

// Paths and fixtures shared by every test program.
class TestEnv {
public:
    static void installDefaults(const QString& home);
    static QString fixture(const QString& relative);
    static QString outputDir(const QString& sub);
    static QString sourceDir();
};
