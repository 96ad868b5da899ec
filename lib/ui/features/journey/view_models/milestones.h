#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <array>
#include <optional>

// The days-with-the-app milestones and how each is celebrated.
namespace Milestones {

inline constexpr std::array<int, 16> all = {3, 7, 14, 21, 30, 60, 90, 100, 150, 200, 250, 300, 365, 500, 730, 1000};
inline constexpr const char* dismissedKey = "dismissed_milestone";
inline constexpr int delayMs = 1400;
inline constexpr int transitionMs = 420;

// The largest milestone not above `days`; none below 3.
std::optional<int> milestoneForDays(int days);

struct MilestoneTier {
    QString arabic;
    std::array<QColor, 3> sky; // top to bottom
    QString title;
};
// The milestone's tier, or the fallback for any other value.
const MilestoneTier& tierFor(int milestone);

struct Star {
    QPointF centre;
    double radius;
    double opacity;
};
inline constexpr int starCount = 40;
// The same 40 dots on every paint, from a fixed linear congruential sequence
// (its products need 64 bits).
QList<Star> stars(const QSizeF& band);

} // namespace Milestones
