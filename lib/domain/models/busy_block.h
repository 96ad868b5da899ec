#pragma once

#include <QDateTime>

// One interval in which the user's calendar says they are busy.
struct BusyBlock {
    QDateTime start;
    QDateTime end;

    // QDateTime compares instants, so blocks in different zones compare by moment.
    bool operator==(const BusyBlock&) const = default;
};
