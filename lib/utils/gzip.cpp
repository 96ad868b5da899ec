/*
 * Packs and unpacks gzip data in memory through zlib. Compression is a single deflate call into a
 * buffer sized beforehand, while decompression grows its output chunk by chunk because the final
 * size is not known. Both give up the output unless zlib reported the end of the stream.
 */
#include "utils/gzip.h"

#include <zlib.h>

namespace {

// 15 window bits plus 16 asks zlib for the gzip header and trailer.
constexpr int gzipWindowBits = 15 + 16;
constexpr qsizetype gzipChunk = 64 * 1024;

} // namespace

QByteArray gzipCompress(const QByteArray& data, int level)
{
    z_stream stream {};
    if (deflateInit2(&stream, level, Z_DEFLATED, gzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out;
    // deflateBound is the worst-case size for these settings, so one Z_FINISH call has room to
    // complete.
    out.resize(qsizetype(deflateBound(&stream, uLong(data.size()))));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

std::optional<QByteArray> gzipDecompress(const QByteArray& data, qint64 maxBytes)
{
    if (data.isEmpty())
        return std::nullopt;
    z_stream stream {};
    if (inflateInit2(&stream, gzipWindowBits) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    QByteArray out;
    int result = Z_OK;
    while (result == Z_OK) {
        const qsizetype used = out.size();
        // The output may overshoot by part of a chunk before this stops it, so the limit is tested
        // again after the loop for a stream that ends inside the overshoot.
        if (used > maxBytes)
            break;
        out.resize(used + gzipChunk);
        // Set on each pass, since resize may have moved the buffer.
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        stream.avail_out = uInt(gzipChunk);
        // Input cut short ends in Z_BUF_ERROR once no progress is possible, which leaves the loop
        // and fails the check below.
        result = inflate(&stream, Z_NO_FLUSH);
        out.resize(qsizetype(stream.total_out));
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END || out.size() > maxBytes)
        return std::nullopt;
    return out;
}
