#pragma once

#include "providers/theme_provider.h"

// The two looks the screen tests render each screen in.
struct Look {
    const char* theme;
    ThemeMode mode;
    const char* label;
};

inline constexpr Look kLightAndDarkLooks[] = {
    {"emerald_teal", ThemeMode::light, "light"},
    {"midnight_indigo", ThemeMode::dark, "dark"},
};
