#include "engine/font_files.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>

int registerFontFileOnce(const QString& path)
{
    static QHash<QString, int> registered;
    const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const auto known = registered.constFind(key);
    if (known != registered.constEnd())
        return *known;
    const int id = QFontDatabase::addApplicationFont(key);
    // A refused file is not asked for again either: it would be refused again.
    registered.insert(key, id);
    return id;
}
