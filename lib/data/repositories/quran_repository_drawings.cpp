// The mushaf page drawings and surah-name glyphs of QuranRepository: fetched
// once, checked, kept on disk (drawings gzip-compressed) and held in memory.
#include "data/repositories/quran_repository.h"

#include "data/services/app_log.h"
#include "engine/guarded_zone.h"
#include "platform/network/json_get.h"
#include "platform/network/remote_address.h"
#include "platform/paths/app_paths.h"
#include "utils/gzip.h"
#include "utils/raster_picture.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QXmlStreamReader>

namespace {

constexpr int drawingFirstPage = 1;
constexpr int drawingLastPage = 604;

QString drawingPageDigits(int page) { return QStringLiteral("%1").arg(page, 3, 10, QLatin1Char('0')); }

QString drawingFolder(const QString& name)
{
    const QString folder = AppPaths::documents() + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    return folder;
}

// CSS with its comments taken out, so that none can hide a url( or an @import.
QString withoutCssComments(QStringView css)
{
    QString plain;
    plain.reserve(css.size());
    for (qsizetype at = 0; at < css.size(); ++at) {
        if (css[at] == QLatin1Char('/') && at + 1 < css.size() && css[at + 1] == QLatin1Char('*')) {
            const qsizetype close = css.indexOf(QLatin1String("*/"), at + 2);
            if (close < 0)
                break;
            at = close + 1;
            continue;
        }
        plain += css[at];
    }
    return plain;
}

// A url( (with or without space before the bracket) that is not "#fragment"
// names something outside the document.
bool urlReachesOutside(QStringView text)
{
    for (qsizetype at = text.indexOf(QLatin1String("url"), 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(QLatin1String("url"), at + 3, Qt::CaseInsensitive)) {
        qsizetype target = at + 3;
        while (target < text.size() && text[target].isSpace())
            ++target;
        if (target >= text.size() || text[target] != QLatin1Char('('))
            continue;
        ++target;
        while (target < text.size() && (text[target].isSpace() || text[target] == QLatin1Char('"') || text[target] == QLatin1Char('\'')))
            ++target;
        if (target >= text.size() || text[target] != QLatin1Char('#'))
            return true;
    }
    return false;
}

// Style text is read by a CSS parser, which also follows @import and undoes
// escapes that could hide a url().
bool styleReachesOutside(QStringView css)
{
    const QString plain = withoutCssComments(css);
    return plain.contains(QLatin1Char('\\')) || plain.contains(QLatin1String("@import"), Qt::CaseInsensitive)
        || urlReachesOutside(plain);
}

bool isNamed(QStringView name, const char* expected) { return name.compare(QLatin1String(expected), Qt::CaseInsensitive) == 0; }

// "#name": an element of this document, nothing else.
bool isInnerReference(QStringView value)
{
    const QStringView trimmed = value.trimmed();
    if (trimmed.size() < 2 || trimmed[0] != QLatin1Char('#'))
        return false;
    for (const QChar c : trimmed.mid(1))
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char(':')))
            return false;
    return true;
}

// Pixels written into the document, in a raster format the renderer decodes by
// their content: PNG, JPEG or GIF. The renderer opens anything else as a file
// name (even "#name") or decodes the bytes as whatever they resemble, another
// drawing included, so only these pass.
bool isInlineRaster(QStringView value)
{
    const QStringView trimmed = value.trimmed();
    static const QRegularExpression header(QStringLiteral("^data:image/(png|jpeg|jpg|gif);base64,"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (!header.match(trimmed.toString()).hasMatch())
        return false;
    // The renderer decodes what follows the last "base64,".
    const qsizetype payload = trimmed.lastIndexOf(QLatin1String("base64,"));
    return payload >= 0 && isRasterPicture(QByteArray::fromBase64(trimmed.mid(payload + 7).toLatin1()));
}

// Exported drawings often name the SVG grammar in a document type; one that
// declares anything of its own (entities) or points elsewhere is refused.
bool isPlainSvgDocumentType(const QXmlStreamReader& reader)
{
    const QStringView system = reader.dtdSystemId();
    return !reader.text().contains(QLatin1Char('[')) && reader.entityDeclarations().isEmpty()
        && (system.isEmpty() || system.startsWith(QLatin1String("http://www.w3.org/")));
}

// A drawing must be drawn from its own text alone: the renderer follows
// references to files and addresses (and then draws them), so references must
// name elements of the document, and pictures must be pixels written into it.
// Names are matched by local name in any namespace and in any case, at least as
// loosely as the renderer matches them. No document type but the plain SVG
// one, no processing instruction (xml-stylesheet), no foreign content, and no
// text the reader cannot read to the end.
bool drawingReachesOutside(const QByteArray& svg)
{
    QXmlStreamReader reader(svg);
    bool inStyle = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            if (!isPlainSvgDocumentType(reader))
                return true;
            break;
        case QXmlStreamReader::EntityReference:
        case QXmlStreamReader::ProcessingInstruction:
            return true;
        case QXmlStreamReader::StartElement: {
            const QStringView element = reader.name();
            if (isNamed(element, "foreignObject"))
                return true;
            const bool isPicture = isNamed(element, "image") || isNamed(element, "feImage");
            inStyle = isNamed(element, "style");
            for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                const QStringView name = attribute.name();
                const QStringView value = attribute.value();
                if (isNamed(name, "href")) {
                    if (isPicture ? !isInlineRaster(value) : !isInnerReference(value))
                        return true;
                    continue;
                }
                if (isNamed(name, "style") ? styleReachesOutside(value) : urlReachesOutside(value))
                    return true;
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (inStyle && styleReachesOutside(reader.text()))
                return true;
            break;
        case QXmlStreamReader::EndElement:
            inStyle = false;
            break;
        default:
            break;
        }
    }
    return reader.hasError();
}

} // namespace

bool QuranRepository::isUsableSvg(const QByteArray& body)
{
    if (body.isEmpty() || body.size() > maxDrawingBytes || drawingReachesOutside(body))
        return false;
    QSvgRenderer renderer(body);
    return renderer.isValid();
}

QUrl QuranRepository::_pageUrl(int page) const
{
    return urlUnderBase(_settings.pageDrawingsUrl,
        QStringLiteral("/storage/v1/object/public/quran-pages-ligature/madani/") + drawingPageDigits(page) + QStringLiteral(".svg"));
}

QUrl QuranRepository::_surahGlyphUrl(int surah) const
{
    return urlUnderBase(_settings.glyphsUrl, QStringLiteral("/svg/%1.svg").arg(surah));
}

QString QuranRepository::_svgCacheFile(int page, bool compressed)
{
    return drawingFolder(QStringLiteral("quran_svg_cache")) + QLatin1Char('/') + drawingPageDigits(page)
        + (compressed ? QStringLiteral(".svgz") : QStringLiteral(".svg"));
}

QString QuranRepository::_getSurahGlyphFile(int surah)
{
    return drawingFolder(QStringLiteral("quran_surah_glyphs")) + QLatin1Char('/') + QString::number(surah) + QStringLiteral(".svg");
}

bool QuranRepository::_writeCompressedSvg(int page, const QString& svg)
{
    const QByteArray packed = gzipCompress(svg.toUtf8(), 6);
    QSaveFile file(_svgCacheFile(page, true));
    if (packed.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(packed) != packed.size() || !file.commit()) {
        consolePrint(QStringLiteral("SVG file cache write error for page %1: %2")
                         .arg(page)
                         .arg(packed.isEmpty() ? QStringLiteral("compression failed") : file.errorString()));
        return false;
    }
    return true;
}

void QuranRepository::writeCachedSvgPage(int page, const QString& svg) { _writeCompressedSvg(page, svg); }

std::optional<QString> QuranRepository::readCachedSvgPage(int page)
{
    auto failed = [page](const QString& why) {
        consolePrint(QStringLiteral("SVG file cache read error for page %1: %2").arg(page).arg(why));
        return std::nullopt;
    };
    QFile compressed(_svgCacheFile(page, true));
    if (compressed.size() > 0) {
        if (!compressed.open(QIODevice::ReadOnly))
            return failed(compressed.errorString());
        const std::optional<QByteArray> bytes = gzipDecompress(compressed.readAll(), maxDrawingBytes);
        if (!bytes)
            return failed(QStringLiteral("damaged or oversized gzip data"));
        return QString::fromUtf8(*bytes);
    }
    // An older copy kept as plain text moves to the compressed form once.
    QFile legacy(_svgCacheFile(page, false));
    if (legacy.size() <= 0)
        return std::nullopt;
    if (legacy.size() > maxDrawingBytes || !legacy.open(QIODevice::ReadOnly))
        return failed(legacy.size() > maxDrawingBytes ? QStringLiteral("too large") : legacy.errorString());
    const QString text = QString::fromUtf8(legacy.readAll());
    legacy.close();
    if (text.isEmpty())
        return std::nullopt;
    if (_writeCompressedSvg(page, text))
        legacy.remove();
    return text;
}

std::optional<QString> QuranRepository::cachedPageDrawing(int page) const
{
    const QString* held = _drawings.object(page);
    return held ? std::optional<QString>(*held) : std::nullopt;
}

QCoro::Task<QString> QuranRepository::loadPageDrawing(int page)
{
    if (page < drawingFirstPage || page > drawingLastPage)
        throw QuranError("No such mushaf page");
    if (const std::optional<QString> held = cachedPageDrawing(page))
        co_return *held;
    if (const std::optional<QString> stored = readCachedSvgPage(page)) {
        if (isUsableSvg(stored->toUtf8())) {
            _drawings.insert(page, new QString(*stored));
            co_return *stored;
        }
        // A kept file that no longer passes is replaced by a fresh download.
        consolePrint(QStringLiteral("SVG file cache read error for page %1: the kept drawing is unusable").arg(page));
        QFile::remove(_svgCacheFile(page, true));
    }
    if (!hasPageDrawings())
        throw QuranError("The page drawings are not set up on this computer");
    JsonGetOptions options;
    options.timeLimitMs = drawingTimeLimitMs;
    options.maxBodyBytes = maxDrawingBytes;
    JsonGetResponse response;
    const QString unusable = QStringLiteral("Could not load page %1").arg(page);
    try {
        response = co_await getJson(*_network, _pageUrl(page), options);
    } catch (const JsonGetError& error) {
        throw QuranError((error.kind() == JsonGetError::Kind::TooLarge ? unusable : drawingOfflineMessage).toStdString());
    }
    if (response.status != 200)
        throw QuranError(QStringLiteral("HTTP %1").arg(response.status).toStdString());
    if (!isUsableSvg(response.body))
        throw QuranError(unusable.toStdString());
    const QString svg = QString::fromUtf8(response.body);
    _drawings.insert(page, new QString(svg));
    writeCachedSvgPage(page, svg);
    co_return svg;
}

std::optional<QString> QuranRepository::cachedSurahNameSvg(int surah) const
{
    const auto held = _surahGlyphs.constFind(surah);
    return held == _surahGlyphs.constEnd() ? std::nullopt : std::optional<QString>(*held);
}

QCoro::Task<std::optional<QString>> QuranRepository::loadSurahNameSvg(int surah)
{
    if (surah < 1 || surah > 114)
        co_return std::nullopt;
    if (const std::optional<QString> held = cachedSurahNameSvg(surah))
        co_return held;
    try {
        const QString path = _getSurahGlyphFile(surah);
        QFile kept(path);
        if (kept.size() > 0) {
            QByteArray bytes;
            if (kept.size() <= maxDrawingBytes && kept.open(QIODevice::ReadOnly))
                bytes = kept.readAll();
            kept.close();
            if (isUsableSvg(bytes)) {
                const QString svg = QString::fromUtf8(bytes);
                _surahGlyphs.insert(surah, svg);
                co_return svg;
            }
            consolePrint(QStringLiteral("Surah glyph load error for %1: the kept drawing is unusable").arg(surah));
            QFile::remove(path);
        }
        if (_settings.glyphsUrl.isEmpty())
            co_return std::nullopt;
        JsonGetOptions options;
        options.timeLimitMs = glyphTimeLimitMs;
        options.maxBodyBytes = maxDrawingBytes;
        const JsonGetResponse response = co_await getJson(*_network, _surahGlyphUrl(surah), options);
        if (response.status != 200 || response.body.isEmpty())
            co_return std::nullopt;
        if (!isUsableSvg(response.body))
            throw QuranError("the answer is not a usable drawing");
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(response.body) != response.body.size() || !file.commit())
            throw QuranError(file.errorString().toStdString());
        const QString svg = QString::fromUtf8(response.body);
        _surahGlyphs.insert(surah, svg);
        co_return svg;
    } catch (...) {
        consolePrint(QStringLiteral("Surah glyph load error for %1: %2").arg(surah).arg(GuardedZone::describe(std::current_exception())));
    }
    co_return std::nullopt;
}
