#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>

// Runs a task to completion on a nested event loop and hands back its value or
// rethrows its exception (QCoro::waitFor would hang on an exception).
namespace awaittask_detail {

template <typename T>
QCoro::Task<> drive(QCoro::Task<T>* task, std::optional<T>* result, std::exception_ptr* error, bool* done,
    QEventLoop* loop)
{
    try {
        result->emplace(co_await std::move(*task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

inline QCoro::Task<> driveVoid(QCoro::Task<>* task, std::exception_ptr* error, bool* done, QEventLoop* loop)
{
    try {
        co_await std::move(*task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

} // namespace awaittask_detail

template <typename T>
T awaitTask(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto driver = awaittask_detail::drive(&task, &result, &error, &done, &loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void awaitTask(QCoro::Task<> task)
{
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto driver = awaittask_detail::driveVoid(&task, &error, &done, &loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}
