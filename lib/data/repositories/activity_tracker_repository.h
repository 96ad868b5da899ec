#pragma once

#include <QCoro/QCoroTask>

// The app's use over time. Only the install date is kept so far.
class ActivityTrackerRepository {
public:
    static constexpr const char* boxName = "activity_tracker";
    static constexpr const char* installDateKey = "app_install_date";

    // Whole days (elapsed time floored to multiples of 24 hours) since the
    // install date. The date lives in the box, copied there once from the
    // preference of the same name, or set to now when neither holds it.
    static QCoro::Task<int> getDaysSinceInstall();
};
