#pragma once

#include <QString>

// Shared by the desktop and the phone-style buttons.
enum class AppButtonVariant { primary, secondary, text };
enum class AppButtonSize { small, medium, large };

// "AppButtonVariant.primary" and friends.
QString toString(AppButtonVariant value);
QString toString(AppButtonSize value);
