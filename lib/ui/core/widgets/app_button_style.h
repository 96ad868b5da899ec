#pragma once

#include <QString>

// Shared by the desktop and the phone-style buttons.
// danger: an action that deletes or cannot be undone, drawn in the error colour.
enum class AppButtonVariant { primary, secondary, text, danger };
enum class AppButtonSize { small, medium, large };

// "AppButtonVariant.primary" and friends.
QString toString(AppButtonVariant value);
QString toString(AppButtonSize value);
