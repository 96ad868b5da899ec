/*
 * Checks a binary message codec, and a method-call codec that uses the same encoding, against
 * literal bytes written as hex text. In the table tests a value is encoded and compared byte for
 * byte, then the same bytes are decoded and compared with the value, so the two directions cannot
 * merely agree on a shared mistake. Broken input must end in a CodecError, while a well-formed
 * error envelope must end in a PlatformException carrying its code, message and details.
 */
#include "engine/standard_codec.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>

namespace {

// Spaces only group the digits for the reader and are dropped before decoding, so "07 03" gives
// the two bytes 07 and 03.
QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

struct EncodingCase {
    const char* name;
    EncodableValue value;
    const char* bytes;
};

// Exact bytes pin the wire format: type bytes, little-endian numbers and
// alignment measured from the start of the message.
const EncodingCase encodingCases[] = {
    {"null", EncodableValue(), "00"},
    {"true", true, "01"},
    {"false", false, "02"},
    {"int32", 1, "03 01000000"},
    {"negative int32", -2, "03 feffffff"},
    {"int64", qint64(1) << 40, "04 0000000000010000"},
    {"float64 aligned to 8", 1.5, "06 00000000000000 000000000000f83f"},
    {"string in UTF-8", QStringLiteral("h\u00e9"), "07 03 68c3a9"},
    {"empty string", QString(), "07 00"},
    {"uint8 list", QByteArray("\x01\x02\xff", 3), "08 03 0102ff"},
    {"int32 list aligned to 4", std::vector<std::int32_t>{1, -1}, "09 02 0000 01000000 ffffffff"},
    {"int64 list aligned to 8", std::vector<std::int64_t>{7}, "0a 01 000000000000 0700000000000000"},
    {"float32 list aligned to 4", std::vector<float>{1.0f}, "0b 01 0000 0000803f"},
    {"float64 list aligned to 8", std::vector<double>{0.5}, "0c 01 000000000000 000000000000e03f"},
    {"list", EncodableList{1, "a"}, "0d 02 03 01000000 07 01 61"},
    {"map", EncodableMap{{"a", nullptr}}, "0e 01 07 01 61 00"},
    // The double sits at offset 7, so one byte of padding brings it to 8.
    {"float64 inside a list", EncodableList{"ab", 2.5}, "0d 02 07 02 6162 06 00 0000000000000440"},
};

class StandardCodecEncoding : public testing::TestWithParam<EncodingCase> {};

TEST_P(StandardCodecEncoding, WritesExactBytesAndReadsThemBack)
{
    const EncodingCase& c = GetParam();
    EXPECT_EQ(StandardMessageCodec::encode(c.value).toHex(' '), hex(c.bytes).toHex(' '));
    EXPECT_EQ(StandardMessageCodec::decode(hex(c.bytes)), c.value);
}

INSTANTIATE_TEST_SUITE_P(EveryType, StandardCodecEncoding, testing::ValuesIn(encodingCases),
    [](const testing::TestParamInfo<EncodingCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so "float64
        // aligned to 8" becomes float64_aligned_to_8. Names must stay distinct after this step.
        // The cast is needed because std::isalnum is undefined for a negative char.
        std::string name;
        for (const char ch : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST(StandardCodec, SizesSwitchToWiderPrefixesAtTheirBounds)
{
    struct Case {
        int length;
        QByteArray prefix;
    };
    // A length up to 253 fits in the single size byte. From 254 the byte fe announces a 16-bit
    // length, and from 65536 the byte ff announces a 32-bit one, both little-endian: 254 is fe00
    // and 65536 is 00000100.
    const Case cases[] = {
        {253, hex("07 fd")},
        {254, hex("07 fe fe00")},
        {65535, hex("07 fe ffff")},
        {65536, hex("07 ff 00000100")},
    };
    for (const Case& c : cases) {
        const QString text(c.length, QLatin1Char('x'));
        const QByteArray bytes = StandardMessageCodec::encode(text);
        EXPECT_TRUE(bytes.startsWith(c.prefix)) << c.length;
        EXPECT_EQ(bytes.size(), c.prefix.size() + c.length) << c.length;
        EXPECT_EQ(StandardMessageCodec::decode(bytes), EncodableValue(text)) << c.length;
    }
}

TEST(StandardCodec, NestedValuesSurviveARoundTrip)
{
    // Mixes what the single-value cases leave out: map keys that are an int and a list, an empty
    // list, typed lists inside maps and numbers at their limits. The byte array gives its length
    // because its first byte is zero, which would otherwise end the literal.
    const EncodableValue value = EncodableMap{
        {"title", "Asr 15:42"},
        {"progress", 0.25},
        {"times", EncodableList{EncodableMap{{"name", "Fajr"}, {"at", qint64(1767225600000)}},
                      EncodableMap{{"name", "Isha"}, {"offsets", std::vector<double>{-1.5, 2}}}}},
        {42, EncodableList{}},
        {EncodableList{1, 2}, std::vector<float>{0.5f, -0.25f}},
        {"bytes", QByteArray("\0\1", 2)},
        {"nothing", nullptr},
        {"extremes", EncodableList{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<qint64>::max(),
                         -0.0, std::numeric_limits<double>::infinity()}},
    };
    EXPECT_EQ(StandardMessageCodec::decode(StandardMessageCodec::encode(value)), value);
}

TEST(StandardCodec, NestingUpToTheLimitIsAccepted)
{
    // The number sits inside exactly maxDepth lists. Together with the malformed case of maxDepth
    // + 1 lists this fixes the limit from both sides.
    EncodableValue value = 1;
    for (int i = 0; i < StandardMessageCodec::maxDepth; ++i)
        value = EncodableList{value};
    EXPECT_EQ(StandardMessageCodec::decode(StandardMessageCodec::encode(value)), value);
}

struct MalformedCase {
    const char* name;
    QByteArray bytes;
};

// Each pair 0d 01 opens a list of one element and the final 00 is the null in the innermost, so
// depth 2 gives 0d 01 0d 01 00. The bytes are well formed apart from their depth, which leaves the
// limit as the only reason to refuse them.
QByteArray deeplyNested(int depth)
{
    QByteArray bytes;
    for (int i = 0; i < depth; ++i)
        bytes += hex("0d 01");
    return bytes + hex("00");
}

TEST(StandardCodec, MalformedBytesGiveACleanError)
{
    // Several cases declare a size far beyond the bytes that follow. In the int32 overflow case
    // 0x7fffffff elements of 4 bytes need 0x1fffffffc bytes; a product kept in 32 bits would wrap
    // to 0xfffffffc, or -4 when signed, and could slip past a length check.
    const MalformedCase cases[] = {
        {"empty", QByteArray()},
        {"truncated int32", hex("03 0100")},
        {"truncated int64", hex("04 01000000")},
        {"float64 without its padding", hex("06 00")},
        {"float64 cut short", hex("06 00000000000000 0000")},
        {"string shorter than declared", hex("07 05 6162")},
        {"size prefix cut short", hex("07 fe 01")},
        {"huge declared string", hex("07 ff ffffffff")},
        {"huge declared byte list", hex("08 ff ffffff7f 00")},
        {"huge declared list", hex("0d ff ffffff7f 00")},
        {"huge declared map", hex("0e fe ffff 00 00")},
        {"int32 list whose byte size overflows", hex("09 ff ffffff7f 0000 01000000")},
        {"int64 list longer than the message", hex("0a 02 000000000000 0100000000000000")},
        {"float32 list cut short", hex("0b 01 0000 0000")},
        {"float64 list without padding", hex("0c 01")},
        {"map missing its value", hex("0e 01 07 01 61")},
        {"invalid UTF-8", hex("07 02 c328")},
        {"unknown type", hex("63")},
        {"type 5 is not part of the codec", hex("05 00")},
        {"trailing bytes", hex("00 00")},
        {"nesting past the limit", deeplyNested(StandardMessageCodec::maxDepth + 1)},
        {"nesting far past the limit", deeplyNested(100000)},
    };
    for (const MalformedCase& c : cases)
        EXPECT_THROW(StandardMessageCodec::decode(c.bytes), CodecError) << c.name;
}

TEST(StandardMethodCodec, CallsRoundTripAndNeedAStringName)
{
    const StandardMethodCodec& codec = StandardMethodCodec::instance();
    const MethodCall call{"updateTitle", EncodableMap{{"title", "Fajr in 12m"}, {"progress", 0.4}}};
    EXPECT_EQ(codec.decodeMethodCall(codec.encodeMethodCall(call)), call);
    // The name is a size-prefixed string, 8 bytes here, and empty arguments still take one byte,
    // the null 00.
    EXPECT_EQ(codec.encodeMethodCall(MethodCall{"stopAzan", {}}).toHex(' '),
        hex("07 08 73746f70417a616e 00").toHex(' '));

    EXPECT_THROW(codec.decodeMethodCall(hex("03 01000000 00")), CodecError);
    EXPECT_THROW(codec.decodeMethodCall(hex("07 01 61")), CodecError);
    EXPECT_THROW(codec.decodeMethodCall(hex("07 01 61 00 00")), CodecError);
}

TEST(StandardMethodCodec, SuccessEnvelopeGivesItsValue)
{
    const StandardMethodCodec& codec = StandardMethodCodec::instance();
    EXPECT_EQ(codec.encodeSuccessEnvelope(true).toHex(' '), hex("00 01").toHex(' '));
    EXPECT_EQ(codec.decodeEnvelope(codec.encodeSuccessEnvelope(EncodableList{1, "x"})), EncodableValue(EncodableList{1, "x"}));
}

TEST(StandardMethodCodec, ErrorEnvelopeThrowsItsCodeMessageAndDetails)
{
    const StandardMethodCodec& codec = StandardMethodCodec::instance();
    const QByteArray bytes = codec.encodeErrorEnvelope("UNAVAILABLE", "No login item", EncodableMap{{"os", 13}});
    // The error envelope is read back through a throw, so the checks live in the catch block, and
    // FAIL keeps a normal return from passing unnoticed.
    try {
        codec.decodeEnvelope(bytes);
        FAIL() << "expected an error";
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.code, "UNAVAILABLE");
        EXPECT_EQ(e.message, "No login item");
        EXPECT_EQ(e.details, EncodableValue(EncodableMap{{"os", 13}}));
    }
    // A null message reads as empty.
    try {
        // Read as 01 for an error, 07 01 45 for the code "E", 00 for a null message and 00 for
        // null details.
        codec.decodeEnvelope(hex("01 07 01 45 00 00"));
        FAIL() << "expected an error";
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.code, "E");
        EXPECT_TRUE(e.message.isEmpty());
    }
}

TEST(StandardMethodCodec, MalformedEnvelopesAreCodecErrorsNotResults)
{
    const StandardMethodCodec& codec = StandardMethodCodec::instance();
    const MalformedCase cases[] = {
        {"empty", QByteArray()},
        {"success without a value", hex("00")},
        {"unknown envelope kind", hex("02 00")},
        {"error code not a string", hex("01 03 01000000 00 00")},
        {"error message not a string", hex("01 07 01 45 01 00")},
        {"error without details", hex("01 07 01 45 00")},
        {"trailing bytes after success", hex("00 00 00")},
    };
    for (const MalformedCase& c : cases)
        EXPECT_THROW(codec.decodeEnvelope(c.bytes), CodecError) << c.name;
}

} // namespace
