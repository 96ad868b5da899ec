#pragma once

#include "data/services/quran_service_settings.h"
#include "domain/models/quran_text.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>

class QNetworkAccessManager;

// One entry of the translation catalogue of the public Quran API.
struct QuranTranslationEntry {
    int id = 0;
    QString name;
    QString language;
    QString author;
    bool operator==(const QuranTranslationEntry&) const = default;
};

// A translation that cannot be fetched or is not complete.
class QuranTranslationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The 19 entries offered before (or without) the online catalogue, in picker
// order. Entries named after a translator are named by language and number.
const QList<QuranTranslationEntry>& builtInQuranTranslations();
// The entry carried by the content pack.
const QuranTranslationEntry& packQuranTranslation();

// The catalogue answer's "translations", in the API's order; entries without
// a name are dropped. Throws nlohmann::json errors for values of a wrong type.
QList<QuranTranslationEntry> parseQuranTranslationCatalog(const nlohmann::json& body);
// Entries whose name, language or author contains `query`, ignoring case.
QList<QuranTranslationEntry> filterQuranTranslations(const QList<QuranTranslationEntry>& entries, const QString& query);
// "ENG" for English; three letters or fewer stay whole.
QString quranTranslationBadge(const QString& language);

// `verses` with each translation text replaced from a by-chapter answer.
// Throws QuranTranslationError "Incomplete translation" unless every verse got one.
QList<QuranVerse> applyQuranTranslation(const QList<QuranVerse>& verses, const nlohmann::json& body);

// /wbw/<sss>_<aaa>_<www>.mp3 on `base`; empty for a malformed verse key or no base.
QUrl quranWordAudioUrl(const QUrl& base, const QString& verseKey, int position);

// The catalogue and the per-surah translations of the public Quran API. Without
// its address nothing is requested and every fetch fails at once.
class QuranTranslationService {
public:
    static constexpr qint64 catalogTimeLimitMs = 10'000;
    static constexpr qint64 surahTimeLimitMs = 15'000;

    explicit QuranTranslationService(QuranServiceSettings settings, std::shared_ptr<QNetworkAccessManager> network = {});
    ~QuranTranslationService();

    bool isSetUp() const { return !_settings.apiUrl.isEmpty(); }
    // Throws on any failure (no address, network, status, malformed answer).
    QCoro::Task<QList<QuranTranslationEntry>> fetchCatalog();
    // `verses` of `chapter` carrying translation `id`.
    QCoro::Task<QList<QuranVerse>> fetchSurah(int chapter, int id, QList<QuranVerse> verses);

private:
    QUrl _url(const QString& path) const;

    QuranServiceSettings _settings;
    std::shared_ptr<QNetworkAccessManager> _network;
};
