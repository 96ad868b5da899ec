#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// The built-in thought of the day for the phone widgets: one of fifteen short
// texts, formatted as category, the quoted English text and the source on
// three lines, and kept for the local date in the preferences.
class DailyContentService {
public:
    // The day's text, from the cache when it was chosen earlier today. A failing
    // preference store is passed on.
    static QCoro::Task<QString> getDailyContent();

    // The day's formatted text, without the cache.
    static QString _getDailyContent();
};
