#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

// "category", "arabic", "english" and "source", all present.
using DailyContent = QMap<QString, QString>;

// The thought of the day from the backend's `hadiths` table, with three built-in
// fallbacks, kept for the local date in the preferences.
class SupabaseDailyContentService {
public:
    // The day's content. Backend failures and failed cache writes end in a fallback
    // (the latter not cached, so the next call tries again); only a failing
    // preference store read is passed on.
    static QCoro::Task<DailyContent> getDailyContent();

    // The backend row at the day's offset, or the day's fallback when there is
    // none or it cannot be read.
    static QCoro::Task<DailyContent> _fetchFromSupabase();
    static DailyContent _getFallbackContent();
};
