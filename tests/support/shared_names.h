#pragma once

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QEventLoop>
#include <QTimeZone>

// Names several test folders use. Test folders are compiled together in large batches;
// helpers that name these share one definition, so a batch sees one `london`, not two.
namespace testnames {

inline const QTimeZone london("Europe/London");
inline const QTimeZone santiago("America/Santiago");

// A time of a day in London.
inline QDateTime at(QDate day, int h, int m, int s = 0) { return QDateTime(day, QTime(h, m, s), london); }

// Wednesday 4 March 2026.
inline const QDate wednesday(2026, 3, 4);

// Lets queued channel messages, detached work and resumed coroutines run.
inline void settle()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace testnames
