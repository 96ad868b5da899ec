/*
 * Computes the desktop colours from the active theme and brightness. One theme id gets hand-made
 * palettes that take just the primary from its set; the others are derived from their set, with
 * accent, primary and error shifted until they read on the card. Both routes are plain
 * calculations without stored state, so a theme change needs a new palette.
 */
#include "ui/core/theme/desktop_palette.h"

#include "providers/theme_provider.h"
#include "ui/core/theme/color_utils.h"

namespace {

using ColorUtils::lerp;
using ColorUtils::luminance;
using ColorUtils::withAlpha;


QColor argb(QRgb value) { return QColor::fromRgba(value); }

// The default theme's two hand-made palettes; only its primary comes from the set.
DesktopPalette emeraldTeal(bool isDark, QColor p)
{
    // The dark set's primary 0x1A6B6D has a luminance of about 0.12, so it is mixed 28% towards
    // white and becomes 0x5A9496. The light primary 0x0A4D4E is dark enough to pass unchanged.
    if (isDark && luminance(p) < 0.2)
        p = lerp(p, ColorUtils::white, 0.28);
    if (!isDark && luminance(p) > 0.35)
        p = lerp(p, ColorUtils::black, 0.35);
    DesktopPalette r;
    r.isDark = isDark;
    r.positive = p;
    if (isDark) {
        r.base = argb(0xFF0B110F);
        r.sidebar = argb(0xFF0E1512);
        r.card = argb(0xFF131C18);
        r.raised = argb(0xFF1A2520);
        r.fill = withAlpha(ColorUtils::white, 0.06);
        r.line = withAlpha(ColorUtils::white, 0.07);
        r.lineStrong = withAlpha(ColorUtils::white, 0.14);
        r.text = argb(0xFFEEF2EC);
        r.text2 = argb(0xFFA3B0A8);
        r.text3 = argb(0xFF7A8880);
        r.highlight = argb(0xFFE3C07E);
        r.highlightSoft = withAlpha(argb(0xFFE3C07E), 0.1);
        r.onHighlight = argb(0xFF0B110F);
        r.positiveStrong = lerp(p, ColorUtils::white, 0.45);
        r.positiveSoft = withAlpha(p, 0.16);
        r.negative = argb(0xFFF0A79B);
    } else {
        const QColor ink = argb(0xFF16201B);
        r.base = argb(0xFFF4F1E9);
        r.sidebar = argb(0xFFECE8DD);
        r.card = argb(0xFFFFFFFF);
        r.raised = argb(0xFFFAF8F3);
        r.fill = withAlpha(ink, 0.06);
        r.line = withAlpha(ink, 0.08);
        r.lineStrong = withAlpha(ink, 0.16);
        r.text = ink;
        r.text2 = argb(0xFF56635B);
        r.text3 = argb(0xFF6F7A72);
        r.highlight = argb(0xFF8A6528);
        r.highlightSoft = withAlpha(argb(0xFF9C7433), 0.1);
        r.onHighlight = argb(0xFFFFFFFF);
        r.positiveStrong = p;
        r.positiveSoft = withAlpha(p, 0.12);
        r.negative = argb(0xFF9C3F35);
    }
    return r;
}

DesktopPalette derived(bool d, const AppThemeColors& set)
{
    DesktopPalette r;
    r.isDark = d;
    // The card comes first because the readable colours below are measured against it, and
    // highlight must be set before onHighlight reads it.
    r.card = set.backgroundCard;
    r.highlight = DesktopPalette::_readableOn(set.accent, r.card);
    r.positive = DesktopPalette::_readableOn(set.primary, r.card);
    r.positiveStrong = r.positive;
    // Strictly greater here, while _readableOn picks black at ≥ 0.18.
    r.onHighlight = DesktopPalette::_contentOn(luminance(r.highlight));
    r.base = set.background;
    r.sidebar = set.surface;
    // The raw primary, not the contrast-adjusted positive.
    r.raised = lerp(r.card, set.primary, d ? 0.12 : 0.05);
    r.fill = withAlpha(set.primary, d ? 0.18 : 0.10);
    r.text = set.textPrimary;
    r.line = withAlpha(r.text, d ? 0.11 : 0.08);
    r.lineStrong = withAlpha(r.text, d ? 0.22 : 0.16);
    r.text2 = set.textSecondary;
    r.text3 = set.textTertiary;
    r.highlightSoft = withAlpha(r.highlight, d ? 0.16 : 0.10);
    r.positiveSoft = withAlpha(r.positive, d ? 0.16 : 0.12);
    r.negative = DesktopPalette::_readableOn(set.error, r.card);
    return r;
}

} // namespace

QColor DesktopPalette::_readableTarget(double backgroundLuminance) { return backgroundLuminance >= 0.18 ? ColorUtils::black : ColorUtils::white; }
bool DesktopPalette::_reads(double contrast) { return contrast >= 4.5; }
QColor DesktopPalette::_contentOn(double highlightLuminance) { return highlightLuminance > 0.18 ? ColorUtils::black : ColorUtils::white; }

QColor DesktopPalette::_readableOn(const QColor& color, const QColor& background)
{
    const QColor target = _readableTarget(luminance(background));
    // Moves towards the target in 5% steps and stops at the first that reads, keeping as much of
    // the hue as possible. Step 0 is the colour itself, step 20 the target.
    for (int i = 0; i <= 20; ++i) {
        const QColor candidate = lerp(color, target, i / 20.0);
        if (_reads(ColorUtils::contrast(candidate, background)))
            return candidate;
    }
    return target;
}

DesktopPalette DesktopPalette::resolve(bool isDark, const AppThemeColors& colors, const QString& themeId)
{
    if (themeId == QLatin1String("emerald_teal"))
        return emeraldTeal(isDark, colors.primary);
    return derived(isDark, colors);
}

DesktopPalette DesktopPalette::of(const QWidget* context)
{
    const ThemeProvider* provider = ThemeProvider::of(context);
    const AppTheme& theme = provider->effectiveTheme();
    const bool dark = provider->isDarkMode();
    // The flag selects the colour set, while the id, shared by both brightnesses, selects how the
    // palette is made.
    return resolve(dark, dark ? theme.dark : theme.light, theme.id);
}
