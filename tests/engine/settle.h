#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

// Outcome of a task run to its end on the event loop.
template <typename T>
struct Settled {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    bool done = false;
    std::optional<Value> value;
    std::exception_ptr error;

    template <typename E>
    const E* errorAs() const
    {
        if (!error)
            return nullptr;
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            static thread_local std::optional<E> kept;
            kept.emplace(e);
            return &*kept;
        } catch (...) {
            return nullptr;
        }
    }
};

// Runs the event loop until the task ends (a worker thread may answer later);
// a task that never ends is reported as not done after a generous bound.
template <typename T>
Settled<T> settle(QCoro::Task<T> task)
{
    auto state = std::make_shared<Settled<T>>();
    const QDeadlineTimer bound(10000);
    [](QCoro::Task<T> inner, std::shared_ptr<Settled<T>> out) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await inner;
                out->value.emplace();
            } else {
                out->value.emplace(co_await inner);
            }
        } catch (...) {
            out->error = std::current_exception();
        }
        out->done = true;
    }(std::move(task), state);
    if (!state->done) {
        QEventLoop loop;
        QTimer poll; // wakes the loop to look at `done`; the bound stops a task that never ends
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (state->done || bound.hasExpired())
                loop.quit();
        });
        poll.start(1);
        loop.exec();
    }
    return *state;
}

// Delivers everything already queued, without waiting for more.
inline void drainEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}
