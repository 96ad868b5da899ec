#pragma once

#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/motion.h"

#include <QColor>

#include <gtest/gtest.h>

inline QColor argb(QRgb v) { return QColor::fromRgba(v); }

// Fonts registered and motion off, so widgets land on their final state at once.
class DesignTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        AppFonts::registerAll();
        Motion::setEnabled(false);
    }
};
