#pragma once

#include "engine/encodable_value.h"
#include "engine/method_exceptions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The binary value encoding of the method channels: one type byte per value,
// little-endian numbers, sizes in 1, 3 or 5 bytes, numeric data aligned to its
// width from the start of the message.
class StandardMessageCodec {
public:
    // Nesting deeper than this is refused when decoding.
    static constexpr int maxDepth = 256;

    static QByteArray encode(const EncodableValue& value);
    // Throws CodecError on truncated, malformed or trailing bytes; never reads
    // past the buffer nor allocates more than the bytes can describe.
    static EncodableValue decode(QByteArrayView bytes);
};

struct MethodCall {
    QString method;
    EncodableValue arguments;

    friend bool operator==(const MethodCall&, const MethodCall&) = default;
};

// How calls and their results are framed on a channel.
class MethodCodec {
public:
    virtual ~MethodCodec() = default;
    virtual QByteArray encodeMethodCall(const MethodCall& call) const = 0;
    virtual MethodCall decodeMethodCall(QByteArrayView bytes) const = 0;
    virtual QByteArray encodeSuccessEnvelope(const EncodableValue& result) const = 0;
    virtual QByteArray encodeErrorEnvelope(
        const QString& code, const QString& message, const EncodableValue& details) const = 0;
    // The result of a success envelope; throws PlatformException for an error
    // envelope and CodecError for anything else.
    virtual EncodableValue decodeEnvelope(QByteArrayView bytes) const = 0;
};

// Call: method name (string) then arguments. Result: 0 then the value, or 1
// then code (string), message (string or null) and details.
class StandardMethodCodec final : public MethodCodec {
public:
    static const StandardMethodCodec& instance();

    QByteArray encodeMethodCall(const MethodCall& call) const override;
    MethodCall decodeMethodCall(QByteArrayView bytes) const override;
    QByteArray encodeSuccessEnvelope(const EncodableValue& result) const override;
    QByteArray encodeErrorEnvelope(
        const QString& code, const QString& message, const EncodableValue& details) const override;
    EncodableValue decodeEnvelope(QByteArrayView bytes) const override;
};
