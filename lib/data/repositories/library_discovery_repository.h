#pragma once

#include "data/services/library_discovery_local_storage.h"
#include "domain/models/library_trail.h"
#include "engine/serial_chain.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// The reading-trail catalogue (parsed strictly, once) and the last opened step.
// Writes of the last opened step run one after another; reads wait for them.
class LibraryDiscoveryRepository {
public:
    static inline const QString catalogueAsset = QStringLiteral("assets/content/library_trails.json");
    using CatalogueLoader = std::function<QString()>;

    // The loader throws when the catalogue cannot be read; none reads the app's asset.
    explicit LibraryDiscoveryRepository(
        std::shared_ptr<LibraryDiscoveryLocalStorage> storage, CatalogueLoader loadCatalogue = {});

    // Throws TrailFormatError (or the loader's error); nothing is kept after a failure.
    QCoro::Task<QList<LibraryTrail>> loadTrails();
    // Throws std::invalid_argument "Unknown trail passage" for a pair the catalogue does not hold.
    QCoro::Task<> saveLastOpened(QString trailId, QString stepId);
    // The stored step, when the catalogue still holds it.
    QCoro::Task<std::optional<LastOpenedTrailStep>> loadLastOpened();

    // Parses a whole catalogue text.
    static QList<LibraryTrail> parseCatalogue(const QString& text);
    static std::optional<LibraryTrailStep> findStep(
        const QList<LibraryTrail>& trails, const QString& trailId, const QString& stepId);

private:
    std::shared_ptr<LibraryDiscoveryLocalStorage> _storage;
    CatalogueLoader _loadCatalogue;
    std::optional<QList<LibraryTrail>> _trails;
    SerialChain _pendingWrite;
};
