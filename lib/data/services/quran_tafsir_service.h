#pragma once

#include "data/services/quran_service_settings.h"
#include "engine/completer.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <stdexcept>

class QNetworkAccessManager;

// One commentary source: its number at the Quran service and its folder on the mirror.
struct QuranTafsirSource {
    int id = 0;
    QString name;
    QString language;
    QString slug;
    bool operator==(const QuranTafsirSource&) const = default;
};

// The nine sources in picker order; the first is the default.
const QList<QuranTafsirSource>& quranTafsirSources();
// The source with `id`, or the default one.
const QuranTafsirSource& quranTafsirSourceById(int id);

// A commentary request that cannot be answered; the message is shown as is.
class QuranTafsirError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Commentary of one verse from the Quran service, else from the pinned mirror,
// as plain text; the last 200 answers are kept in memory for the process.
class QuranTafsirService {
public:
    static constexpr int cacheLimit = 200;
    static constexpr qint64 timeLimitMs = 10'000;
    static inline const QString notSetUpMessage = QStringLiteral("Tafsir is not set up on this computer.");

    explicit QuranTafsirService(QuranServiceSettings settings, std::shared_ptr<QNetworkAccessManager> network = {});
    ~QuranTafsirService();

    // False when neither the service nor the mirror has an address: nothing is requested.
    bool isSetUp() const { return _settings.hasTafsir(); }

    // Fails with "Invalid verse key." for anything but a verse key, with the
    // not-set-up sentence without addresses, and with "Tafsir could not be
    // loaded." when no source answered. Requests for one key at once share one.
    QCoro::Task<QString> fetch(QString verseKey, QuranTafsirSource source);

    static QString stripHtml(const QString& html);

    // Cache keys, least recently used first.
    const QStringList& recentKeys() const { return _recent; }
    bool isCached(const QString& key) const { return _cache.contains(key); }

private:
    QCoro::Task<QString> _load(QString verseKey, QuranTafsirSource source);
    QString _remember(const QString& key, const QString& text);

    QuranServiceSettings _settings;
    std::shared_ptr<QNetworkAccessManager> _network;
    QHash<QString, QString> _cache;
    QStringList _recent;
    QHash<QString, Completer<QString>> _inFlight;
};
