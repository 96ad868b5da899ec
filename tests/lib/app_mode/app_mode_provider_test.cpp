// AppModeProvider: what a stored `app_mode` reads as, and when a change is written and told.
#include "platform/backend/await_task.h"
#include "platform/preferences/preferences.h"
#include "providers/app_mode_provider.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

class AppModeProviderTest : public testing::Test {
protected:
    // The constructor body runs after the members are built and the destructor body before they
    // are destroyed, so the override points only at a live Preferences.
    AppModeProviderTest() { Preferences::setInstanceForTesting(&_preferences); }
    ~AppModeProviderTest() override { Preferences::setInstanceForTesting(nullptr); }

    // The tally arrives through _notifications; the return value is a constant 0. Each call adds
    // another connection, so calling this twice for one provider would count each change twice.
    int notificationsOf(AppModeProvider& provider)
    {
        QObject::connect(&provider, &ChangeNotifier::changed, [this] { ++_notifications; });
        return 0;
    }

    // Declared before _preferences, whose initialiser takes a path from it. Destruction runs in
    // reverse, so the preferences go before the directory does.
    TempDir _dir;
    Preferences _preferences { _dir.file(QStringLiteral("preferences.sqlite")) };
    int _notifications = 0;
};

TEST_F(AppModeProviderTest, LoadReadsTheStoredNameAndAlwaysNotifies)
{
    struct Case {
        const char* stored; // null: unset
        AppMode expected;
    };
    // Names match exactly: "Travel" differs from "travel" only in case, yet falls back to
    // standard, as do an unknown name, an empty one and an unset key.
    for (const Case c : { Case { nullptr, AppMode::standard }, Case { "travel", AppMode::travel },
             Case { "flight", AppMode::flight }, Case { "Travel", AppMode::standard }, Case { "sleep", AppMode::standard },
             Case { "", AppMode::standard } }) {
        if (c.stored)
            _preferences.setString(AppModeProvider::preferenceKey, QString::fromLatin1(c.stored));
        else
            _preferences.remove(AppModeProvider::preferenceKey);
        AppModeProvider provider;
        notificationsOf(provider);
        // The counter belongs to the fixture and outlives each provider, so it restarts here.
        // Loading standard over standard must still give 1.
        _notifications = 0;
        awaitTask(provider.load());
        EXPECT_EQ(provider.mode(), c.expected) << (c.stored ? c.stored : "unset");
        EXPECT_EQ(_notifications, 1) << (c.stored ? c.stored : "unset");
    }
}

TEST_F(AppModeProviderTest, SetModeWritesAndNotifiesOnlyOnChange)
{
    AppModeProvider provider;
    notificationsOf(provider);
    // A new provider is already in standard mode, so this is no change: nothing is told and the
    // key stays absent.
    awaitTask(provider.setMode(AppMode::standard));
    EXPECT_EQ(_notifications, 0);
    EXPECT_FALSE(_preferences.containsKey(AppModeProvider::preferenceKey));

    awaitTask(provider.setMode(AppMode::cycle));
    awaitTask(provider.setMode(AppMode::cycle));
    EXPECT_EQ(_notifications, 1);
    EXPECT_EQ(_preferences.getString(AppModeProvider::preferenceKey), QStringLiteral("cycle"));
    EXPECT_EQ(provider.mode(), AppMode::cycle);
}

TEST(AppModeTest, NamesAndTextForms)
{
    const std::pair<AppMode, const char*> modes[] = { { AppMode::standard, "standard" }, { AppMode::cycle, "cycle" },
        { AppMode::travel, "travel" }, { AppMode::focus, "focus" }, { AppMode::flight, "flight" } };
    for (const auto& [mode, name] : modes) {
        EXPECT_EQ(appModeName(mode).toStdString(), name);
        EXPECT_EQ(appModeToString(mode).toStdString(), std::string("AppMode.") + name);
        EXPECT_EQ(appModeFromStorage(QString::fromLatin1(name)), mode);
    }
    EXPECT_EQ(appModeFromStorage(std::nullopt), AppMode::standard);
}

} // namespace
