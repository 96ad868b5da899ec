#pragma once

#include "data/services/calendar/busy_time_source.h"

#include <QNetworkAccessManager>
#include <QStringList>
#include <QUrl>

#include <memory>

// Busy time from a subscribed iCalendar feed. The last good feed is kept in
// memory: reused for 10 minutes, and served for up to 6 hours while downloads
// fail. Only https links are fetched (webcal links are read as https).
class IcsBusyTimeSource final : public BusyTimeSource {
public:
    static constexpr qint64 refreshAfterSecs = 600;
    static constexpr qint64 keepLastGoodSecs = 21600;
    static constexpr qint64 maxBodyBytes = 10 * 1024 * 1024;
    static constexpr qint64 downloadDeadlineMs = 20000;

    // `allowedSchemes` is {"https"} in the app; tests add "http" for their local server.
    explicit IcsBusyTimeSource(std::shared_ptr<CalendarLinkStore> linkStore = std::make_shared<UnsupportedCalendarLinkStore>(),
                               QStringList allowedSchemes = {QStringLiteral("https")});

    // The address to fetch for a stored link: webcal is read as https; any other
    // scheme outside `allowedSchemes`, or a link that does not parse, gives none.
    static std::optional<QUrl> feedUrl(const QString& link, const QStringList& allowedSchemes);

    bool hasLink();
    CalendarAccess access() override;
    QCoro::Task<QList<BusyBlock>> busyBlocks(QDateTime from, QDateTime to,
                                             std::optional<QSet<QString>> calendarIds = std::nullopt) override;

private:
    QCoro::Task<std::optional<QString>> _currentBody();
    QCoro::Task<std::optional<QString>> _download(QUrl url);

    std::shared_ptr<CalendarLinkStore> _linkStore;
    std::unique_ptr<QNetworkAccessManager> _client;
    QStringList _allowedSchemes;
    std::optional<QString> _body;
    std::optional<qint64> _fetchedAtMs;
};
