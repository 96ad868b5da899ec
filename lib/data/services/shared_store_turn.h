#pragma once

#include <QCoro/QCoroTask>

// The preference store, the typed boxes and the pending notifications are
// written both by foreground loads and by the background refresh, in one
// process. Foreground holders may overlap one another (they order themselves),
// but never a background holder, and background holders take turns.
class SharedStoreTurn {
public:
    // Completes once no background holder has the stores; pair with releaseForeground.
    static QCoro::Task<> acquireForeground();
    static void releaseForeground();
    // Completes once nobody has the stores; pair with releaseBackground.
    static QCoro::Task<> acquireBackground();
    static void releaseBackground();

    static int foregroundHolders();
    static bool backgroundHolds();

    // Releases on destruction, so a failure that leaves the scope gives the turn back.
    class ForegroundHold {
    public:
        ForegroundHold() = default;
        ~ForegroundHold() { SharedStoreTurn::releaseForeground(); }
        ForegroundHold(const ForegroundHold&) = delete;
        ForegroundHold& operator=(const ForegroundHold&) = delete;
    };
    class BackgroundHold {
    public:
        BackgroundHold() = default;
        ~BackgroundHold() { SharedStoreTurn::releaseBackground(); }
        BackgroundHold(const BackgroundHold&) = delete;
        BackgroundHold& operator=(const BackgroundHold&) = delete;
    };

    static void resetForTesting();
};
