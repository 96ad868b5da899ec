/*
 * Lists the app's releases as cards, of which at most one is open. versions() holds the fixed
 * texts, newest first, and build() turns them into cards, telling each whether it is open and
 * whether it is the latest. A tap goes back through the card's callback to tapCard(), which
 * changes _expandedIndex and asks for a rebuild. Cards hold no open state that can change later:
 * their content is settled in the constructor, so showing another one means making the cards anew.
 */
#include "screens/whats_new_screen.h"

#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// One version: the head row always, the items only while open.
class VersionCard final : public TapArea {
public:
    // Builds the whole content once from the entry; the entry itself is not kept, while the
    // colours and the latest flag are stored for painting.
    VersionCard(const AppThemeColors& colors, const WhatsNewScreen::VersionEntry& entry, bool expanded, bool latest,
        std::function<void()> onTap)
        : TapArea(std::move(onTap))
        , _colors(colors)
        , _latest(latest)
    {
        // The full version text is part of the name, build number included, so "v1.1.3+25" and
        // "v1.1.3" give different names. Two entries with the same version would share one.
        setObjectName(QStringLiteral("versionCard_") + entry.version);
        setAccessibleName(entry.version);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 14, 16, 14);
        column->setSpacing(10);
        auto* head = new QHBoxLayout;
        head->setSpacing(10);
        auto* chip = StyledText::label(entry.version, AppTypography::_base(700, 13), Qt::white);
        // The colour goes into the style sheet as #RRGGBB, the form name() gives by default.
        chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; padding: 3px 10px;").arg(colors.primary.name()));
        head->addWidget(chip);
        head->addWidget(StyledText::label(entry.month, AppTypography::_base(500, 13), colors.textSecondary));
        if (latest) {
            auto* tag = StyledText::label(QStringLiteral("Latest"), AppTypography::_base(700, 11), colors.primary, QStringLiteral("latestTag"));
            // The tint is the primary colour at 14 percent opacity. HexArgb is needed to carry it,
            // because the default form of name() drops the alpha.
            tag->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 2px 8px;")
                    .arg(ColorUtils::withAlpha(colors.primary, 0.14).name(QColor::HexArgb)));
            head->addWidget(tag);
        }
        // Takes up the spare width, which keeps the labels on the left and pushes the arrow to the
        // right edge.
        head->addStretch();
        // The arrow shows what a tap will do: up closes an open card, down opens a closed one.
        auto* chevron = new GlyphIcon(Glyph::named(expanded ? QStringLiteral("caret-up") : QStringLiteral("caret-down")), 18);
        chevron->setColor(colors.textTertiary);
        head->addWidget(chevron);
        column->addLayout(head);
        // A closed card ends here, with the head row as its whole layout, so it takes no height
        // for the items.
        if (!expanded)
            return;
        auto* divider = new QWidget;
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(ColorUtils::withAlpha(colors.textTertiary, 0.2).name(QColor::HexArgb)));
        column->addWidget(divider);
        for (const QString& item : entry.items) {
            auto* line = new QHBoxLayout;
            line->setSpacing(8);
            // Aligned to the top, so the bullet stays beside the first line when the item's text
            // is taller than one line.
            line->addWidget(StyledText::label(QStringLiteral("•"), AppTypography::_base(700, 14), colors.primary), 0, Qt::AlignTop);
            auto* text = StyledText::label(item, AppTypography::_base(400, 14), colors.textPrimary, QStringLiteral("versionItem"), true);
            // The stretch gives the text all the width the bullet leaves.
            line->addWidget(text, 1);
            column->addLayout(line);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset of 0.75 is half the 1.5 outline, so a line centred on the box's edge stays
        // inside the widget: a 300 by 60 card gets a box of 298.5 by 58.5. The other cards use the
        // same inset with no outline, which keeps the boxes equal in width.
        Painting::roundedBox(p, QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 16, _colors.backgroundCard,
            _latest ? _colors.primary : QColor(), _latest ? 1.5 : 0);
    }

private:
    // A copy, because painting happens long after the constructor's reference may have ended.
    AppThemeColors _colors;
    bool _latest;
};

} // namespace

WhatsNewScreen::WhatsNewScreen(QWidget* parent)
    : PhonePage(QStringLiteral("WhatsNewScreen"), QStringLiteral("What's New"), QStringLiteral("Latest features & improvements"),
          QStringLiteral("جَدِيد"), parent)
{
    // Started from this constructor and not from the base one: while the base is being
    // constructed, a virtual call would not yet reach this class's build().
    start();
}

// The reference stays valid for the rest of the program, so callers may hold it without copying
// the list.
const QList<WhatsNewScreen::VersionEntry>& WhatsNewScreen::versions()
{
    // Each entry is a version, a month and its items. Order matters: build() marks the first one
    // as the latest and _expandedIndex counts from the top, so a new release belongs at the front.
    static const QList<VersionEntry> entries{
        {QStringLiteral("v2.3.0+36"), QStringLiteral("September 2026"),
            {QStringLiteral("Spiritual Buddy - connect with a friend to nudge each other toward prayer"),
                QStringLiteral("Family Circle - share prayer nudges across your family group"),
                QStringLiteral("Bug fixes and stability improvements")}},
        {QStringLiteral("v2.2.0+35"), QStringLiteral("September 2026"),
            {QStringLiteral("Track your Quran reading with a new daily streak, right alongside your prayer streak"),
                QStringLiteral("New achievements for Quran, Duas, Hadith, Tasbih, Qibla, and more"),
                QStringLiteral("Enhanced widgets with a refreshed design"),
                QStringLiteral("Clearer, more accurate Quran text rendering"),
                QStringLiteral("More accurate Hijri calendar dates"), QStringLiteral("Bug fixes and stability improvements")}},
        {QStringLiteral("v2.1.0+32"), QStringLiteral("August 2026"),
            {QStringLiteral("Choose your own azan sound - upload a custom recording instead of the default azan"),
                QStringLiteral("Quran and Duas & Adhkar now work fully offline - no connection needed to read"),
                QStringLiteral("More accurate Hijri calendar dates, kept in sync automatically in the background"),
                QStringLiteral("Fixed prayer streak occasionally resetting after updating the app"),
                QStringLiteral("Bug fixes and stability improvements")}},
        {QStringLiteral("v1.1.3+25"), QStringLiteral("June 2026"),
            {QStringLiteral("Auto-detect your city and country using GPS - one tap on the location screen and you're set"),
                QStringLiteral("Sri Lanka users: GPS automatically maps you to the nearest district for accurate prayer times"),
                QStringLiteral("Prayer times now auto-update when you travel to a different city - a prompt asks before switching"),
                QStringLiteral("Fixed Google Sign-In hanging on Android after selecting an account"),
                QStringLiteral("Faster sign-in - the home screen no longer waits on background housekeeping")}},
        {QStringLiteral("v1.1.3"), QStringLiteral("June 2026"),
            {QStringLiteral("Widgets now stay accurate for up to 7 days without opening the app"),
                QStringLiteral("Widget countdown and prayer times no longer go stale overnight"),
                QStringLiteral("Added Community section - submit feature requests, upvote ideas, and get notified when your request is upvoted"),
                QStringLiteral("iOS: Full widget overhaul - Next Prayer Small & Medium, All Prayers, and Prayer Schedule redesigned"),
                QStringLiteral("iOS: New Lock Screen Ring and All Prayers lock screen widgets"),
                QStringLiteral("iOS: Next Prayer Medium widget with its own independent config and display mode"),
                QStringLiteral("iOS: White accent color option added to all widgets"),
                QStringLiteral("Donate screen now shows a clear message with a retry option if products fail to load"),
                QStringLiteral("Fixed Google Sign-In on iOS"), QStringLiteral("Bug fixes and stability improvements")}},
        {QStringLiteral("v1.1.2"), QStringLiteral("May 2026"),
            {QStringLiteral("New Prayer Time Widget Design D with live ring progress indicator"),
                QStringLiteral("Fixed live countdown falling back to static text after prayer transitions"),
                QStringLiteral("Widget countdown now ticks with seconds even when the app is closed"),
                QStringLiteral("Fixed widget configuration issues for Design A"),
                QStringLiteral("Added tomorrow's prayer times fallback so widgets stay accurate overnight")}},
        {QStringLiteral("v1.1.1"), QStringLiteral("March 2026"),
            {QStringLiteral("Added Prayer Time Widget Design C (bar style)"),
                QStringLiteral("Glass theme variants for prayer widgets (glass light & glass dark)"),
                QStringLiteral("Improved widget update speed and reliability"),
                QStringLiteral("Bug fixes for notification scheduling on some devices")}},
        {QStringLiteral("v1.1.0"), QStringLiteral("January 2026"),
            {QStringLiteral("Hijri Date widget"), QStringLiteral("Daily Dua widget"), QStringLiteral("Names of Allah widget"),
                QStringLiteral("Travel Mode with Qasr & Jam'u prayer guidance"),
                QStringLiteral("Cycle tracking - streak is preserved during menstrual cycle periods"),
                QStringLiteral("Improved prayer calculation accuracy")}},
        {QStringLiteral("v1.0.0"), QStringLiteral("October 2025"),
            {QStringLiteral("Initial release of Velunor"), QStringLiteral("Accurate prayer times based on your location"),
                QStringLiteral("Azan notifications for all five prayers"), QStringLiteral("Prayer streak tracking and achievements"),
                QStringLiteral("Home screen prayer time widgets"), QStringLiteral("Nearby masjids finder"),
                QStringLiteral("Daily Hadith and Dua content")}},
    };
    return entries;
}

// Keeps at most one card open, since a single index is all that is stored.
void WhatsNewScreen::tapCard(int index)
{
    // With card 0 open, a tap on card 3 stores 3, which closes 0 and opens 3; a second tap on 3
    // stores -1, which matches no card and leaves all closed.
    _expandedIndex = index == _expandedIndex ? -1 : index;
    // Needed for the change to show, as the existing cards cannot open or close themselves.
    rebuild();
}

// Reads _expandedIndex afresh on each run, so it must be set before a rebuild is asked for.
void WhatsNewScreen::build(QVBoxLayout* body, const AppThemeColors& colors)
{
    const QList<VersionEntry>& entries = versions();
    // The callback copies the index, so it keeps its own card's number after the loop has moved
    // on. Capturing i by reference would leave it pointing at a variable that no longer exists.
    for (int i = 0; i < entries.size(); ++i)
        body->addWidget(new VersionCard(colors, entries[i], i == _expandedIndex, i == 0, [this, i] { tapCard(i); }));
}
