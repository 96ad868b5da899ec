#pragma once

#include "data/services/quran_service_settings.h"
#include "domain/models/quran_audio.h"
#include "domain/models/quran_text.h"

#include <QCache>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

class ContentPackService;
class QNetworkAccessManager;

// A Quran content or recitation request that cannot be answered; the message
// is the sentence callers show or log.
class QuranError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Read-only, cached access to the Quran pack, plus the reciters and the
// recitation timings. Every query binds its values; nothing writes the pack.
class QuranRepository {
public:
    static constexpr qint64 timingsTimeLimitMs = 20'000;
    static constexpr int idsPerBatch = 800;
    static inline const QString recitersCatalogAsset = QStringLiteral("assets/quran_resources/catalogs/reciters.json");
    static inline const QString wordTimedOffsetsAsset
        = QStringLiteral("assets/quran_resources/core/vessim_audio_offsets.json");

    // `network` serves the timings requests; a private one is made when none is given.
    QuranRepository(std::shared_ptr<ContentPackService> pack, QuranServiceSettings settings,
        std::shared_ptr<QNetworkAccessManager> network = {});
    ~QuranRepository();

    QCoro::Task<QList<Surah>> fetchSurahList();
    QCoro::Task<QList<Juz>> fetchJuzList();
    QCoro::Task<QList<QuranVerse>> fetchSurahWithTranslation(int chapter);
    QCoro::Task<QuranPage> fetchPage(int page);
    std::optional<QuranPage> cachedPage(int page) const;
    // Verses with translations by global id: repeats dropped, input order kept.
    QCoro::Task<QList<QuranVerse>> fetchVersesWithTranslationByIds(QList<int> ids);

    QCoro::Task<QList<Reciter>> fetchReciters();
    QCoro::Task<ChapterAudioFile> fetchAudioTimings(int reciterId, int chapter);

    const QuranServiceSettings& settings() const { return _settings; }

    // Page drawings and surah-name glyphs (quran_repository_drawings.cpp). A body is
    // kept only when it answered 200, fits the size cap, parses as SVG and pulls in
    // no outside image.
    static constexpr qint64 maxDrawingBytes = 4 * 1024 * 1024;
    static constexpr qint64 drawingTimeLimitMs = 20'000;
    static constexpr qint64 glyphTimeLimitMs = 15'000;
    static constexpr int drawingPagesInMemory = 24;
    static inline const QString drawingOfflineMessage
        = QStringLiteral("No internet connection. This page has not been downloaded yet.");
    bool hasPageDrawings() const { return !_settings.pageDrawingsUrl.isEmpty(); }
    // The drawing of a page from memory, the disk cache or QURAN_PAGE_DRAWINGS_URL;
    // fails with the sentence the page shows ("HTTP 404", the offline message, ...).
    QCoro::Task<QString> loadPageDrawing(int page);
    std::optional<QString> cachedPageDrawing(int page) const;
    static std::optional<QString> readCachedSvgPage(int page);
    static void writeCachedSvgPage(int page, const QString& svg);
    // The name drawing of a surah, or none (not set up, not found, unusable).
    QCoro::Task<std::optional<QString>> loadSurahNameSvg(int surah);
    std::optional<QString> cachedSurahNameSvg(int surah) const;
    static bool isUsableSvg(const QByteArray& body);

    // A folder on a recitation archive: plain segments, no "..", ending in "/".
    static bool isSafeArchiveFolder(const QString& folder);

private:
    QList<Surah> _readSurahs() const;
    QList<Juz> _readJuzs() const;
    QList<QuranVerse> _readSurahVerses(int chapter) const;
    QuranPage _readPage(int page) const;
    QList<QuranVerse> _readVersesByIds(const QList<int>& ids) const;
    QList<Reciter> _readReciters() const;
    QMap<QString, qint64> _loadWordTimedOffsets();
    QCoro::Task<ChapterAudioFile> _fetchOnlineTimings(int reciterId, int chapter);
    QCoro::Task<ChapterAudioFile> _fetchWordTimedAudio(int chapter);
    QCoro::Task<ChapterAudioFile> _fetchCatalogueAudio(int reciterId, int chapter);
    QCoro::Task<Surah> _surah(int chapter);
    QUrl _archiveUrl(const QUrl& base, const QString& path) const;
    QUrl _pageUrl(int page) const;
    QUrl _surahGlyphUrl(int surah) const;
    static bool _writeCompressedSvg(int page, const QString& svg);
    static QString _svgCacheFile(int page, bool compressed);
    static QString _getSurahGlyphFile(int surah);

    std::shared_ptr<ContentPackService> _pack;
    QuranServiceSettings _settings;
    std::shared_ptr<QNetworkAccessManager> _network;
    QHash<int, QuranPage> _pages;
    QHash<int, QList<QuranVerse>> _surahVerses;
    std::optional<QList<Surah>> _surahs;
    std::optional<QList<Juz>> _juzs;
    std::optional<QList<Reciter>> _reciters;
    std::optional<QMap<QString, qint64>> _offsets;
    // Least recently used drawings beyond the limit are dropped; the disk keeps them.
    mutable QCache<int, QString> _drawings { drawingPagesInMemory };
    // At most one drawing per surah.
    QHash<int, QString> _surahGlyphs;
};
