// Feeds arbitrary bytes to every decoder of the channel codec: each input must
// decode or fail with CodecError/PlatformException, never crash or over-read,
// and whatever decodes must encode back to bytes that decode to the same value.
#include "engine/standard_codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const StandardMethodCodec& codec = StandardMethodCodec::instance();
    try {
        const EncodableValue value = StandardMessageCodec::decode(bytes);
        const QByteArray again = StandardMessageCodec::encode(value);
        if (!(StandardMessageCodec::decode(again) == value))
            std::abort();
    } catch (const CodecError&) {
    }
    try {
        const MethodCall call = codec.decodeMethodCall(bytes);
        if (!(codec.decodeMethodCall(codec.encodeMethodCall(call)) == call))
            std::abort();
    } catch (const CodecError&) {
    }
    try {
        codec.decodeEnvelope(bytes);
    } catch (const CodecError&) {
    } catch (const PlatformException&) {
    }
    return 0;
}
