#include "platform/compass/compass_sensors.h"

#include "engine/app_clock.h"

namespace {

class NoHaptics final : public Haptics {
public:
    void mediumImpact() override {}
};

} // namespace

std::shared_ptr<CompassSensors> CompassSensors::desktop() { return std::make_shared<NoCompassSensors>(); }

std::shared_ptr<Haptics> Haptics::desktop() { return std::make_shared<NoHaptics>(); }

void RecordingHaptics::mediumImpact() { impactsAtMs.append(AppClock::nowMs()); }
