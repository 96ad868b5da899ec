/*
 * Swaps only the ASCII digits of the number's text, keeping a minus sign.
 */
#include "utils/arabic_digits.h"

QString toArabicDigits(qint64 number)
{
    QString text = QString::number(number);
    for (QChar& c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QChar(0x0660 + (c.unicode() - u'0'));
    }
    return text;
}
