#pragma once

#include <QString>

// The hosted backend's OAuth providers, in this order.
enum class SignInProvider { google, apple };

// The backend's name of the provider ("google", "apple").
inline QString signInProviderName(SignInProvider provider)
{
    return provider == SignInProvider::apple ? QStringLiteral("apple") : QStringLiteral("google");
}
