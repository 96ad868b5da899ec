#pragma once

#include "engine/method_channel.h"

#include <QCoro/QCoroTask>

#include <QString>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace hosttest {

// The answer of one host call, as the library would see it.
struct CallOutcome {
    enum Kind { Success, Error, NotImplemented } kind = Success;
    EncodableValue result;
    QString code;
    QString message;
    bool hasDetails = false;
};

// Two messenger ends joined: the host's endpoints listen on `host`, the test
// speaks as the library on `app`.
struct ChannelPair {
    ChannelPair() { BinaryMessenger::connect(app, host); }
    BinaryMessenger app;
    BinaryMessenger host;
};

inline CallOutcome callHost(BinaryMessenger& app, const QString& channel, const QString& method,
    EncodableValue arguments = {})
{
    CallOutcome outcome;
    // QCoro::waitFor never returns when the task throws, so the error is caught inside.
    QCoro::waitFor([](BinaryMessenger& end, QString name, QString call, EncodableValue args,
                       CallOutcome& out) -> QCoro::Task<> {
        const MethodChannel channel(name, end);
        try {
            QCoro::Task<EncodableValue> calling = channel.invokeMethod(call, args);
            out.result = co_await calling;
        } catch (const PlatformException& error) {
            out.kind = CallOutcome::Error;
            out.code = error.code;
            out.message = error.message;
            out.hasDetails = !error.details.isNull();
        } catch (const MissingPluginException&) {
            out.kind = CallOutcome::NotImplemented;
        }
    }(app, channel, method, std::move(arguments), outcome));
    return outcome;
}

// A map with string keys, as the library builds its arguments.
inline EncodableValue argumentMap(std::initializer_list<std::pair<const char*, EncodableValue>> entries)
{
    EncodableMap map;
    for (const auto& [key, value] : entries)
        map.emplace(EncodableValue(key), value);
    return EncodableValue(std::move(map));
}

inline void expectRefused(const CallOutcome& outcome, const char* code, const char* message)
{
    EXPECT_EQ(outcome.kind, CallOutcome::Error);
    EXPECT_EQ(outcome.code, QString::fromUtf8(code));
    EXPECT_EQ(outcome.message, QString::fromUtf8(message));
    EXPECT_FALSE(outcome.hasDetails);
}

} // namespace hosttest
