/*
 * Serves the reading-trail catalogue and checks the reader's last position against it, both when
 * saving and when restoring. The catalogue is loaded on first need and kept for the life of the
 * repository. Saves run inside a serial chain, and a restore first passes through the same chain
 * so that it sees the saves requested before it.
 */
#include "data/repositories/library_discovery_repository.h"

#include "engine/asset_bundle.h"

#include <QSet>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <utility>

LibraryDiscoveryRepository::LibraryDiscoveryRepository(
    std::shared_ptr<LibraryDiscoveryLocalStorage> storage, CatalogueLoader loadCatalogue)
    : _storage(std::move(storage))
    , _loadCatalogue(loadCatalogue ? std::move(loadCatalogue)
                                   : CatalogueLoader([] { return AssetBundle::instance().loadString(catalogueAsset); }))
{
}

QList<LibraryTrail> LibraryDiscoveryRepository::parseCatalogue(const QString& text)
{
    nlohmann::json catalogue;
    try {
        catalogue = nlohmann::json::parse(text.toStdString());
    } catch (const nlohmann::json::parse_error& error) {
        throw TrailFormatError(error.what());
    }
    // For anything but an object both iterators stand at the end. The condition below tests for
    // that before it dereferences them.
    const auto version = catalogue.is_object() ? catalogue.find("version") : catalogue.end();
    const auto list = catalogue.is_object() ? catalogue.find("trails") : catalogue.end();
    // The version must be the integer 1: 1.0 is parsed as a float and "1" as text, and both are
    // refused.
    if (!catalogue.is_object() || version == catalogue.end() || !version->is_number_integer() || *version != 1
        || list == catalogue.end() || !list->is_array())
        throw TrailFormatError("Invalid trail catalogue");
    QList<LibraryTrail> trails;
    QSet<QString> ids;
    for (const nlohmann::json& element : *list) {
        if (!element.is_object())
            throw TrailFormatError("Invalid trail");
        trails.append(LibraryTrail::fromJson(element));
        ids.insert(trails.last().id);
    }
    // Ids "a", "b", "a" make a set of 2 against 3 trails, which exposes the duplicate. An empty
    // list would compare 0 with 0, so it is tested by itself.
    if (trails.isEmpty() || ids.size() != trails.size())
        throw TrailFormatError("Duplicate or empty trails");
    return trails;
}

// The step is sought only within the named trail; the same step id in another trail does not
// count.
std::optional<LibraryTrailStep> LibraryDiscoveryRepository::findStep(
    const QList<LibraryTrail>& trails, const QString& trailId, const QString& stepId)
{
    for (const LibraryTrail& trail : trails)
        if (trail.id == trailId)
            for (const LibraryTrailStep& step : trail.steps)
                if (step.id == stepId)
                    return step;
    return std::nullopt;
}

QCoro::Task<QList<LibraryTrail>> LibraryDiscoveryRepository::loadTrails()
{
    // Assigned only after parsing succeeds, so a failed load is tried again by the next call. No
    // co_await lies between test and assignment, so coroutines on one thread cannot both load it.
    if (!_trails)
        _trails = parseCatalogue(_loadCatalogue());
    co_return std::as_const(*_trails);
}

QCoro::Task<> LibraryDiscoveryRepository::saveLastOpened(QString trailId, QString stepId)
{
    // The ids are captured by value because the work may wait behind earlier writes. It also uses
    // this, so the repository must outlive the queued work.
    return _pendingWrite.run([this, trailId, stepId]() -> QCoro::Task<> {
        const QList<LibraryTrail> trails = co_await loadTrails();
        if (!findStep(trails, trailId, stepId))
            throw std::invalid_argument("Unknown trail passage");
        co_await _storage->write(trailId, stepId);
    });
}

QCoro::Task<std::optional<LastOpenedTrailStep>> LibraryDiscoveryRepository::loadLastOpened()
{
    // An empty job at the end of the chain finishes after the writes queued before it; writes
    // queued later are not waited for.
    auto writesBefore = _pendingWrite.run([]() -> QCoro::Task<> { co_return; });
    co_await writesBefore;
    const std::optional<LastOpenedTrailStep> stored = co_await _storage->read();
    if (!stored)
        co_return std::nullopt;
    const QList<LibraryTrail> trails = co_await loadTrails();
    // A stored step can vanish when the catalogue changes. It then reads as none, and the stored
    // entry is left as it is.
    if (!findStep(trails, stored->trailId, stored->stepId))
        co_return std::nullopt;
    co_return stored;
}
