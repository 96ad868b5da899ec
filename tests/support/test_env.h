#pragma once

#include <QString>

// Paths and fixtures shared by every test program.
class TestEnv {
public:
    static void installDefaults(const QString& home);
    static QString fixture(const QString& relative);
    // The fixture's text (UTF-8); a fixture that cannot be read fails the test.
    static QString fixtureText(const QString& relative);
    static QString outputDir(const QString& sub);
    static QString sourceDir();
};
