/*
 * Hands each caller its own sensor set that sends no readings.
 */
#include "platform/compass/compass_sensors.h"

std::shared_ptr<CompassSensors> CompassSensors::desktop() { return std::make_shared<NoCompassSensors>(); }
