#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A failed backend call. For a refusal by the backend (non-2xx) it carries the
// backend's `code`, `message`, `details`, `hint` and the HTTP status; network
// failures, time-outs and cancellations have status 0 and their own kind.
class BackendException : public std::exception {
public:
    enum class Kind { Backend, Network, Timeout, Cancelled, NotConfigured, InvalidRequest };

    BackendException(Kind kind, int httpStatus, QString code, QString message, QString details = QString(),
        QString hint = QString());

    // Builds the exception for a non-2xx answer from its body (JSON or text).
    static BackendException fromResponse(int httpStatus, const QByteArray& body);
    static BackendException notConfigured();

    Kind kind() const { return _kind; }
    int httpStatus() const { return _httpStatus; }
    const QString& code() const { return _code; }
    const QString& message() const { return _message; }
    const QString& details() const { return _details; }
    const QString& hint() const { return _hint; }
    // How long the backend asked callers to wait (its Retry-After); -1 when it did not say.
    qint64 retryAfterMs() const { return _retryAfterMs; }
    void setRetryAfterMs(qint64 ms) { _retryAfterMs = ms; }

    const char* what() const noexcept override { return _what.constData(); }

private:
    Kind _kind;
    int _httpStatus;
    QString _code;
    QString _message;
    QString _details;
    QString _hint;
    qint64 _retryAfterMs = -1;
    QByteArray _what;
};
