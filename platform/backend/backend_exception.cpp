/*
 * Turns a failed HTTP answer into a BackendException, picking code and message from several
 * alternative JSON keys and falling back to the body's text, then to the status number.
 */
#include "platform/backend/backend_exception.h"

#include <nlohmann/json.hpp>

namespace {

// A missing key and a null value both give an empty string, which makes the caller try its next
// key. Numbers and nested values become text: 404 gives "404", an object its JSON.
QString textOf(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_number_integer())
        return QString::number(it->get<long long>());
    return QString::fromStdString(it->dump());
}

} // namespace

// _what is made from the member, as the parameter has been moved from; _message must therefore be
// declared before it.
BackendException::BackendException(Kind kind, int httpStatus, QString code, QString message, QString details,
    QString hint)
    : _kind(kind)
    , _httpStatus(httpStatus)
    , _code(std::move(code))
    , _message(std::move(message))
    , _details(std::move(details))
    , _hint(std::move(hint))
    , _what(_message.toUtf8())
{
}

BackendException BackendException::fromResponse(int httpStatus, const QByteArray& body)
{
    const nlohmann::json parsed = nlohmann::json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (parsed.is_object()) {
        QString code = textOf(parsed, "code");
        if (code.isEmpty())
            code = textOf(parsed, "error_code");
        QString message = textOf(parsed, "message");
        if (message.isEmpty())
            message = textOf(parsed, "msg");
        if (message.isEmpty())
            message = textOf(parsed, "error_description");
        // Functions and storage answer {"error": "..."}; it is the message when nothing else is.
        const QString error = textOf(parsed, "error");
        // {"error": "x", "error_description": "y"} gives code "x" and message "y"; {"error": "x"}
        // alone gives message "x" and no code.
        if (message.isEmpty())
            message = error;
        else if (code.isEmpty())
            code = error;
        if (message.isEmpty())
            message = QStringLiteral("HTTP %1").arg(httpStatus);
        return BackendException(Kind::Backend, httpStatus, code, message, textOf(parsed, "details"),
            textOf(parsed, "hint"));
    }
    // Reached for unparsable bodies and for JSON that is not an object, such as an array.
    const QString text = QString::fromUtf8(body).trimmed();
    return BackendException(Kind::Backend, httpStatus, QString(),
        text.isEmpty() ? QStringLiteral("HTTP %1").arg(httpStatus) : text);
}

BackendException BackendException::notConfigured()
{
    return BackendException(Kind::NotConfigured, 0, QStringLiteral("not_configured"),
        QStringLiteral("The backend client is not initialised"));
}
