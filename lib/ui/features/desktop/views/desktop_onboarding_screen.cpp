/*
 * Guides a first start through two pages in one scroll area: choosing a place, then a few
 * settings. State lives in members such as _setupStep, _busy and _message, and a change shows only
 * once _rebuild has built a new page from them. chooseCity and useMyLocation both lead to finish,
 * which loads the schedule and switches to the setup page, whose last button calls _onDone. The
 * actions are coroutines that can outlast the screen, so they hold it through a QPointer and test
 * that before touching it after a wait.
 */
#include "ui/features/desktop/views/desktop_onboarding_screen.h"

#include "data/services/crash_reporter.h"
#include "engine/guarded_zone.h"
#include "platform/preferences/preferences.h"
#include "ui/core/theme/desktop_palette.h"
#include "ui/core/theme/desktop_type.h"
#include "ui/core/widgets/app_switch.h"
#include "ui/core/widgets/desktop_button.h"
#include "ui/core/widgets/desktop_segmented.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/desktop/services/desktop_status_area.h"
#include "ui/features/desktop/services/menubar_channel.h"
#include "ui/features/desktop/view_models/today_view_model.h"
#include "ui/features/desktop/views/desktop_sidebar.h"
#include "ui/features/desktop/widgets/desktop_icon_tile.h"
#include "ui/features/desktop/widgets/living_sky.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kSkyCardHeight = 460;
constexpr int kOnboardingColumnGap = 48;
const char* const kOnboardingNotificationsKey = "notifications_enabled";

QLabel* onboardingLabel(const QString& text, const TextStyle& style, const QColor& color, const char* name = "")
{
    return StyledText::label(text, style, color, QString::fromLatin1(name), true);
}

// Keeps the Arabic name at its alignment when the sky card resizes.
class OnboardingNamePlacer final : public QObject {
public:
    OnboardingNamePlacer(QObject* parent, std::function<void()> place) : QObject(parent), _place(std::move(place)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Qt sets a widget's geometry before it delivers the resize event, so the callback already
        // reads the card's new size.
        if (event->type() == QEvent::Resize)
            _place();
        // False lets the event go on to the card, which still needs it for its own resize.
        return false;
    }

private:
    std::function<void()> _place;
};

// The Maghrib sky with the product's name in Arabic script.
QWidget* onboardingSkyCard()
{
    auto* sky = new LivingSky;
    sky->setObjectName(QStringLiteral("onboardingSky"));
    sky->setScene(skySceneFor(QStringLiteral("Maghrib")));
    sky->setRightInset(0);
    sky->setOrbAlignment(QPointF(-0.5, 0.42));
    sky->setFixedHeight(kSkyCardHeight);
    auto* name = new QLabel(QStringLiteral("فيلونور"), sky);
    name->setObjectName(QStringLiteral("onboardingArabicName"));
    StyledText::apply(name, DesktopType::arabic(64), QColor::fromRgbF(1, 1, 1, 0.92));
    // The label is in no layout, so it must take its text's size here; the placement below
    // subtracts that size from the card's.
    name->adjustSize();
    // Alignment (−0.6, −0.55) of the name's box inside the card.
    auto place = [sky, name] {
        // An alignment of a puts the box at (1 + a) / 2 of the free space, here 0.2 across and
        // 0.225 down. A 160 × 100 name in a 500 × 460 card leaves 340 × 360 free and lands at 68,
        // 81.
        const QSize free = sky->size() - name->size();
        name->move(qRound(free.width() * (1 - 0.6) / 2.0), qRound(free.height() * (1 - 0.55) / 2.0));
    };
    place();
    // The filter is a child of the card, as the name is, so the pointers held by the callback last
    // as long as the filter can be called.
    sky->installEventFilter(new OnboardingNamePlacer(sky, place));
    return sky;
}

} // namespace

QString DesktopOnboardingScreen::locationOffMessage()
{
    return QStringLiteral("Location access is off. Allow Velunor in Settings › Privacy › Location Services, or choose "
                          "your city instead.");
}

QString DesktopOnboardingScreen::cityUnknownMessage() { return QStringLiteral("Could not determine your city. Choose it manually."); }

QString DesktopOnboardingScreen::detectionFailedMessage()
{
    return QStringLiteral("Could not detect your location. Choose your city instead.");
}

QString DesktopOnboardingScreen::notificationsOffMessage()
{
    return QStringLiteral("Notifications are off for Velunor in Settings. You can turn them on later in Preferences.");
}

QString DesktopOnboardingScreen::notificationsFailedMessage()
{
    return QStringLiteral("Could not turn notifications on. Try again in Preferences.");
}

DesktopOnboardingScreen::DesktopOnboardingScreen(TodayViewModel* viewModel, std::function<void()> onDone,
    OnboardingServices services, QWidget* parent)
    : QWidget(parent)
    , _viewModel(viewModel)
    , _onDone(std::move(onDone))
    , _services(std::move(services))
{
    setObjectName(QStringLiteral("desktopOnboarding"));
    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scroll);
    // Only the setup page shows the menu-bar format, so the location page is left alone when it
    // changes.
    connect(&MenubarChannel::formatNotifier(), &ChangeNotifier::changed, this, [this] {
        if (_setupStep)
            _rebuild();
    });
    new ThemeBinding(this, [this] { _rebuild(); });
    // Needs _scroll, which _rebuild reads from and fills.
    _rebuild();
}

void DesktopOnboardingScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A page is rebuilt only when the width crosses wideWidth; resizing on one side of it keeps
    // the page. _rebuild updates _wide, so one crossing causes one rebuild.
    if ((width() >= wideWidth) != _wide)
        _rebuild();
}

QWidget* DesktopOnboardingScreen::_header()
{
    const DesktopPalette palette = DesktopPalette::of(this);
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new DesktopLogoMark(56, DesktopLogoMark::tintFor(palette.isDark, palette.text)));
    row->addWidget(onboardingLabel(QStringLiteral("Velunor"), DesktopType::serif(34), palette.text, "onboardingWordmark"), 1);
    return header;
}

// Returns null without a message, so the callers add no empty row. The label has no parent until a
// caller puts it in a layout.
QWidget* DesktopOnboardingScreen::_messageLabel()
{
    if (!_message)
        return nullptr;
    auto* label = onboardingLabel(*_message, DesktopType::sans(13, 1.4), DesktopPalette::of(this).negative,
        "onboardingMessage");
    // A live region: the sentence is announced when it appears.
    label->setAccessibleName(*_message);
    // Waits one turn of the event loop, by which time _rebuild has put the label into the page.
    // The label is the timer's context, so a label deleted before then is not announced.
    QTimer::singleShot(0, label, [label] {
        QAccessibleEvent event(label, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    });
    return label;
}

QWidget* DesktopOnboardingScreen::_locationStep(bool wide)
{
    const DesktopPalette palette = DesktopPalette::of(this);
    auto* step = new QWidget;
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(onboardingLabel(QStringLiteral("A little space.\nA daily return."), DesktopType::serif(wide ? 64 : 48),
        palette.text, "onboardingHeadline"));
    column->addWidget(onboardingLabel(QStringLiteral("A quiet companion for the moments that matter.\nPrayer times, always "
                                                     "close. Distractions, a little further away."),
        DesktopType::sans(16, 1.5), palette.text2, "onboardingLead"));
    column->addSpacing(10);
    column->addWidget(onboardingLabel(QStringLiteral("START WITH YOUR LOCATION"), DesktopType::eyebrow(), palette.text3));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* choose = new DesktopButton(QStringLiteral("Choose a city"));
    choose->setObjectName(QStringLiteral("onboardingChooseCity"));
    // While an action is running neither button gets a handler, so a press cannot start a second
    // one. The rebuild that follows clearing _busy attaches them again.
    if (!_busy)
        choose->setOnPressed([this] { detached(chooseCity(), QStringLiteral("onboarding city")); });
    buttons->addWidget(choose);
    auto* detect = new DesktopButton(QStringLiteral("Use my location"));
    detect->setObjectName(QStringLiteral("onboardingUseLocation"));
    detect->setVariant(AppButtonVariant::secondary);
    detect->setGlyph(Glyph::named(QStringLiteral("map-pin")));
    detect->setLoading(_busy);
    if (!_busy)
        detect->setOnPressed([this] { detached(useMyLocation(), QStringLiteral("onboarding location")); });
    buttons->addWidget(detect);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addWidget(onboardingLabel(QStringLiteral("No account needed. You can change this later."), DesktopType::sans(12),
        palette.text3, "onboardingNote"));
    if (QWidget* message = _messageLabel())
        column->addWidget(message);
    return step;
}

QWidget* DesktopOnboardingScreen::_setup(bool wide)
{
    const DesktopPalette palette = DesktopPalette::of(this);
    auto* step = new QWidget;
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // finish waits for the view model's load before it shows this page, so the city is read after
    // that load. Without a view model it is empty.
    const QString city = _viewModel ? _viewModel->userCity : QString();
    column->addWidget(onboardingLabel(QStringLiteral("You’re set for\n") + city + QLatin1Char('.'),
        DesktopType::serif(wide ? 56 : 44), palette.text, "onboardingSetupHeadline"));
    column->addWidget(onboardingLabel(QStringLiteral("Two small choices, and you can change them any time in Preferences."),
        DesktopType::sans(16, 1.5), palette.text2));
    column->addSpacing(6);

    // Adds one settings row to the column. A control goes either at the right edge (trailing) or
    // under the detail text (below), and null leaves that place out. It captures by reference, so
    // it may be used only during this call.
    auto optionRow = [&](const char* glyph, const QString& title, const QString& detail, QWidget* trailing, QWidget* below,
                         const char* name) {
        auto* row = new QWidget;
        row->setObjectName(QString::fromLatin1(name));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 6, 0, 6);
        line->setSpacing(14);
        line->addWidget(new DesktopIconTile(Glyph::named(QString::fromLatin1(glyph))), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(onboardingLabel(title, DesktopType::sans(15, std::nullopt, 600), palette.text));
        texts->addWidget(onboardingLabel(detail, DesktopType::sans(13), palette.text2));
        if (below) {
            texts->addSpacing(6);
            texts->addWidget(below, 0, Qt::AlignLeft);
        }
        line->addLayout(texts, 1);
        if (trailing)
            line->addWidget(trailing, 0, Qt::AlignVCenter);
        column->addWidget(row);
    };

    // Built from _notificationsOn, which setNotifications changes only once the outcome is known.
    // While it waits, the rebuilt switch shows the earlier value and has no handler.
    auto* notifications = new AppSwitch(_notificationsOn);
    notifications->setObjectName(QStringLiteral("onboardingNotificationsSwitch"));
    notifications->setAccessibleName(QStringLiteral("Prayer notifications"));
    if (!_busy)
        notifications->setOnChanged([this](bool value) { detached(setNotifications(value), QStringLiteral("onboarding notifications")); });
    optionRow("bell", QStringLiteral("Prayer notifications"), QStringLiteral("A quiet alert when each prayer begins."),
        notifications, nullptr, "onboardingNotificationsRow");

    // The enum travels as an int inside the QVariant, and the callback below casts it back; both
    // sides must use the same type.
    const QList<DesktopSegmented::Segment> formats{
        {QVariant(static_cast<int>(MenubarTitleFormat::nameCountdown)), QStringLiteral("Asr · 11m")},
        {QVariant(static_cast<int>(MenubarTitleFormat::countdown)), QStringLiteral("0:11:27")},
        {QVariant(static_cast<int>(MenubarTitleFormat::ring)), QStringLiteral("Ring · 11m")},
        {QVariant(static_cast<int>(MenubarTitleFormat::time)), QStringLiteral("Asr 3:16 PM")},
    };
    auto* format = new DesktopSegmented(formats, QVariant(static_cast<int>(MenubarChannel::format())), [](const QVariant& value) {
        detached(MenubarChannel::setFormat(static_cast<MenubarTitleFormat>(value.toInt())), QStringLiteral("menu-bar format"));
    });
    format->setObjectName(QStringLiteral("onboardingFormat"));
    // Without a status area the format control stays visible but disabled, and the row's detail
    // text gives the reason instead of the usual description.
    const bool statusArea = DesktopStatusArea::available();
    format->setEnabled(statusArea);
    optionRow("text-align-left", DesktopStatusArea::formatTitle(statusArea),
        statusArea ? QStringLiteral("How the next prayer reads at the top of your screen.")
                   : DesktopStatusArea::formatUnavailableReason(),
        nullptr, format, "onboardingFormatRow");

    // finish stores what the channel reported. None means there is no state to show, so the whole
    // row is left out; false still shows a switch, turned off.
    if (_launchAtLogin) {
        auto* login = new AppSwitch(*_launchAtLogin, [this](bool value) {
            detached(setLaunchAtLogin(value), QStringLiteral("onboarding login item"));
        });
        login->setObjectName(QStringLiteral("onboardingLoginSwitch"));
        login->setAccessibleName(QStringLiteral("Open at login"));
        optionRow("rocket-launch", QStringLiteral("Open at login"),
            DesktopStatusArea::loginSubtitle(statusArea, true), login, nullptr, "onboardingLoginRow");
    }

    column->addSpacing(10);
    // The call is put off to the next turn of the event loop, so the button's press handler has
    // returned before _onDone runs. With the screen as context, the timer is dropped if the screen
    // goes first.
    auto* open = new DesktopButton(QStringLiteral("Open Velunor"), [this] {
        if (_onDone)
            QTimer::singleShot(0, this, [this] { _onDone(); });
    });
    open->setObjectName(QStringLiteral("onboardingOpen"));
    open->setSize(AppButtonSize::large);
    column->addWidget(open, 0, Qt::AlignLeft);
    if (QWidget* message = _messageLabel())
        column->addWidget(message);
    return step;
}

// Replaces the whole page with one built from the current members. Pointers to the controls of an
// earlier page must not be kept across a call.
void DesktopOnboardingScreen::_rebuild()
{
    _wide = width() >= wideWidth;
    // Read before the swap, because a new page starts at the top; it is put back at the end so
    // that a switch or a message does not make the view jump.
    const int scrollPosition = _scroll->verticalScrollBar()->value();
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(page);
    const int side = _wide ? 64 : 36;
    outer->setContentsMargins(side, 40, side, 40);
    outer->setSpacing(28);
    outer->addWidget(_header());
    outer->addStretch(1);
    auto* row = new QHBoxLayout;
    row->setSpacing(kOnboardingColumnGap);
    row->addWidget(_setupStep ? _setup(_wide) : _locationStep(_wide), 1, Qt::AlignVCenter);
    // The sky exists only in the wide layout, where equal stretch factors share the row between it
    // and the step.
    if (_wide)
        row->addWidget(onboardingSkyCard(), 1, Qt::AlignVCenter);
    outer->addLayout(row);
    outer->addStretch(1);
    // Deferred: the old page may hold the control whose press got here.
    if (QWidget* old = _scroll->takeWidget())
        old->deleteLater();
    _content = page;
    // QScrollArea deletes a widget it still holds as soon as it is given another, which is why the
    // old page was taken out first.
    _scroll->setWidget(page);
    // setWidget fills the page's background; the window's shows through instead.
    page->setAutoFillBackground(false);
    // The scroll bar clamps a position beyond the new page's range.
    _scroll->verticalScrollBar()->setValue(scrollPosition);
}

QCoro::Task<> DesktopOnboardingScreen::chooseCity()
{
    QPointer<DesktopOnboardingScreen> self(this);
    // False leaves the location page as it is, without a message.
    const bool stored = co_await _services.chooseCity(this);
    if (stored && self)
        detached(self->finish(), QStringLiteral("onboarding finish"));
}

// Asks for permission, looks up the place, has the user confirm it, stores it and lets them choose
// a method, then hands over to finish. A refusal, an unknown city and an exception each leave
// their own sentence; declining the detected place leaves none and only makes the buttons usable
// again.
QCoro::Task<> DesktopOnboardingScreen::useMyLocation()
{
    QPointer<DesktopOnboardingScreen> self(this);
    _busy = true;
    _message.reset();
    _rebuild();
    // Copied into the coroutine, so the callbacks stay alive through the waits even if the screen
    // and its member are destroyed.
    OnboardingServices services = _services;
    std::optional<QString> message;
    bool failed = false;
    try {
        const bool allowed = co_await services.requestLocationPermission();
        if (!self)
            co_return;
        if (!allowed) {
            message = locationOffMessage();
        } else {
            const OnboardingServices::Change change = co_await services.checkForLocationChange();
            if (!self)
                co_return;
            // An empty result means that no place was found, and there is nothing to confirm.
            if (!change) {
                message = cityUnknownMessage();
            } else {
                const bool confirmed = co_await services.confirmDetectedLocation(self, change);
                if (confirmed && self) {
                    // The place is applied before the method is chosen and before finish reloads
                    // the schedule. The screen is tested again after each wait, since either one
                    // may outlast it.
                    co_await services.applyLocationChange(change);
                    if (self)
                        co_await services.chooseMethodForDetectedLocation(self, change);
                    // Started without waiting, so an error from loading the schedule is not caught
                    // below and shown as a failed detection.
                    if (self)
                        detached(self->finish(), QStringLiteral("onboarding finish"));
                }
            }
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // An exception takes precedence over any sentence chosen before it.
    if (failed)
        message = detectionFailedMessage();
    if (message)
        self->_message = message;
    self->_busy = false;
    self->_rebuild();
}

// Collects everything the setup page reads before switching to it: the schedule for the city, the
// menu-bar format and the login state. The members change together after the last wait, so the
// page is never built from half of them.
QCoro::Task<> DesktopOnboardingScreen::finish()
{
    QPointer<DesktopOnboardingScreen> self(this);
    // The view model can go away separately from the screen, so it has its own guarded pointer;
    // without it the load is skipped and setup still opens.
    QPointer<TodayViewModel> viewModel = _viewModel;
    if (viewModel)
        co_await viewModel->load();
    if (!self)
        co_return;
    co_await MenubarChannel::loadFormat();
    const std::optional<bool> launchAtLogin = co_await MenubarChannel::launchAtLogin();
    if (!self)
        co_return;
    // From here on _rebuild builds the setup page, and nothing in this class turns back to the
    // location page.
    self->_setupStep = true;
    self->_launchAtLogin = launchAtLogin;
    self->_message.reset();
    self->_rebuild();
}

// Stores the choice and refreshes the notification plan, undoing the stored value if either
// throws. Turning notifications on needs permission first; a refusal writes nothing and the switch
// keeps its earlier value.
QCoro::Task<> DesktopOnboardingScreen::setNotifications(bool value)
{
    QPointer<DesktopOnboardingScreen> self(this);
    QPointer<TodayViewModel> viewModel = _viewModel;
    OnboardingServices services = _services;
    _busy = true;
    _rebuild();
    Preferences& prefs = Preferences::instance();
    const QString key = QString::fromLatin1(kOnboardingNotificationsKey);
    // Kept as an optional so that a key never stored differs from a stored false; undoing the
    // first case removes the key.
    const std::optional<bool> before = prefs.getBool(key);
    std::exception_ptr failure;
    std::optional<QString> message;
    try {
        bool allowed = true;
        if (value)
            allowed = co_await services.requestNotificationPermission();
        if (!allowed) {
            message = notificationsOffMessage();
        } else {
            // Written before the refresh, so the refresh runs with the new choice already in the
            // store.
            prefs.setBool(key, value);
            if (viewModel)
                co_await viewModel->refreshNotifications();
            if (self)
                self->_notificationsOn = value;
        }
    } catch (...) {
        // C++ does not allow co_await inside a handler, so the exception is kept here and reported
        // after the screen is restored.
        failure = std::current_exception();
    }
    if (failure) {
        // The switch shows what is stored: the earlier choice is put back, and
        // whatever the store holds afterwards is what the switch shows.
        try {
            if (before)
                prefs.setBool(key, *before);
            else
                prefs.remove(key);
        } catch (...) {
        }
        // Stays false if the store cannot be read either. For example, with no key stored, turning
        // the switch on and failing in the refresh removes the key, reads false and shows the
        // switch off with the failure message.
        bool stored = false;
        try {
            stored = prefs.getBool(key, false);
        } catch (...) {
        }
        if (self) {
            self->_notificationsOn = stored;
            message = notificationsFailedMessage();
        }
    }
    // Runs after success, refusal and failure alike, since the switch has no handler until _busy
    // is cleared and the page rebuilt.
    if (self) {
        if (message)
            self->_message = message;
        self->_busy = false;
        self->_rebuild();
    }
    // Reported last, so the screen is usable again before this wait, and also when the screen is
    // already gone.
    if (failure)
        co_await CrashReporter::recordNonFatal(failure, {}, QStringLiteral("Could not change notifications during setup"));
}

// Passes the choice to the system through the channel and keeps it in _launchAtLogin only when
// that call succeeds. It sets neither _busy nor a message.
QCoro::Task<> DesktopOnboardingScreen::setLaunchAtLogin(bool value)
{
    QPointer<DesktopOnboardingScreen> self(this);
    std::exception_ptr failure;
    try {
        co_await MenubarChannel::setLaunchAtLogin(value);
    } catch (...) {
        failure = std::current_exception();
    }
    // _launchAtLogin still holds the earlier value here, so the rebuilt switch goes back to it.
    if (failure) {
        co_await CrashReporter::recordNonFatal(failure, {}, QStringLiteral("Could not change the login item during setup"));
        if (self)
            self->_rebuild();
        co_return;
    }
    if (!self)
        co_return;
    self->_launchAtLogin = value;
    self->_rebuild();
}
