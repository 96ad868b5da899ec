#pragma once

// One switch for every engine animation: when off, transitions and entrances
// jump to their end state at once (tests, screenshots).
class Animations {
public:
    static bool enabled();
    static void setEnabled(bool enabled);
};
