#pragma once

#include "engine/method_channel.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// A stand-in for the other side of a channel: records every call and answers
// with canned results (null when nothing is set). Tests of code that talks to
// the host put one on BinaryMessenger::host() for the channel under test.
class MethodCallRecorder {
public:
    explicit MethodCallRecorder(const QString& channel, BinaryMessenger& end = BinaryMessenger::host());
    ~MethodCallRecorder();
    MethodCallRecorder(const MethodCallRecorder&) = delete;
    MethodCallRecorder& operator=(const MethodCallRecorder&) = delete;

    const QList<MethodCall>& calls() const { return *_calls; }
    QList<MethodCall> callsOf(const QString& method) const;
    void clear() { _calls->clear(); }

    void answer(const QString& method, const EncodableValue& result);
    void fail(const QString& method, const QString& code, const QString& message = {},
        const EncodableValue& details = {});
    void notImplemented(const QString& method);

    // Sends a call the other way, as the host would.
    QCoro::Task<EncodableValue> invokeMethod(QString method, EncodableValue arguments = {}) const;

private:
    struct Answer {
        enum Kind { Result, Error, NotImplemented } kind = Result;
        EncodableValue result;
        QString code;
        QString message;
    };

    MethodChannel _channel;
    std::shared_ptr<QList<MethodCall>> _calls = std::make_shared<QList<MethodCall>>();
    std::shared_ptr<QHash<QString, Answer>> _answers = std::make_shared<QHash<QString, Answer>>();
};
