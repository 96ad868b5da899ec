#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Reading nationally written phone numbers needs libphonenumber, which lives in
// a library of its own (libvelunor_phone), loaded when a number is first read:
// it costs tens of milliseconds of start-up otherwise.
namespace PhoneNumberLibrary {

// What the library gives, through its entry point `velunorPhoneEntry`.
struct Entry {
    // The country calling code and national number of `number` under the first
    // region hint where it is valid; none when it fits none.
    std::optional<QString> (*internationalDigits)(const QString& number, const QStringList& regionHints);
};

} // namespace PhoneNumberLibrary
