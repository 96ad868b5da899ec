#include "data/services/city_catalogue.h"

#include "data/services/catalogue_json.h"
#include "engine/asset_bundle.h"
#include "engine/completer.h"
#include "engine/worker.h"

#include <QFile>

#include <algorithm>

namespace {

std::shared_ptr<CityCatalogue> g_testCatalogue;

std::string_view catalogueBytes(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

QByteArray readCatalogueFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AssetLoadError(QStringLiteral("Cannot read the catalogue file %1: %2").arg(path, file.errorString()).toStdString());
    return file.readAll();
}

// Codes of consecutive entries are mostly equal (the files are grouped by
// country), so a code is decoded only when it changes.
class CountryCodeCache {
public:
    const QString& codeOf(const CatalogueText<char>& text)
    {
        if (!text.present)
            return _empty;
        if (!_valid || text.raw != _raw || text.escaped) {
            _raw = text.raw;
            _code = text.decoded();
            _valid = !text.escaped;
        }
        return _code;
    }

private:
    std::string_view _raw;
    QString _code;
    QString _empty;
    bool _valid = false;
};

template <typename T>
void sortByName(QHash<QString, QList<T>>& groups)
{
    for (auto it = groups.begin(); it != groups.end(); ++it)
        std::stable_sort(it->begin(), it->end(), [](const T& a, const T& b) { return a.name < b.name; });
}

} // namespace

// One read of the files; outside the anonymous namespace because a coroutine frame holds it.
struct CityCatalogueRead {
    std::shared_ptr<const CityCatalogue::Index> index;
    std::exception_ptr error;
};

namespace {

CityCatalogueRead readCatalogueCaught(QString citiesPath, QString statesPath)
{
    try {
        return CityCatalogueRead{CityCatalogue::_readFiles(std::move(citiesPath), std::move(statesPath)), nullptr};
    } catch (...) {
        return CityCatalogueRead{nullptr, std::current_exception()};
    }
}

} // namespace

struct CityCatalogue::Pending {
    Completer<std::shared_ptr<const Index>> answer;
};

std::shared_ptr<CityCatalogue> CityCatalogue::shared()
{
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

std::shared_ptr<const CityCatalogue::Index> CityCatalogue::_decode(const QByteArray& cities, const QByteArray& states)
{
    auto index = std::make_shared<Index>();
    CountryCodeCache cityCountry;
    QList<CatalogueCity>* group = nullptr;
    QString groupCode;
    CatalogueScanner<char>(catalogueBytes(cities)).forEachObject([&](const CatalogueFields<char>& city) {
        const QString& code = cityCountry.codeOf(city.countryCode);
        // A new key may move the hash's values, so the group is looked up again on every change.
        if (!group || groupCode != code) {
            group = &index->citiesByCountry[code];
            groupCode = code;
        }
        group->append(CatalogueCity{city.name.decoded(), city.stateCode.decoded(),
                                    parseCatalogueDegrees(city.latitude), parseCatalogueDegrees(city.longitude)});
        return true;
    });
    CountryCodeCache stateCountry;
    CatalogueScanner<char>(catalogueBytes(states)).forEachObject([&](const CatalogueFields<char>& state) {
        index->statesByCountry[stateCountry.codeOf(state.countryCode)].append(
            CatalogueState{state.name.decoded(), state.isoCode.decoded()});
        return true;
    });
    sortByName(index->citiesByCountry);
    sortByName(index->statesByCountry);
    return index;
}

std::shared_ptr<const CityCatalogue::Index> CityCatalogue::_readFiles(QString citiesPath, QString statesPath)
{
    return _decode(readCatalogueFile(citiesPath), readCatalogueFile(statesPath));
}

QCoro::Task<std::shared_ptr<const CityCatalogue::Index>> CityCatalogue::_load()
{
    // Copies: GCC 12 moves a member named in co_return out of the object.
    if (_index) {
        std::shared_ptr<const Index> kept = _index;
        co_return kept;
    }
    if (_pending) {
        std::shared_ptr<Pending> pending = _pending;
        std::shared_ptr<const Index> shared = co_await pending->answer.future();
        co_return shared;
    }
    _pending = std::make_shared<Pending>();
    std::shared_ptr<Pending> pending = _pending;
    // The failure comes back as a value: the read is shared with every waiter.
    const CityCatalogueRead read = co_await runOnWorker(&readCatalogueCaught, _citiesPath, _statesPath);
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
    co_return index->citiesByCountry.value(countryCode);
}

QCoro::Task<QList<CatalogueState>> CityCatalogue::statesOfCountry(QString countryCode)
{
    const std::shared_ptr<const Index> index = co_await _load();
    co_return index->statesByCountry.value(countryCode);
}
