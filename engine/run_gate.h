#pragma once

#include <QtGlobal>

#include <coroutine>
#include <utility>
#include <vector>

// Serialises runs that rebuild one whole state: a run waits while another is
// in progress, and a run that a newer one has overtaken stops, since the newer
// run rebuilds everything.
class RunGate {
public:
    bool busy = false;
    quint64 generation = 0;

    struct Wait {
        RunGate* gate;
        bool await_ready() const noexcept { return !gate->busy; }
        void await_suspend(std::coroutine_handle<> waiter) { gate->_waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    Wait untilOpen() { return Wait{this}; }

    void open()
    {
        busy = false;
        auto waiters = std::exchange(_waiters, {});
        for (auto waiter : waiters)
            waiter.resume();
    }

private:
    std::vector<std::coroutine_handle<>> _waiters;
};
