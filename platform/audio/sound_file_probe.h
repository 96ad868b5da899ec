#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// Whether this computer's audio backend can decode the file: true once it gives
// the first block of sound, false on a decoding error, on a file that ends
// without sound, or when no answer came within `timeLimitMs` of clock time.
QCoro::Task<bool> canDecodeSoundFile(QString path, qint64 timeLimitMs = 10'000);
