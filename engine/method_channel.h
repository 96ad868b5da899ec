#pragma once

#include "engine/binary_messenger.h"
#include "engine/encodable_value.h"
#include "engine/method_exceptions.h"
#include "engine/standard_codec.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

// A named channel of method calls over a messenger end. The caller awaits the
// result; the receiving side registers one handler for every method.
class MethodChannel {
public:
    // Throw PlatformException to answer an error, MissingPluginException for
    // "not implemented"; any other exception answers the error code "error".
    using MethodCallHandler = std::function<QCoro::Task<EncodableValue>(const MethodCall& call)>;

    explicit MethodChannel(QString name, BinaryMessenger& messenger = BinaryMessenger::app(),
        const MethodCodec& codec = StandardMethodCodec::instance());

    const QString& name() const { return _name; }

    // Throws PlatformException for an error answer and MissingPluginException
    // when nobody handles the channel or the method.
    QCoro::Task<EncodableValue> invokeMethod(QString method, EncodableValue arguments = {}) const;

    // A null handler stops receiving. The handler stays registered after the
    // channel object is gone, as the messenger owns it.
    void setMethodCallHandler(MethodCallHandler handler);

private:
    QString _name;
    BinaryMessenger* _messenger;
    const MethodCodec* _codec;
};
