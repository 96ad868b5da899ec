/*
 * Draws a small portrait and stores it in the image cache's disk store under a fixed address, so
 * avatar tests can load a picture without a network. Seeding has to come before the widget that
 * asks for the address is made.
 */
#pragma once

#include "data/services/network_image_cache.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QLinearGradient>
#include <QNetworkCacheMetaData>
#include <QNetworkDiskCache>
#include <QPainter>

#include <gtest/gtest.h>

inline const QUrl kAvatarUrl("https://images.velunor.example/avatars/amina.png");

// A portrait-like picture: a figure against a sky.
inline QImage avatarPortrait()
{
    // The pixels of a new QImage are uninitialized; the gradient below covers the whole picture,
    // so none of them show.
    QImage picture(160, 160, QImage::Format_ARGB32);
    QPainter p(&picture);
    QLinearGradient sky(0, 0, 0, 160);
    sky.setColorAt(0, QColor(0xFF86BCE8));
    sky.setColorAt(1, QColor(0xFF2E71C2));
    p.fillRect(picture.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF6E4A86));
    p.drawEllipse(QPointF(80, 62), 30, 30);
    // Reaches from y = 100 to 190 in a picture 160 high, so the lower part is cut off and the rest
    // reads as shoulders.
    p.drawEllipse(QRectF(28, 100, 104, 90));
    p.end();
    return picture;
}

// The portrait, put in the disk cache as if it had been downloaded.
inline void seedAvatarPicture()
{
    const QImage picture = avatarPortrait();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");

    QNetworkCacheMetaData meta;
    meta.setUrl(kAvatarUrl);
    meta.setSaveToDisk(true);
    meta.setLastModified(QDateTime::currentDateTimeUtc());
    // A date in the future keeps the entry fresh, so it can be served without asking the server
    // again.
    meta.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(30));
    meta.setRawHeaders({{"Content-Type", "image/png"}, {"Content-Length", QByteArray::number(png.size())}});
    meta.setAttributes({{QNetworkRequest::HttpStatusCodeAttribute, 200},
        {QNetworkRequest::HttpReasonPhraseAttribute, QByteArray("OK")}});
    QNetworkDiskCache* disk = NetworkImageCache::instance().diskCache();
    // The cache hands out a device to write to, or null if it will not store the entry. The entry
    // becomes available once insert() is called.
    QIODevice* device = disk->prepare(meta);
    ASSERT_NE(device, nullptr);
    device->write(png);
    disk->insert(device);
    // Drops what is held in memory, so the next request has to go to the disk entry just written.
    NetworkImageCache::instance().clearMemory();
}
