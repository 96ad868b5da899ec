/*
 * Finds which milestone a number of days has reached and supplies the look of its celebration.
 * milestoneForDays yields a value from the list, and tierFor turns that value into texts and sky
 * colours, falling back to a general tier for values without a row. The star dots are computed
 * separately from a fixed seed and scale with the band they are drawn on.
 */
#include "ui/features/journey/view_models/milestones.h"

#include <QHash>

namespace Milestones {

std::optional<int> milestoneForDays(int days)
{
    std::optional<int> reached;
    // The list must stay in ascending order, because the last match wins: 45 days passes 3, 7, 14,
    // 21 and 30 and ends with 30.
    for (int milestone : all)
        if (milestone <= days)
            reached = milestone;
    return reached;
}

namespace {

MilestoneTier tier(const char* arabic, QRgb top, QRgb middle, QRgb bottom, const char* title)
{
    return {QString::fromUtf8(arabic), {QColor::fromRgba(top), QColor::fromRgba(middle), QColor::fromRgba(bottom)},
            QString::fromUtf8(title)};
}

const QHash<int, MilestoneTier>& tiers()
{
    // Built once on first use and kept for the life of the program, so the references tierFor
    // returns stay valid. The keys mirror the milestone list; a milestone added there without a
    // row here gets the fallback tier.
    static const QHash<int, MilestoneTier> table = {
        {3, tier("أُولَى الخُطُوَات", 0xFF0A0F2E, 0xFF232A63, 0xFFC97B8B, "First Steps")},
        {7, tier("أُسْبُوع كَامِل", 0xFF0A0F2E, 0xFF232A63, 0xFFC97B8B, "One Week Strong")},
        {14, tier("أُسْبُوعَان", 0xFF161B49, 0xFF3D3E7A, 0xFFC97B8B, "Two Weeks In")},
        {21, tier("ثَبَات", 0xFF1C2156, 0xFF4E4682, 0xFFC58A9A, "Three Weeks Steady")},
        {30, tier("شَهْر مُبَارَك", 0xFF232A63, 0xFF6E4A86, 0xFFC97B8B, "A Month, Mashallah")},
        {60, tier("شَهْرَان", 0xFF283266, 0xFF5F6193, 0xFFD3A186, "Two Months of Devotion")},
        {90, tier("فَصْل كَامِل", 0xFF2A4573, 0xFF5E6E9E, 0xFFDDA477, "A Season of Salah")},
        {100, tier("مِائَة يَوْم", 0xFF2E5580, 0xFF5B7BA6, 0xFFE9B36A, "One Hundred Days")},
        {150, tier("قُوَّة وَثَبَات", 0xFF283F71, 0xFF5C5A8C, 0xFFE39F6E, "150 Days Strong")},
        {200, tier("مِائَتَا يَوْم", 0xFF212B5E, 0xFF574A7E, 0xFFDD8F63, "Two Hundred Days")},
        {250, tier("نُور مُتَواصِل", 0xFF1E2453, 0xFF503E70, 0xFFE08957, "250 Days of Light")},
        {300, tier("اسْتِمْرَار", 0xFF1B1D4C, 0xFF4A3768, 0xFFE38452, "300 Days of Consistency")},
        {365, tier("عَام كَامِل", 0xFF191547, 0xFF52356E, 0xFFE8934C, "A Year of Devotion")},
        {500, tier("خَمْسمِائَة يَوْم", 0xFF120E38, 0xFF3A2B54, 0xFFDE7A44, "500 Days of Devotion")},
        {730, tier("عَامَان", 0xFF0A0824, 0xFF281E3E, 0xFFCE6B3A, "Two Years with Velunor")},
        {1000, tier("أَلْف يَوْم", 0xFF04060D, 0xFF1F2A52, 0xFFD4AF37, "A Thousand Days")},
    };
    return table;
}

} // namespace

const MilestoneTier& tierFor(int milestone)
{
    static const MilestoneTier fallback = tier("بِدَايَة طَيِّبَة", 0xFF0A0F2E, 0xFF232A63, 0xFFC97B8B, "A Beautiful Start");
    const auto found = tiers().constFind(milestone);
    return found == tiers().cend() ? fallback : *found;
}

QList<Star> stars(const QSizeF& band)
{
    // s × 1103515245 overflows 32 bits; the low 31 bits of the 64-bit product are kept.
    const auto next = [](quint64 s) { return (s * 1103515245ULL + 12345ULL) & 0x7FFFFFFFULL; };
    const auto unit = [](quint64 v) { return double(v) / 2147483647.0; };
    QList<Star> dots;
    dots.reserve(starCount);
    quint64 s = 19;
    for (int i = 0; i < starCount; ++i) {
        const quint64 s1 = next(s);
        const quint64 s2 = next(s1);
        const quint64 s3 = next(s2);
        const quint64 s4 = next(s3);
        // The dots span the full width but only the upper 80 percent of the height, so a band 200
        // high has none below 160. Radii run from 0.4 to 1.4 and opacities from 0.2 to 0.7.
        dots.append({QPointF(unit(s1) * band.width(), unit(s2) * band.height() * 0.8), unit(s3) + 0.4, unit(s4) * 0.5 + 0.2});
        // Continuing from the fourth draw gives the next star fresh values; without this all the
        // dots would coincide.
        s = s4;
    }
    return dots;
}

} // namespace Milestones
