/*
 * Turns method calls into encoded messages on a messenger, and replies back into values or
 * exceptions. An outgoing call is encoded, sent under the channel name and awaited; an incoming
 * one is decoded and handed to the registered handler, whose result or exception becomes the
 * reply. Empty bytes mean "not implemented" in both directions.
 */
#include "engine/method_channel.h"

#include <QDebug>

#include <memory>

namespace {

// Runs one call and answers it; holds its own copy of the handler so that a
// handler replaced mid-call still finishes.
QCoro::Task<> respond(std::shared_ptr<const MethodChannel::MethodCallHandler> handler, MethodCall call,
    const MethodCodec* codec, BinaryMessenger::Reply reply, QString channel)
{
    QByteArray answer;
    try {
        // Named tasks, not temporaries inside co_await (see Completer).
        QCoro::Task<EncodableValue> handling = (*handler)(call);
        const EncodableValue result = co_await handling;
        // Encoding stays inside the try, so a result that makes the codec throw is answered as an
        // error too.
        answer = codec->encodeSuccessEnvelope(result);
    } catch (const PlatformException& error) {
        answer = codec->encodeErrorEnvelope(error.code, error.message, error.details);
    } catch (const MissingPluginException&) {
        // No envelope at all: invokeMethod on the calling side turns the empty reply back into
        // MissingPluginException.
        answer.clear();
    } catch (const std::exception& error) {
        // Both exceptions above derive from std::exception, so they must be caught before it, or
        // the error code and the empty reply would be lost.
        qWarning().noquote() << "⚠️ [MethodChannel]" << channel << call.method << "failed:" << error.what();
        answer = codec->encodeErrorEnvelope(QStringLiteral("error"), QString::fromUtf8(error.what()), {});
    } catch (...) {
        qWarning().noquote() << "⚠️ [MethodChannel]" << channel << call.method << "failed with an unknown error";
        answer = codec->encodeErrorEnvelope(QStringLiteral("error"), QStringLiteral("Unknown error"), {});
    }
    reply(answer);
}

} // namespace

MethodChannel::MethodChannel(QString name, BinaryMessenger& messenger, const MethodCodec& codec)
    : _name(std::move(name)), _messenger(&messenger), _codec(&codec)
{}

QCoro::Task<EncodableValue> MethodChannel::invokeMethod(QString method, EncodableValue arguments) const
{
    // Copies first: the channel object may be gone when the reply arrives.
    const QString channel = _name;
    const MethodCodec* codec = _codec;
    // Copies the method name instead of moving it, as the error text after the await still needs
    // it.
    const QByteArray message = codec->encodeMethodCall(MethodCall{method, arguments});
    QCoro::Task<QByteArray> sending = _messenger->send(channel, message);
    const QByteArray reply = co_await sending;
    if (reply.isEmpty())
        throw MissingPluginException(
            QStringLiteral("No implementation found for method %1 on channel %2").arg(method, channel));
    co_return codec->decodeEnvelope(reply);
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    if (!handler) {
        _messenger->setMessageHandler(_name, nullptr);
        return;
    }
    auto shared = std::make_shared<const MethodCallHandler>(std::move(handler));
    _messenger->setMessageHandler(
        _name, [shared, codec = _codec, channel = _name](const QByteArray& message, BinaryMessenger::Reply reply) {
            MethodCall call;
            try {
                call = codec->decodeMethodCall(message);
            } catch (const CodecError& error) {
                qWarning().noquote() << "⚠️ [MethodChannel] undecodable call on" << channel << ":" << error.what();
                // Replies at once, so the caller is not left waiting; the handler does not see the
                // call.
                reply(codec->encodeErrorEnvelope(
                    QStringLiteral("error"), QStringLiteral("Malformed method call"), {}));
                return;
            }
            // respond takes its arguments by value because its frame outlives this lambda when the
            // handler suspends.
            respond(shared, std::move(call), codec, std::move(reply), channel);
        });
}
