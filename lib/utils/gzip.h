#pragma once

#include <QByteArray>

#include <optional>

// The standard gzip wrapper over zlib (qCompress writes its own header, which
// nothing else reads).
QByteArray gzipCompress(const QByteArray& data, int level = 6);
// The bytes of a gzip stream; none when the stream is damaged, cut short or
// would grow beyond `maxBytes`.
std::optional<QByteArray> gzipDecompress(const QByteArray& data, qint64 maxBytes);
