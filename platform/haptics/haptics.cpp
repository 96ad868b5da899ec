/*
 * Supplies feedback that does nothing for the desktop, and a recorder of calls.
 */
#include "platform/haptics/haptics.h"

#include "engine/app_clock.h"

namespace {

class NoHaptics final : public Haptics {
public:
    void perform(HapticKind) override {}
    bool isAvailable() const override { return false; }
};

} // namespace

std::shared_ptr<Haptics> Haptics::desktop() { return std::make_shared<NoHaptics>(); }

void RecordingHaptics::perform(HapticKind kind)
{
    // Both lists grow together, so equal indexes describe the same call.
    kinds.append(kind);
    impactsAtMs.append(AppClock::nowMs());
}
