/*
 * Shared base for the journey tests. It points the global preferences, motion, animation, sky and
 * route state at known values before a test and puts them back after it, while its helpers push
 * screens and run the event loop.
 */
#pragma once

#include "app/phone_routes.h"
#include "engine/animations.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "platform/preferences/preferences.h"
#include "ui/core/widgets/motion.h"
#include "ui/features/onboarding/views/widgets/onboarding_sky.h"

#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

// A navigator of the phone layout's size over a fresh preference store and a
// fake clock, motion off unless a test turns it on.
class JourneyFixture : public ::testing::Test {
protected:
    JourneyFixture()
        : prefs(dir.file(QStringLiteral("prefs.sqlite")))
    {
        Preferences::setInstanceForTesting(&prefs);
        Motion::setEnabled(false);
        Animations::setEnabled(false);
        OnboardingSky::resetForTesting();
        PhoneRoutes::resetForTesting();
        navigator.resize(430, 900);
        navigator.setAttribute(Qt::WA_DontShowOnScreen);
        navigator.show();
    }
    // Popped screens may be waiting in deleteLater, which processEvents() alone does not carry
    // out, so they are destroyed here while the preferences they may use are still installed.
    ~JourneyFixture() override
    {
        while (navigator.canPop())
            navigator.pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PhoneRoutes::resetForTesting();
        Motion::setEnabled(true);
        Animations::setEnabled(true);
        Preferences::setInstanceForTesting(nullptr);
    }

    template <typename Screen>
    Screen* open(Screen* screen, const QString& name)
    {
        detached(navigator.push(Route::page(screen, {name, {}})));
        QCoreApplication::processEvents();
        return screen;
    }

    QStringList routeNames() const
    {
        QStringList names;
        for (const Route* route : navigator.routes())
            names << route->name();
        return names;
    }

    // Waits up to five seconds of real time; the fake clock has to be advanced separately.
    bool settle(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }

    // Lets the event loop run the steps that are due now.
    void drain()
    {
        // One pass can post work for the next, so a chain of steps needs several.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Order matters: prefs opens a file inside dir, and members are destroyed in reverse.
    TempDir dir;
    Preferences prefs;
    FakeClock clock{QDateTime(QDate(2026, 3, 10), QTime(9, 0), QTimeZone::utc())};
    Navigator navigator;
};
