#pragma once

#include "ui/features/desktop/view_models/today_view_model.h"

#include <QDateTime>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

// What the Today page shows, decided from the view model and one reading of the
// clock, so every text of one update agrees and each rule can be tested
// without widgets.
namespace TodayPage {

enum class State { loading, reconnect, schedule };
State stateOf(const TodayViewModel& vm);

// Geometry of the schedule for the page's available area.
struct Layout {
    int pageHeight = 0;
    bool scrolls = false;
    int margin = 0;
    int contentWidth = 0;
    bool showInfoRow = false;
    bool operator==(const Layout&) const = default;
};
constexpr int kMinPageHeight = 600;
constexpr int kMaxContentWidth = 1200;
constexpr int kTopMargin = 18;
constexpr int kBottomMargin = 24;
Layout layoutFor(QSize available);
// The sunrise card needs a wide row.
constexpr int kSunriseCardMinRowWidth = 900;

enum class CardState { passed, now, next, upcoming };

struct Fact {
    QString glyph;
    QString text;
    bool operator==(const Fact&) const = default;
};

struct Progress {
    double fraction = 0;
    QString start;  // "Sunrise 6:30"
    QString middle; // "42%"
    QString end;    // "Dhuhr 12:30"
    bool operator==(const Progress&) const = default;
};

struct Countdown {
    QString hms;
    QString until;
    std::optional<Progress> progress;
    QString accessibleLabel;
    bool operator==(const Countdown&) const = default;
};

struct Card {
    QString name;
    QString displayName;
    QString arabic;
    CardState state = CardState::upcoming;
    QString chip;
    QString hm;
    QString meridiem;
    QString accessibleLabel;
    bool operator==(const Card&) const = default;
};

struct Stat {
    QString value;
    QString label;
    bool operator==(const Stat&) const = default;
};

struct Moon {
    int day = 0;
    QString phaseName;
    QString detail;
    bool operator==(const Moon&) const = default;
};

struct ComingUp {
    QString title;
    QString date;
    QString chip;
    bool operator==(const ComingUp&) const = default;
};

struct Snapshot {
    State state = State::loading;
    QString reconnectMessage;

    QString dateLine;
    QString place;
    bool refreshEnabled = false;

    QString sceneName;
    QString skyLabel;
    bool horizonLight = false;
    QString pill;
    bool pillDot = false;
    QString eyebrow;
    QString nextName;
    QString nextArabic;
    QString begins;
    QList<Fact> facts;
    Countdown countdown;

    QList<Card> cards;
    std::optional<QList<Stat>> sunriseStats;
    std::optional<Moon> moon;
    std::optional<QList<ComingUp>> comingUp;

    bool operator==(const Snapshot&) const = default;
};

// The texts that change only with the day and the Hijri date; a page keeps
// one so its one-second updates skip the date formatting and the almanac.
class DayTexts {
public:
    const QString& dateLine(QDate day);
    const QList<ComingUp>& comingUp(QDate day, const HijriDateInfo& hijri);

private:
    std::optional<QDate> _dateLineDay;
    QString _dateLine;
    std::optional<std::pair<QDate, HijriDateInfo>> _comingUpKey;
    QList<ComingUp> _comingUp;
};

Snapshot snapshotOf(const TodayViewModel& vm, const QDateTime& now, DayTexts* dayTexts = nullptr);

// The pieces of the snapshot, apart so their rules can be pinned.
QString heroPill(const TodayViewModel& vm, const QDateTime& now);
CardState cardStateOf(const PrayerSlot& slot, const QString& nextPrayerName, const std::optional<PrayerSlot>& current);
QString chipText(CardState state, const PrayerSlot& slot, const std::optional<QDateTime>& nextPrayerTime,
                 const QDateTime& now);
// The time a card shows: the next prayer's own time when that is on another day, else the slot's.
QDateTime cardTime(CardState state, const PrayerSlot& slot, const std::optional<QDateTime>& nextPrayerTime);
std::optional<Progress> countdownProgress(const TodayViewModel& vm, const QDateTime& now);
// Lit share of the moon in whole percent on a Hijri day.
int moonPercent(int day);
QString moonPhaseName(int day);
// The Arabic name at the display name, else at the prayer's own name; empty when neither is known.
QString arabicPrayerName(const QString& displayName, const QString& name);

} // namespace TodayPage
