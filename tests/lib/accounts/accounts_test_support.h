/*
 * Gives the account tests one place where the app's global services point at local doubles. The
 * constructor fills the global slots from its own members, tests then change the doubles or the
 * server's answers, and the destructor empties the slots before the members are destroyed.
 * signIn() goes through the same start and callback steps as a real browser sign-in.
 */
#pragma once

#include "data/services/app_log.h"
#include "platform/backend/backend_auth.h"
#include "platform/backend/backend_client.h"
#include "platform/connectivity/connectivity.h"
#include "platform/env/dotenv.h"
#include "platform/keyring/memory_secret_store.h"
#include "platform/preferences/preferences.h"
#include "platform/url_launcher/url_launcher.h"
#include "ui/features/desktop/view_models/desktop_profile.h"

#include "platform/auth/auth_test_support.h"
#include "platform/backend/await_task.h"
#include "support/fake_clock.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>

// The app's account world over a local backend: a preference file, a keyring
// double, a browser double and a connectivity double, all put back afterwards.
class AccountsFixture : public testing::Test {
protected:
    AccountsFixture()
        : clock(QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc()))
        , prefs(std::make_unique<Preferences>(dir.file(QStringLiteral("preferences.sqlite"))))
        , keyring(std::make_shared<MemorySecretStore>())
    {
        Preferences::setInstanceForTesting(prefs.get());
        // Has to come before auth(), which reaches through the client's instance; the keyring is
        // then attached before any session exists.
        BackendClient::initialize(server.url(), QStringLiteral("anon-key"));
        auth().setSecretStore(keyring);
        playAuthEndpoints(server);
        UrlLauncher::setInstance(&browser);
        Connectivity::setInstance(&connectivity);
        DotEnv::setCurrent(DotEnv::parse(QStringLiteral("SITE_URL=https://velunor.example\n")));
        DesktopProfile::resetCacheForTesting();
        setConsoleSinkForTesting([this](const QString& line) { console << line; });
    }
    // Runs before the members are destroyed, so none of the global slots is left pointing at the
    // preferences, the browser or the connectivity double.
    ~AccountsFixture() override
    {
        setConsoleSinkForTesting({});
        DesktopProfile::resetCacheForTesting();
        DotEnv::setCurrent(DotEnv());
        Connectivity::setInstance(nullptr);
        UrlLauncher::setInstance(nullptr);
        BackendClient::reset();
        Preferences::setInstanceForTesting(nullptr);
    }

    static BackendAuth& auth() { return BackendClient::instance().auth(); }

    // Signs "user-1" in through the browser flow; the server's log starts empty.
    void signIn()
    {
        // Starts the attempt that the callback link on the next line completes; without it the
        // link would be refused.
        awaitTask(auth().startSignIn(QStringLiteral("google"), QUrl("https://velunor.example/signed-in")));
        ASSERT_TRUE(awaitTask(auth().handleCallbackLink(QUrl("velunor://auth-callback?code=good-code"))));
        server.clearRequests();
    }

    FakeClock clock;
    // Declared ahead of the preferences, because members are built in this order and the database
    // path comes from the directory. Destruction runs the other way, so the database is released
    // before its directory.
    TempDir dir;
    HttpServer server;
    std::unique_ptr<Preferences> prefs;
    std::shared_ptr<MemorySecretStore> keyring;
    RecordingUrlLauncher browser;
    FixedConnectivity connectivity;
    QStringList console;
};
