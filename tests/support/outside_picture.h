#pragma once

#include "support/temp_dir.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>

#include <sys/inotify.h>
#include <unistd.h>

// Whether a file is opened by anyone, this process included, from now on.
class FileOpenWatch {
public:
    explicit FileOpenWatch(const QString& path)
        : _fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(_fd, 0);
        EXPECT_GE(inotify_add_watch(_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS), 0) << path.toStdString();
    }
    ~FileOpenWatch() { ::close(_fd); }
    FileOpenWatch(const FileOpenWatch&) = delete;
    FileOpenWatch& operator=(const FileOpenWatch&) = delete;

    bool opened()
    {
        alignas(inotify_event) char events[4096];
        while (::read(_fd, events, sizeof events) > 0)
            _opened = true;
        return _opened;
    }

private:
    int _fd;
    bool _opened = false;
};

inline QByteArray encodedPicture(const QImage& picture, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

inline QImage plainPicture(int side, QColor colour)
{
    QImage picture(side, side, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

// A one-pixel GIF (Qt reads GIF but cannot write it).
inline QByteArray onePixelGif()
{
    return QByteArray::fromHex("47494638396101000100800000ff000000000021f90401000000002c00000000010001000002024401003b");
}

// A local picture and a drawing whose only content is that picture, by path:
// what a server could answer to make the program read a file of the user's.
struct OutsidePicture {
    explicit OutsidePicture(const TempDir& dir)
        : path(dir.file(QStringLiteral("private/photo.png")))
    {
        writeFile(path, encodedPicture(plainPicture(16, Qt::red), "PNG"));
    }
    QByteArray drawing(int side = 16) const
    {
        const QByteArray size = QByteArray::number(side);
        return R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width=")" + size
            + R"(" height=")" + size + R"("><image xlink:href=")" + path.toUtf8() + R"(" width=")" + size + R"(" height=")"
            + size + R"("/></svg>)";
    }
    QString path;
};
