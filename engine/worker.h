#pragma once

#include "engine/completer.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>

namespace worker_detail {
// Runs `job` on the worker pool.
void start(std::function<void()> job);
} // namespace worker_detail

// Runs a pure function on a worker thread and awaits its value from the event
// loop. Nothing is shared: the function captures nothing, its arguments are
// copied in and its value copied out; an exception it throws is rethrown to
// the awaiting coroutine.
template <typename Fn, typename... Args>
auto runOnWorker(Fn fn, Args... args) -> QCoro::Task<std::invoke_result_t<Fn, Args...>>
{
    using Result = std::invoke_result_t<Fn, Args...>;
    static_assert(std::is_empty_v<Fn> || std::is_function_v<std::remove_pointer_t<Fn>>,
        "a worker function captures nothing: pass what it needs as arguments");
    static_assert((std::is_copy_constructible_v<Args> && ...), "worker arguments are copyable values");
    static_assert(((!std::is_pointer_v<Args> && !std::is_reference_v<Args>) && ...),
        "worker arguments are values, never pointers into the caller's memory");

    Completer<Result> completer;
    worker_detail::start([completer, fn, arguments = std::make_tuple(std::move(args)...)]() mutable {
        // Answers go back through the event loop of the application's thread.
        auto post = [](auto deliver) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(deliver), Qt::QueuedConnection);
        };
        try {
            if constexpr (std::is_void_v<Result>) {
                std::apply(fn, std::move(arguments));
                post([completer]() mutable { completer.complete(); });
            } else {
                Result result = std::apply(fn, std::move(arguments));
                post([completer, result = std::move(result)]() mutable { completer.complete(std::move(result)); });
            }
        } catch (...) {
            post([completer, error = std::current_exception()]() mutable { completer.completeWithError(error); });
        }
    });
    return completer.future();
}
