#pragma once

#include <QDateTime>

#include <vector>

// What a provider answers for one timeline request: the dated entries, each shown
// from its date on, and the date after which the timeline host asks again.
template <class Entry>
struct Timeline {
    std::vector<Entry> entries;
    QDateTime reloadAfter;
};
