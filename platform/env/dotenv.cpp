/*
 * Reads KEY=value text into a map and holds one process-wide set of values. load and loadAsset
 * read a file and pass its text to parse, which splits it into lines and leaves quotes, escapes
 * and comments to parseValue. The result becomes visible through current() only after setCurrent,
 * and until then current() is empty.
 */
#include "platform/env/dotenv.h"

#include "platform/paths/app_paths.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// setCurrent assigns into this one object, so references obtained from current() see the new
// values.
DotEnv& currentEnv()
{
    static DotEnv env;
    return env;
}

QString unescapeDoubleQuoted(QStringView body)
{
    QString out;
    out.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        // A backslash with nothing after it is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == body.size()) {
            out.append(c);
            continue;
        }
        const QChar next = body[++i];
        switch (next.unicode()) {
        case 'n': out.append(QLatin1Char('\n')); break;
        case 't': out.append(QLatin1Char('\t')); break;
        case 'r': out.append(QLatin1Char('\r')); break;
        default: out.append(next); break; // \" \\ and anything else: the character itself
        }
    }
    return out;
}

// The value part of a line, quotes and trailing comment removed.
QString parseValue(QStringView raw)
{
    const QStringView value = raw.trimmed();
    if (value.isEmpty())
        return {};
    const QChar quote = value.front();
    if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
        // Find the closing quote that is not escaped (single quotes have no escapes).
        for (qsizetype i = 1; i < value.size(); ++i) {
            // Skips the escaped character, so the \" in "a\"b" does not end the value. Text after
            // the closing quote is dropped.
            if (quote == QLatin1Char('"') && value[i] == QLatin1Char('\\')) {
                ++i;
                continue;
            }
            if (value[i] == quote) {
                const QStringView body = value.mid(1, i - 1);
                return quote == QLatin1Char('"') ? unescapeDoubleQuoted(body) : body.toString();
            }
        }
        // No closing quote: keep the text as written.
        return value.toString();
    }
    // A # starts a comment only after a space: a#b # note gives a#b.
    const qsizetype comment = value.indexOf(QLatin1String(" #"));
    return (comment >= 0 ? value.left(comment) : value).trimmed().toString();
}

} // namespace

DotEnv DotEnv::parse(const QString& text)
{
    static const QRegularExpression validKey(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.]*$"));
    DotEnv env;
    // \r\n comes first in the pattern, so a Windows line ending counts as one break. Quoted values
    // cannot span lines.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString& rawLine : lines) {
        QStringView line = QStringView(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1String("export ")))
            line = line.mid(7).trimmed();
        // Splits at the first =, so A=b=c gives b=c. Lines without a key or an = are skipped
        // without an error.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed().toString();
        if (!validKey.match(key).hasMatch())
            continue;
        // A repeated key keeps its last value.
        env._values.insert(key, parseValue(line.mid(equals + 1)));
    }
    return env;
}

DotEnv DotEnv::load(const QString& filePath)
{
    QFile file(filePath);
    if (!file.exists())
        throw DotEnvError(QStringLiteral("%1 not found").arg(filePath).toStdString());
    if (!file.open(QIODevice::ReadOnly))
        throw DotEnvError(QStringLiteral("%1 cannot be read: %2").arg(filePath, file.errorString()).toStdString());
    return parse(QString::fromUtf8(file.readAll()));
}

DotEnv DotEnv::loadAsset(const QString& assetName)
{
    return load(AppPaths::assets() + QLatin1Char('/') + assetName);
}

const DotEnv& DotEnv::current() { return currentEnv(); }
void DotEnv::setCurrent(const DotEnv& env) { currentEnv() = env; }

std::optional<QString> DotEnv::get(const QString& key) const
{
    const auto it = _values.constFind(key);
    if (it == _values.constEnd())
        return std::nullopt;
    return *it;
}

// The fallback covers only an absent key. For the line A= this returns an empty string, as get
// does, while has reports false.
QString DotEnv::value(const QString& key, const QString& fallback) const { return _values.value(key, fallback); }

bool DotEnv::has(const QString& key) const { return !_values.value(key).isEmpty(); }
