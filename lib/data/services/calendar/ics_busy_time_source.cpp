/*
 * Turns the stored feed link into busy intervals. A request passes the calendar filter, then
 * `_currentBody` picks the feed text: the one in memory while it is fresh, otherwise a new
 * download, or the older text again when that download fails. `_download` logs its failures and
 * answers them with no value, and the chosen text goes to IcsCalendar for parsing. The kept text
 * and its fetch time are set together and are read together.
 */
#include "data/services/calendar/ics_busy_time_source.h"

#include "data/services/calendar/ics_calendar.h"
#include "data/services/crash_reporter.h"
#include "engine/app_clock.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>

namespace {

const QString linkCalendarId = QStringLiteral("link");

struct DownloadError {
    QString type;
};

// Lower-cased and without quotes, so `text/calendar; charset="UTF-8"` gives `utf-8`, ready for the
// comparisons in `decodeBody`.
QString charsetOf(const QByteArray& contentType)
{
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray trimmed = part.trimmed();
        if (trimmed.toLower().startsWith("charset=")) {
            QByteArray value = trimmed.mid(8).trimmed();
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            return QString::fromLatin1(value).toLower();
        }
    }
    return {};
}

// Strict UTF-8 or ASCII when the response names them, ISO-8859-1 otherwise.
QString decodeBody(const QByteArray& body, const QString& charset)
{
    if (charset == QLatin1String("utf-8") || charset == QLatin1String("utf8")) {
        // Stateless makes a multi-byte character cut off at the end of the body count as an error
        // instead of being held back for a next call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(body);
        if (decoder.hasError())
            throw DownloadError{QStringLiteral("FormatException")};
        return text;
    }
    if (charset == QLatin1String("us-ascii") || charset == QLatin1String("ascii")) {
        for (char c : body) {
            if (static_cast<unsigned char>(c) > 0x7F)
                throw DownloadError{QStringLiteral("FormatException")};
        }
        return QString::fromLatin1(body);
    }
    // ISO-8859-1 has a character for every byte, so this branch cannot fail.
    return QString::fromLatin1(body);
}

} // namespace

IcsBusyTimeSource::IcsBusyTimeSource(std::shared_ptr<CalendarLinkStore> linkStore, QStringList allowedSchemes)
    : _linkStore(std::move(linkStore))
    , _client(std::make_unique<QNetworkAccessManager>())
    , _allowedSchemes(std::move(allowedSchemes))
{
}

std::optional<QUrl> IcsBusyTimeSource::feedUrl(const QString& link, const QStringList& allowedSchemes)
{
    QUrl url(link.trimmed(), QUrl::StrictMode);
    if (url.scheme().compare(QLatin1String("webcal"), Qt::CaseInsensitive) == 0)
        url.setScheme(QStringLiteral("https"));
    if (!url.isValid() || url.host().isEmpty() || !allowedSchemes.contains(url.scheme().toLower()))
        return std::nullopt;
    return url;
}

bool IcsBusyTimeSource::hasLink() { return _linkStore->read().has_value(); }

CalendarAccess IcsBusyTimeSource::access()
{
    // Granted means that a link is stored, not that it parses or that its server answers.
    return hasLink() ? CalendarAccess::granted : CalendarAccess::notDetermined;
}

QCoro::Task<QList<BusyBlock>> IcsBusyTimeSource::busyBlocks(QDateTime from, QDateTime to,
                                                            std::optional<QSet<QString>> calendarIds)
{
    if (calendarIds && !calendarIds->contains(linkCalendarId))
        co_return {};
    const auto body = co_await _currentBody();
    if (!body)
        co_return {};
    co_return IcsCalendar::busyBlocks(*body, from, to);
}

// Without a stored link there is no text, even while an earlier one is still in memory.
QCoro::Task<std::optional<QString>> IcsBusyTimeSource::_currentBody()
{
    const auto link = _linkStore->read();
    if (!link)
        co_return std::nullopt;
    const qint64 now = AppClock::nowMs();
    if (_body && _fetchedAtMs && now - *_fetchedAtMs < refreshAfterSecs * 1000)
        co_return std::optional<QString>(_body); // a copy: QCoro moves from lvalues it returns

    std::optional<QString> downloaded;
    if (const auto url = feedUrl(*link, _allowedSchemes))
        downloaded = co_await _download(*url);
    else
        CrashReporter::log(QStringLiteral("📅 calendar link could not be reached (ArgumentError)"));

    // A page of another kind answered with status 200, such as a sign-in form, must not replace
    // the last good feed.
    if (downloaded && downloaded->contains(QLatin1String("BEGIN:VCALENDAR"))) {
        _body = downloaded;
        // The clock is read again because the download may have taken seconds since `now`.
        _fetchedAtMs = AppClock::nowMs();
        co_return std::optional<QString>(_body); // a copy: QCoro moves from lvalues it returns
    }
    // A failed download leaves `_fetchedAtMs` alone, so the six hours run from the last good one
    // and each later call tries the network again.
    if (_body && _fetchedAtMs && AppClock::nowMs() - *_fetchedAtMs < keepLastGoodSecs * 1000)
        co_return std::optional<QString>(_body); // a copy: QCoro moves from lvalues it returns
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> IcsBusyTimeSource::_download(QUrl url)
{
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/calendar, */*");
    QPointer<QNetworkReply> reply = _client->get(request);
    bool timedOut = false;
    bool tooLarge = false;
    // Aborting finishes the reply, which resumes the wait below. The callback writes to a local of
    // this coroutine, so the timer has to be cancelled before the coroutine ends.
    const quint64 deadline = AppClock::singleShot(downloadDeadlineMs, reply, [reply, &timedOut] {
        timedOut = true;
        if (reply)
            reply->abort();
    });
    // Stop reading as soon as the body is known to be over the limit.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, &tooLarge](qint64 received, qint64 total) {
        // `total` is -1 while the server has not told the size; then `received` alone decides.
        if (received > maxBodyBytes || total > maxBodyBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    co_await qCoro(reply.data()).waitForFinished();
    AppClock::cancel(deadline);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply.data(), [](QNetworkReply* r) { r->deleteLater(); });

    try {
        // Tested first, because an aborted reply also reports a network error.
        if (timedOut)
            throw DownloadError{QStringLiteral("TimeoutException")};
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Status 0 means no HTTP answer arrived. A 404 sets an error too, but it has a status and
        // is logged by the next branch.
        if (!tooLarge && reply->error() != QNetworkReply::NoError && status == 0)
            throw DownloadError{QStringLiteral("ClientException")};
        if (status != 200 && !tooLarge) {
            CrashReporter::log(QStringLiteral("📅 calendar link answered %1").arg(status));
            co_return std::nullopt;
        }
        const QByteArray body = tooLarge ? QByteArray() : reply->readAll();
        if (tooLarge || body.size() > maxBodyBytes) {
            CrashReporter::log(QStringLiteral("📅 calendar link is too large"));
            co_return std::nullopt;
        }
        co_return decodeBody(body, charsetOf(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()));
    } catch (const DownloadError& error) {
        CrashReporter::log(QStringLiteral("📅 calendar link could not be reached (%1)").arg(error.type));
        co_return std::nullopt;
    }
}
