/*
 * Parses signed decimal or 0x-prefixed hexadecimal text into a qint64, one digit at a time. The
 * magnitude is gathered unsigned and the sign applied last; a stray character or an overflow
 * yields no value.
 */
#include "utils/whole_number.h"

#include <limits>

int hexDigitValue(char16_t u)
{
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

std::optional<qint64> parseWholeNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype at = 0;
    bool negative = false;
    if (at < trimmed.size() && (trimmed[at] == u'+' || trimmed[at] == u'-'))
        negative = trimmed[at++] == u'-';
    int base = 10;
    if (trimmed.mid(at, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0) {
        base = 16;
        at += 2;
    }
    // A lone sign or a bare "0x" has no digits and is refused.
    if (at >= trimmed.size())
        return std::nullopt;
    // The magnitude may reach 2^63 for the smallest negative value.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 magnitude = 0;
    for (; at < trimmed.size(); ++at) {
        const int digit = hexDigitValue(trimmed[at].unicode());
        // hexDigitValue knows a to f whatever the base, so the base test is what refuses "12a" as
        // decimal.
        if (digit < 0 || digit >= base)
            return std::nullopt;
        // Tested before multiplying, so nothing wraps: after 922337203685477580 a positive decimal
        // may take a 7 but not an 8.
        if (magnitude > (limit - quint64(digit)) / quint64(base))
            return std::nullopt;
        magnitude = magnitude * quint64(base) + quint64(digit);
    }
    // 2^63 does not fit a positive qint64, so the smallest value is returned directly instead of
    // being negated.
    if (negative)
        return magnitude == quint64(std::numeric_limits<qint64>::max()) + 1 ? std::numeric_limits<qint64>::min()
                                                                            : -qint64(magnitude);
    return qint64(magnitude);
}
