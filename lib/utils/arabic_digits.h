#pragma once

#include <QString>

// The decimal text of `number` written with Arabic-Indic digits (U+0660 to U+0669).
QString toArabicDigits(qint64 number);
