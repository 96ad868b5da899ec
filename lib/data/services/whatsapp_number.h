#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Turns a typed or picked phone number into the international digits (country
// calling code and national number, no "+") that a chat link needs.
class WhatsAppNumber {
public:
    // A number written with "+" answers its digits; otherwise the first region
    // hint under which the number is valid decides. None when nothing fits.
    static std::optional<QString> digitsFor(const QString& number, const QStringList& regionHints);
};

// The regions a nationally written number most likely belongs to, most likely
// first: the user's country, then the regions of the preferred locales.
class PhoneRegionService {
public:
    // Reads `user_country` and the system's preferred locales.
    static QStringList regionHints();
    // The same from given values: a country (two-letter code or English name)
    // and locale names such as "en-GB" or "en_LK".
    static QStringList regionHintsFor(const std::optional<QString>& userCountry, const QStringList& localeNames);
    // A two-letter region code with the deprecated ones replaced (DD by DE...).
    static QString currentRegionCode(const QString& code);
};
