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

#include "ui/core/theme/app_themes.h"

#include <QByteArray>

#include <list>
#include <vector>

// Every colour theme in both modes: the looks in which every text must read.
inline const std::vector<Look>& everyLook()
{
    static std::list<QByteArray> names; // the ids and labels the looks point into
    static const std::vector<Look> looks = [] {
        std::vector<Look> all;
        for (const AppTheme& theme : AppThemes::themes()) {
            for (const auto& [mode, suffix] : { std::pair { ThemeMode::light, "_light" }, std::pair { ThemeMode::dark, "_dark" } }) {
                const QByteArray& id = names.emplace_back(theme.id.toLatin1());
                const QByteArray& label = names.emplace_back(theme.id.toLatin1() + suffix);
                all.push_back({ id.constData(), mode, label.constData() });
            }
        }
        return all;
    }();
    return looks;
}
