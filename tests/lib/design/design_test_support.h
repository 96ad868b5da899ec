#pragma once

#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/motion.h"

#include <gtest/gtest.h>

// Fonts registered and motion off, so widgets land on their final state at once.
class DesignTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        AppFonts::registerAll();
        Motion::setEnabled(false);
    }
};
