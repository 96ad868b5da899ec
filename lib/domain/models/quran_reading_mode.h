#pragma once

#include <QString>

// How a reader is opened: reading with daily stopping points, or a counted
// session towards the daily goal.
enum class QuranReadingMode { free, tracked };

// The actions of the ayah tools menu, in their declared order.
enum class QuranAyahToolAction { tafsir, note, copy, share, bookmark, stop };

// "QuranReadingMode.free", "QuranAyahToolAction.tafsir", ...
QString toString(QuranReadingMode mode);
QString toString(QuranAyahToolAction action);
