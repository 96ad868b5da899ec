/*
 * Decodes picture bytes only when their leading signature is known, handing QImageReader the one
 * format that signature names.
 */
#include "utils/raster_picture.h"

#include <QBuffer>
#include <QImageReader>

const char* rasterFormatOf(const QByteArray& bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (bytes.startsWith("\xff\xd8\xff"))
        return "jpeg";
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return "gif";
    return nullptr;
}

std::optional<QImage> decodeRasterPicture(const QByteArray& bytes)
{
    const char* format = rasterFormatOf(bytes);
    if (!format)
        return std::nullopt;
    // QBuffer needs a pointer to a mutable array; this copy shares the data and must outlive the
    // reader.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // QImageReader detects formats by default and could try other handlers, so detection is
    // switched off before reading.
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}
