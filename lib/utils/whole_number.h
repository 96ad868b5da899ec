#pragma once

#include <QString>

#include <optional>

// The value of one hexadecimal digit (either case), or -1.
int hexDigitValue(char16_t digit);

// Reads a whole number as the number fields take it: blanks around it, an
// optional sign, then decimal digits or hexadecimal digits after "0x". None
// for anything else and for a value outside the 64-bit signed range.
std::optional<qint64> parseWholeNumber(const QString& text);
