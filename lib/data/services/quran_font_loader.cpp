/*
 * Gives each mushaf page its own font family by loading a font file once per process. A load takes
 * the copy on disk when it registers, else downloads the file, registers it and then stores it.
 * Callers await loadFontForPage and then ask getFontFamilyForPage, which names the fallback family
 * until the page is registered. _inFlight lets simultaneous requests for one page share a load,
 * and _loadedPages ends later requests early.
 */
#include "data/services/quran_font_loader.h"

#include "data/services/app_log.h"
#include "engine/guarded_zone.h"
#include "platform/network/json_get.h"
#include "platform/network/remote_address.h"
#include "platform/paths/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QNetworkAccessManager>
#include <QSaveFile>

QuranFontLoader::QuranFontLoader(QuranServiceSettings settings, std::shared_ptr<QNetworkAccessManager> network)
    : _settings(std::move(settings))
    , _network(network ? std::move(network) : std::make_shared<QNetworkAccessManager>())
{
}

QuranFontLoader::~QuranFontLoader() = default;

QString QuranFontLoader::fontFile(int page)
{
    const QString folder = AppPaths::documents() + QStringLiteral("/quran_qcf_fonts");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + QString::number(page) + QStringLiteral(".ttf");
}

QString QuranFontLoader::getFontFamilyForPage(int page) const
{
    return isPageFontLoaded(page) ? familyFor(page) : QStringLiteral("TanzilHafs");
}

QCoro::Task<> QuranFontLoader::loadFontForPage(int page)
{
    consolePrint(QStringLiteral("🔤 [Font] load asked for page %1").arg(page));
    // The check comes before the number is used in a file name or an address; 0 and 605 both
    // throw.
    if (page < 1 || page > 604)
        throw QuranFontError("No such mushaf page");
    if (_loadedPages.contains(page))
        co_return;
    const auto running = _inFlight.constFind(page);
    if (running != _inFlight.constEnd()) {
        // The completer is copied because the load removes its hash entry before completing it, so
        // the iterator must not be used after the wait. A failed load throws here too.
        const Completer<void> shared = *running;
        co_await shared.future();
        co_return;
    }
    Completer<void> completer;
    // Inserted before the first suspension, so a second call for this page finds it instead of
    // starting another download.
    _inFlight.insert(page, completer);
    try {
        co_await _fetchAndLoadFont(page);
    } catch (...) {
        // Removed before completing, so a resumed waiter that asks again starts a fresh load
        // rather than joining the failed one.
        _inFlight.remove(page);
        consolePrint(QStringLiteral("🔤 [Font] Error loading font for page %1: %2")
                         .arg(page)
                         .arg(GuardedZone::describe(std::current_exception())));
        completer.completeWithError(std::current_exception());
        throw;
    }
    _inFlight.remove(page);
    completer.complete();
}

QCoro::Task<> QuranFontLoader::_fetchAndLoadFont(int page)
{
    const QString path = fontFile(page);
    QFile cached(path);
    if (cached.exists()) {
        QByteArray bytes;
        // An oversized or unreadable copy leaves the bytes empty, which _register rejects, so it
        // takes the same path as a damaged one.
        if (cached.size() <= maxFontBytes && cached.open(QIODevice::ReadOnly))
            bytes = cached.readAll();
        cached.close();
        try {
            _register(page, bytes);
            co_return;
        } catch (const QuranFontError&) {
            // A damaged copy would fail for ever: drop it and fetch the font once more.
            consolePrint(QStringLiteral("🔤 [Font] cached font of page %1 is unusable; fetching again").arg(page));
            QFile::remove(path);
        }
    }
    // The download stands outside the handler above because C++ allows no co_await inside a catch
    // block.
    const QByteArray bytes = co_await _download(page);
    _register(page, bytes);
    // Only bytes that registered are kept.
    QSaveFile file(path);
    // A failed save is only logged: the font is already registered, so the page works until the
    // process ends.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        consolePrint(QStringLiteral("🔤 [Font] could not keep the font of page %1").arg(page));
}

QCoro::Task<QByteArray> QuranFontLoader::_download(int page)
{
    // Checked at download time, so pages with a usable copy on disk load without any address.
    if (_settings.fontsUrl.isEmpty())
        throw QuranFontError("The mushaf fonts are not set up on this computer");
    const QUrl url = urlUnderBase(_settings.fontsUrl, QStringLiteral("/fonts/quran/hafs/v2/ttf/p%1.ttf").arg(page));
    JsonGetOptions options;
    options.timeLimitMs = timeLimitMs;
    options.maxBodyBytes = maxFontBytes;
    JsonGetResponse response;
    try {
        response = co_await getJson(*_network, url, options);
    } catch (const JsonGetError& error) {
        if (error.kind() == JsonGetError::Kind::TooLarge)
            throw QuranFontError(QStringLiteral("Font p%1 is larger than allowed").arg(page).toStdString());
        // Other network errors keep their own type, so callers of loadFontForPage can meet
        // JsonGetError as well as QuranFontError.
        throw;
    }
    if (response.status != 200)
        throw QuranFontError(QStringLiteral("Failed to download font p%1 (HTTP %2)").arg(page).arg(response.status).toStdString());
    co_return response.body;
}

void QuranFontLoader::_register(int page, const QByteArray& bytes)
{
    const int id = bytes.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(bytes);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        throw QuranFontError(QStringLiteral("Font p%1 could not be registered").arg(page).toStdString());
    // Qt names a font after its own family: the page's name points at it.
    QFont::insertSubstitution(familyFor(page), families.first());
    _loadedPages.insert(page);
}
