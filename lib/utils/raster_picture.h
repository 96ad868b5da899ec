#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

// Pictures from outside (the network, inline in a drawing) are decoded only as
// PNG, JPEG or GIF, recognised by their first bytes. Qt would otherwise pick a
// decoder by content, and its vector decoder draws files the picture names.

// "png", "jpeg" or "gif" by the bytes' signature; null for anything else.
const char* rasterFormatOf(const QByteArray& bytes);
inline bool isRasterPicture(const QByteArray& bytes) { return rasterFormatOf(bytes) != nullptr; }

// The picture, decoded by the decoder of the format its signature names and no
// other; none for another format or bytes that format cannot read.
std::optional<QImage> decodeRasterPicture(const QByteArray& bytes);
