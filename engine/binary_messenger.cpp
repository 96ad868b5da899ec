/*
 * Carries messages between two joined ends by queueing each send on the application object's event
 * loop. The queued delivery looks up the peer's handler and gives it a reply callback; a shared
 * PendingReply turns the answer, or the lack of one, into the sender's result. The handler table
 * has no lock, so register handlers on the application object's thread.
 */
#include "engine/binary_messenger.h"

#include "engine/completer.h"

#include <QCoreApplication>
#include <QDebug>

#include <memory>

namespace {

// Completes the sender's wait exactly once, with an empty reply when the
// handler drops its reply callback without answering.
class PendingReply {
public:
    PendingReply(Completer<QByteArray> completer, QString channel)
        : _completer(std::move(completer)), _channel(std::move(channel)) {}
    ~PendingReply()
    {
        if (!_replied)
            _completer.complete(QByteArray());
    }

    void answer(const QByteArray& reply)
    {
        if (_replied) {
            qWarning().noquote() << "⚠️ [Messenger] second reply on" << _channel << "ignored";
            return;
        }
        // Set before completing, so a call that arrives while complete() runs already counts as a
        // second reply.
        _replied = true;
        _completer.complete(reply);
    }

private:
    Completer<QByteArray> _completer;
    QString _channel;
    bool _replied = false;
};

} // namespace

BinaryMessenger::BinaryMessenger() : _self(std::make_shared<BinaryMessenger*>(this)) {}

BinaryMessenger::~BinaryMessenger()
{
    // connect() does not undo earlier links, so the peer may since have been joined to another
    // end; only a link back to this one is cleared.
    if (_peer && _peer->_peer == this)
        _peer->_peer = nullptr;
    *_self = nullptr;
}

BinaryMessenger& BinaryMessenger::app()
{
    static BinaryMessenger* end = [] {
        static BinaryMessenger appEnd;
        static BinaryMessenger hostEnd;
        connect(appEnd, hostEnd);
        return &appEnd;
    }();
    return *end;
}

// Going through app() makes sure the pair is built and joined before the peer is followed.
BinaryMessenger& BinaryMessenger::host() { return *app()._peer; }

void BinaryMessenger::connect(BinaryMessenger& a, BinaryMessenger& b)
{
    a._peer = &b;
    b._peer = &a;
}

void BinaryMessenger::setMessageHandler(const QString& channel, Handler handler)
{
    if (handler)
        _handlers.insert(channel, std::move(handler));
    else
        _handlers.remove(channel);
}

bool BinaryMessenger::hasMessageHandler(const QString& channel) const { return _handlers.contains(channel); }

QCoro::Task<QByteArray> BinaryMessenger::send(const QString& channel, const QByteArray& message)
{
    Completer<QByteArray> completer;
    auto pending = std::make_shared<PendingReply>(completer, channel);
    // The peer is fixed now, but its handler is looked up on delivery, so one registered between
    // the two still gets the message.
    std::shared_ptr<BinaryMessenger*> peer = _peer ? _peer->_self : nullptr;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [peer, channel, message, pending] {
            BinaryMessenger* target = peer ? *peer : nullptr;
            if (!target)
                return; // dropping `pending` answers empty
            const auto it = target->_handlers.constFind(channel);
            if (it == target->_handlers.constEnd())
                return;
            const Handler handler = it.value(); // a handler may replace itself while running
            handler(message, [pending](const QByteArray& reply) { pending->answer(reply); });
        },
        Qt::QueuedConnection);
    return completer.future();
}
