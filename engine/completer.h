#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

// A one-shot result that code completes later and coroutines await, like the
// answer of a pushed route or of a message. Copies share one state. Awaiting
// coroutines resume from the event loop, never inside complete(), so the
// completing code finishes its own work first. Use on the UI thread only.
template <typename T>
class Completer {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct State {
        bool done = false;
        std::optional<Stored> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
        Stored await_resume() const
        {
            if (state->error)
                std::rethrow_exception(state->error);
            return *state->value;
        }
    };

public:
    Completer() : _state(std::make_shared<State>()) {}

    bool isCompleted() const { return _state->done; }

    // Later completions of an already completed completer are ignored.
    template <typename U = T>
        requires(!std::is_void_v<U>)
    void complete(U value)
    {
        if (_state->done)
            return;
        _state->value.emplace(std::move(value));
        _finish();
    }

    template <typename U = T>
        requires std::is_void_v<U>
    void complete()
    {
        if (_state->done)
            return;
        _state->value.emplace();
        _finish();
    }

    void completeWithError(std::exception_ptr error)
    {
        if (_state->done)
            return;
        _state->error = std::move(error);
        _finish();
    }

    QCoro::Task<T> future() const { return _await(_state); }

private:
    static QCoro::Task<T> _await(std::shared_ptr<State> state)
    {
        // Named, not a temporary inside co_await: GCC 12 may destroy such temporaries twice.
        Awaiter awaiter{std::move(state)};
        if constexpr (std::is_void_v<T>)
            co_await awaiter;
        else
            co_return co_await awaiter;
    }

    void _finish()
    {
        _state->done = true;
        auto waiters = std::move(_state->waiters);
        _state->waiters.clear();
        for (std::coroutine_handle<> handle : waiters) {
            // A suspended frame stays alive until resumed, so resuming later is safe.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        }
    }

    std::shared_ptr<State> _state;
};
