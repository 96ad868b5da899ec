#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <string_view>

// One city of the offline catalogue, as the city selection lists it.
struct CatalogueCity {
    QString name;
    QString stateCode;
    std::optional<double> latitude;
    std::optional<double> longitude;

    bool operator==(const CatalogueCity&) const = default;
};

Q_DECLARE_TYPEINFO(CatalogueCity, Q_RELOCATABLE_TYPE);

// One state (province, district) of a country in the catalogue.
struct CatalogueState {
    QString name;
    QString isoCode;

    bool operator==(const CatalogueState&) const = default;
};

Q_DECLARE_TYPEINFO(CatalogueState, Q_RELOCATABLE_TYPE);

// The catalogue's cities and states by country code. The first call maps the
// city file and scans its bytes once on a worker, noting where each country's
// cities lie without decoding them; a country's cities are decoded and sorted
// when it is first asked for. Concurrent first calls share the one read.
class CityCatalogue {
public:
    // A city file in memory: mapped where the system allows, else read.
    class FileBytes;
    // Byte ranges of consecutive city objects of one country.
    struct Run {
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    struct Index {
        std::shared_ptr<const FileBytes> cities;
        QHash<QString, QList<Run>> cityRuns;
        // Sorted by name in ascending text order.
        QHash<QString, QList<CatalogueState>> statesByCountry;
    };

    // The app's catalogue over the asset files.
    static std::shared_ptr<CityCatalogue> shared();
    // Tests put their own catalogue in place; nullptr restores the app's.
    static void setSharedForTesting(std::shared_ptr<CityCatalogue> catalogue);

    CityCatalogue(QString citiesPath, QString statesPath);

    // Sorted by name in ascending text order. Throw AssetLoadError or
    // CatalogueFormatError when the files cannot be read; a failed read is
    // tried again on the next call.
    QCoro::Task<QList<CatalogueCity>> citiesOfCountry(QString countryCode);
    QCoro::Task<QList<CatalogueState>> statesOfCountry(QString countryCode);
    bool isLoaded() const { return _index != nullptr; }

    // Worker entry: maps the city file, reads the states and builds the index.
    static std::shared_ptr<const Index> _readFiles(QString citiesPath, QString statesPath);
    // The index of a city file already in memory and the states' text.
    static std::shared_ptr<const Index> _buildIndex(std::shared_ptr<const FileBytes> cities, std::string_view states);
    // The cities of one country, decoded and sorted.
    static QList<CatalogueCity> _decodeCountry(const Index& index, const QString& countryCode);

private:
    QCoro::Task<std::shared_ptr<const Index>> _load();

    QString _citiesPath;
    QString _statesPath;
    std::shared_ptr<const Index> _index;
    // Countries asked for so far.
    QHash<QString, QList<CatalogueCity>> _sortedCities;
    struct Pending;
    std::shared_ptr<Pending> _pending;
};

class CityCatalogue::FileBytes {
public:
    // Throws AssetLoadError when the file cannot be read.
    explicit FileBytes(const QString& path);
    // Bytes held in memory (tests, benchmarks).
    explicit FileBytes(QByteArray bytes);
    ~FileBytes();
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    std::string_view view() const { return _view; }

private:
    QByteArray _copy;
    void* _mapped = nullptr;
    std::size_t _mappedSize = 0;
    std::string_view _view;
};
