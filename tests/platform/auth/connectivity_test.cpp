#include "platform/connectivity/connectivity.h"

#include "platform/backend/await_task.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

TEST(SystemConnectivityTest, NoneOnlyWhenTheMonitorIsSureTheMachineIsOffline)
{
    using Reach = SystemConnectivity::Reach;
    using Medium = SystemConnectivity::Medium;
    struct Case {
        std::optional<Reach> reach;
        Medium medium;
        ConnectionKind expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, Medium::unknown, ConnectionKind::other}, // no monitor loaded
        {Reach::unknown, Medium::unknown, ConnectionKind::other},
        {Reach::disconnected, Medium::wifi, ConnectionKind::none},
        {Reach::online, Medium::wifi, ConnectionKind::wifi},
        {Reach::site, Medium::ethernet, ConnectionKind::ethernet},
        {Reach::local, Medium::cellular, ConnectionKind::mobile},
        {Reach::online, Medium::bluetooth, ConnectionKind::bluetooth},
    };
    for (const Case& c : cases)
        EXPECT_THAT(SystemConnectivity::kindsFor(c.reach, c.medium), testing::ElementsAre(c.expected));
}

TEST(FixedConnectivityTest, AnswersTheSameKindsEveryTime)
{
    FixedConnectivity connectivity({ConnectionKind::ethernet, ConnectionKind::vpn});
    for (int check = 0; check < 3; ++check)
        EXPECT_THAT(awaitTask(connectivity.checkConnectivity()),
                    testing::ElementsAre(ConnectionKind::ethernet, ConnectionKind::vpn))
            << "check " << check;
}
