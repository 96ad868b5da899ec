#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// One city of the offline catalogue, as the city selection lists it.
struct CatalogueCity {
    QString name;
    QString stateCode;
    std::optional<double> latitude;
    std::optional<double> longitude;

    bool operator==(const CatalogueCity&) const = default;
};

// One state (province, district) of a country in the catalogue.
struct CatalogueState {
    QString name;
    QString isoCode;

    bool operator==(const CatalogueState&) const = default;
};

// The catalogue's cities and states by country code, read once from the asset
// files on a worker (the UI loop never decodes the 17 MB city list) and kept.
// Concurrent first calls share the one read.
class CityCatalogue {
public:
    // Each country's cities and states sorted by name in ascending text order.
    struct Index {
        QHash<QString, QList<CatalogueCity>> citiesByCountry;
        QHash<QString, QList<CatalogueState>> statesByCountry;
    };

    // The app's catalogue over the asset files.
    static std::shared_ptr<CityCatalogue> shared();
    // Tests put their own catalogue in place; nullptr restores the app's.
    static void setSharedForTesting(std::shared_ptr<CityCatalogue> catalogue);

    CityCatalogue(QString citiesPath, QString statesPath);

    // Throw AssetLoadError or CatalogueFormatError when the files cannot be read;
    // a failed read is tried again on the next call.
    QCoro::Task<QList<CatalogueCity>> citiesOfCountry(QString countryCode);
    QCoro::Task<QList<CatalogueState>> statesOfCountry(QString countryCode);
    bool isLoaded() const { return _index != nullptr; }

    // Worker entry: reads both files and builds the index from their UTF-8 bytes.
    static std::shared_ptr<const Index> _readFiles(QString citiesPath, QString statesPath);
    // The index of the two files' contents.
    static std::shared_ptr<const Index> _decode(const QByteArray& cities, const QByteArray& states);

private:
    QCoro::Task<std::shared_ptr<const Index>> _load();

    QString _citiesPath;
    QString _statesPath;
    std::shared_ptr<const Index> _index;
    struct Pending;
    std::shared_ptr<Pending> _pending;
};
