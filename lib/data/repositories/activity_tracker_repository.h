#pragma once

#include <QCoro/QCoroTask>

// The app's use over time: the install date and the qibla use count so far.
class ActivityTrackerRepository {
public:
    static constexpr const char* boxName = "activity_tracker";
    static constexpr const char* installDateKey = "app_install_date";
    static constexpr const char* qiblaUsedKey = "qibla_used_count";

    // Whole days (elapsed time floored to multiples of 24 hours) since the
    // install date. The date lives in the box, copied there once from the
    // preference of the same name, or set to now when neither holds it.
    static QCoro::Task<int> getDaysSinceInstall();
    // Adds one to the box's qibla counter (copied once from the preference of
    // the same name). No achievements are kept yet, so none are re-checked.
    static QCoro::Task<> incrementQiblaUsed();
};
