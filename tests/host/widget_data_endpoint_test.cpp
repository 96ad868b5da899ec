#include "host/app_group_store.h"
#include "host/widget_data_endpoint.h"
#include "tests/host/host_test_support.h"

#include "platform/preferences/preferences.h"
#include "support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

using hosttest::argumentMap;
using hosttest::callHost;
using hosttest::CallOutcome;

namespace {

class WidgetDataEndpointTest : public ::testing::Test {
protected:
    WidgetDataEndpointTest()
    {
        WidgetDataEndpoint::install(storePath, [this] { ++reloads; }, channels.host);
    }

    CallOutcome save(EncodableValue arguments)
    {
        return callHost(channels.app, QString::fromLatin1(WidgetDataEndpoint::channelName), QStringLiteral("save"),
            std::move(arguments));
    }

    TempDir dir;
    QString storePath = dir.file(QStringLiteral("group.com.quillmark.velunor.sqlite"));
    hosttest::ChannelPair channels;
    int reloads = 0;
};

} // namespace

TEST_F(WidgetDataEndpointTest, SaveWritesEveryPairAndAsksTheWidgetsToReload)
{
    const CallOutcome first = save(argumentMap({{"next_prayer_name", "Asr"}, {"user_city", "London"}}));
    EXPECT_EQ(first.kind, CallOutcome::Success);
    EXPECT_TRUE(first.result.isNull());
    EXPECT_EQ(reloads, 1);

    // A later message leaves the keys it does not carry as they were; an empty text stays an empty value.
    EXPECT_EQ(save(argumentMap({{"next_prayer_name", ""}})).kind, CallOutcome::Success);
    const QHash<QString, QString> stored = AppGroupStore::read(storePath);
    EXPECT_EQ(stored.value("user_city"), "London");
    EXPECT_TRUE(stored.contains("next_prayer_name"));
    EXPECT_EQ(stored.value("next_prayer_name"), "");
    EXPECT_EQ(reloads, 2);

    // An empty map writes nothing and still reloads.
    EXPECT_EQ(save(EncodableValue(EncodableMap())).kind, CallOutcome::Success);
    EXPECT_EQ(AppGroupStore::read(storePath).size(), 2);
    EXPECT_EQ(reloads, 3);
}

TEST_F(WidgetDataEndpointTest, ABadMapIsRefusedWholeAndNothingOfItIsWritten)
{
    ASSERT_EQ(save(argumentMap({{"user_city", "London"}})).kind, CallOutcome::Success);
    EncodableMap numericKey;
    numericKey.emplace(EncodableValue(7), EncodableValue("x"));
    numericKey.emplace(EncodableValue("user_city"), EncodableValue("Paris"));
    const EncodableValue badArguments[] = {
        EncodableValue(),
        EncodableValue("user_city"),
        EncodableValue(EncodableList{EncodableValue("a")}),
        argumentMap({{"user_city", "Paris"}, {"hijri_day", 5}}),
        argumentMap({{"user_city", "Paris"}, {"hijri_day", EncodableValue()}}),
        EncodableValue(std::move(numericKey)),
    };
    for (const EncodableValue& arguments : badArguments) {
        hosttest::expectRefused(save(arguments), "bad_args", "expected Map<String, String>");
        EXPECT_EQ(AppGroupStore::read(storePath).value("user_city"), "London") << arguments.toDebugString().toStdString();
    }
    EXPECT_EQ(reloads, 1);
}

TEST_F(WidgetDataEndpointTest, AStoreThatCannotBeOpenedAnswersAppGroupUnavailable)
{
    // A folder where the store's file should be: SQLite cannot open it.
    QDir().mkpath(storePath);
    hosttest::expectRefused(save(argumentMap({{"user_city", "London"}})), "app_group_unavailable",
        "Could not open widget App Group storage");
    EXPECT_EQ(reloads, 0);
}

TEST_F(WidgetDataEndpointTest, OtherMethodsAreNotImplemented)
{
    const CallOutcome outcome = callHost(channels.app, QString::fromLatin1(WidgetDataEndpoint::channelName),
        QStringLiteral("load"), argumentMap({{"user_city", "London"}}));
    EXPECT_EQ(outcome.kind, CallOutcome::NotImplemented);
    EXPECT_FALSE(QFile::exists(storePath));
}

TEST(AppGroupStore, AMissingOrForeignFileReadsAsEmpty)
{
    TempDir dir;
    EXPECT_TRUE(AppGroupStore::read(dir.file("absent.sqlite")).isEmpty());
    writeFile(dir.file("garbage.sqlite"), QByteArray("not a database at all, just some words"));
    EXPECT_TRUE(AppGroupStore::read(dir.file("garbage.sqlite")).isEmpty());
    // Only string rows belong to the store.
    Preferences mixed(dir.file("mixed.sqlite"));
    mixed.setString("user_city", "Leeds");
    mixed.setInt("theme_mode", 2);
    const QHash<QString, QString> stored = AppGroupStore::read(dir.file("mixed.sqlite"));
    EXPECT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.value("user_city"), "Leeds");
}
