/*
 * Answers which cities and states a country has from two JSON files, decoding as little as it can.
 * A worker reads both files into an Index: the states are decoded and sorted at once, while the
 * cities stay as byte ranges into the file's bytes, which the Index keeps alive. Both country
 * queries go through _load, which keeps the finished Index in _index and lets calls that arrive
 * during a read wait on _pending. citiesOfCountry then decodes one country's ranges and keeps the
 * sorted list in _sortedCities.
 */
#include "data/services/city_catalogue.h"

#include "data/services/catalogue_json.h"
#include "engine/asset_bundle.h"
#include "engine/completer.h"
#include "engine/worker.h"

#include <QFile>

#include <sys/mman.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>

// One read of the files; outside the anonymous namespace because a coroutine frame holds it.
struct CityCatalogueRead {
    std::shared_ptr<const CityCatalogue::Index> index;
    std::exception_ptr error;
};

namespace {

std::shared_ptr<CityCatalogue> g_testCatalogue;

// Turns a throw on the worker into a value, so that _load can clear _pending and answer its
// waiters before it throws the same exception itself.
CityCatalogueRead readCatalogueCaught(QString citiesPath, QString statesPath)
{
    try {
        return CityCatalogueRead{CityCatalogue::_readFiles(std::move(citiesPath), std::move(statesPath)), nullptr};
    } catch (...) {
        return CityCatalogueRead{nullptr, std::current_exception()};
    }
}

// Codes of consecutive entries are mostly equal (the files are grouped by
// country), so a code is decoded only when it changes.
class CountryCodeCache {
public:
    // The reference is to a member that the next call may overwrite, so callers use or copy it
    // before then.
    const QString& codeOf(const CatalogueText<char>& text)
    {
        if (!text.present)
            return _empty;
        // For the codes FR, FR, DE this decodes twice, at the first and the third. An escaped code
        // is decoded each time and leaves _valid false, so the entry after it is decoded too.
        if (!_valid || text.raw != _raw || text.escaped) {
            _raw = text.raw;
            _code = text.decoded();
            _valid = !text.escaped;
        }
        return _code;
    }

private:
    // Not a copy: the scanned bytes must outlive the cache.
    std::string_view _raw;
    QString _code;
    QString _empty;
    bool _valid = false;
};

// Texts that repeat across a country (state codes) share one string.
class RepeatedTexts {
public:
    const QString& of(const CatalogueText<char>& text)
    {
        if (!text.present)
            return _empty;
        // Escaped texts are not shared; the reference into _scratch holds only until the next
        // escaped text.
        if (text.escaped) {
            _scratch = text.decoded();
            return _scratch;
        }
        auto it = _texts.find(text.raw);
        if (it == _texts.end())
            it = _texts.emplace(text.raw, text.decoded()).first;
        // References to values of an unordered_map survive a rehash, and copies of the QString
        // share its buffer.
        return it->second;
    }

private:
    std::unordered_map<std::string_view, QString> _texts;
    QString _empty;
    QString _scratch;
};

// Stable, so entries of equal name keep their file order. QString's < compares code units and
// ignores the locale: "Zug" comes before "Ärzen".
template <typename T>
void sortListByName(QList<T>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const T& a, const T& b) { return a.name < b.name; });
}

QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AssetLoadError(
            QStringLiteral("Cannot read the catalogue file %1: %2").arg(path, file.errorString()).toStdString());
    return file.readAll();
}

} // namespace

CityCatalogue::FileBytes::FileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AssetLoadError(
            QStringLiteral("Cannot read the catalogue file %1: %2").arg(path, file.errorString()).toStdString());
    // mmap refuses a length of zero, so an empty file takes the readAll path below and ends as an
    // empty view.
    const qint64 size = file.size();
    // A mapping stays valid after the file is closed and costs no copy.
    void* mapped = size > 0 ? ::mmap(nullptr, std::size_t(size), PROT_READ, MAP_PRIVATE, file.handle(), 0) : MAP_FAILED;
    if (mapped != MAP_FAILED) {
        _mapped = mapped;
        _mappedSize = std::size_t(size);
        _view = std::string_view(static_cast<const char*>(mapped), _mappedSize);
        return;
    }
    _copy = file.readAll();
    _view = std::string_view(_copy.constData(), std::size_t(_copy.size()));
}

CityCatalogue::FileBytes::FileBytes(QByteArray bytes) : _copy(std::move(bytes))
{
    // Taken after the move, because the view points into _copy's own buffer; the deleted copy
    // operations keep the two together.
    _view = std::string_view(_copy.constData(), std::size_t(_copy.size()));
}

CityCatalogue::FileBytes::~FileBytes()
{
    // Null when the bytes were read into _copy, which frees itself.
    if (_mapped)
        ::munmap(_mapped, _mappedSize);
}

// The answer of a read in progress. Each waiter holds its own shared_ptr, so _load may reset
// _pending while they still wait.
struct CityCatalogue::Pending {
    Completer<std::shared_ptr<const Index>> answer;
};

std::shared_ptr<CityCatalogue> CityCatalogue::shared()
{
    // Checked on each call, so a test catalogue takes effect even after the app's one below has
    // been built.
    if (g_testCatalogue)
        return g_testCatalogue;
    static const std::shared_ptr<CityCatalogue> app = [] {
        const AssetBundle& assets = AssetBundle::instance();
        return std::make_shared<CityCatalogue>(assets.filePath(QStringLiteral("assets/catalogue/cities.json")),
                                               assets.filePath(QStringLiteral("assets/catalogue/states.json")));
    }();
    return app;
}

void CityCatalogue::setSharedForTesting(std::shared_ptr<CityCatalogue> catalogue) { g_testCatalogue = std::move(catalogue); }

CityCatalogue::CityCatalogue(QString citiesPath, QString statesPath)
    : _citiesPath(std::move(citiesPath)), _statesPath(std::move(statesPath))
{
}

std::shared_ptr<const CityCatalogue::Index> CityCatalogue::_buildIndex(std::shared_ptr<const FileBytes> cities,
                                                                      std::string_view states)
{
    auto index = std::make_shared<Index>();
    index->cities = cities;
    // One pass over the city bytes: only where each country's objects lie is noted.
    CountryCodeCache cityCountry;
    QList<Run>* runs = nullptr;
    QString runCode;
    CatalogueScanner<char> scanner(cities->view());
    scanner.forEachObject([&](const CatalogueFields<char>& city) {
        const QString& code = cityCountry.codeOf(city.countryCode);
        // Take FR at bytes 0-50 and 51-100, DE at 101-150 and FR at 151-200: FR gets the runs
        // 0-100 and 151-200, DE gets 101-150. The test of runs matters for a first city without a
        // code, whose empty code equals the initial runCode.
        if (!runs || runCode != code) {
            // A new key may move the hash's values, so the list is looked up again on every change.
            runs = &index->cityRuns[code];
            runCode = code;
            runs->append(Run{scanner.objectStart(), scanner.position()});
        } else {
            runs->last().end = scanner.position();
        }
        return true;
    });
    CountryCodeCache stateCountry;
    CatalogueScanner<char>(states).forEachObject([&](const CatalogueFields<char>& state) {
        index->statesByCountry[stateCountry.codeOf(state.countryCode)].append(
            CatalogueState{state.name.decoded(), state.isoCode.decoded()});
        return true;
    });
    // Sorting waits for the end of the scan because a country's states may lie apart in the file.
    for (auto it = index->statesByCountry.begin(); it != index->statesByCountry.end(); ++it)
        sortListByName(*it);
    return index;
}

std::shared_ptr<const CityCatalogue::Index> CityCatalogue::_readFiles(QString citiesPath, QString statesPath)
{
    auto cities = std::make_shared<const FileBytes>(citiesPath);
    const QByteArray states = readWholeFile(statesPath);
    // Only the city bytes live on, inside the Index. The states' buffer is dropped on return,
    // which works because _buildIndex decodes the states right away.
    return _buildIndex(std::move(cities), std::string_view(states.constData(), std::size_t(states.size())));
}

QList<CatalogueCity> CityCatalogue::_decodeCountry(const Index& index, const QString& countryCode)
{
    QList<CatalogueCity> cities;
    const auto runs = index.cityRuns.constFind(countryCode);
    if (runs == index.cityRuns.constEnd())
        return cities;
    RepeatedTexts stateCodes;
    CatalogueScanner<char> scanner(index.cities->view());
    // Runs are visited in file order, and the stable sort afterwards keeps that order among cities
    // of equal name.
    for (const Run& run : *runs) {
        scanner.forEachObjectBetween(run.begin, run.end, [&](const CatalogueFields<char>& city) {
            cities.append(CatalogueCity{city.name.decoded(), stateCodes.of(city.stateCode),
                                        parseCatalogueDegrees(city.latitude), parseCatalogueDegrees(city.longitude)});
            return true;
        });
    }
    sortListByName(cities);
    return cities;
}

QCoro::Task<std::shared_ptr<const CityCatalogue::Index>> CityCatalogue::_load()
{
    // Copies: GCC 12 moves a member named in co_return out of the object.
    if (_index) {
        std::shared_ptr<const Index> kept = _index;
        co_return kept;
    }
    // No co_await lies between this test and setting _pending below, so calls from one thread
    // cannot start two reads.
    if (_pending) {
        std::shared_ptr<Pending> pending = _pending;
        std::shared_ptr<const Index> shared = co_await pending->answer.future();
        co_return shared;
    }
    _pending = std::make_shared<Pending>();
    std::shared_ptr<Pending> pending = _pending;
    // The failure comes back as a value: the read is shared with every waiter.
    const CityCatalogueRead read = co_await runOnWorker(&readCatalogueCaught, _citiesPath, _statesPath);
    // Cleared before the waiters are answered, so that a retry after a failure starts a new read
    // instead of waiting on an answer already given. The local copy keeps the Pending alive until
    // then.
    _pending.reset();
    if (read.error) {
        pending->answer.completeWithError(read.error);
        std::rethrow_exception(read.error);
    }
    _index = read.index;
    pending->answer.complete(read.index);
    co_return read.index;
}

QCoro::Task<QList<CatalogueCity>> CityCatalogue::citiesOfCountry(QString countryCode)
{
    const std::shared_ptr<const Index> index = co_await _load();
    // Looked up only after the await, so no iterator is held while another call may insert. An
    // unknown country is kept as an empty list.
    auto sorted = _sortedCities.constFind(countryCode);
    if (sorted == _sortedCities.constEnd())
        sorted = _sortedCities.insert(countryCode, _decodeCountry(*index, countryCode));
    co_return *sorted;
}

QCoro::Task<QList<CatalogueState>> CityCatalogue::statesOfCountry(QString countryCode)
{
    const std::shared_ptr<const Index> index = co_await _load();
    co_return index->statesByCountry.value(countryCode);
}
