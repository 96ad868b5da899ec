#pragma once

#include "engine/completer.h"

#include <QCoro/QCoroTask>

#include <type_traits>
#include <utility>

// Runs asynchronous bodies one at a time in call order, each after the previous
// one has finished. A body's failure reaches only its own caller; the next body
// runs as if it had succeeded. Use on the UI thread only.
class SerialChain {
public:
    SerialChain() { _tail.complete(); }

    // `body` is a callable answering a QCoro::Task; it is started once every
    // earlier body has finished.
    template <typename Body>
    auto run(Body body) -> decltype(body())
    {
        Completer<void> previous = _tail;
        Completer<void> mine;
        _tail = mine;
        ++_pending;
        return _after(this, std::move(previous), std::move(mine), std::move(body));
    }

    // Bodies started or waiting.
    int pending() const { return _pending; }

private:
    struct Finish {
        SerialChain* chain;
        Completer<void> done;
        ~Finish()
        {
            --chain->_pending;
            done.complete();
        }
    };

    template <typename Body>
    static auto _after(SerialChain* chain, Completer<void> previous, Completer<void> mine, Body body) -> decltype(body())
    {
        using Result = typename decltype(body())::value_type;
        auto waitForPrevious = previous.future();
        co_await waitForPrevious;  // never fails: every body completes its link
        Finish finish{chain, std::move(mine)};
        auto task = body();
        if constexpr (std::is_void_v<Result>) {
            co_await task;
        } else {
            Result result = co_await task;
            co_return result;
        }
    }

    Completer<void> _tail;
    int _pending = 0;
};
