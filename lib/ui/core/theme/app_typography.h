#pragma once

#include "ui/core/theme/text_style.h"

// The phone-style Latin scale, in Poppins. Each style is built once and reused;
// callers copy it with a colour.
class AppTypography {
public:
    static const TextStyle& displayLarge();
    static const TextStyle& displaySmall();
    static const TextStyle& headlineLarge();
    static const TextStyle& headlineMedium();
    static const TextStyle& headlineSmall();
    static const TextStyle& titleLarge();
    static const TextStyle& titleMedium();
    static const TextStyle& titleSmall();
    static const TextStyle& bodyMedium();
    static const TextStyle& bodySmall();
    static const TextStyle& labelLarge();
    static const TextStyle& labelMedium();
    static const TextStyle& labelSmall();

    static TextStyle _base(int weight, double size, std::optional<double> height = std::nullopt,
        std::optional<double> letterSpacing = std::nullopt);
};

// Arabic styles: headers in Reem Kufi, body in Amiri.
class AppArabicTypography {
public:
    static TextStyle _header(int weight, double size);
    static const TextStyle& displayLarge();
    static const TextStyle& displaySmall();
    static const TextStyle& headlineLarge();
    static const TextStyle& headlineMedium();
    static const TextStyle& titleMedium();
    static const TextStyle& labelMedium();
    static const TextStyle& _body();
};
