#pragma once

#include "engine/encodable_value.h"

#include <QString>

#include <exception>
#include <stdexcept>
#include <string>

// An error answered by the other side of a method channel.
class PlatformException : public std::exception {
public:
    PlatformException(QString code, QString message = {}, EncodableValue details = {})
        : code(std::move(code)), message(std::move(message)), details(std::move(details)),
          _what(QStringLiteral("PlatformException(%1, %2)").arg(this->code, this->message).toStdString())
    {}

    const char* what() const noexcept override { return _what.c_str(); }

    QString code;
    QString message;
    EncodableValue details;

private:
    std::string _what;
};

// Nobody handles the channel, or the handler does not implement the method.
class MissingPluginException : public std::exception {
public:
    explicit MissingPluginException(QString message = {})
        : message(std::move(message)), _what(QStringLiteral("MissingPluginException(%1)").arg(this->message).toStdString())
    {}

    const char* what() const noexcept override { return _what.c_str(); }

    QString message;

private:
    std::string _what;
};

// Bytes that are not a well-formed message of the codec.
class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
