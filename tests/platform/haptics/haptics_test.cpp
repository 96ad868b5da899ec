#include "platform/haptics/haptics.h"

#include "support/fake_clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

TEST(Haptics, RecordingKeepsEveryKindInOrderWithItsInstant)
{
    FakeClock clock(QDateTime::fromMSecsSinceEpoch(1'000'000, QTimeZone::utc()));
    RecordingHaptics haptics;
    haptics.lightImpact();
    clock.advanceMs(100);
    haptics.heavyImpact();
    haptics.selectionClick();
    clock.advanceMs(50);
    haptics.mediumImpact();
    EXPECT_THAT(haptics.kinds, ElementsAre(HapticKind::lightImpact, HapticKind::heavyImpact, HapticKind::selectionClick,
                                           HapticKind::mediumImpact));
    EXPECT_THAT(haptics.impactsAtMs, ElementsAre(1'000'000, 1'000'100, 1'000'100, 1'000'150));
}
