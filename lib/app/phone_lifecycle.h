#pragma once

#include <QObject>

// When the phone layout comes back to the foreground: its window was activated,
// or the host ran a background refresh (the desktop's stand-in for the phone
// app returning from the background). Pages that reload on resume listen here.
class PhoneLifecycle final : public QObject {
    Q_OBJECT
public:
    static PhoneLifecycle& instance();

    void notifyResumed() { emit resumed(); }

signals:
    void resumed();

private:
    PhoneLifecycle() = default;
};
