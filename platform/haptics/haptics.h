#pragma once

#include <QList>
#include <QtGlobal>

#include <memory>

// The kinds of haptic feedback the screens give.
enum class HapticKind { lightImpact, mediumImpact, heavyImpact, selectionClick };

// Haptic feedback of the device; this desktop has none.
class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void perform(HapticKind kind) = 0;
    // Whether there is a motor to feel: a switch for feedback nobody can feel is not offered.
    virtual bool isAvailable() const { return true; }

    void lightImpact() { perform(HapticKind::lightImpact); }
    void mediumImpact() { perform(HapticKind::mediumImpact); }
    void heavyImpact() { perform(HapticKind::heavyImpact); }
    void selectionClick() { perform(HapticKind::selectionClick); }

    // Feedback that does nothing: the desktop has no motor to drive.
    static std::shared_ptr<Haptics> desktop();
};

// Keeps every feedback in order: its kind and its instant (app clock, ms).
class RecordingHaptics final : public Haptics {
public:
    void perform(HapticKind kind) override;

    QList<HapticKind> kinds;
    QList<qint64> impactsAtMs;
};
