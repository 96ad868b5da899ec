/*
 * Registers a handler on one named channel that logs incoming calls and replies from a table keyed
 * by method name. The handler and the object share the log and the table through shared pointers,
 * so a reply set with answer, fail or notImplemented applies to the next call without a new
 * registration. A set reply stays until another one for the same method replaces it.
 */
#include "engine/method_call_recorder.h"

MethodCallRecorder::MethodCallRecorder(const QString& channel, BinaryMessenger& end) : _channel(channel, end)
{
    _channel.setMethodCallHandler(
        [calls = _calls, answers = _answers](const MethodCall& call) -> QCoro::Task<EncodableValue> {
            calls->append(call);
            // An unset method yields a default Answer, whose kind is Result, so it takes the
            // success path.
            const Answer answer = answers->value(call.method);
            switch (answer.kind) {
            case Answer::Error:
                throw PlatformException(answer.code, answer.message, answer.result);
            case Answer::NotImplemented:
                throw MissingPluginException();
            case Answer::Result:
                break;
            }
            co_return answer.result;
        });
}

// The messenger owns the handler, so without this it would go on answering once the object is
// gone.
MethodCallRecorder::~MethodCallRecorder() { _channel.setMethodCallHandler(nullptr); }

QList<MethodCall> MethodCallRecorder::callsOf(const QString& method) const
{
    QList<MethodCall> matching;
    for (const MethodCall& call : *_calls) {
        if (call.method == method)
            matching << call;
    }
    return matching;
}

void MethodCallRecorder::answer(const QString& method, const EncodableValue& result)
{
    _answers->insert(method, Answer{Answer::Result, result, {}, {}});
}

void MethodCallRecorder::fail(
    const QString& method, const QString& code, const QString& message, const EncodableValue& details)
{
    _answers->insert(method, Answer{Answer::Error, details, code, message});
}

void MethodCallRecorder::notImplemented(const QString& method)
{
    _answers->insert(method, Answer{Answer::NotImplemented, {}, {}, {}});
}

QCoro::Task<EncodableValue> MethodCallRecorder::invokeMethod(QString method, EncodableValue arguments) const
{
    return _channel.invokeMethod(std::move(method), std::move(arguments));
}
