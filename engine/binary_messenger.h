#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

// One end of the in-process message bridge between the host and App. What one
// end sends on a channel reaches the handler that its peer registered for that
// channel. Handlers run from the event loop, never inside send().
class BinaryMessenger {
public:
    // Answers a message; an empty reply means "not implemented". Only the first
    // call counts, and a reply dropped without being called answers empty.
    using Reply = std::function<void(const QByteArray& reply)>;
    using Handler = std::function<void(const QByteArray& message, Reply reply)>;

    BinaryMessenger();
    ~BinaryMessenger();
    BinaryMessenger(const BinaryMessenger&) = delete;
    BinaryMessenger& operator=(const BinaryMessenger&) = delete;

    // The process-wide pair: App talks through app(), the host through host().
    static BinaryMessenger& app();
    static BinaryMessenger& host();

    // Joins two ends (tests build their own pairs).
    static void connect(BinaryMessenger& a, BinaryMessenger& b);

    // A null handler removes the channel's handler.
    void setMessageHandler(const QString& channel, Handler handler);
    bool hasMessageHandler(const QString& channel) const;

    // Answers the peer's reply; empty when nobody handles the channel.
    QCoro::Task<QByteArray> send(const QString& channel, const QByteArray& message);

private:
    BinaryMessenger* _peer = nullptr;
    // Cleared on destruction so that queued deliveries never reach a dead end.
    std::shared_ptr<BinaryMessenger*> _self;
    QHash<QString, Handler> _handlers;
};
