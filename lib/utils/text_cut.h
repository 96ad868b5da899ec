#pragma once

#include <QString>

// The first `units` UTF-16 units of `text`, one fewer when the cut would split a
// surrogate pair, so a title never ends in half a character.
inline QString leftWholeCharacters(const QString& text, qsizetype units)
{
    if (text.size() <= units)
        return text;
    if (units > 0 && text.at(units - 1).isHighSurrogate())
        --units;
    return text.left(units);
}
