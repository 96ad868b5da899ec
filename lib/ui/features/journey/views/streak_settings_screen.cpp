/*
 * Builds a scrolling settings page from one snapshot of stored values and sends each change back
 * to the stores. The constructor draws the page from default values; _loadAll() then reads the
 * stores, replaces _values in one step and calls _rebuild(), which recreates the list. A switch or
 * strictness row starts a detached coroutine that writes through _store() and, on success, runs
 * _loadAll() again, so the redrawn page shows what was stored and not what was touched. These
 * coroutines can outlive the page, so they test a QPointer after waiting, before they use members.
 */
#include "ui/features/journey/views/streak_settings_screen.h"

#include "app/service_locator.h"
#include "data/repositories/notification_settings_repository.h"
#include "data/repositories/prayer_window_repository.h"
#include "data/services/navigation_service.h"
#include "data/services/refresh_service.h"
#include "data/services/user_profile_service.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/app_switch.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/max_width_body.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/settings_tile.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/core/widgets/toast_service.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/journey/views/cycle_management_screen.h"
#include "ui/features/journey/views/journey_widgets.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Used at 10 percent opacity behind the strictness explanation and at full strength for its icon.
// It is fixed and does not follow the theme.
constexpr QRgb kStreakInfoBlue = 0xFF0277BD;
constexpr QRgb kStreakToastGreen = 0xFF2E7D32;

// Looks the colours up on every call, so the next paint or rebuild after a theme change needs no
// cached copy refreshed here.
AppThemeColors streakSettingsColors(const QWidget* widget) { return ThemeProvider::of(widget)->colors(); }

QIcon streakToastIcon(const QString& glyph)
{
    return QIcon(QPixmap::fromImage(GlyphIcon::tinted(Glyph::named(glyph), GlyphStyle::regular, 20, Qt::white, 2)));
}

// The level is the value that is stored and compared; label and subtitle are display text, and
// icon is a glyph name resolved when the row paints.
struct StreakStrictnessOption {
    QString level;
    QString label;
    QString subtitle;
    QString icon;
};

// Built on first use and returned by reference, so each rebuild can loop over it without a copy.
// The list order is the order of the rows on the page.
const QList<StreakStrictnessOption>& streakStrictnessOptions()
{
    static const QList<StreakStrictnessOption> options = {
        {PrayerWindowRepository::strict, QStringLiteral("Strict Mode"), QStringLiteral("Only within prayer time windows"),
         QStringLiteral("lock-key")},
        {PrayerWindowRepository::flexible, QStringLiteral("Flexible Mode"), QStringLiteral("Warnings shown, but marking allowed"),
         QStringLiteral("warning")},
    };
    return options;
}

struct StreakWarningSwitch {
    // Must equal one of the strings compared in _toggleWarningNotif(). A kind that matches none of
    // them writes nothing, and _store() would still report success.
    QString kind;
    QString title;
    QString subtitle;
    // Pointer to member that picks the field this switch shows, so one loop can draw all the rows.
    bool StreakSettingsValues::*value;
};

// A further warning needs an entry here, a field in StreakSettingsValues, a read in _loadAll() and
// a branch in _toggleWarningNotif().
const QList<StreakWarningSwitch>& streakWarningSwitches()
{
    static const QList<StreakWarningSwitch> switches = {
        {QStringLiteral("sunnah"), QStringLiteral("Sunnah Reminder"), QStringLiteral("\"Have you prayed?\" – 20 min after azan"),
         &StreakSettingsValues::sunnahReminder},
        {QStringLiteral("qadha30"), QStringLiteral("30-min Qadha Warning"), QStringLiteral("Warns before prayer becomes Qadha"),
         &StreakSettingsValues::qadha30Warning},
        {QStringLiteral("qadha10"), QStringLiteral("10-min Qadha Warning"),
         QStringLiteral("Final warning before prayer becomes Qadha"), &StreakSettingsValues::qadha10Warning},
        {QStringLiteral("midnight"), QStringLiteral("Islamic Midnight Warning"),
         QStringLiteral("Warns before Isha becomes Qadha at Islamic midnight"), &StreakSettingsValues::midnightWarning},
    };
    return switches;
}

// One strictness level: icon, label and subtitle; the present level is framed and checked.
class StreakStrictnessRow final : public TapArea {
public:
    // Lays out only the texts and the check mark; paintEvent() draws the icon and the frame. A row
    // is not updated in place: _rebuild() makes a new one when the level changes.
    StreakStrictnessRow(const AppThemeColors& colors, const StreakStrictnessOption& option, bool selected, std::function<void()> onTap)
        : TapArea(std::move(onTap))
        , _colors(colors)
        , _selected(selected)
        , _icon(option.icon)
    {
        setObjectName(QStringLiteral("strictness_") + option.level);
        setAccessibleName(option.label);
        auto* row = new QHBoxLayout(this);
        // The left margin of 52 keeps the texts clear of the painted icon, which spans x = 16 to
        // 38, and leaves a gap of 14.
        row->setContentsMargins(52, 12, 14, 12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(StyledText::label(option.label, AppTypography::_base(selected ? 600 : 500, 15),
                                           selected ? colors.primary : colors.textPrimary));
        // "(Default)" follows the level a fresh install really gets.
        const QString subtitle = option.level == PrayerWindowRepository::defaultLevel()
            ? option.subtitle + QStringLiteral(" (Default)")
            : option.subtitle;
        texts->addWidget(StyledText::label(subtitle, AppTypography::_base(400, 12.5), colors.textSecondary,
                                           QStringLiteral("strictnessSubtitle"), true));
        row->addLayout(texts, 1);
        if (selected) {
            auto* check = new GlyphIcon(Glyph::named(QStringLiteral("check-circle")), 20);
            check->setColor(colors.primary);
            check->setFill(true);
            check->setObjectName(QStringLiteral("strictnessCheck"));
            row->addWidget(check);
        }
    }
    bool isSelected() const { return _selected; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (_selected)
            Painting::roundedBox(p, QRectF(rect()), 14, ColorUtils::withAlpha(_colors.primary, 0.10), _colors.primary, 1.5);
        else
            Painting::roundedBox(p, QRectF(rect()), 14, _colors.background);
        // Centres the icon vertically: in a row 60 high it starts at (60 - 22) / 2 = 19. Dividing
        // by 2.0 keeps the half pixel when the height is odd.
        GlyphIcon::paint(p, QRectF(16, (height() - 22) / 2.0, 22, 22), Glyph::named(_icon), GlyphStyle::regular,
                         _selected ? _colors.primary : _colors.textSecondary);
    }

private:
    // Held by value because painting happens after the constructor's reference, a local of
    // _rebuild(), has gone.
    AppThemeColors _colors;
    bool _selected;
    QString _icon;
};


} // namespace

// The header, scroll area and list layout are made once and stay; only the items inside
// _listLayout are replaced later. _rebuild() uses _scroll and _listLayout, so both must exist
// before the theme binding and the first rebuild.
StreakSettingsScreen::StreakSettingsScreen(Effects effects, QWidget* parent)
    : QWidget(parent)
    , _effects(std::move(effects))
{
    setObjectName(QStringLiteral("StreakSettingsScreen"));
    _header = new AppHeaderBand(QStringLiteral("Streak & Tracking"), QStringLiteral("Prayer rhythm, on your terms"),
                                {QColor(0xFF10131C), QColor(0xFF2A1B3D), QColor(0xFF5A2E2E)});
    _header->setWatermark(QStringLiteral("نَبْض"));
    _list = new QWidget;
    _listLayout = new QVBoxLayout(_list);
    _scroll = transparentScrollArea(_list);
    stackUnderHeader(this, { _header }, _scroll);
    // The rows take their colours when they are created, so a theme change reaches them by
    // building them again.
    new ThemeBinding(this, [this] { _rebuild(); });
    _rebuild();
    // A constructor cannot co_await, so the load is handed to detached() and the page redraws
    // itself when the read is complete.
    detached(_loadAll(), QStringLiteral("streak settings load"));
}

void StreakSettingsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget can be shown many times, but the back button is set up only at the first. It waits
    // until then because whether the page can be popped depends on where it was placed, which the
    // constructor cannot know.
    if (_started)
        return;
    _started = true;
    _header->showBackWhenPoppable(this);
}

void StreakSettingsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The side insets are worked out from this widget's size, so a resize needs new ones.
    // _rebuild() recomputes them and puts the scroll position back.
    _rebuild();
}

void StreakSettingsScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), streakSettingsColors(this).background);
}

// Collects the values in a local copy and publishes them only when every read has succeeded, so
// the page cannot show a mix of old and new settings.
QCoro::Task<> StreakSettingsScreen::_loadAll()
{
    // Becomes null when the page is deleted, which can happen during any of the waits below.
    const QPointer<StreakSettingsScreen> self(this);
    // Lives in the coroutine frame, so it lasts through the awaits even if the page does not.
    NotificationSettingsRepository notifications;
    const std::shared_ptr<PrayerWindowRepository> windows = sl.get<PrayerWindowRepository>();
    StreakSettingsValues read;
    bool failed = false;
    try {
        read.female = co_await UserProfileService::isFemale();
        read.cycleTracking = co_await UserProfileService::isCycleTrackingEnabled();
        read.streakTracking = co_await UserProfileService::isStreakTrackingEnabled();
        read.strictness = co_await windows->getStrictnessLevel();
        read.sunnahReminder = co_await notifications.isSunnahReminderEnabled();
        read.qadha30Warning = co_await notifications.isQadha30mWarningEnabled();
        read.qadha10Warning = co_await notifications.isQadha10mWarningEnabled();
        read.midnightWarning = co_await notifications.isMidnightWarningEnabled();
    } catch (...) {
        failed = true;
    }
    // Tested before the failure flag, because showing the failure needs a living page too.
    if (!self)
        co_return;
    if (failed) {
        // The page keeps what it showed rather than guessing.
        _showFailure();
        co_return;
    }
    _values = read;
    // Set by the first complete read and not reset here, so it stays true when a later read fails.
    _loaded = true;
    _rebuild();
}

// Static, with the effects passed in, so that it can run after the page has gone. Each callback is
// optional and tested first, since calling an empty std::function throws std::bad_function_call.
void StreakSettingsScreen::_reschedule(const Effects& effects)
{
    if (effects.reschedulePhone)
        effects.reschedulePhone();
    else
        qInfo().noquote() << "Streak settings: phone notification rescheduling skipped; this window plans none";
    if (effects.replanDesktopAlerts)
        effects.replanDesktopAlerts();
}

void StreakSettingsScreen::_showFailure()
{
    ToastService::show(this, QStringLiteral("Could not save this setting. Please try again."), streakSettingsColors(this).error,
                       streakToastIcon(QStringLiteral("warning-circle")));
}

// Each action writes first; a failed write ends it there, so the page keeps
// showing what is stored and says so instead of passing the error on.
QCoro::Task<bool> StreakSettingsScreen::_store(QCoro::Task<> write)
{
    // Only the toast depends on the page still being there. The result is returned either way, so
    // that the caller can finish its work outside the page.
    const QPointer<StreakSettingsScreen> self(this);
    bool failed = false;
    try {
        // Moved because a QCoro task cannot be copied. Awaiting it inside the try block is what
        // brings its exception here.
        co_await std::move(write);
    } catch (...) {
        failed = true;
    }
    if (failed && self)
        _showFailure();
    co_return !failed;
}

// After the write and reload come the home refresh, the toast, the rescheduling and the move to
// home. Only the steps that use this page depend on self; the others run even if it has closed,
// because the stored value has already changed.
QCoro::Task<> StreakSettingsScreen::_toggleStreakTracking(bool value)
{
    const QPointer<StreakSettingsScreen> self(this);
    // Copied before the first co_await, because _effects is destroyed with the page while
    // _reschedule() may still have to run.
    const Effects effects = _effects;
    if (!co_await _store(UserProfileService::setStreakTrackingEnabled(value)))
        co_return;
    if (self)
        co_await _loadAll();
    RefreshService::instance().triggerRefresh(QString::fromLatin1(RefreshTopics::home));
    // _loadAll() has waited as well, so the earlier check no longer holds and self is tested
    // again.
    if (self)
        ToastService::show(this, value ? QStringLiteral("Streak tracking enabled") : QStringLiteral("Streak tracking disabled"),
                           streakSettingsColors(this).primary, streakToastIcon(value ? QStringLiteral("check-circle") : QStringLiteral("info")));
    _reschedule(effects);
    // Kept last because leaving for home may remove this page; nothing after it uses a member.
    NavigationService::navigateTo(QStringLiteral("home"));
}

// The level is taken by value because the toast needs it after several waits, when a caller's
// reference might no longer be valid. This change refreshes home but replans no notifications.
QCoro::Task<> StreakSettingsScreen::_updatePrayerStrictness(QString level)
{
    const QPointer<StreakSettingsScreen> self(this);
    if (!co_await _store(sl.get<PrayerWindowRepository>()->setStrictnessLevel(level)))
        co_return;
    if (self)
        co_await _loadAll();
    RefreshService::instance().triggerRefresh(QString::fromLatin1(RefreshTopics::home));
    if (self)
        ToastService::show(this, StreakSettingsTexts::strictnessToast(level), streakSettingsColors(this).primary,
                           streakToastIcon(QStringLiteral("info")));
}

QCoro::Task<> StreakSettingsScreen::_toggleWarningNotif(QString kind, bool value)
{
    const QPointer<StreakSettingsScreen> self(this);
    const Effects effects = _effects;
    // A lambda coroutine reads its captures through the closure object, which may be gone when it
    // resumes. This one therefore captures nothing and takes kind and value as parameters, which
    // are copied into its frame, where the repository lives too.
    auto write = [](QString kind, bool value) -> QCoro::Task<> {
        NotificationSettingsRepository notifications;
        if (kind == QLatin1String("sunnah"))
            co_await notifications.setSunnahReminderEnabled(value);
        else if (kind == QLatin1String("qadha30"))
            co_await notifications.setQadha30mWarningEnabled(value);
        else if (kind == QLatin1String("qadha10"))
            co_await notifications.setQadha10mWarningEnabled(value);
        else if (kind == QLatin1String("midnight"))
            co_await notifications.setMidnightWarningEnabled(value);
    };
    if (!co_await _store(write(kind, value)))
        co_return;
    if (self)
        co_await _loadAll();
    // Runs after the write, so that whatever is planned again can read the new value, and without
    // a self check, because it uses only the copied effects.
    _reschedule(effects);
}

// Nothing outside the page is told of this change, so the coroutine can stop as soon as the page
// has gone.
QCoro::Task<> StreakSettingsScreen::_toggleCycleTracking(bool value)
{
    const QPointer<StreakSettingsScreen> self(this);
    if (!co_await _store(UserProfileService::setCycleTrackingEnabled(value)))
        co_return;
    if (!self)
        co_return;
    co_await _loadAll();
    // Only switching on is announced; after switching off, the rebuilt page is the only reply.
    if (value && self)
        ToastService::show(this, QStringLiteral("Cycle tracking enabled. Streak freezes during cycle."), QColor::fromRgba(kStreakToastGreen),
                           streakToastIcon(QStringLiteral("check-circle")));
}

void StreakSettingsScreen::_openCycleManagement()
{
    // Does nothing when the page is not inside a Navigator. The push is detached because a click
    // handler cannot wait for it.
    if (Navigator* navigator = Navigator::of(this))
        detached(navigator->push(Route::page(new CycleManagementScreen, {QStringLiteral("CycleManagementScreen"), {}})),
                 QStringLiteral("rest period page"));
}

// Discards the rows and creates them again from _values and the present colours. The shows...()
// tests decide which sections exist, so a change that hides a section needs no code of its own.
void StreakSettingsScreen::_rebuild()
{
    const AppThemeColors colors = streakSettingsColors(this);
    // Read before the rows are removed, because emptying the list can shrink the scroll range and
    // lose the user's place.
    const int scrolled = _scroll->verticalScrollBar()->value();
    retireLayoutItems(_listLayout);
    const QMarginsF insets = centeredInsets(this, 18, 18, 40);
    _listLayout->setContentsMargins(insets.toMargins());
    _listLayout->setSpacing(12);

    _listLayout->addWidget(journeySectionLabel(colors, QStringLiteral("Prayer Streak"), QStringLiteral("نبض")));
    // The callback cannot wait, so it passes the coroutine to detached(), as the page's other
    // controls do.
    _listLayout->addWidget(SettingsTile::toggle(colors, QStringLiteral("flame"), QStringLiteral("Streak & Tracking"),
        QStringLiteral("Track prayer streaks and mark prayers"), _values.streakTracking,
        [this](bool value) { detached(_toggleStreakTracking(value), QStringLiteral("streak tracking switch")); },
        GlyphStyle::fill));

    if (_values.showsStrictness()) {
        _listLayout->addWidget(journeySectionLabel(colors, QStringLiteral("Prayer Time Strictness"), QStringLiteral("حَزْم")));
        auto* card = new JourneyBox(colors.backgroundCard, 18);
        card->setObjectName(QStringLiteral("strictnessCard"));
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(10);
        auto* top = new QHBoxLayout;
        top->setSpacing(10);
        auto* clock = new GlyphIcon(Glyph::named(QStringLiteral("clock")), 22);
        clock->setColor(colors.primary);
        top->addWidget(clock, 0, Qt::AlignTop);
        auto* titles = new QVBoxLayout;
        titles->setSpacing(2);
        titles->addWidget(StyledText::label(QStringLiteral("Time Windows"), AppTypography::_base(700, 15), colors.textPrimary));
        titles->addWidget(StyledText::label(QStringLiteral("Control when prayers can be marked"), AppTypography::_base(400, 12.5),
                                            colors.textSecondary));
        top->addLayout(titles, 1);
        column->addLayout(top);
        // A row is selected when its level equals the stored one. If the stored level matches no
        // option, no row is marked.
        for (const StreakStrictnessOption& option : streakStrictnessOptions()) {
            const QString level = option.level;
            column->addWidget(new StreakStrictnessRow(colors, option, _values.strictness == level, [this, level] {
                detached(_updatePrayerStrictness(level), QStringLiteral("prayer strictness"));
            }));
        }
        auto* explanation = new JourneyBox(ColorUtils::withAlpha(QColor::fromRgba(kStreakInfoBlue), 0.10), 12);
        auto* line = new QHBoxLayout(explanation);
        line->setContentsMargins(12, 10, 12, 10);
        line->setSpacing(10);
        auto* info = new GlyphIcon(Glyph::named(QStringLiteral("info")), 18);
        info->setColor(QColor::fromRgba(kStreakInfoBlue));
        line->addWidget(info, 0, Qt::AlignTop);
        // The text is chosen by the stored level, so it changes with the rebuild that follows a
        // new choice.
        line->addWidget(StyledText::label(StreakSettingsTexts::strictnessExplanation(_values.strictness),
                                          AppTypography::_base(400, 12.5), colors.textSecondary,
                                          QStringLiteral("strictnessExplanation"), true), 1);
        column->addWidget(explanation);
        _listLayout->addWidget(card);
    }

    if (_values.showsWarnings()) {
        _listLayout->addWidget(journeySectionLabel(colors, QStringLiteral("Warning Notifications"), QStringLiteral("تَنْبِيه")));
        auto* card = new JourneyBox(colors.backgroundCard, 18);
        card->setObjectName(QStringLiteral("warningsCard"));
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(16, 8, 16, 8);
        for (const StreakWarningSwitch& warning : streakWarningSwitches()) {
            auto* row = new QHBoxLayout;
            row->setContentsMargins(0, 8, 0, 8);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(StyledText::label(warning.title, AppTypography::_base(600, 15), colors.textPrimary));
            texts->addWidget(StyledText::label(warning.subtitle, AppTypography::_base(400, 12.5), colors.textSecondary, {}, true));
            row->addLayout(texts, 1);
            const QString kind = warning.kind;
            // Applies the pointer to member: for the qadha10 entry this reads
            // _values.qadha10Warning.
            auto* toggle = new AppSwitch(_values.*(warning.value), [this, kind](bool value) {
                detached(_toggleWarningNotif(kind, value), QStringLiteral("warning switch"));
            });
            // The visible title is a separate label, so the switch needs its own name for screen
            // readers.
            toggle->setAccessibleName(warning.title);
            row->addWidget(toggle, 0, Qt::AlignVCenter);
            column->addLayout(row);
        }
        _listLayout->addWidget(card);
    }

    if (_values.showsCycleSection()) {
        _listLayout->addWidget(journeySectionLabel(colors, QStringLiteral("Cycle Tracking"), QStringLiteral("رِفْق")));
        _listLayout->addWidget(SettingsTile::toggle(colors, QStringLiteral("pause"), QStringLiteral("Cycle Tracking"),
            QStringLiteral("Freeze streak during menstrual cycle"), _values.cycleTracking,
            [this](bool value) { detached(_toggleCycleTracking(value), QStringLiteral("cycle tracking switch")); },
            GlyphStyle::fill));
        // Nested in the cycle section, so the link appears only when both tests pass.
        if (_values.showsCycleManagement()) {
            // Leads to the rest-period page.
            SettingsTile* manage = SettingsTile::link(colors, QStringLiteral("calendar"), QStringLiteral("Manage Cycle Periods"),
                QStringLiteral("Add, edit, or remove cycle dates"), [this] { _openCycleManagement(); });
            manage->setObjectName(QStringLiteral("manageCyclePeriods"));
            _listLayout->addWidget(manage);
        }
    }
    // Takes up spare height, so the cards stay at the top of a tall window.
    _listLayout->addStretch();
    // QScrollBar limits the value to its range, so an offset that is now too large ends at the
    // bottom.
    _scroll->verticalScrollBar()->setValue(scrolled);
}
