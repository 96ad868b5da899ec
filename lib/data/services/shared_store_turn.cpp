/*
 * Shares the stores between two kinds of holder through one gate, a count of foreground holders
 * and a background flag. Each acquire loops on the condition that bars it, and the release that
 * frees the stores opens the gate.
 */
#include "data/services/shared_store_turn.h"

#include "engine/run_gate.h"

namespace {

struct StoreTurnState {
    // busy while anybody holds the stores; waiters are resumed on every release.
    RunGate gate;
    int foreground = 0;
    bool background = false;
};

StoreTurnState& storeTurnState()
{
    static StoreTurnState s;
    return s;
}

} // namespace

QCoro::Task<> SharedStoreTurn::acquireForeground()
{
    StoreTurnState& s = storeTurnState();
    // Tests the flag rather than gate.busy, so a second foreground holder can join the first.
    while (s.background)
        co_await s.gate.untilOpen();
    ++s.foreground;
    s.gate.busy = true;
}

void SharedStoreTurn::releaseForeground()
{
    StoreTurnState& s = storeTurnState();
    // With two holders the first release only lowers the count to 1.
    if (s.foreground > 0 && --s.foreground == 0)
        s.gate.open();
}

QCoro::Task<> SharedStoreTurn::acquireBackground()
{
    StoreTurnState& s = storeTurnState();
    // Tested again after each wake, as another waiter may have taken the stores first.
    while (s.gate.busy)
        co_await s.gate.untilOpen();
    s.background = true;
    s.gate.busy = true;
}

void SharedStoreTurn::releaseBackground()
{
    StoreTurnState& s = storeTurnState();
    if (!s.background)
        return;
    s.background = false;
    s.gate.open();
}

int SharedStoreTurn::foregroundHolders() { return storeTurnState().foreground; }
bool SharedStoreTurn::backgroundHolds() { return storeTurnState().background; }

void SharedStoreTurn::resetForTesting()
{
    StoreTurnState& s = storeTurnState();
    s.foreground = 0;
    s.background = false;
    s.gate.open();
}
