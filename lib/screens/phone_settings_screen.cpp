/*
 * Draws the settings page from a handful of cached fields and refreshes those fields through
 * coroutines. The constructor starts the loads; a load stores its answer and calls `rebuild`,
 * which lays the rows out again in `build` from the fields as they then stand. Taps start
 * coroutines such as `requestPermission` and `setAlerts`, which change state and end in the same
 * rebuild. A coroutine that waits can outlast the page, so it holds a QPointer to it and tests
 * that before writing members. The round to-top button stands outside this cycle and follows the
 * scroll bar and resizes instead.
 */
#include "screens/phone_settings_screen.h"

#include "app/phone_lifecycle.h"
#include "data/repositories/permission_repository.h"
#include "data/services/network_image_cache.h"
#include "data/services/app_log.h"
#include "data/services/prayer_settings_signal.h"
#include "data/services/refresh_service.h"
#include "data/services/user_profile_service.h"
#include "data/services/windows_prayer_notification_service.h"
#include "app/service_locator.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "platform/backend/backend_client.h"
#include "platform/network/remote_address.h"
#include "platform/preferences/preferences.h"
#include "screens/city_selection_screen.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/settings_tile.h"
#include "ui/core/widgets/shared_animated_views.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/toast_service.h"
#include "ui/features/accounts/view_models/account_flow.h"
#include "ui/features/accounts/views/sign_in_sheet.h"
#include "ui/features/desktop/services/menubar_channel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace phone {

namespace {

const QColor settingsGreen(0xFF2E7D32);
const QColor settingsAmber(0xFFF57F17);

// One permission: a circle with its icon, the title below; green when held, amber when not.
class PermissionDot final : public TapArea {
public:
    // A granted dot gets an empty callback, so tapping it starts no request. The granted state is
    // fixed here; a change shows once `build` has made new dots.
    PermissionDot(const AppThemeColors& colors, const SettingsScreen::Permission& item, bool granted, std::function<void()> onTap)
        : TapArea(granted ? std::function<void()>() : std::move(onTap))
        , _colors(colors)
        , _item(item)
        , _granted(granted)
    {
        setObjectName(QStringLiteral("permission_") + item.key);
        setAccessibleName(item.title);
        // The circle spans 2 to 46 (centre 24, radius 22) and the title 52 to 74, so both fit in
        // 78. Moving one means checking the others.
        setFixedHeight(78);
        setMinimumWidth(76);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor tint = _granted ? settingsGreen : settingsAmber;
        const QPointF centre(width() / 2.0, 24);
        p.setPen(QPen(tint, 1.5));
        p.setBrush(ColorUtils::withAlpha(tint, 0.10));
        p.drawEllipse(centre, 22, 22);
        GlyphIcon::paint(p, QRectF(centre.x() - 11, centre.y() - 11, 22, 22), Glyph::named(_item.glyph), GlyphStyle::regular, tint);
        p.setPen(_colors.textSecondary);
        p.setFont(AppTypography::_base(500, 11.5).font());
        p.drawText(QRectF(0, 52, width(), 22), Qt::AlignCenter, _item.title);
    }

private:
    AppThemeColors _colors;
    SettingsScreen::Permission _item;
    bool _granted;
};

// The floating round button that scrolls the list back to the top.
class ToTopButton final : public TapArea {
public:
    ToTopButton(QWidget* parent, std::function<void()> onTap)
        : TapArea(std::move(onTap), parent)
    {
        setObjectName(QStringLiteral("scrollToTop"));
        setAccessibleName(QStringLiteral("Scroll to top"));
        setFixedSize(44, 44);
    }

    // `_updateToTop` reads this to start a new fade from where the last one stood.
    double opacity() const { return _opacity; }
    void setOpacity(double opacity)
    {
        _opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Looked up at each paint rather than stored, because this button is made once and is not
        // replaced by a rebuild as the dots are.
        const AppThemeColors colors = PhonePageKit::colorsOf(this);
        p.setOpacity(_opacity);
        p.setPen(Qt::NoPen);
        p.setBrush(colors.primary);
        // The inset of 2 gives a 40 pixel circle in the 44 pixel square, and the 20 pixel glyph
        // starts at 12 because (44 - 20) / 2 = 12.
        p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        GlyphIcon::paint(p, QRectF(12, 12, 20, 20), Glyph::named(QStringLiteral("arrow-up")), GlyphStyle::regular, Qt::white);
    }

private:
    double _opacity = 0;
};

// The profile row's circle on the band: the picture when one is loaded, else
// a person (signed in, or while the picture loads or after it failed) or the sign-in glyph.
class ProfileAvatar final : public QWidget {
public:
    ProfileAvatar(const QImage& picture, const QString& glyph)
        : _picture(picture)
        , _glyph(glyph)
    {
        setObjectName(QStringLiteral("profileAvatar"));
        // Makes visible from outside which of the two is drawn: empty means the picture, otherwise
        // it names the glyph.
        setProperty("glyph", picture.isNull() ? glyph : QString());
        setFixedSize(SettingsScreen::avatarSide, SettingsScreen::avatarSide);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The inset leaves room for the outline: a 1.5 pen reaches 0.75 beyond the circle's edge,
        // which stays inside the widget.
        const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath clip;
        clip.addEllipse(circle);
        p.fillPath(clip, ColorUtils::withAlpha(Qt::white, 0.16));
        if (!_picture.isNull()) {
            // The clip is confined to the picture. Left on, it would cut off the outer half of the
            // outline drawn below.
            p.save();
            p.setClipPath(clip);
            // The target is square, so a picture that is not would be stretched; `_loadAvatar`
            // crops it beforehand.
            p.drawImage(circle, _picture);
            p.restore();
        } else {
            GlyphIcon::paint(p, circle.adjusted(12, 12, -12, -12), Glyph::named(_glyph), GlyphStyle::regular, Qt::white);
        }
        p.setPen(QPen(ColorUtils::withAlpha(Qt::white, 0.35), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle);
    }

private:
    QImage _picture;
    QString _glyph;
};

} // namespace

// The coroutine lambdas here capture nothing, so a suspended one does not depend on the
// std::function that started it. Repositories are looked up when a call is made, not when this
// struct is filled.
SettingsScreen::Services SettingsScreen::Services::app()
{
    Services s;
    s.currentUser = []() -> std::optional<AuthUser> {
        // `instance()` is not touched before the backend is initialised; until then the page shows
        // nobody as signed in.
        if (!BackendClient::isInitialized())
            return std::nullopt;
        return BackendClient::instance().auth().currentUser();
    };
    s.onAuthStateChange = [](QObject* context, std::function<void(const AuthState&)> listener) {
        if (BackendClient::isInitialized())
            BackendClient::instance().auth().onAuthStateChange(context, std::move(listener));
    };
    s.fetchFoundingMember = &UserProfileService::fetchFoundingMemberStatus;
    s.signIn = [](QWidget* context) { return SignInSheet::show(context, QStringLiteral("Sign in to sync your data and access all features.")); };
    s.chooseCity = [](QWidget* context) { return showCitySelectionDialog(context); };
    s.checkAll = []() -> QCoro::Task<std::vector<std::pair<QString, bool>>> {
        co_return co_await sl.get<PermissionRepository>()->checkAllPermissions();
    };
    s.requestLocation = []() -> QCoro::Task<bool> { co_return co_await sl.get<PermissionRepository>()->requestLocationPermission(); };
    s.requestNotification = []() -> QCoro::Task<bool> {
        co_return co_await sl.get<PermissionRepository>()->requestNotificationPermission();
    };
    s.launchAtLogin = &MenubarChannel::launchAtLogin;
    s.setLaunchAtLogin = &MenubarChannel::setLaunchAtLogin;
    s.placeChanged = [] {
        RefreshService::instance().triggerRefresh(QStringLiteral("home"));
        PrayerSettingsSignal::instance().raise();
    };
    s.loadPicture = [](QUrl url) { return NetworkImageCache::instance().load(url); };
    return s;
}

SettingsScreen::SettingsScreen(QWidget* parent)
    : SettingsScreen(Services::app(), parent)
{
}

// Order matters: `_items` and `_toTop` are set before `start()`, because `build` reads the first
// and the scroll and resize handlers dereference the second. The loads begin afterwards and do not
// wait for one another, so their rebuilds may come in a different order from the calls.
SettingsScreen::SettingsScreen(Services services, QWidget* parent)
    : PhonePage(QStringLiteral("SettingsScreen"), QStringLiteral("Settings"), QString(), QStringLiteral("ضَبْط"), parent)
    , _services(std::move(services))
{
    // The items this computer has; "Launch at Login" joins once the host answers.
    _items = {{QStringLiteral("location"), QStringLiteral("map-pin"), QStringLiteral("Location")},
        {QStringLiteral("notification"), QStringLiteral("bell"), QStringLiteral("Notifications")}};
    _toTop = new ToTopButton(this, [this] { scrollToTop(); });
    _toTop->hide();
    connect(scrollArea()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _updateToTop(); });
    start();
    detached(loadUserData(), QStringLiteral("settings: user"));
    detached(loadPlace(), QStringLiteral("settings: place"));
    detached(loadPermissions(), QStringLiteral("settings: permissions"));
    // The page and the fetch function are parameters, not captures: a coroutine keeps copies of
    // its parameters in its frame, while captures would vanish with this temporary lambda at the
    // first suspension.
    detached([](QPointer<SettingsScreen> self, std::function<QCoro::Task<bool>()> fetch) -> QCoro::Task<> {
        const bool founding = co_await fetch();
        if (!self)
            co_return;
        self->_isFoundingMember = founding;
        self->rebuild();
    }(this, _services.fetchFoundingMember), QStringLiteral("settings: founding member"));
    if (_services.onAuthStateChange) {
        // The event's own state is ignored. `loadUserData` asks for the current user again, so
        // sign-in, sign-out and first load share one path.
        _services.onAuthStateChange(this, [this](const AuthState&) { detached(loadUserData(), QStringLiteral("settings: user")); });
    }
    // The place may have been changed in the desktop window meanwhile (Preferences, onboarding).
    connect(&PhoneLifecycle::instance(), &PhoneLifecycle::resumed, this, &SettingsScreen::followPlace);
}

// The old values are kept for comparison, so resuming with an unchanged place costs two reads and
// no new layout. If the first read throws, both fields keep their values.
void SettingsScreen::followPlace()
{
    const QString city = _city;
    const QString country = _country;
    try {
        _city = Preferences::instance().getString(QStringLiteral("user_city"), QStringLiteral("Colombo"));
        _country = Preferences::instance().getString(QStringLiteral("user_country"), QStringLiteral("Sri Lanka"));
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("Error loading place: ") + QString::fromUtf8(error.what()));
    }
    if (_city != city || _country != country)
        rebuild();
}

// Nothing is awaited here, so the work is finished by the time the call returns, even when it is
// started through `detached`.
QCoro::Task<> SettingsScreen::loadUserData()
{
    QPointer<SettingsScreen> self(this);
    std::optional<AuthUser> user;
    try {
        // A throw leaves `user` empty, and the page then shows the signed-out row.
        user = _services.currentUser();
    } catch (...) {
    }
    if (!self)
        co_return;
    _user = user;
    _userName = user ? AccountFlow::displayName(user->userMetadata) : QString();
    const std::optional<QString> avatar = user ? AccountFlow::avatarUrl(user->userMetadata) : std::nullopt;
    // The picture is dropped only when its address differs, so repeated auth events for one
    // account neither blank it nor fetch it again. Clearing it at once keeps the former account's
    // picture from showing while the new one loads.
    if (avatar != _avatarUrl) {
        _avatarUrl = avatar;
        _avatar = QImage();
        // An address that is not allowed is still kept in `_avatarUrl` but is not fetched, so the
        // row stays with the person glyph.
        if (_avatarUrl && _services.loadPicture && isAllowedRemoteAddress(QUrl(*_avatarUrl)))
            detached(_loadAvatar(QUrl(*_avatarUrl)), QStringLiteral("settings: avatar"));
    }
    rebuild();
    co_return;
}

QCoro::Task<> SettingsScreen::_loadAvatar(QUrl url)
{
    QPointer<SettingsScreen> self(this);
    std::optional<QImage> picture;
    try {
        picture = co_await _services.loadPicture(url);
    } catch (...) {
        consolePrint(QStringLiteral("Profile picture failed: ") + GuardedZone::describe(std::current_exception()));
    }
    // Another account, or none, may have signed in meanwhile.
    if (!self || !picture || picture->isNull() || !_avatarUrl || QUrl(*_avatarUrl) != url)
        co_return;
    // The middle square, kept small whatever size it came in.
    const int edge = std::min(picture->width(), picture->height());
    // Cuts equal margins off the longer side: a 300 by 200 picture gives edge 200 and starts at x
    // = 50, y = 0. An odd remainder is rounded down by the integer division.
    const QImage square = picture->copy((picture->width() - edge) / 2, (picture->height() - edge) / 2, edge, edge);
    // Already square, so ignoring the aspect ratio distorts nothing; with a side of 48 the result
    // is 96 by 96.
    _avatar = square.scaled(2 * avatarSide, 2 * avatarSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    rebuild();
}

// Unlike `followPlace` it rebuilds even when the place is the same. The read defaults match the
// initial values of the fields, so a computer with no stored place keeps showing Colombo, Sri
// Lanka.
QCoro::Task<> SettingsScreen::loadPlace()
{
    try {
        _city = Preferences::instance().getString(QStringLiteral("user_city"), QStringLiteral("Colombo"));
        _country = Preferences::instance().getString(QStringLiteral("user_country"), QStringLiteral("Sri Lanka"));
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("Error loading place: ") + QString::fromUtf8(error.what()));
    }
    rebuild();
    co_return;
}

QCoro::Task<> SettingsScreen::loadPermissions()
{
    QPointer<SettingsScreen> self(this);
    // Gathered in a local and stored in one go at the end, so the page does not show a half-filled
    // set while the host is still being asked.
    QHash<QString, bool> status;
    for (const auto& [key, granted] : co_await _services.checkAll())
        status.insert(key, granted);
    std::optional<bool> launch;
    try {
        // A throw counts the same as no answer: the launch item is not added, while the other
        // permissions are still shown.
        launch = co_await _services.launchAtLogin();
    } catch (...) {
    }
    if (!self)
        co_return;
    // This can run more than once, so the item is appended only if it is not there yet. The test
    // is whether the host answered, not what it said: an answer of false still lists the item, in
    // amber.
    const bool listed = std::any_of(_items.begin(), _items.end(), [](const Permission& item) { return item.key == launchAtLoginKey; });
    if (launch && !listed)
        _items << Permission{launchAtLoginKey, QStringLiteral("rocket-launch"), QStringLiteral("Launch at Login")};
    if (launch)
        status.insert(launchAtLoginKey, *launch);
    // Replaces the whole map, so a key absent from the new answer reads as not granted in
    // `isGranted`.
    _permissions = status;
    rebuild();
}

// Counts over `_items`, not over the map, so a key that `checkAll` reports without a matching item
// cannot push the count past the total.
int SettingsScreen::grantedCount() const
{
    return static_cast<int>(std::count_if(_items.begin(), _items.end(), [this](const Permission& item) { return isGranted(item.key); }));
}

// With location granted and notifications not, this reads "1 of 2 permissions granted"; once the
// launch item joins switched off, it becomes "1 of 3".
QString SettingsScreen::permissionSummary() const
{
    if (grantedCount() == _items.size())
        return QStringLiteral("All permissions granted");
    return QStringLiteral("%1 of %2 permissions granted").arg(grantedCount()).arg(_items.size());
}

// Signed out, a tap opens the sign-in sheet; signed in, it opens the user page. Either way the row
// is refreshed through `loadUserData`, not from what the sheet or page hands back.
QCoro::Task<> SettingsScreen::openAccount()
{
    QPointer<SettingsScreen> self(this);
    if (!_user) {
        // True means a sign-in was started, not that it is complete, which is why the toast below
        // also waits for `_user`.
        const bool started = co_await _services.signIn(this);
        if (!self || !started)
            co_return;
        co_await loadUserData();
        // The browser may still be finishing: the row follows the sign-in through the stream.
        if (self && _user)
            ToastService::show(this, QStringLiteral("Signed in successfully!"), settingsGreen,
                PhonePageKit::glyphIcon(QStringLiteral("check-circle"), Qt::white));
        co_return;
    }
    const QVariant result = co_await PhonePageKit::push(this, QStringLiteral("UserScreen"));
    if (!self)
        co_return;
    // Only an explicit result that converts to false skips the reload. Closing the page without a
    // result gives an invalid QVariant and does reload, since the account may have changed there.
    if (!result.isValid() || result.toBool())
        co_await loadUserData();
}

QCoro::Task<> SettingsScreen::changePlace()
{
    QPointer<SettingsScreen> self(this);
    const bool chosen = co_await _services.chooseCity(this);
    if (!self || !chosen)
        co_return;
    // Copied: the place changed even when the screen closes during the reload.
    const auto placeChanged = _services.placeChanged;
    // The new place is on this page before the rest of the app is told of it. A cancelled choice
    // has returned above and tells nobody.
    co_await loadPlace();
    if (placeChanged)
        placeChanged();
}

// The key is taken by value because it has to last through the waits, whatever becomes of the dot
// that passed it. A key that matches no branch ends as not granted.
QCoro::Task<> SettingsScreen::requestPermission(QString key)
{
    QPointer<SettingsScreen> self(this);
    bool granted = false;
    try {
        if (key == QLatin1String("location")) {
            granted = co_await _services.requestLocation();
        } else if (key == QLatin1String("notification")) {
            granted = co_await _services.requestNotification();
        } else if (key == launchAtLoginKey) {
            co_await _services.setLaunchAtLogin(true);
            // Read back after setting, so the dot shows what the host reports rather than what was
            // asked for. No answer counts as false.
            granted = (co_await _services.launchAtLogin()).value_or(false);
        }
    } catch (...) {
        consolePrint(QStringLiteral("Permission request failed: ") + GuardedZone::describe(std::current_exception()));
    }
    if (!self)
        co_return;
    // Stored for a refusal or a failure too, which leaves the dot amber and tappable; only success
    // brings a toast.
    _permissions.insert(key, granted);
    rebuild();
    if (granted)
        ToastService::show(this, QStringLiteral("Permission granted"), settingsGreen,
            PhonePageKit::glyphIcon(QStringLiteral("check-circle"), Qt::white));
}

// Read from the service on each call and not cached here, so a rebuild picks up a change made
// elsewhere.
bool SettingsScreen::alertsOn() const { return WindowsPrayerNotificationService::alertsEnabled(); }

QString SettingsScreen::alertsSubtitle() const
{
    return alertsOn() ? QStringLiteral("On: this computer announces each prayer and its reminders")
                      : QStringLiteral("Off: this computer raises no prayer alerts");
}

QCoro::Task<> SettingsScreen::setAlerts(bool on)
{
    // The flag goes up before the first wait, so a second switch while the system is still asking
    // is dropped instead of opening another request.
    if (_alertsBusy)
        co_return;
    QPointer<SettingsScreen> self(this);
    // Copied: the screen may close while the system asks.
    const auto requestNotification = _services.requestNotification;
    _alertsBusy = true;
    // Starts true so that turning off skips the request and goes straight to storing.
    bool granted = true;
    if (on) {
        try {
            granted = co_await requestNotification();
        } catch (...) {
            granted = false;
            consolePrint(QStringLiteral("Permission request failed: ") + GuardedZone::describe(std::current_exception()));
        }
    }
    // Comes before the `self` test on purpose: the setting is the computer's, not the page's, and
    // an answer given after the page closed still counts. If storing throws, it is logged and the
    // rebuild puts the switch back to the stored value.
    if (granted) {
        try {
            WindowsPrayerNotificationService::setAlertsEnabled(on);
        } catch (...) {
            consolePrint(QStringLiteral("Could not change prayer alerts: ") + GuardedZone::describe(std::current_exception()));
        }
    }
    if (!self)
        co_return;
    _alertsBusy = false;
    // The switch shows what is stored, whatever happened.
    rebuild();
    if (!granted)
        ToastService::show(this, QStringLiteral("Notification permission denied."), settingsAmber,
            PhonePageKit::glyphIcon(QStringLiteral("warning-circle"), Qt::white));
}

QCoro::Task<> SettingsScreen::requestAllPermissions()
{
    QPointer<SettingsScreen> self(this);
    // A copy, because `loadPermissions` may append to `_items` while this loop is suspended, which
    // would invalidate iterators into the original.
    const QList<Permission> items = _items;
    bool first = true;
    for (const Permission& item : items) {
        // The previous turn's request may have outlasted the page, so this is tested before
        // `isGranted` reads a member.
        if (!self)
            co_return;
        // Checked on each turn, so an item granted since the loop began is skipped. With location
        // held and two others missing, notifications are asked for at once and launch at login
        // after a 300 ms pause.
        if (isGranted(item.key))
            continue;
        // The system's dialogs must not overlap.
        if (!first)
            co_await AppClock::delay(requestAllPauseMs);
        first = false;
        if (!self)
            co_return;
        co_await requestPermission(item.key);
    }
}

void SettingsScreen::scrollToTop()
{
    QScrollBar* bar = scrollArea()->verticalScrollBar();
    if (!Motion::enabled()) {
        bar->setValue(0);
        return;
    }
    // With no start value set, the animation begins at the bar's current value. Its steps also
    // raise `valueChanged`, so the to-top button fades out by itself on the way up.
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(500);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setEndValue(0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SettingsScreen::resizeEvent(QResizeEvent* event)
{
    // The button is in no layout, so it has to be moved by hand whenever the page changes size.
    PhonePage::resizeEvent(event);
    _placeToTop();
}

// Keeps 20 from the right and 24 from the bottom: on a 400 by 800 page the 44 pixel button lands
// at 336, 732.
void SettingsScreen::_placeToTop() { _toTop->move(width() - _toTop->width() - 20, height() - _toTop->height() - 24); }

// Runs on every scroll step, but the early return lets through just the crossings of the
// threshold. At exactly 200 the button still counts as hidden.
void SettingsScreen::_updateToTop()
{
    const bool show = scrollArea()->verticalScrollBar()->value() > scrollToTopAfter;
    if (show == _toTopShown)
        return;
    _toTopShown = show;
    auto* button = static_cast<ToTopButton*>(_toTop);
    // Fading out, it no longer takes taps.
    button->setAttribute(Qt::WA_TransparentForMouseEvents, !show);
    _placeToTop();
    if (_toTopFade)
        _toTopFade->stop();
    if (!Motion::enabled()) {
        button->setOpacity(show ? 1 : 0);
        button->setVisible(show);
        return;
    }
    button->show();
    // Lifts it above its siblings, or the scroll area could cover it.
    button->raise();
    _toTopFade = new QVariantAnimation(this);
    _toTopFade->setDuration(scrollToTopFadeMs);
    // Starts from the present opacity: a fade-in reversed at 0.4 goes down from 0.4 instead of
    // jumping to 1.
    _toTopFade->setStartValue(button->opacity());
    _toTopFade->setEndValue(show ? 1.0 : 0.0);
    connect(_toTopFade, &QVariantAnimation::valueChanged, button, [button](const QVariant& value) { button->setOpacity(value.toDouble()); });
    connect(_toTopFade, &QAbstractAnimation::finished, button, [this, button] {
        // Hidden only after a completed fade-out; after a fade-in the button has to stay visible.
        if (!_toTopShown)
            button->hide();
    });
    _toTopFade->start(QAbstractAnimation::DeleteWhenStopped);
}

// The page's result is dropped, as the rows opened this way need no answer.
void SettingsScreen::_open(const QString& route) { detached(PhonePageKit::push(this, route)); }

QWidget* SettingsScreen::_profileRow()
{
    auto* profile = new TapArea([this] { detached(openAccount(), QStringLiteral("settings: account")); });
    profile->setObjectName(QStringLiteral("profileRow"));
    auto* line = new QHBoxLayout(profile);
    line->setContentsMargins(12, 10, 14, 10);
    line->setSpacing(14);
    // Both are passed; the avatar prefers the picture and falls back to the glyph while `_avatar`
    // is null.
    line->addWidget(new ProfileAvatar(_avatar, _user ? QStringLiteral("user") : QStringLiteral("sign-in")));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    nameRow->addWidget(StyledText::label(_user ? _userName : QStringLiteral("Sign In"), AppTypography::_base(700, 17), Qt::white,
        QStringLiteral("profileName")));
    // Founding status is fetched once and separately from the account, so the badge also requires
    // a signed-in user.
    if (_user && _isFoundingMember)
        nameRow->addWidget(new FoundingMemberBadge(10, true));
    nameRow->addStretch();
    texts->addLayout(nameRow);
    texts->addWidget(StyledText::label(_user ? _user->email.value_or(QString()) : QStringLiteral("Sign in to sync your data"),
        AppTypography::_base(400, 13), ColorUtils::withAlpha(Qt::white, 0.72), QStringLiteral("profileLine")));
    line->addLayout(texts, 1);
    auto* chevron = new GlyphIcon(Glyph::named(QStringLiteral("caret-right")), 18);
    chevron->setColor(ColorUtils::withAlpha(Qt::white, 0.7));
    line->addWidget(chevron);
    // A plain QWidget subclass does not paint a style sheet background without this attribute. The
    // selector uses the object name set above, which keeps the fill off the labels inside; HexArgb
    // is needed to carry the alpha.
    profile->setAttribute(Qt::WA_StyledBackground);
    profile->setStyleSheet(QStringLiteral("#profileRow { background: %1; border-radius: 18px; }")
            .arg(ColorUtils::withAlpha(Qt::white, 0.10).name(QColor::HexArgb)));
    return profile;
}

// Reads the fields and starts nothing by itself; work begins in the callbacks it hands to the
// rows. It runs again on each rebuild, so a widget made here should not be kept in a member.
void SettingsScreen::build(QVBoxLayout* body, const AppThemeColors& colors)
{
    // The account sits in the band, under the title.
    header()->setContent(_profileRow());

    auto row = [&](const QString& glyph, const QString& title, const QString& subtitle, std::function<void()> onTap) {
        auto* tile = new PhoneSettingTile(colors, glyph, title, subtitle, std::move(onTap));
        body->addWidget(tile);
        return tile;
    };
    // The route is held as a bare pointer, which works because the callers pass string literals; a
    // temporary string's data would be gone by the time of the tap.
    auto opens = [this](const char* route) { return [this, route] { _open(QString::fromLatin1(route)); }; };

    body->addWidget(PhonePageKit::sectionLabel(colors, QStringLiteral("Widgets"), QStringLiteral("أدوات")));
    row(QStringLiteral("squares-four"), QStringLiteral("Available Widgets"), QStringLiteral("View all available home screen widgets"),
        opens("WidgetDisplayScreen"));

    body->addWidget(PhonePageKit::sectionLabel(colors, QStringLiteral("Prayer"), QStringLiteral("صلاة")));
    row(QStringLiteral("map-pin"), QStringLiteral("Location"), placeLine(),
        [this] { detached(changePlace(), QStringLiteral("settings: place")); })->setObjectName(QStringLiteral("locationRow"));
    // The switch starts from the stored value, so rebuilding after a refused request turns it back
    // off.
    auto* alerts = SettingsTile::toggle(colors, QStringLiteral("bell-ringing"), QStringLiteral("Prayer Alerts"), alertsSubtitle(),
        alertsOn(), [this](bool on) { detached(setAlerts(on), QStringLiteral("settings: alerts")); });
    alerts->setObjectName(QStringLiteral("alertsRow"));
    body->addWidget(alerts);
    row(QStringLiteral("bell"), QStringLiteral("Notification Sounds"), QStringLiteral("Choose azan, default tone, or off per prayer"),
        opens("NotificationSettingsScreen"));
    row(QStringLiteral("flame"), QStringLiteral("Streak & Tracking"), QStringLiteral("Streak, prayer strictness, warning notifications"),
        opens("StreakSettingsScreen"));
    row(QStringLiteral("mosque"), QStringLiteral("Iqamah Settings"), QStringLiteral("Set iqamah times and show countdown on home screen"),
        opens("IqamahSettingsScreen"));

    body->addWidget(PhonePageKit::sectionLabel(colors, QStringLiteral("App"), QStringLiteral("التطبيق")));
    row(QStringLiteral("palette"), QStringLiteral("Appearance"), QStringLiteral("Themes, display mode, and font size"),
        opens("AppearanceSettingsScreen"));
    row(QStringLiteral("hand-heart"), QStringLiteral("Support Development"), QStringLiteral("Help us keep this app free"), opens("DonateScreen"));
    row(QStringLiteral("info"), QStringLiteral("About"), QStringLiteral("App version and information"), opens("AboutScreen"));

    body->addWidget(PhonePageKit::sectionLabel(colors, QStringLiteral("Permissions"), QStringLiteral("أذونات")));
    auto* card = new PhoneCard(colors.backgroundCard, {}, 18);
    card->setObjectName(QStringLiteral("permissionsCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    // One answer drives the shield's shape, its colour and whether the button below exists, so
    // they cannot disagree within one layout.
    const bool all = grantedCount() == _items.size();
    auto* summary = new QHBoxLayout;
    summary->setSpacing(12);
    auto* shield = new GlyphIcon(Glyph::named(all ? QStringLiteral("shield-check") : QStringLiteral("shield")), 28);
    shield->setColor(all ? settingsGreen : colors.primary);
    summary->addWidget(shield);
    auto* summaryTexts = new QVBoxLayout;
    summaryTexts->setSpacing(2);
    summaryTexts->addWidget(StyledText::label(QStringLiteral("App Permissions"), AppTypography::_base(700, 15), colors.textPrimary));
    summaryTexts->addWidget(StyledText::label(permissionSummary(), AppTypography::_base(400, 13), colors.textSecondary,
        QStringLiteral("permissionSummary")));
    summary->addLayout(summaryTexts, 1);
    column->addLayout(summary);
    auto* dots = new QHBoxLayout;
    for (const Permission& item : _items) {
        // Copied for the callback: `item` refers into `_items`, which may grow and move its
        // elements before the tap comes.
        const QString key = item.key;
        dots->addWidget(new PermissionDot(colors, item, isGranted(key),
                            [this, key] { detached(requestPermission(key), QStringLiteral("settings: permission")); }),
            1);
    }
    column->addLayout(dots);
    // The button is left out once nothing is missing; the rebuild after the last grant is what
    // removes it.
    if (!all) {
        auto* next = new QPushButton(QStringLiteral("Continue"));
        next->setObjectName(QStringLiteral("permissionsContinue"));
        next->setCursor(Qt::PointingHandCursor);
        next->setMinimumHeight(44);
        next->setFont(AppTypography::_base(600, 15).font());
        next->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1.5px solid %1; border-radius: 14px; }")
                .arg(colors.primary.name()));
        connect(next, &QPushButton::clicked, this, [this] { detached(requestAllPermissions(), QStringLiteral("settings: permissions")); });
        column->addWidget(next);
    }
    body->addWidget(card);
}

} // namespace phone
