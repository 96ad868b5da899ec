/*
 * Turns loosely written phone numbers and a message into addresses the desktop can open, or
 * nothing when no acceptable one can be built. No state is kept; the chat base is looked up on
 * each call.
 */
#include "ui/features/contacts/view_models/contact_links.h"

#include "platform/env/dotenv.h"
#include "platform/url_launcher/url_launcher.h"
#include "platform/network/remote_address.h"

namespace ContactLinks {

std::optional<QUrl> callLink(const QString& number)
{
    QString dialled;
    for (const QChar c : number.trimmed()) {
        // A plus counts only ahead of the first kept digit, so "(+44) 20-7" becomes "+44207".
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c == QLatin1Char('+') && dialled.isEmpty()))
            dialled += c;
    }
    if (dialled.isEmpty() || dialled == QLatin1String("+"))
        return std::nullopt;
    return QUrl(QStringLiteral("tel:") + dialled);
}

std::optional<QUrl> chatLink(const std::optional<QString>& digits, const QString& message)
{
    QString base = DotEnv::current().value(QString::fromLatin1(chatUrlKey)).trimmed();
    if (base.isEmpty())
        base = QString::fromLatin1(defaultChatUrl);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // Checked after the fallback, so the default base passes the same rule.
    if (!isAllowedRemoteAddress(QUrl(base)))
        return std::nullopt;
    QString onlyDigits;
    for (const QChar c : digits.value_or(QString())) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            onlyDigits += c;
    }
    // Percent-encoding keeps "&" or "#" in the message from ending the text value.
    const QByteArray encoded = base.toUtf8() + '/' + onlyDigits.toLatin1() + "?text=" + QUrl::toPercentEncoding(message);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

} // namespace ContactLinks
