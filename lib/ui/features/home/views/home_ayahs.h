#pragma once

#include "ui/features/home/view_models/home_view_model.h"

#include <QDate>
#include <QString>

// A verse for the hour: Arabic with its marks, an English rendering, the reference.
struct WindowAyah {
    QString arabic;
    QString translation;
    QString reference;
};

// The day's place in the lists: the local date's day of the year, from 0 on
// 1 January (counted in dates, so a clock change does not skip or repeat a day).
int ayahDayNumber(QDate date);
// Four verses per prayer window, one a day.
const WindowAyah& todaysWindowAyah(HomeSkyState state, QDate date);
// Six verses of remembrance for a rest day, one a day.
const WindowAyah& todaysRestAyah(QDate date);
// "AYAH OF THE FAJR WINDOW" ... or "REMEMBRANCE FOR TODAY".
QString windowAyahLabel(HomeSkyState state, bool restDay);
