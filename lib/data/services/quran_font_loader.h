#pragma once

#include "data/services/quran_service_settings.h"
#include "engine/completer.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <stdexcept>

class QNetworkAccessManager;

class QuranFontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The per-page mushaf fonts: fetched once from QURAN_FONTS_URL, kept in
// <documents>/quran_qcf_fonts/<page>.ttf and registered as "QCF_P<page>".
class QuranFontLoader {
public:
    static constexpr qint64 maxFontBytes = 2 * 1024 * 1024;
    static constexpr qint64 timeLimitMs = 15'000;
    static inline const QString notSetUpMessage = QStringLiteral("The mushaf fonts are not set up on this computer");

    explicit QuranFontLoader(QuranServiceSettings settings, std::shared_ptr<QNetworkAccessManager> network = {});
    ~QuranFontLoader();

    // Completes once the page's font is registered; concurrent calls share one load.
    QCoro::Task<> loadFontForPage(int page);
    // "QCF_P<page>" once registered, else "TanzilHafs".
    QString getFontFamilyForPage(int page) const;
    bool isPageFontLoaded(int page) const { return _loadedPages.contains(page); }

    static QString familyFor(int page) { return QStringLiteral("QCF_P") + QString::number(page); }
    static QString fontFile(int page);

private:
    QCoro::Task<> _fetchAndLoadFont(int page);
    QCoro::Task<QByteArray> _download(int page);
    void _register(int page, const QByteArray& bytes);

    QuranServiceSettings _settings;
    std::shared_ptr<QNetworkAccessManager> _network;
    QSet<int> _loadedPages;
    QHash<int, Completer<void>> _inFlight;
    bool _notSetUpSaid = false;
};
