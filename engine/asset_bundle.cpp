/*
 * Turns asset keys into paths under one folder, then reads, copies or caches the files. Each file
 * access goes through filePath(), which cleans the key, refuses one that climbs out of the folder
 * and throws AssetLoadError if no file is there. The mutex guards only the text cache; the root
 * override is a plain global, so set it before other threads load assets.
 */
#include "engine/asset_bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString g_rootOverride;

QString relativeKey(const QString& key)
{
    static const QString prefix = QStringLiteral("assets/");
    QString relative = key.startsWith(prefix) ? key.mid(prefix.size()) : key;
    // Cleaned before the checks so that inner dots count: "assets/a/../../x" becomes "../x" and is
    // refused, while "assets/a/../b" becomes "b" and passes. A bare "assets/" leaves an empty key,
    // also refused.
    relative = QDir::cleanPath(relative);
    if (relative.isEmpty() || relative == QLatin1String(".") || QDir::isAbsolutePath(relative)
        || relative == QLatin1String("..") || relative.startsWith(QLatin1String("../")))
        throw AssetLoadError("Unable to load asset: " + key.toStdString());
    return relative;
}

} // namespace

AssetBundle& AssetBundle::instance()
{
    static AssetBundle bundle;
    return bundle;
}

QString AssetBundle::rootDirectory()
{
    if (!g_rootOverride.isEmpty())
        return g_rootOverride;
    // Installed layout first, then the source tree the build came from.
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/velunor/assets");
    if (QDir(beside).exists())
        return QDir(beside).canonicalPath();
    return QStringLiteral(VELUNOR_ASSETS_DIR);
}

void AssetBundle::setRootDirectory(const QString& directory)
{
    g_rootOverride = directory;
    // Texts are cached by key alone, so those read from the previous folder would otherwise still
    // be returned.
    instance().clear();
}

QString AssetBundle::directory() const { return _directory.isEmpty() ? rootDirectory() : _directory; }

QString AssetBundle::filePath(const QString& key) const
{
    const QString path = directory() + QLatin1Char('/') + relativeKey(key);
    if (!QFileInfo(path).isFile())
        throw AssetLoadError("Unable to load asset: " + key.toStdString());
    return path;
}

QByteArray AssetBundle::loadBytes(const QString& key) const
{
    QFile file(filePath(key));
    if (!file.open(QIODevice::ReadOnly))
        throw AssetLoadError("Unable to load asset: " + key.toStdString() + " (" + file.errorString().toStdString() + ")");
    return file.readAll();
}

void AssetBundle::copyTo(const QString& key, const QString& target) const
{
    QFile source(filePath(key));
    if (!source.open(QIODevice::ReadOnly))
        throw AssetLoadError("Unable to load asset: " + key.toStdString() + " (" + source.errorString().toStdString() + ")");
    QSaveFile copy(target);
    if (!copy.open(QIODevice::WriteOnly))
        throw AssetLoadError("Cannot write " + target.toStdString() + ": " + copy.errorString().toStdString());
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 read = source.read(block.data(), block.size());
        // A negative count is an error and zero is the end of the file. Treating both as the end
        // would commit a truncated copy.
        if (read < 0)
            throw AssetLoadError("Unable to load asset: " + key.toStdString() + " (" + source.errorString().toStdString() + ")");
        if (read == 0)
            break;
        if (copy.write(block.constData(), read) != read)
            throw AssetLoadError("Cannot write " + target.toStdString() + ": " + copy.errorString().toStdString());
    }
    if (!copy.commit())
        throw AssetLoadError("Cannot write " + target.toStdString() + ": " + copy.errorString().toStdString());
}

QString AssetBundle::loadString(const QString& key, bool cache)
{
    {
        // The lock is not held while the file is read. Two threads that miss together both read
        // it, and the later insert replaces the earlier. A text already cached is returned even
        // when `cache` is false.
        QMutexLocker lock(&_mutex);
        const auto it = _texts.constFind(key);
        if (it != _texts.constEnd())
            return it.value();
    }
    const QString text = QString::fromUtf8(loadBytes(key));
    if (cache) {
        QMutexLocker lock(&_mutex);
        _texts.insert(key, text);
    }
    return text;
}

void AssetBundle::evict(const QString& key)
{
    QMutexLocker lock(&_mutex);
    _texts.remove(key);
}

void AssetBundle::clear()
{
    QMutexLocker lock(&_mutex);
    _texts.clear();
}
