#pragma once

#include <QUrl>

// One rule for every address that credentials, keys or downloaded content come from:
// https with a host, or plain http only to this machine (the tests' local servers).
bool isLoopbackHost(const QUrl& url);
bool isAllowedRemoteAddress(const QUrl& url);

// `base` with `path` (decoded, starting with "/") appended to its own path; no query or fragment.
QUrl urlUnderBase(const QUrl& base, const QString& path);
