#pragma once

#include "domain/models/quran_reading_progress.h"
#include "domain/models/quran_text.h"
#include "engine/change_notifier.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class MidnightTimer;
class QuranReadingRepository;
class QuranRepository;

// A surah and ayah named by a browser query such as "2:255".
struct QuranAyahTarget {
    int chapter = 0;
    int ayah = 0;
    bool operator==(const QuranAyahTarget&) const = default;
};

// A day's stopping point.
struct QuranLatestStop {
    QString dayKey;
    QString verseKey;
    bool operator==(const QuranLatestStop&) const = default;
};

// The stop of the greatest day key; none for an empty map.
std::optional<QuranLatestStop> latestQuranStop(const QMap<QString, QString>& stops);

// The state behind the Quran home, the progress screen and the passage
// browser: surahs, juzs, daily stops, progress, the browser's tab and query.
// Follows the reading repository's changes and notifies at local midnight.
class QuranHomeViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    enum Tab { surahTab = 0, juzTab = 1, pageTab = 2 };
    static constexpr int pageCount = 604;
    static inline const QString loadError = QStringLiteral("Could not load the Quran. Please retry.");

    QuranHomeViewModel(std::shared_ptr<QuranRepository> quranRepository,
        std::shared_ptr<QuranReadingRepository> readingRepository, QObject* parent = nullptr);
    ~QuranHomeViewModel() override;

    const QList<Surah>& surahs() const { return _surahs; }
    const QList<Juz>& juzs() const { return _juzs; }
    const QMap<QString, QString>& stops() const { return _stops; }
    const QuranReadingProgress& progress() const { return _progress; }
    bool isLoading() const { return _isLoading; }
    const std::optional<QString>& error() const { return _error; }
    int selectedTab() const { return _selectedTab; }
    const QString& query() const { return _query; }
    bool isDisposed() const { return _disposed; }
    QDateTime now() const;

    QCoro::Task<> load(bool loadProgress = false);

    QList<Surah> filteredSurahs() const;
    QList<Juz> filteredJuzs() const;
    QList<int> filteredPages() const;
    std::optional<QuranAyahTarget> ayahTarget() const;
    bool validReference(int chapter, int ayah) const;
    std::optional<QuranLatestStop> latestStop() const;
    // The surah row of the latest stop carries "Your stopping point".
    bool isStoppingPointSurah(int surah) const;
    std::optional<Surah> surahById(int id) const;
    // The message of an empty result list on the selected tab.
    QString emptyMessage() const;

    // Throws std::out_of_range("Invalid ayah") for an ayah outside the loaded surahs.
    QCoro::Task<QuranReadingPosition> resolve(int chapter, int ayah);
    // What a tapped row opens: a surah at the query's ayah (else 1), a juz at its
    // first ayah, a page at its first verse. Each throws when it cannot be told.
    QCoro::Task<QuranReadingPosition> resolveSurahRow(int surah);
    QCoro::Task<QuranReadingPosition> resolveJuz(Juz juz);
    QCoro::Task<QuranReadingPosition> resolvePage(int page);

    void selectTab(int index);
    void search(const QString& text);
    void dispose();

    // The continue card's "Stopped today" / "Stopped dd/MM/yyyy".
    static QString continueStopLabel(const QString& dayKey);
    // "<surah> · Ayah <n>"; empty when the key's surah is not loaded.
    QString continueTitle(const QString& verseKey) const;

private:
    void _notify();

    std::shared_ptr<QuranRepository> _repository;
    std::shared_ptr<QuranReadingRepository> _readingRepository;
    QList<Surah> _surahs;
    QList<Juz> _juzs;
    QMap<QString, QString> _stops;
    QuranReadingProgress _progress;
    bool _isLoading = true;
    std::optional<QString> _error;
    int _selectedTab = surahTab;
    QString _query;
    bool _disposed = false;
    MidnightTimer* _midnight;
    QMetaObject::Connection _stopSubscription;
    QMetaObject::Connection _subscription;
};
