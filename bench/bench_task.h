#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>

#include <optional>
#include <utility>

// Runs a task to its end on the event loop and answers its value.
template <typename T>
T run(QCoro::Task<T> task)
{
    std::optional<T> result;
    QEventLoop loop;
    auto drive = [&]() -> QCoro::Task<> {
        result = co_await std::move(task);
        loop.quit();
    };
    auto driver = drive();
    if (!result)
        loop.exec();
    return std::move(*result);
}
