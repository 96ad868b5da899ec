#include "host/login_item.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// The Exec key is read twice: as a string value, where a backslash starts an
// escape ("\\" is one backslash), and then as a quoted argument, where '"',
// '`', '$' and '\' take a backslash. Each level is applied in turn.
QString quotedExecArgument(const QString& argument)
{
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // A literal percent sign is written twice, or it would read as a field code.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');

    QString value;
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

} // namespace

QString AutostartLoginItem::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

AutostartLoginItem::AutostartLoginItem(QString folder, QString program)
    : _folder(std::move(folder))
    , _program(program.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(program))
{}

QString AutostartLoginItem::entryPath() const { return _folder + QStringLiteral("/velunor.desktop"); }

QByteArray AutostartLoginItem::entryText(const QString& program)
{
    QByteArray text;
    text += "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=Velunor\n";
    text += "Comment=Prayer times in the status area\n";
    text += "Exec=" + quotedExecArgument(program).toUtf8() + '\n';
    text += "Icon=velunor\n";
    text += "Terminal=false\n";
    text += "X-GNOME-Autostart-enabled=true\n";
    return text;
}

bool AutostartLoginItem::isEnabled() const
{
    QFile entry(entryPath());
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // The user may have switched the entry off in the desktop's start-up settings.
    bool inMainGroup = false;
    while (!entry.atEnd()) {
        const QByteArray line = entry.readLine().trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed().toLower();
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return false;
    }
    return true;
}

void AutostartLoginItem::setEnabled(bool enabled)
{
    const QString path = entryPath();
    if (!enabled) {
        QFile entry(path);
        if (entry.exists() && !entry.remove())
            throw LoginItemError(QStringLiteral("Could not remove %1: %2").arg(path, entry.errorString()).toStdString());
        return;
    }
    if (!QDir().mkpath(_folder))
        throw LoginItemError(QStringLiteral("Could not create the folder %1").arg(_folder).toStdString());
    // Written beside and renamed over: a reader never sees half an entry.
    QSaveFile entry(path);
    if (!entry.open(QIODevice::WriteOnly))
        throw LoginItemError(QStringLiteral("Could not write %1: %2").arg(path, entry.errorString()).toStdString());
    entry.write(entryText(_program));
    if (!entry.commit())
        throw LoginItemError(QStringLiteral("Could not write %1: %2").arg(path, entry.errorString()).toStdString());
}
