/*
 * Turns values, method calls and reply envelopes into tagged bytes and back. Each value is a type
 * byte followed by its payload, and lists and maps nest by recursion. Writer appends to one buffer
 * and Reader walks a view, both counting alignment from the first byte of the message, so the
 * parts of one message must go through the same Writer or Reader. Malformed input raises
 * CodecError, while a well-formed error envelope raises PlatformException.
 */
#include "engine/standard_codec.h"

#include <QStringDecoder>

#include <bit>
#include <cstring>
#include <limits>

static_assert(std::endian::native == std::endian::little, "the codec writes host-order numbers");

namespace {

// These numbers go into the messages, so changing one breaks the exchange with any peer using the
// old one.
enum Type : quint8 {
    Null = 0,
    True = 1,
    False = 2,
    Int32 = 3,
    Int64 = 4,
    Float64 = 6,
    String = 7,
    Uint8List = 8,
    Int32List = 9,
    Int64List = 10,
    Float32List = 11,
    Float64List = 12,
    List = 13,
    Map = 14,
};

enum Envelope : quint8 { Success = 0, Error = 1 };

class Writer {
public:
    QByteArray bytes;

    void byte(quint8 b) { bytes.append(static_cast<char>(b)); }

    // Copies the bytes as they lie in memory and adds no padding; callers that need alignment call
    // align first.
    template <typename T>
    void number(T value)
    {
        char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        bytes.append(raw, sizeof(T));
    }

    // Small sizes take one byte, larger ones a marker and a wider number: 253 is written as FD,
    // 300 as FE 2C 01 and 70000 as FF 70 11 01 00.
    void size(size_t n)
    {
        if (n < 254) {
            byte(static_cast<quint8>(n));
        } else if (n <= 0xffff) {
            byte(254);
            number(static_cast<quint16>(n));
        } else {
            if (n > std::numeric_limits<quint32>::max())
                throw CodecError("Value too large for the channel codec");
            byte(255);
            number(static_cast<quint32>(n));
        }
    }

    // Pads with zeros up to a multiple of the alignment: at 3 bytes, aligning to 8 adds 5.
    void align(qsizetype alignment)
    {
        while (bytes.size() % alignment != 0)
            byte(0);
    }

    template <typename T>
    void numbers(const std::vector<T>& values)
    {
        size(values.size());
        // The padding follows the size even when the list is empty, and Reader::numbers skips it
        // in the same place. An empty double list at the start of a message takes 8 bytes: tag,
        // size and 6 zeros.
        align(sizeof(T));
        if (!values.empty())
            bytes.append(reinterpret_cast<const char*>(values.data()), static_cast<qsizetype>(values.size() * sizeof(T)));
    }

    void value(const EncodableValue& v)
    {
        // The type held by the variant selects the write overload; the list and map overloads call
        // value again for their items.
        std::visit([this](const auto& x) { write(x); }, v.storage());
    }

private:
    void write(std::monostate) { byte(Null); }
    void write(bool b) { byte(b ? True : False); }
    void write(std::int32_t n)
    {
        byte(Int32);
        number(n);
    }
    void write(std::int64_t n)
    {
        byte(Int64);
        number(n);
    }
    void write(double d)
    {
        byte(Float64);
        // Doubles are aligned but the 64-bit integers above are not, and Reader::value makes the
        // same distinction. The two must change together.
        align(8);
        number(d);
    }
    void write(const QString& text)
    {
        byte(String);
        const QByteArray utf8 = text.toUtf8();
        // The size counts UTF-8 bytes, not characters: "é" counts as 2.
        size(static_cast<size_t>(utf8.size()));
        bytes.append(utf8);
    }
    void write(const QByteArray& data)
    {
        byte(Uint8List);
        size(static_cast<size_t>(data.size()));
        bytes.append(data);
    }
    void write(const std::vector<std::int32_t>& v)
    {
        byte(Int32List);
        numbers(v);
    }
    void write(const std::vector<std::int64_t>& v)
    {
        byte(Int64List);
        numbers(v);
    }
    void write(const std::vector<float>& v)
    {
        byte(Float32List);
        numbers(v);
    }
    void write(const std::vector<double>& v)
    {
        byte(Float64List);
        numbers(v);
    }
    void write(const EncodableList& list)
    {
        byte(List);
        size(list.size());
        for (const EncodableValue& item : list)
            value(item);
    }
    void write(const EncodableMap& map)
    {
        byte(Map);
        size(map.size());
        for (const auto& [key, item] : map) {
            value(key);
            value(item);
        }
    }
};

// Reads from memory it does not own, so the bytes must outlive the reader; the values it returns
// are copies. Each read checks the remaining length before it touches the data.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : _data(bytes.data()), _size(bytes.size()) {}

    bool atEnd() const { return _pos == _size; }
    qsizetype remaining() const { return _size - _pos; }

    void expectEnd() const
    {
        if (!atEnd())
            fail("Unexpected trailing bytes");
    }

    quint8 byte()
    {
        need(1);
        return static_cast<quint8>(_data[_pos++]);
    }

    template <typename T>
    T number()
    {
        need(sizeof(T));
        T value;
        // The number may lie at any address, so it is copied out rather than read through a cast
        // pointer.
        std::memcpy(&value, _data + _pos, sizeof(T));
        _pos += sizeof(T);
        return value;
    }

    // Only decodes the size; the callers compare it with the bytes left before using it.
    qsizetype size()
    {
        const quint8 first = byte();
        if (first < 254)
            return first;
        if (first == 254)
            return number<quint16>();
        return static_cast<qsizetype>(number<quint32>());
    }

    void align(qsizetype alignment)
    {
        // The outer remainder turns a full step into none: position 3 with alignment 8 skips 5
        // bytes, position 8 skips 0 rather than 8.
        const qsizetype padding = (alignment - _pos % alignment) % alignment;
        need(padding);
        _pos += padding;
    }

    EncodableValue value(int depth = 0)
    {
        // Each list or map level is a recursive call, so the limit keeps a deeply nested message
        // from exhausting the stack.
        if (depth > StandardMessageCodec::maxDepth)
            fail("Values nested too deeply");
        const quint8 type = byte();
        switch (type) {
        case Null:
            return {};
        case True:
            return true;
        case False:
            return false;
        case Int32:
            return number<std::int32_t>();
        case Int64:
            return number<std::int64_t>();
        case Float64:
            align(8);
            return number<double>();
        case String:
            return text();
        case Uint8List: {
            const qsizetype n = size();
            need(n);
            QByteArray data(_data + _pos, n);
            _pos += n;
            return data;
        }
        case Int32List:
            return numbers<std::int32_t>();
        case Int64List:
            return numbers<std::int64_t>();
        case Float32List:
            return numbers<float>();
        case Float64List:
            return numbers<double>();
        case List: {
            const qsizetype n = size();
            // Every element takes at least one byte: a larger count is a lie.
            need(n);
            EncodableList list;
            list.reserve(static_cast<size_t>(n));
            for (qsizetype i = 0; i < n; ++i)
                list.push_back(value(depth + 1));
            return list;
        }
        case Map: {
            const qsizetype n = size();
            // A key and a value take at least one byte each, so 10 remaining bytes allow at most 5
            // entries.
            if (n > remaining() / 2)
                fail("Declared size exceeds the message");
            EncodableMap map;
            for (qsizetype i = 0; i < n; ++i) {
                // The key is read in a statement of its own because C++ leaves the order of
                // evaluating arguments open, and it comes first in the bytes. If a key repeats,
                // the last value wins.
                EncodableValue key = value(depth + 1);
                map.insert_or_assign(std::move(key), value(depth + 1));
            }
            return map;
        }
        default:
            fail("Unknown value type " + std::to_string(type));
        }
    }

    QString text()
    {
        const qsizetype n = size();
        need(n);
        // Stateless makes a sequence cut off at the end an error instead of holding it back for
        // more input. The other flag keeps a leading byte order mark as part of the text.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        // The conversion to QString does the decoding, so hasError has to be asked after it.
        QString result = decoder(QByteArrayView(_data + _pos, n));
        if (decoder.hasError())
            fail("String is not valid UTF-8");
        _pos += n;
        return result;
    }

    [[noreturn]] static void fail(const std::string& reason) { throw CodecError(reason); }

private:
    void need(qsizetype n) const
    {
        // Comparing with the bytes left avoids adding n to the position, which could overflow.
        if (n < 0 || n > remaining())
            fail(n > remaining() ? "Message truncated or declared size exceeds the message" : "Negative size");
    }

    template <typename T>
    EncodableValue numbers()
    {
        const qsizetype n = size();
        align(sizeof(T));
        // Dividing avoids an overflow in count times element size: 17 bytes left hold at most 2
        // doubles.
        if (n > remaining() / static_cast<qsizetype>(sizeof(T)))
            fail("Declared size exceeds the message");
        std::vector<T> values(static_cast<size_t>(n));
        if (n > 0)
            std::memcpy(values.data(), _data + _pos, static_cast<size_t>(n) * sizeof(T));
        _pos += n * static_cast<qsizetype>(sizeof(T));
        return values;
    }

    const char* _data;
    qsizetype _size;
    qsizetype _pos = 0;
};

} // namespace

QByteArray StandardMessageCodec::encode(const EncodableValue& value)
{
    Writer writer;
    writer.value(value);
    return writer.bytes;
}

EncodableValue StandardMessageCodec::decode(QByteArrayView bytes)
{
    Reader reader(bytes);
    EncodableValue value = reader.value();
    // A message holds exactly one value; leftover bytes make the whole message invalid.
    reader.expectEnd();
    return value;
}

const StandardMethodCodec& StandardMethodCodec::instance()
{
    // Created on first use, which C++ makes thread-safe, and shared by all callers.
    static const StandardMethodCodec codec;
    return codec;
}

QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall& call) const
{
    Writer writer;
    // The name and the arguments follow each other as two ordinary values, with no envelope byte
    // before them.
    writer.value(call.method);
    writer.value(call.arguments);
    return writer.bytes;
}

MethodCall StandardMethodCodec::decodeMethodCall(QByteArrayView bytes) const
{
    Reader reader(bytes);
    EncodableValue method = reader.value();
    // Tested before get<QString>() below relies on the type.
    if (!method.is<QString>())
        Reader::fail("Method name is not a string");
    EncodableValue arguments = reader.value();
    reader.expectEnd();
    return MethodCall{method.get<QString>(), std::move(arguments)};
}

QByteArray StandardMethodCodec::encodeSuccessEnvelope(const EncodableValue& result) const
{
    Writer writer;
    // This raw byte counts towards alignment: a double result becomes the envelope byte, the tag,
    // 6 zeros and 8 bytes of number.
    writer.byte(Success);
    writer.value(result);
    return writer.bytes;
}

QByteArray StandardMethodCodec::encodeErrorEnvelope(
    const QString& code, const QString& message, const EncodableValue& details) const
{
    Writer writer;
    writer.byte(Error);
    writer.value(code);
    // A null QString would be written as an empty string, so a missing message is sent as a null
    // value to keep the two apart.
    writer.value(message.isNull() ? EncodableValue() : EncodableValue(message));
    writer.value(details);
    return writer.bytes;
}

// Returns only for a success envelope; an error envelope ends in an exception carrying its code,
// message and details.
EncodableValue StandardMethodCodec::decodeEnvelope(QByteArrayView bytes) const
{
    Reader reader(bytes);
    const quint8 kind = reader.byte();
    if (kind == Success) {
        EncodableValue result = reader.value();
        reader.expectEnd();
        return result;
    }
    if (kind != Error)
        Reader::fail("Unknown envelope " + std::to_string(kind));
    const EncodableValue code = reader.value();
    const EncodableValue message = reader.value();
    EncodableValue details = reader.value();
    reader.expectEnd();
    // The code must be a string and the message a string or null; the details may be any value.
    if (!code.is<QString>() || !(message.isNull() || message.is<QString>()))
        Reader::fail("Malformed error envelope");
    throw PlatformException(code.get<QString>(), message.toString(), std::move(details));
}
