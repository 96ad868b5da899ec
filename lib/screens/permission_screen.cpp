/*
 * Shows one card per permission and drives the asking through a replaceable set of service
 * functions. The item list, the granted and busy maps and the refused set are the shared state:
 * the async methods change them, then call _rebuild(), which throws the old widgets away and makes
 * new ones from that state. Loading drops the login item if the host cannot report it, then reads
 * the present grants; a window activation reads them again. Each awaiting member method holds a
 * QPointer to the screen, which may close meanwhile, and must test it before touching members
 * again.
 */
#include "screens/permission_screen.h"

#include "app/phone_routes.h"
#include "app/service_locator.h"
#include "data/repositories/permission_repository.h"
#include "data/services/app_log.h"
#include "data/services/fcm_notification_service.h"
#include "data/services/user_profile_service.h"
#include "data/services/windows_prayer_notification_service.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/desktop_spinner.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/onboarding_glass.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/features/accounts/view_models/account_flow.h"
#include "ui/features/desktop/services/menubar_channel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QColor permissionWhite(double alpha) { return ColorUtils::withAlpha(ColorUtils::white, alpha); }
const QColor kWarningAmber = QColor::fromRgba(0xFFFFB020u);

QLabel* permissionText(const QString& text, const TextStyle& style, const QColor& colour)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    StyledText::apply(label, style, colour);
    return label;
}

// Empties a layout but leaves the layout itself in place for refilling. Widgets are hidden at once
// and deleted later, because a rebuild can start inside the click handler of a button that is
// being removed. Nested layouts are emptied first; deleting the item then frees the nested layout
// itself, or the spacer when it is a stretch.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        else if (QLayout* inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

// The keys tie everything together: grants are looked up by them, and requestPermission() and
// refusalReason() branch on the same strings. A key changed here alone would leave its card
// without a matching request.
QList<PermissionScreen::Item> standardItems()
{
    return {
        {QStringLiteral("location"), QStringLiteral("map-pin"), QStringLiteral("Location"),
            QStringLiteral("Required for accurate prayer times"), true},
        {QStringLiteral("notification"), QStringLiteral("bell-ringing"), QStringLiteral("Notifications"),
            QStringLiteral("Receive prayer time alerts & reminders"), false},
        // In place of a background-refresh switch this platform does not have:
        // alerts arrive only while Velunor runs, so it starts with the computer.
        {PermissionScreen::launchAtLoginKey, QStringLiteral("rocket-launch"), QStringLiteral("Launch at Login"),
            QStringLiteral("Start Velunor when you log in so alerts arrive on time"), false},
    };
}

} // namespace

// The lambdas capture nothing and look the repository up when called, so a copy of Services stays
// usable after the screen that held it is gone, and building the screen needs no repository yet.
PermissionScreen::Services PermissionScreen::Services::app()
{
    Services services;
    services.checkAll = []() -> QCoro::Task<std::vector<std::pair<QString, bool>>> {
        co_return co_await sl.get<PermissionRepository>()->checkAllPermissions();
    };
    services.requestLocation = []() -> QCoro::Task<bool> {
        co_return co_await sl.get<PermissionRepository>()->requestLocationPermission();
    };
    services.requestNotification = []() -> QCoro::Task<bool> {
        co_return co_await sl.get<PermissionRepository>()->requestNotificationPermission();
    };
    services.startPush = []() -> QCoro::Task<> {
        // A local of the coroutine, so it lives in the coroutine's frame until init() has
        // finished.
        FcmNotificationService push;
        co_await push.init();
    };
    services.launchAtLogin = [] { return MenubarChannel::launchAtLogin(); };
    services.setLaunchAtLogin = [](bool enabled) { return MenubarChannel::setLaunchAtLogin(enabled); };
    return services;
}

PermissionScreen::PermissionScreen(QWidget* parent)
    : PermissionScreen(Services::app(), parent)
{
}

// The header, footer and card layouts must exist before the first _rebuild(), which fills all
// three. That first pass shows all the standard items as not granted; the detached load corrects
// it once the system has answered.
PermissionScreen::PermissionScreen(Services services, QWidget* parent)
    : QWidget(parent)
    , _services(std::move(services))
    , _items(standardItems())
{
    setObjectName(AccountScreens::permissions);
    auto* body = new QScrollArea;
    body->setFrameShape(QFrame::NoFrame);
    body->setWidgetResizable(true);
    body->setStyleSheet(QStringLiteral("background: transparent"));
    auto* list = new QWidget;
    list->setAttribute(Qt::WA_TranslucentBackground);
    _cards = new QVBoxLayout(list);
    _cards->setContentsMargins(24, 16, 24, 8);
    _cards->setSpacing(12);
    body->setWidget(list);
    body->viewport()->setAutoFillBackground(false);

    _scaffold = new OnboardingStepScaffold(0.58, 1, 5, QStringLiteral("App Permissions"),
        QStringLiteral("Grant permissions for the best experience"), body, this);
    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    // _rebuild() casts this widget's layout to QHBoxLayout without a check, so the header must
    // keep that kind of layout.
    _chip = header;
    _scaffold->setHeader(header);
    auto* footer = new QWidget;
    _footer = new QVBoxLayout(footer);
    _footer->setContentsMargins(0, 0, 0, 0);
    _footer->setSpacing(10);
    _scaffold->setFooter(footer);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_scaffold);
    _rebuild();
    detached(_loadItems(), QStringLiteral("permission items"));
}

// An empty answer and a thrown error count the same: the host cannot say, so the item is removed.
// This has to come before the check of the grants, which asks about the login item only while it
// is in the list.
QCoro::Task<> PermissionScreen::_loadItems()
{
    QPointer<PermissionScreen> self(this);
    std::optional<bool> launch;
    try {
        launch = co_await _services.launchAtLogin();
    } catch (...) {
        launch.reset();
    }
    if (!self)
        co_return;
    if (!launch) {
        _items.removeIf([](const Item& item) { return item.key == launchAtLoginKey; });
        _rebuild();
    }
    co_await checkExistingPermissions();
}

// Counts over the items, not over the status map, so an answer for a key without a card does not
// show up. With the login item dropped and only location granted, the chip reads "1 of 2 granted".
int PermissionScreen::grantedCount() const
{
    int count = 0;
    for (const Item& item : _items)
        count += isGranted(item.key) ? 1 : 0;
    return count;
}

QString PermissionScreen::chipText() const
{
    return QStringLiteral("%1 of %2 granted").arg(grantedCount()).arg(_items.size());
}

QString PermissionScreen::continueLabel() const
{
    return isGranted(QStringLiteral("location")) ? QStringLiteral("Continue") : QStringLiteral("Continue without location");
}

// With location granted, notifications refused and the login item not yet asked for, this is true;
// once the login item is refused too, it turns false and the button goes.
bool PermissionScreen::showsContinueAll() const
{
    return std::any_of(_items.begin(), _items.end(),
        [this](const Item& item) { return !isGranted(item.key) && !_refused.contains(item.key); });
}

QString PermissionScreen::refusalReason(const QString& key)
{
    if (key == QLatin1String("notification"))
        return QStringLiteral("No notification service is running on this computer, so alerts cannot be shown. "
                              "Start one, then check again.");
    if (key == QLatin1String("location"))
        return QStringLiteral("This computer offers no location service. You can choose your city on the next step.");
    if (key == launchAtLoginKey)
        return QStringLiteral("Launch at Login could not be turned on here.");
    // Reached for a key that has no text of its own, so a new item still gets a reason on its
    // card.
    return QStringLiteral("This computer did not grant it.");
}

// Gathers the answers in a local map and swaps it in whole at the end, so the cards do not show a
// half-finished check. A key missing from the answers then reads as not granted. The refused set
// is left alone: wasRefused() also looks at the grant, so a refusal stops showing as soon as the
// system reports the key granted.
QCoro::Task<> PermissionScreen::checkExistingPermissions()
{
    QPointer<PermissionScreen> self(this);
    // Copied: the screen may close while the checks run.
    const Services services = _services;
    // Decided before the first wait, while the item list can still be read without testing whether
    // the screen exists.
    bool launchKnown = false;
    for (const Item& item : _items)
        launchKnown = launchKnown || item.key == launchAtLoginKey;
    QHash<QString, bool> status;
    for (const auto& [key, granted] : co_await services.checkAll())
        status.insert(key, granted);
    if (launchKnown) {
        std::optional<bool> launch;
        // A failed reading counts as not granted here and leaves the card in place, unlike in
        // _loadItems(), where it removes the item.
        try {
            launch = co_await services.launchAtLogin();
        } catch (...) {
        }
        status.insert(launchAtLoginKey, launch.value_or(false));
    }
    if (!self)
        co_return;
    _status = status;
    _rebuild();
}

// Takes the key by value because the coroutine outlives the click that started it: the rebuild
// just below already retires the button whose handler passed the key. The busy mark turns that
// button into a spinner until the answer is in.
QCoro::Task<> PermissionScreen::requestPermission(QString key)
{
    QPointer<PermissionScreen> self(this);
    // Copied: the screen may close while the system asks.
    const Services services = _services;
    _busy.insert(key, true);
    _rebuild();
    bool granted = false;
    if (key == QLatin1String("location")) {
        granted = co_await services.requestLocation();
    } else if (key == QLatin1String("notification")) {
        granted = co_await services.requestNotification();
        // As in the desktop onboarding: granted notifications turn this computer's alerts on,
        // and the desktop window plans them.
        if (granted) {
            // Failures while turning alerts on or starting push are only logged. The permission
            // itself was granted, so the card still shows it as granted.
            try {
                WindowsPrayerNotificationService::setAlertsEnabled(true);
            } catch (...) {
                consolePrint(QStringLiteral("Could not turn prayer alerts on: ") + GuardedZone::describe(std::current_exception()));
            }
        }
        if (granted && services.startPush) {
            try {
                co_await services.startPush();
            } catch (...) {
                consolePrint(QStringLiteral("Error triggering FCM init: ") + GuardedZone::describe(std::current_exception()));
            }
        }
    } else if (key == launchAtLoginKey) {
        try {
            co_await services.setLaunchAtLogin(true);
            // Read back from the host instead of taking the call's return as success: if the host
            // still says off, or cannot say, the item counts as refused.
            granted = (co_await services.launchAtLogin()).value_or(false);
        } catch (...) {
            consolePrint(QStringLiteral("Could not turn on Launch at Login: ") + GuardedZone::describe(std::current_exception()));
        }
    }
    if (!self)
        co_return;
    _status.insert(key, granted);
    _busy.insert(key, false);
    // Keeps the refused set in step with the latest answer, so a "Check again" that succeeds
    // clears the earlier refusal.
    if (granted)
        _refused.remove(key);
    else
        _refused.insert(key);
    _rebuild();
}

// Asks for one item at a time, waiting for each answer before the next request. The grant is
// tested when an item's turn comes, so one granted in the meantime is skipped.
QCoro::Task<> PermissionScreen::requestAllPermissions()
{
    QPointer<PermissionScreen> self(this);
    // A copy, because _loadItems() may remove the login item from _items while this loop is
    // waiting.
    const QList<Item> items = _items;
    for (const Item& item : items) {
        if (!self)
            co_return;
        // A refused item was answered already: asking again would change nothing (its card offers to check again).
        if (isGranted(item.key) || wasRefused(item.key))
            continue;
        co_await requestPermission(item.key);
        // The pause follows each request, the last one included: three open items add 600 ms in
        // all.
        co_await AppClock::delay(continueAllPauseMs);
    }
}

// Moves on to the gender step whether or not location is granted in the end: the answer to the
// extra request is not looked at here. Without a grant the order is the dialog, a pause of 400 ms,
// then one more request.
QCoro::Task<> PermissionScreen::continueJourney()
{
    // The button stays on the page during the waits, so this flag keeps a second tap from opening
    // a second dialog or pushing the next step twice.
    if (_continuing)
        co_return;
    _continuing = true;
    QPointer<PermissionScreen> self(this);
    if (!isGranted(QStringLiteral("location"))) {
        co_await showLocationRequired(this);
        co_await AppClock::delay(locationRetryDelayMs);
        if (!self)
            co_return;
        co_await requestPermission(QStringLiteral("location"));
    }
    // The step is stored before the next page is pushed.
    co_await UserProfileService::setOnboardingStep(3);
    if (!self)
        co_return;
    // Released before the push, so the button works again if the user comes back to this page.
    _continuing = false;
    PhoneRoutes::push(this, AccountScreens::gender, PhoneRoutes::Transition::journeyStep);
}

// Static and tied only to the navigator found at the start, so it touches no member of a screen
// that may close while the dialog is open. Without a navigator it returns at once and the caller
// carries on as if the dialog had been closed.
QCoro::Task<> PermissionScreen::showLocationRequired(QWidget* context)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    auto* warning = new GlyphIcon(Glyph::named(QStringLiteral("warning-circle")), 26);
    warning->setColor(kWarningAmber);
    const GlassDialog dialog = GlassDialog::make(QStringLiteral("Location Required"), warning);
    QVBoxLayout* column = dialog.column;
    column->addWidget(permissionText(QStringLiteral("Without location access, we cannot calculate accurate prayer times for "
                                                    "your area. You can still manually select your city, but automatic "
                                                    "detection won't work."),
        AppTypography::_base(400, 14), permissionWhite(0.85)));
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    QPointer<Navigator> nav(navigator);
    actions->addWidget(OnbGlass::dialogConfirm(QStringLiteral("Continue"), [nav] {
        if (nav)
            nav->pop();
    }));
    column->addLayout(actions);
    ModalOptions options;
    // A tap beside the dialog does not close it, so the user has to answer with its button.
    options.barrierDismissible = false;
    co_await navigator->showDialog(dialog.panel, options);
}

// Redraws the header chip, the cards and the footer from the present state. It keeps no widget
// from the pass before, so nothing outside should hold a pointer to a card or a button.
void PermissionScreen::_rebuild()
{
    clearLayout(_chip->layout());
    auto* chipRow = static_cast<QHBoxLayout*>(_chip->layout());
    chipRow->addWidget(OnbGlass::chip(chipText()));
    chipRow->addStretch();

    clearLayout(_cards);
    for (const Item& item : _items) {
        const bool granted = isGranted(item.key);
        auto* card = new GlassBox(OnbGlass::card(granted));
        card->setObjectName(QStringLiteral("permission_") + item.key);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(14, 14, 14, 14);
        row->setSpacing(12);
        row->addWidget(OnbGlass::iconBox(Glyph::named(item.glyph)), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* titleRow = new QHBoxLayout;
        titleRow->setSpacing(8);
        titleRow->addWidget(permissionText(item.title, AppTypography::_base(600, 15), Qt::white));
        if (item.isRequired)
            titleRow->addWidget(OnbGlass::chip(QStringLiteral("Required")));
        titleRow->addStretch();
        texts->addLayout(titleRow);
        texts->addWidget(permissionText(item.description, AppTypography::_base(400, 12), permissionWhite(0.75)));
        if (wasRefused(item.key)) {
            auto* reason = permissionText(refusalReason(item.key), AppTypography::_base(500, 12), QColor(0xFFFFD8A8));
            reason->setObjectName(QStringLiteral("permissionReason_") + item.key);
            texts->addWidget(reason);
        }
        row->addLayout(texts, 1);
        // Busy is tested before granted: an item being asked for shows the spinner, whatever its
        // last known status.
        if (isBusy(item.key)) {
            auto* spinner = new DesktopSpinner(Qt::white);
            spinner->setFixedSize(18, 18);
            spinner->setAccessibleName(QStringLiteral("Asking"));
            row->addWidget(spinner, 0, Qt::AlignVCenter);
        } else if (granted) {
            auto* check = new GlyphIcon(Glyph::named(QStringLiteral("check-circle")), 22);
            check->setColor(Qt::white);
            check->setAccessibleName(QStringLiteral("Granted"));
            row->addWidget(check, 0, Qt::AlignVCenter);
        } else {
            const QString key = item.key;
            const QString label = wasRefused(key) ? QStringLiteral("Check again") : QStringLiteral("Continue");
            auto* ask = OnbGlass::dialogConfirm(label,
                [this, key] { detached(requestPermission(key), QStringLiteral("permission request")); });
            // The visible label is the same on several cards, so the item's title goes into the
            // accessible name, as in "Location: Continue".
            ask->setAccessibleName(item.title + QStringLiteral(": ") + label);
            row->addWidget(ask, 0, Qt::AlignVCenter);
        }
        _cards->addWidget(card);
    }
    // Keeps the cards at the top. clearLayout() removes this stretch with the rest, so stretches
    // do not pile up over rebuilds.
    _cards->addStretch();

    clearLayout(_footer);
    if (showsContinueAll())
        _footer->addWidget(OnbGlass::secondaryButton(QStringLiteral("Continue All"),
            [this] { detached(requestAllPermissions(), QStringLiteral("permissions: all")); }));
    _footer->addWidget(OnbGlass::primaryButton(continueLabel(),
        [this] { detached(continueJourney(), QStringLiteral("permissions: continue")); }));
}

// The back button is settled at each showing, because whether there is a page to go back to
// depends on the navigator the screen sits in by then. The handler looks the navigator up again
// when tapped.
void PermissionScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Navigator* navigator = Navigator::of(this);
    if (navigator && navigator->canPop()) {
        _scaffold->setOnBack([this] {
            if (Navigator* nav = Navigator::of(this))
                nav->maybePop();
        });
    } else {
        _scaffold->setOnBack({});
    }
}

bool PermissionScreen::event(QEvent* event)
{
    // Back in front (the system settings may have changed a grant): look again.
    if (event->type() == QEvent::WindowActivate)
        detached(checkExistingPermissions(), QStringLiteral("permission check"));
    return QWidget::event(event);
}
