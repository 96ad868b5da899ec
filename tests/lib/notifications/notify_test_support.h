#pragma once

#include "platform/preferences/preferences.h"
#include "support/temp_dir.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>

#include <QDateTime>

#include <exception>
#include <ostream>
#include <memory>
#include <optional>

// Readable instants in test failure messages.
inline void PrintTo(const QDateTime& t, std::ostream* os) { *os << t.toString(Qt::ISODateWithMs).toStdString(); }

// A fresh preference store per test, installed as the app's store.
class ScopedPreferences {
public:
    ScopedPreferences() : _prefs(std::make_unique<Preferences>(_dir.file(QStringLiteral("prefs.sqlite"))))
    {
        Preferences::setInstanceForTesting(_prefs.get());
    }
    ~ScopedPreferences() { Preferences::setInstanceForTesting(nullptr); }
    Preferences& operator*() { return *_prefs; }
    Preferences* operator->() { return _prefs.get(); }

private:
    TempDir _dir;
    std::unique_ptr<Preferences> _prefs;
};

namespace notifytest_detail {
template <typename T>
QCoro::Task<> drive(QCoro::Task<T>& task, std::optional<T>& out, std::exception_ptr& error, bool& done, QEventLoop& loop)
{
    try {
        // A named value: GCC 12 miscompiles an await inside an argument list.
        T value = co_await task;
        out.emplace(std::move(value));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
inline QCoro::Task<> driveVoid(QCoro::Task<>& task, std::exception_ptr& error, bool& done, QEventLoop& loop)
{
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
} // namespace notifytest_detail

// Runs a task to its end (spinning the event loop when it waits) and hands
// back its value or rethrows its exception.
template <typename T>
T run(QCoro::Task<T> task)
{
    std::optional<T> out;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto driver = notifytest_detail::drive(task, out, error, done, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*out);
}

inline void run(QCoro::Task<> task)
{
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto driver = notifytest_detail::driveVoid(task, error, done, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}
