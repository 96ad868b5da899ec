/*
 * Builds the Preferences page from the settings view model and turns each control's change into a
 * call on that model, the theme provider or the menu-bar channel. Data flows one way: the model
 * signals a change, _refresh compares a snapshot of everything that shapes the page with the
 * previous one, and either rebuilds the whole control tree or only updates the offset steppers.
 * Theme, clock and menu-bar format changes lie outside the snapshot, so they rebuild directly.
 * Handlers start coroutines through detached and never wait; their outcome comes back as another
 * change signal. Controls are therefore short-lived, and no pointer to one should be kept across a
 * rebuild.
 */
#include "ui/features/desktop/views/settings_screen.h"

#include "app/service_locator.h"
#include "data/repositories/prayer_times_repository.h"
#include "data/repositories/smart_reminder_repository.h"
#include "data/services/app_log.h"
#include "data/services/calendar/ics_busy_time_source.h"
#include "domain/models/prayer_names.h"
#include "engine/guarded_zone.h"
#include "providers/theme_provider.h"
#include "screens/place_screen_kit.h"
#include "ui/core/theme/app_themes.h"
#include "ui/core/theme/desktop_type.h"
#include "ui/core/widgets/app_switch.h"
#include "ui/core/widgets/desktop_button.h"
#include "ui/core/widgets/desktop_card.h"
#include "ui/core/widgets/desktop_page.h"
#include "ui/core/widgets/desktop_segmented.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/core/widgets/wrap_layout.h"
#include "ui/features/desktop/services/desktop_clock.h"
#include "ui/features/desktop/services/desktop_status_area.h"
#include "ui/features/desktop/services/menubar_channel.h"
#include "ui/features/desktop/views/settings_widgets.h"
#include "ui/features/desktop/widgets/account_card.h"

#include <QAccessible>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

using SettingsUi::Group;
using SettingsUi::Row;

namespace {

// Separates groups within a column and also the two columns when they are stacked, so a narrow
// page reads as one evenly spaced list.
constexpr int kGroupGap = 22;
constexpr int kSettingsColumnGap = 24;

Glyph settingsGlyph(const char* name) { return Glyph::named(QString::fromLatin1(name)); }

// The small secondary button used at the end of a row. Callers hand over an empty function when
// the action must not run, for example while the model is busy.
DesktopButton* rowButton(const QString& label, std::function<void()> onPressed)
{
    auto* button = new DesktopButton(label, std::move(onPressed));
    button->setVariant(AppButtonVariant::secondary);
    button->setSize(AppButtonSize::small);
    return button;
}

// Lays its children in rows that wrap, `spacing` apart both ways.
QWidget* wrapOf(const QList<QWidget*>& items, int spacing)
{
    auto* box = new QWidget;
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* wrap = new WrapLayout(box, spacing, spacing);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (QWidget* item : items)
        wrap->addWidget(item);
    return box;
}

// Stacks the items from the top; the closing stretch takes spare height, so a column taller than
// its items does not spread them apart. The layout makes each item a direct child of the column,
// which groups() relies on.
QWidget* columnOf(const QList<QWidget*>& items, int spacing)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* item : items)
        layout->addWidget(item);
    layout->addStretch(1);
    return column;
}

// Holds the follow-up reminders' calendar source in being; shows nothing.
class SmartRemindersGroup final : public QWidget {
public:
    // Being a plain QWidget and not a Group, it is left out of groups(). Because it is hidden
    // explicitly, showing the surrounding content later does not reveal it. A new one is made on
    // each rebuild.
    SmartRemindersGroup()
    {
        setFixedSize(0, 0);
        // Hidden, so the column puts no second gap around it.
        setVisible(false);
        // An exception here would otherwise leave the constructor and abort the building of the
        // whole page, so it is logged and the page goes on without the calendar source.
        try {
            if (sl.isRegistered<SmartReminderRepository>() && sl.isRegistered<IcsBusyTimeSource>())
                sl.get<IcsBusyTimeSource>();
        } catch (const std::exception& error) {
            AppLog::w(QStringLiteral("Smart reminders unavailable"), error);
        }
    }
};

// A whole-step change of the menu-bar format; its store failure is only logged.
QCoro::Task<> storeMenubarFormat(MenubarTitleFormat format)
{
    // Caught inside the coroutine, so a failed store never reaches the detached caller. The page
    // does not redraw from here: it listens to the channel's formatNotifier.
    try {
        co_await MenubarChannel::setFormat(format);
    } catch (const std::exception& error) {
        AppLog::w(QStringLiteral("Could not store the menu-bar format"), error);
    }
}

} // namespace

// The list is built on the first call and lives as long as the program, so the returned reference
// stays valid. It must stay in ascending order, because nearestTextSize settles ties by meeting
// the smaller step first.
const QList<double>& SettingsScreen::textSizes()
{
    static const QList<double> sizes{0.8, 0.85, 0.9, 0.95, 1.0};
    return sizes;
}

double SettingsScreen::nearestTextSize(double scale)
{
    // For 0.87 the distances are 0.07, 0.02 and 0.03, so 0.85 wins. For 0.875 the steps 0.85 and
    // 0.9 are equally near and 0.85 stays; the 1e-9 margin keeps floating-point noise from
    // breaking such a tie. Scales outside the range land on the end steps: 0.5 gives 0.8 and 1.3
    // gives 1.0.
    double best = textSizes().first();
    for (const double size : textSizes()) {
        // Strictly nearer only: on a tie the smaller step, met first, stays.
        if (std::abs(size - scale) < std::abs(best - scale) - 1e-9)
            best = size;
    }
    return best;
}

// The model is a QObject child of the screen. Signals are connected before loading starts, so no
// change or completion of the load can be missed.
SettingsScreen::SettingsScreen(TodayViewModel* today, bool atAccount, SettingsServices services, QWidget* parent)
    : QWidget(parent), _model(new SettingsViewModel(today, std::move(services), this)), _atAccount(atAccount)
{
    setObjectName(QStringLiteral("settingsScreen"));
    _model->setContext(this);
    _body = new QWidget;
    // The body's own width decides the column count, not the window's, since the page around it
    // limits how wide the body gets. The filter is how the screen learns of those resizes.
    _body->installEventFilter(this);
    auto* bodyLayout = new QVBoxLayout(_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    _page = new DesktopPage(QStringLiteral("Preferences"),
                            QStringLiteral("Location, prayer times, reminders and how Velunor looks on this computer."),
                            _body, this);
    _page->setScrollable(true);
    _page->setMaxWidth(1200);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_page);

    // Colours are read while the controls are built, and a theme change leaves the snapshot equal,
    // so _refresh would do nothing. The same holds for the clock and menu-bar format below, which
    // is why all three call _rebuild.
    new ThemeBinding(this, [this] { _rebuild(); });
    connect(_model, &ChangeNotifier::changed, this, &SettingsScreen::_refresh);
    connect(&DesktopClock::use24Notifier(), &ChangeNotifier::changed, this, &SettingsScreen::_rebuild);
    connect(&MenubarChannel::formatNotifier(), &ChangeNotifier::changed, this, &SettingsScreen::_rebuild);
    // The zero timer puts the scroll off until control returns to the event loop, by which time
    // the content rebuilt by the load can have its geometry. With the screen as its context, the
    // timer does nothing if the screen is destroyed first.
    connect(_model, &SettingsViewModel::loaded, this, [this] {
        if (_atAccount)
            QTimer::singleShot(0, this, &SettingsScreen::_scrollToAccount);
    });
    // The snapshot starts empty and so differs from any real one: this call builds the first
    // content unless a binding above already has. The page thus shows the model's initial values
    // while the load is still running.
    _refresh();
    detached(_model->loadState(), QStringLiteral("Preferences load"));
    _model->followAccount();
    // The floating widgets have no controls on this desktop: the page only asks for their states.
    WindowsFloatingWidgetService::instance();
    for (const WindowsDesktopWidget kind : allWindowsDesktopWidgets())
        widgetState(kind);
}

WindowsWidgetState SettingsScreen::widgetState(WindowsDesktopWidget kind) const
{
    return _widgetStates.value(kind, WindowsWidgetState{});
}

// As a child, the model is deleted only in the QWidget base destructor, after this class's own
// members are gone. Disposing of it here happens while those members still exist.
SettingsScreen::~SettingsScreen() { _model->dispose(); }

// Searched for on every call instead of being stored; the result is null if the page holds no
// scroll area, which callers must check.
QScrollArea* SettingsScreen::scrollArea() const { return _page->findChild<QScrollArea*>(); }

QList<Group*> SettingsScreen::groups() const
{
    QList<Group*> out;
    if (!_content)
        return out;
    // The columns are found by the object names _buildContent gives them, so both places must
    // change together. Listing the left one first gives the reading order.
    for (QWidget* column : {_content->findChild<QWidget*>(QStringLiteral("settingsLeft")),
                            _content->findChild<QWidget*>(QStringLiteral("settingsRight"))}) {
        // Direct children only, so a group nested inside another control would not be counted as a
        // group of the page.
        if (column)
            out += column->findChildren<Group*>(QString(), Qt::FindDirectChildrenOnly);
    }
    return out;
}

bool SettingsScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Only crossing the limit matters: going from 979 to 980 rebuilds, going from 980 to 1100 does
    // nothing. The flag is stored before _refresh, so a resize caused by the rebuild itself finds
    // it up to date and does not start another one.
    if (watched == _body && event->type() == QEvent::Resize) {
        const bool two = _body->width() >= twoColumnWidth;
        if (two != _twoColumns) {
            _twoColumns = two;
            _refresh();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The snapshot _refresh compares. A model value that affects the page must be included here, or a
// change to it will not show until something else causes a rebuild.
SettingsScreen::Shape SettingsScreen::_currentShape() const
{
    Shape shape;
    shape.values = _model->values();
    // Emptied in every snapshot, so stepping an offset never counts as a change of shape.
    // Otherwise each press would replace the very stepper being pressed.
    shape.values.offsets.clear();
    shape.launchAtLogin = _model->launchAtLogin();
    shape.busy = _model->isBusy();
    shape.status = _model->statusText();
    shape.statusIsError = _model->statusIsError();
    shape.twoColumns = _twoColumns;
    shape.account = _model->accountCard();
    return shape;
}

// Runs on each model change and when the column count flips. A different snapshot means a full
// rebuild, which reads the current offsets anyway; an equal one leaves just the offsets to be
// brought up to date.
void SettingsScreen::_refresh()
{
    const Shape shape = _currentShape();
    if (shape != _shape) {
        _shape = shape;
        _rebuild();
        return;
    }
    // The keys are the lower-case prayer names that the model uses for offsets. The guarded
    // pointers turn null if a stepper has been deleted, hence the test.
    for (auto it = _steppers.cbegin(); it != _steppers.cend(); ++it) {
        if (it.value())
            it.value()->setValue(_model->offset(it.key()));
    }
}

void SettingsScreen::_rebuild()
{
    // Taken again because the theme, clock and format signals arrive here without passing through
    // _refresh. It must also come before the build, since the account card reads its state from
    // this snapshot.
    _shape = _currentShape();
    if (_content) {
        // The old view may hold the control whose press got us here.
        _body->layout()->removeWidget(_content);
        _content->hide();
        // Detached at once, so lookups beneath the page no longer find the old controls. With no
        // parent left to delete it, the deferred deletion on the next line is what frees it.
        _content->setParent(nullptr);
        _content->deleteLater();
    }
    // Cleared before the build, because _prayerTimesGroup fills the map again while the new
    // content is being made.
    _steppers.clear();
    _content = _buildContent();
    _body->layout()->addWidget(_content);
    // At once, not on the queued show: a control found right after a change is the new one.
    _content->show();
}

// Puts the optional status message on top and the groups below it, in one or two columns. It reads
// the model and palette afresh and gives the new tree to the body; _rebuild places and shows it.
QWidget* SettingsScreen::_buildContent()
{
    const DesktopPalette palette = DesktopPalette::of(this);
    auto* content = new QWidget(_body);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Reset first, so that without a message statusCard() returns null and not the previous card,
    // which may still be waiting for deletion.
    _statusCard = nullptr;
    if (const auto& text = _model->statusText()) {
        const bool error = _model->statusIsError();
        QLabel* label = PlaceScreenKit::label(*text, DesktopType::sans(12, std::nullopt, 500),
                                              error ? palette.negative : palette.positiveStrong);
        label->setWordWrap(true);
        auto* card = new DesktopCard(label);
        card->setObjectName(QStringLiteral("settingsStatus"));
        card->setAccessibleName(*text);
        card->setRadius(12);
        card->setBorderWidth(0);
        card->setPadding(QMargins(14, 10, 14, 10));
        // An error is filled with its own text colour at a tenth of full opacity, so the text
        // stays readable on it; other messages use the palette's soft positive colour.
        QColor fill = palette.negative;
        fill.setAlphaF(0.1);
        card->setColor(error ? fill : palette.positiveSoft);
        layout->addWidget(card);
        layout->addSpacing(18);
        _statusCard = card;
        // A live region: assistive technology reads a new message out, once.
        if (_announcedStatus != *text) {
            // The card is made anew on each rebuild, but the text remembered here outlives it.
            // Toggling a setting or the theme while the same message stands therefore does not
            // announce it again.
            _announcedStatus = *text;
            QAccessibleEvent announce(card, QAccessible::Alert);
            QAccessible::updateAccessibility(&announce);
        }
    }

    // The order of this list is both the order on screen and the order groups() reports.
    QWidget* left = columnOf({_accountGroupView(), _locationGroup(), _prayerTimesGroup(), _remindersGroup(),
                              new SmartRemindersGroup, _menuBarGroup()},
                             kGroupGap);
    left->setObjectName(QStringLiteral("settingsLeft"));
    QWidget* right = columnOf({_appearanceGroup()}, kGroupGap);
    right->setObjectName(QStringLiteral("settingsRight"));
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    // Equal stretch shares the width evenly, and top alignment keeps the shorter column from being
    // centred beside the longer one. In the single-column case the appearance group follows below
    // the others.
    if (_twoColumns) {
        grid->setHorizontalSpacing(kSettingsColumnGap);
        grid->addWidget(left, 0, 0, Qt::AlignTop);
        grid->addWidget(right, 0, 1, Qt::AlignTop);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
    } else {
        grid->setVerticalSpacing(kGroupGap);
        grid->addWidget(left, 0, 0);
        grid->addWidget(right, 1, 0);
    }
    layout->addLayout(grid);
    layout->addStretch(1);
    return content;
}

QWidget* SettingsScreen::_accountGroupView()
{
    auto* card = new AccountCard;
    // Prefers the snapshot that _rebuild has just taken, so what the card shows and what the next
    // _refresh compares are the same state. The model is asked directly only when no snapshot
    // exists.
    card->setState(_shape ? _shape->account : _model->accountCard());
    card->setBusy(_model->isBusy());
    card->setOnSignIn([this](SignInProvider provider) { detached(_model->signIn(provider), QStringLiteral("Sign in")); });
    card->setOnSignOut([this] { detached(_model->signOut(), QStringLiteral("Sign out")); });
    auto* group = new Group(QStringLiteral("Account"), card, this);
    _accountGroup = group;
    return group;
}

QWidget* SettingsScreen::_locationGroup()
{
    const SettingsValues& v = _model->values();
    const bool busy = _model->isBusy();
    // Takes the coroutine by value and moves it on, since a task cannot be copied. The button
    // handlers below capture this helper by copy because they outlive the function.
    const auto run = [this](QCoro::Task<> task, const char* what) { detached(std::move(task), QString::fromLatin1(what)); };
    // The empty function is spelled out as std::function so that both branches of the conditional
    // share a type; the lambda converts to it.
    auto* change = rowButton(QStringLiteral("Change city"), busy ? std::function<void()>() : [this, run] {
        run(_model->changeLocationManually(), "Change city");
    });
    auto* detect = rowButton(QStringLiteral("Use my location"), busy ? std::function<void()>() : [this, run] {
        run(_model->detectLocation(), "Use my location");
    });
    // Before a place is chosen, city and country are empty, and the row shows an invitation and an
    // explanation in their stead.
    return new Group(
        QStringLiteral("Location"),
        {new Row(settingsGlyph("map-pin"), v.city.isEmpty() ? QStringLiteral("Choose your location") : v.city,
                 v.country.isEmpty() ? QStringLiteral("Prayer times follow your location") : v.country, {change}, nullptr,
                 this),
         new Row(settingsGlyph("crosshair-simple"), QStringLiteral("Detect my location"),
                 QStringLiteral("Use this computer’s location to update prayer times"), {detect}, nullptr, this)},
        this);
}

QWidget* SettingsScreen::_prayerTimesGroup()
{
    const SettingsValues& v = _model->values();
    const bool busy = _model->isBusy();
    QList<Row*> rows;
    // One fixed row takes the place of both the calculation method and the Asr choice; the minute
    // adjustments and the time format follow in either case.
    if (_model->isSriLanka()) {
        rows << new Row(settingsGlyph("compass"), QStringLiteral("ACJU timetable"),
                        QStringLiteral("Sri Lanka uses the official timetable for your district, so there is no "
                                       "calculation method to choose."),
                        {}, nullptr, this);
    } else {
        // The condition groups as busy or no city, then the choice: the method can be changed only
        // when a city is set and nothing else is running.
        auto* change = rowButton(QStringLiteral("Change"), busy || v.city.isEmpty() ? std::function<void()>() : [this] {
            detached(_model->changeMethod(), QStringLiteral("Change method"));
        });
        rows << new Row(settingsGlyph("compass"), QStringLiteral("Calculation method"),
                        PrayerTimesRepository::getCalculationMethodName(v.method), {change}, nullptr, this);
        auto* asr = new DesktopSegmented({{false, QStringLiteral("Standard")}, {true, QStringLiteral("Hanafi")}},
                                         v.asrHanafi);
        // While the model is busy the control still shows the stored rule but has no handler, so a
        // click cannot start a second operation. The rebuild after the busy state ends attaches it
        // again.
        if (!busy)
            asr->setOnChanged([this](const QVariant& value) {
                detached(_model->setHanafiAsr(value.toBool()), QStringLiteral("Asr rule"));
            });
        rows << new Row(settingsGlyph("sun"), QStringLiteral("Asr time"),
                        QStringLiteral("Hanafi begins Asr later, when a shadow is twice as long."), {}, asr, this);
    }
    QList<QWidget*> steppers;
    for (const char* prayer : PrayerNames::daily) {
        const QString name = QString::fromLatin1(prayer);
        // Offsets are keyed in lower case, so "Dhuhr" is stored under "dhuhr". The map and the
        // handler must use this same key, as _refresh passes it back to the model. The prayer
        // alerts further down use the name as written.
        const QString key = name.toLower();
        // The handler sends a difference, not a new total, and is attached even while the model is
        // busy. _refresh then writes the model's offset into this same stepper.
        auto* stepper = new SettingsUi::OffsetStepper(name, _model->offset(key),
                                                      [this, key](int delta) { _model->nudge(key, delta); }, this);
        _steppers.insert(key, stepper);
        steppers << stepper;
    }
    rows << new Row(settingsGlyph("plus-minus"), QStringLiteral("Adjust times"),
                    QStringLiteral("Add or take away minutes to match your mosque."), {}, wrapOf(steppers, 8), this);
    // The selected value comes from DesktopClock and not from the model's values, which is why the
    // constructor listens to its notifier separately.
    auto* clock = new DesktopSegmented({{false, QStringLiteral("3:16 PM")}, {true, QStringLiteral("15:16")}},
                                       DesktopClock::use24(), [this](const QVariant& value) {
                                           detached(_model->setUse24(value.toBool()), QStringLiteral("Time format"));
                                       });
    rows << new Row(settingsGlyph("clock"), QStringLiteral("Time format"),
                    DesktopStatusArea::timeFormatSubtitle(DesktopStatusArea::available()), {}, clock, this);
    return new Group(QStringLiteral("Prayer times"), rows, this);
}

QWidget* SettingsScreen::_remindersGroup()
{
    const SettingsValues& v = _model->values();
    const bool busy = _model->isBusy();
    QList<Row*> rows;
    auto* master = new AppSwitch(v.notificationsEnabled);
    if (!busy)
        master->setOnChanged([this](bool on) {
            detached(_model->toggleNotifications(on), QStringLiteral("Prayer notifications"));
        });
    rows << new Row(settingsGlyph("bell"), QStringLiteral("Prayer notifications"),
                    QStringLiteral("Delivery also follows your desktop’s notification settings."), {master}, nullptr,
                    this);
    // With notifications off, only the master switch is listed. The flag is part of the snapshot,
    // so switching it rebuilds the page and brings the remaining rows in or takes them out.
    if (v.notificationsEnabled) {
        struct ReminderRow {
            const char* title;
            const char* subtitle;
        };
        // Rows pair with SettingsViewModel::reminderKeys() by position alone: row 2, the 10-minute
        // warning, drives the key at index 2. Reordering or adding to one list without the other
        // would attach a switch to the wrong reminder, and the loop's count of four must match
        // both.
        static const ReminderRow kReminderRows[] = {
            {"After prayer", "Ask whether you have prayed, 20 minutes after each prayer"},
            {"30-minute warning", "Remind you before the current prayer window closes"},
            {"10-minute warning", "A final reminder before the current prayer window closes"},
            {"Islamic midnight", "Remind you before the Isha window reaches Islamic midnight"},
        };
        for (int i = 0; i < 4; ++i) {
            const QString key = SettingsViewModel::reminderKeys().at(i);
            auto* toggle = new AppSwitch(_model->reminderOn(key));
            if (!busy)
                toggle->setOnChanged([this, key](bool on) {
                    detached(_model->toggleReminder(key, on), QStringLiteral("Reminder switch"));
                });
            rows << new Row(settingsGlyph("alarm"), QString::fromUtf8(kReminderRows[i].title),
                            QString::fromUtf8(kReminderRows[i].subtitle), {toggle}, nullptr, this);
        }
        QList<QWidget*> chips;
        for (const char* prayer : PrayerNames::daily) {
            const QString name = QString::fromLatin1(prayer);
            // Only the visible label changes for Dhuhr; the handler and the alert lookup keep
            // using the plain name, which is the key.
            const QString label = name == QStringLiteral("Dhuhr") ? QStringLiteral("Dhuhr / Jummah") : name;
            // Captured by the handler as it was when the chip was built: a chip built as on asks
            // for off, and the reverse.
            const bool on = _model->alertOn(name);
            std::function<void()> tap;
            if (!busy)
                tap = [this, name, on] { detached(_model->togglePrayerAlert(name, !on), QStringLiteral("Prayer alert")); };
            chips << new SettingsUi::PrayerToggleChip(label, on, std::move(tap), this);
        }
        rows << new Row(settingsGlyph("list-checks"), QStringLiteral("Alert me for"),
                        QStringLiteral("Choose which prayers ring"), {}, wrapOf(chips, 8), this);
        // Segment values travel as QVariant, so the enum goes in as an int and is cast back in the
        // handler.
        auto* sound = new DesktopSegmented({{int(WindowsAlertSound::system), QStringLiteral("System sound")},
                                            {int(WindowsAlertSound::shortAzan), QStringLiteral("Short Azan")},
                                            {int(WindowsAlertSound::silent), QStringLiteral("Silent")}},
                                           int(v.alertSound));
        if (!busy)
            sound->setOnChanged([this](const QVariant& value) {
                detached(_model->changeAlertSound(WindowsAlertSound(value.toInt())), QStringLiteral("Alert sound"));
            });
        rows << new Row(settingsGlyph("speaker-high"), QStringLiteral("Alert sound"),
                        QStringLiteral("Played with each prayer alert"), {}, sound, this);
        auto* test = rowButton(QStringLiteral("Send test"), busy ? std::function<void()>() : [this] {
            detached(_model->sendTestAlert(), QStringLiteral("Send test"));
        });
        rows << new Row(settingsGlyph("sparkle"), QStringLiteral("Test your setup"),
                        QStringLiteral("Sends one alert so you can check sound and focus settings"), {test}, nullptr,
                        this);
    }
    return new Group(QStringLiteral("Reminders"), rows, this);
}

QWidget* SettingsScreen::_menuBarGroup()
{
    const bool statusArea = DesktopStatusArea::available();
    QList<Row*> rows;
    // Having no value differs from being false: without one the row is left out, while false shows
    // the switch turned off.
    if (const auto& atLogin = _model->launchAtLogin()) {
        auto* toggle = new AppSwitch(*atLogin);
        if (!_model->isBusy())
            toggle->setOnChanged([this](bool on) {
                detached(_model->setLaunchAtLogin(on), QStringLiteral("Open at login"));
            });
        rows << new Row(settingsGlyph("rocket-launch"), QStringLiteral("Open at login"),
                        DesktopStatusArea::loginSubtitle(statusArea, false), {toggle},
                        nullptr, this);
    }
    // The choice goes straight to the menu-bar channel and not through the model, so it neither
    // captures the screen nor depends on the busy state. The labels are samples of each format,
    // not live times.
    auto* format = new DesktopSegmented(
        {{int(MenubarTitleFormat::nameCountdown), QStringLiteral("Asr · 11m")},
         {int(MenubarTitleFormat::countdown), QStringLiteral("0:11:27")},
         {int(MenubarTitleFormat::ring), QStringLiteral("Ring · 11m")},
         {int(MenubarTitleFormat::time), QStringLiteral("Asr 3:16 PM")}},
        int(MenubarChannel::format()), [](const QVariant& value) {
            detached(storeMenubarFormat(MenubarTitleFormat(value.toInt())), QStringLiteral("Menu bar format"));
        });
    format->setObjectName(QStringLiteral("settingsMenubarFormat"));
    // Without a status area the title shows nowhere: the control stays, disabled, with the reason.
    format->setEnabled(statusArea);
    rows << new Row(settingsGlyph("text-align-left"), DesktopStatusArea::formatTitle(statusArea),
                    statusArea ? QStringLiteral("The ring keeps Velunor visible when the top bar is crowded.")
                               : DesktopStatusArea::formatUnavailableReason(),
                    {}, format, this);
    // Closing the window keeps Velunor running for the alerts: this is the way out (as Ctrl+Q is).
    auto* quit = rowButton(QStringLiteral("Quit"), [this] { detached(_model->quit(), QStringLiteral("Quit Velunor")); });
    quit->setObjectName(QStringLiteral("settingsQuit"));
    quit->setAccessibleName(QStringLiteral("Quit Velunor"));
    rows << new Row(settingsGlyph("sign-out"), QStringLiteral("Quit Velunor"),
                    QStringLiteral("Prayer alerts and reminders stop until Velunor is opened again."), {quit}, nullptr,
                    this);
    return new Group(DesktopStatusArea::groupTitle(statusArea), rows, this);
}

QWidget* SettingsScreen::_appearanceGroup()
{
    const DesktopPalette palette = DesktopPalette::of(this);
    ThemeProvider* theme = ThemeProvider::of(this);
    // The handlers below outlive this function and might outlive the provider, so they hold a
    // guarded pointer and do nothing once it is null. With no provider at all, no theme tile is
    // selected and the text size starts from 0.8.
    const QPointer<ThemeProvider> provider(theme);
    auto* child = new QWidget;
    auto* layout = new QVBoxLayout(child);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Label, 10, control; fields 18 apart.
    const auto addField = [&](const QString& label, QWidget* control) {
        // The gap goes before every field except the first, so nothing extra appears above the
        // first label or below the last control.
        if (layout->count() > 0)
            layout->addSpacing(18);
        layout->addWidget(SettingsUi::fieldLabel(label, palette));
        layout->addSpacing(10);
        SettingsUi::addControl(layout, control);
    };

    QList<QWidget*> modes;
    for (const ThemeMode mode : {ThemeMode::system, ThemeMode::light, ThemeMode::dark}) {
        modes << new SettingsUi::ThemeTile(mode, theme && theme->themeMode() == mode, [provider, mode] {
            if (provider)
                provider->setThemeMode(mode);
        }, this);
    }
    addField(QStringLiteral("Theme"), wrapOf(modes, 12));

    QList<QWidget*> colours;
    for (const AppTheme& each : AppThemes::themes()) {
        const bool selected = theme && theme->currentTheme().id == each.id;
        // The capture copies the theme, although the loop variable is a reference, so the handler
        // does not depend on the list it came from.
        colours << new SettingsUi::ColorThemeTile(each, palette.isDark, selected, [provider, each] {
            if (provider)
                provider->setColorTheme(each);
        }, this);
    }
    addField(QStringLiteral("Color theme"), wrapOf(colours, 10));

    QList<DesktopSegmented::Segment> sizes;
    // Each "A" one step larger: 11, 13, 15, 17 and 19 points.
    for (int i = 0; i < textSizes().size(); ++i)
        sizes << DesktopSegmented::Segment{textSizes().at(i), QStringLiteral("A"), 11.0 + 2 * i};
    // The stored scale need not be one of the steps, so the nearest is highlighted: 0.92 selects
    // 0.9. This changes only what is shown; the scale is written when the user picks a segment.
    auto* textSize = new DesktopSegmented(sizes, nearestTextSize(theme ? theme->fontScale() : 0.8),
                                          [provider](const QVariant& value) {
                                              if (provider)
                                                  provider->setFontScale(value.toDouble());
                                          });
    // Every segment reads "A", so each gets a spoken name such as "Text size 85%". Rounding
    // matters because a product like 0.95 times 100 may fall just short of a whole number.
    // Segments are matched to steps by index.
    const QList<DesktopSegment*> segments = textSize->segmentViews();
    for (int i = 0; i < segments.size(); ++i)
        segments.at(i)->setAccessibleName(QStringLiteral("Text size %1%").arg(qRound(textSizes().at(i) * 100)));
    addField(QStringLiteral("Text size"), textSize);
    return new Group(QStringLiteral("Appearance"), child, this);
}

void SettingsScreen::_scrollToAccount()
{
    // A rebuild may have replaced or removed the group since the timer was set, so each link is
    // checked and the scroll is skipped if one is missing or the group is hidden.
    QScrollArea* scroll = scrollArea();
    if (!_accountGroup || !scroll || !scroll->widget() || !_accountGroup->isVisibleTo(scroll))
        return;
    QScrollBar* bar = scroll->verticalScrollBar();
    // Gives the group's top in the coordinates of the scrolled widget, limited to what the bar can
    // reach: a top at 600 with a maximum of 400 scrolls to 400.
    const int target = std::clamp(_accountGroup->mapTo(scroll->widget(), QPoint(0, 0)).y(), 0, bar->maximum());
    if (!Motion::enabled()) {
        bar->setValue(target);
        return;
    }
    // Start and end are both ints, so the values in between are whole scroll positions. The
    // animation deletes itself when it finishes, or goes with the screen if that is destroyed
    // earlier.
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(320);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    connect(animation, &QVariantAnimation::valueChanged, bar, [bar](const QVariant& value) { bar->setValue(value.toInt()); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Looks the palette up on every paint, so the background follows the theme without being part of
// the rebuilt content.
void SettingsScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), DesktopPalette::of(this).base);
}
