/*
 * Drives the phone settings page through fake services and checks what its rows show, ask for and
 * store. SettingsDoubles hands the page callbacks that read the test's fields when called, so an
 * answer can be changed after the page is open, and several of them log what they are asked. The
 * fixture's open() builds a new page on those callbacks and shows it in PageWorld; a test then
 * clicks, signals or moves the fake clock, settles, and compares labels, logs and stored
 * preferences. Where a table of cases reopens the page, the logs being counted are cleared for
 * each case.
 */
#include "app/phone_lifecycle.h"
#include "data/services/network_image_cache.h"
#include "data/services/prayer_settings_signal.h"
#include "screens/phone_settings_screen.h"
#include "ui/core/widgets/app_switch.h"
#include "ui/core/widgets/settings_tile.h"
#include "ui/core/widgets/app_header_band.h"

#include "lib/phone_pages/phone_pages_support.h"
#include "support/http_server.h"
#include "support/markup_probe.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QPainter>
#include <QTest>

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace phonepages;

namespace {

// Page services that answer what the test sets and record what they are asked.
struct SettingsDoubles {
    std::optional<AuthUser> user;
    // Holds the listener of the page that subscribed last; a test calls it to play an account
    // change.
    std::function<void(const AuthState&)> authListener;
    bool founding = false;
    bool signInAnswer = false;
    // Becomes user only when signInAnswer is true, so a cancelled sign-in leaves the account as it
    // was.
    std::optional<AuthUser> userAfterSignIn;
    QList<QWidget*> signInContexts;
    bool cityAnswer = false;
    QString storedCity;
    int cityDialogs = 0;
    int placeChanges = 0;
    QHash<QString, bool> granted;
    bool notificationAnswer = true;
    // Three states: on, off, or no value when the host cannot say, in which case the page leaves
    // the row out.
    std::optional<bool> launchAtLogin = false;
    QStringList requests;
    // Runs parallel to requests: the entry at one index is the clock time at which the request at
    // that index was made.
    QList<qint64> requestTimes;
    // Not owned; while it is null, loadPicture answers with no picture but still logs the request.
    NetworkImageCache* pictures = nullptr;
    QList<QUrl> pictureRequests;
    // Counted after the load has finished, unlike pictureRequests, so a test can wait on it before
    // checking the picture.
    int picturesAnswered = 0;

    phone::SettingsScreen::Services services()
    {
        // The callbacks keep a pointer to this object and read its fields on each call instead of
        // copying them here.
        phone::SettingsScreen::Services s;
        s.currentUser = [this] { return user; };
        s.onAuthStateChange = [this](QObject*, std::function<void(const AuthState&)> listener) { authListener = std::move(listener); };
        s.fetchFoundingMember = [this]() -> QCoro::Task<bool> { co_return founding; };
        s.signIn = [this](QWidget* context) -> QCoro::Task<bool> {
            signInContexts << context;
            // The account changes before the answer is given, so a page that reads currentUser()
            // after a successful sign-in finds the new user.
            if (signInAnswer)
                user = userAfterSignIn;
            co_return signInAnswer;
        };
        s.chooseCity = [this](QWidget*) -> QCoro::Task<bool> {
            ++cityDialogs;
            if (cityAnswer) {
                // Goes to the instance PageWorld installed, the same store the page reads its
                // place from. A refused dialog writes nothing.
                Preferences::instance().setString(QStringLiteral("user_city"), storedCity);
                Preferences::instance().setString(QStringLiteral("user_country"), QStringLiteral("United Kingdom"));
            }
            co_return cityAnswer;
        };
        s.checkAll = [this]() -> QCoro::Task<std::vector<std::pair<QString, bool>>> {
            // Battery optimization is always reported as granted, yet the page's count leaves it
            // out: with location missing and the other two granted the summary reads 2 of 3, not 3
            // of 4.
            co_return std::vector<std::pair<QString, bool>>{
                {"location", granted.value("location")}, {"battery_optimization", true}, {"notification", granted.value("notification")}};
        };
        auto record = [this](const QString& key) {
            requests << key;
            requestTimes << AppClock::nowMs();
        };
        // Answers yes without touching granted, so a later checkAll would still report the old
        // value.
        s.requestLocation = [this, record]() -> QCoro::Task<bool> {
            record("location");
            co_return true;
        };
        s.requestNotification = [this, record]() -> QCoro::Task<bool> {
            record("notification");
            co_return notificationAnswer;
        };
        s.launchAtLogin = [this]() -> QCoro::Task<std::optional<bool>> { co_return launchAtLogin; };
        s.setLaunchAtLogin = [this, record](bool enabled) -> QCoro::Task<> {
            record(enabled ? "launch_at_login:on" : "launch_at_login:off");
            // Kept so that a later launchAtLogin query agrees with the switch just set.
            launchAtLogin = enabled;
            co_return;
        };
        s.placeChanged = [this] { ++placeChanges; };
        s.loadPicture = [this](QUrl url) -> QCoro::Task<std::optional<QImage>> {
            pictureRequests << url;
            std::optional<QImage> picture;
            if (pictures)
                picture = co_await pictures->load(url);
            ++picturesAnswered;
            co_return picture;
        };
        return s;
    }
};

// Passing std::nullopt as email gives an account without an address; leaving it out gives the
// default one.
AuthUser userWith(nlohmann::json metadata, std::optional<QString> email = QStringLiteral("amina@example.org"))
{
    AuthUser user;
    user.id = QStringLiteral("u-1");
    user.email = email;
    user.userMetadata = std::move(metadata);
    return user;
}

// Gives each test its own world and doubles. The screen pointer follows the page opened last, so
// lambdas that read it keep working after a reopen.
class PhoneSettingsTest : public testing::Test {
protected:
    phone::SettingsScreen* open()
    {
        screen = world.show(new phone::SettingsScreen(doubles.services(), nullptr));
        return screen;
    }
    PageWorld world;
    SettingsDoubles doubles;
    phone::SettingsScreen* screen = nullptr;
};

} // namespace

TEST_F(PhoneSettingsTest, ProfileRowFollowsTheAccountAndItsChanges)
{
    open();
    EXPECT_EQ(labelText(screen, "profileName"), "Sign In");
    EXPECT_EQ(labelText(screen, "profileLine"), "Sign in to sync your data");

    // A sign-in finished elsewhere reaches the page through the authentication stream.
    ASSERT_TRUE(doubles.authListener);
    // The metadata holds no name, so the page has to fall back to its general one. The user is set
    // before the listener runs because the AuthState passed is a default one and the page reads
    // the account from currentUser().
    doubles.user = userWith({{"email_verified", true}});
    doubles.authListener(AuthState{});
    settlePage();
    EXPECT_EQ(labelText(screen, "profileName"), "Velunor User");
    EXPECT_EQ(labelText(screen, "profileLine"), "amina@example.org");

    // With both keys present full_name wins over name.
    doubles.user = userWith({{"name", "Amina"}, {"full_name", "Amina Rahman"}});
    doubles.authListener(AuthState{});
    settlePage();
    EXPECT_EQ(labelText(screen, "profileName"), "Amina Rahman");
}

TEST_F(PhoneSettingsTest, TheAccountNameAndAddressShowAsWritten)
{
    // The probe serves as both name and address, so either label would give itself away by
    // treating it as markup instead of plain text.
    doubles.user = userWith({{"full_name", markupProbe.toStdString()}}, markupProbe);
    open();
    EXPECT_EQ(labelText(screen, "profileName"), markupProbe);
    EXPECT_EQ(labelsRenderingMarkup(screen), QStringList());
}

TEST_F(PhoneSettingsTest, TheProfileRowSitsInTheHeaderBand)
{
    open();
    QWidget* row = screen->findChild<QWidget*>("profileRow");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(screen->header()->isAncestorOf(row));
    EXPECT_FALSE(screen->scrollArea()->isAncestorOf(row));
    // The row's rectangle is moved into the header's coordinates, where it must lie fully inside
    // the band and start below the title.
    const QRect inHeader(row->mapTo(screen->header(), QPoint()), row->size());
    EXPECT_TRUE(screen->header()->rect().contains(inHeader));
    EXPECT_GT(inHeader.top(), screen->header()->titleLabel()->geometry().bottom());
}

TEST_F(PhoneSettingsTest, TheProfilePictureComesFromAnAllowedAddressOrThePersonStays)
{
    // A wide picture: red at the sides, blue in its middle square.
    QImage wide(200, 100, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    // Blue covers x from 50 to 149 of 200, exactly the middle 100 by 100 square. The temporary
    // painter ends with this statement, so the drawing is finished before the image is saved.
    QPainter(&wide).fillRect(50, 0, 100, 100, Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    wide.save(&buffer, "PNG");
    HttpServer server;
    server.on("GET", "/amina.png", HttpServerResponse{200, {{"Content-Type", "image/png"}}, png});
    // A second address for the same picture: a cached copy would show before the check.
    server.on("GET", "/picture.png", HttpServerResponse{200, {{"Content-Type", "image/png"}}, png});
    // Lies 1024 bytes over the limit, so the cap alone has to refuse it.
    server.on("GET", "/huge.png", HttpServerResponse::generated(NetworkImageCache::maxPictureBytes + 1024));
    server.on("GET", "/broken.png", HttpServerResponse::text("not a picture"));
    NetworkImageCache pictures(world.dir.file("images"));
    doubles.pictures = &pictures;

    struct Case {
        const char* name;
        nlohmann::json metadata;
        // Whether the address is good enough to reach loadPicture at all. The last two cases must
        // be turned down before a request is made, while the three before them are asked for and
        // fail later.
        bool asked;
        bool shown;
    };
    const Case cases[] = {
        {"avatar_url", {{"avatar_url", server.url("/amina.png").toString().toStdString()}}, true, true},
        {"picture when there is no avatar_url", {{"picture", server.url("/picture.png").toString().toStdString()}}, true, true},
        {"missing", {{"avatar_url", server.url("/missing.png").toString().toStdString()}}, true, false},
        {"larger than the cap", {{"avatar_url", server.url("/huge.png").toString().toStdString()}}, true, false},
        {"not a picture", {{"avatar_url", server.url("/broken.png").toString().toStdString()}}, true, false},
        {"plain http to another host", {{"avatar_url", "http://images.velunor.example/amina.png"}}, false, false},
        {"not an address", {{"avatar_url", "file:///etc/passwd"}}, false, false},
    };
    for (const Case& c : cases) {
        // Drops pictures kept in memory by an earlier case, and the two resets below let the wait
        // for exactly one answer count this case alone.
        pictures.clearMemory();
        doubles.pictureRequests.clear();
        doubles.picturesAnswered = 0;
        doubles.user = userWith(c.metadata);
        open();
        QWidget* avatar = screen->findChild<QWidget*>("profileAvatar");
        ASSERT_NE(avatar, nullptr) << c.name;
        // The person shows while the picture loads (the local server can answer
        // while the page is being shown; then the picture is checked below).
        if (doubles.picturesAnswered == 0)
            EXPECT_EQ(avatar->property("glyph").toString(), "user") << c.name;
        if (c.asked) {
            // The server answers over a real connection, so this waits in real time instead of
            // moving the fake clock.
            ASSERT_TRUE(QTest::qWaitFor([&] { return doubles.picturesAnswered == 1; })) << c.name;
            settlePage();
            EXPECT_EQ(doubles.pictureRequests, QList<QUrl>{QUrl(*screen->avatarUrl())}) << c.name;
        } else {
            settlePage();
            EXPECT_TRUE(doubles.pictureRequests.isEmpty()) << c.name;
        }
        // Looked up again instead of reusing the earlier pointer, so the checks hold even if the
        // page rebuilt its row when the picture arrived.
        avatar = screen->findChild<QWidget*>("profileAvatar");
        EXPECT_EQ(!screen->avatarPicture().isNull(), c.shown) << c.name;
        EXPECT_EQ(avatar->property("glyph").toString(), c.shown ? "" : "user") << c.name;
        if (c.shown) {
            // Kept small, cut to its middle square, drawn in the circle.
            EXPECT_EQ(screen->avatarPicture().size(), QSize(2 * phone::SettingsScreen::avatarSide, 2 * phone::SettingsScreen::avatarSide));
            // Two pixels from the left edge would be red if the whole picture had been squeezed
            // into the square, since red fills the left quarter of the source.
            EXPECT_EQ(screen->avatarPicture().pixelColor(2, 48), QColor(Qt::blue)) << c.name;
            const QImage drawn = avatar->grab().toImage();
            EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2), QColor(Qt::blue)) << c.name;
        }
    }

    // Signed out: the picture goes with the account.
    doubles.user.reset();
    doubles.authListener(AuthState{});
    settlePage();
    EXPECT_TRUE(screen->avatarPicture().isNull());
    EXPECT_EQ(screen->findChild<QWidget*>("profileAvatar")->property("glyph").toString(), "sign-in");
    server.dropConnections();
}

TEST_F(PhoneSettingsTest, ProfileRowSignsInWhenSignedOutAndOpensTheAccountWhenSignedIn)
{
    // One row with two meanings: the first click signs in and opens no page, the second finds the
    // account and opens it without another sign-in.
    doubles.signInAnswer = true;
    doubles.userAfterSignIn = userWith({{"name", "Yusuf"}});
    open();
    click(screen->findChild<QWidget*>("profileRow"));
    ASSERT_EQ(doubles.signInContexts.size(), 1);
    EXPECT_EQ(doubles.signInContexts.first(), screen);
    EXPECT_TRUE(world.opened.isEmpty());
    EXPECT_EQ(labelText(screen, "profileName"), "Yusuf");
    EXPECT_EQ(toastText(), "Signed in successfully!");

    click(screen->findChild<QWidget*>("profileRow"));
    EXPECT_EQ(doubles.signInContexts.size(), 1);
    EXPECT_EQ(world.opened, QStringList{"UserScreen"});
}

TEST_F(PhoneSettingsTest, ACancelledSignInChangesNothingAndShowsNoToast)
{
    open();
    // The current toast is held statically and may be left from an earlier test; without this the
    // empty text below would not speak for this click.
    ToastService::_remove();
    click(screen->findChild<QWidget*>("profileRow"));
    EXPECT_EQ(labelText(screen, "profileName"), "Sign In");
    EXPECT_EQ(toastText(), QString());
}

TEST_F(PhoneSettingsTest, PermissionCardCountsWhatThisComputerHas)
{
    struct Case {
        const char* name;
        bool location;
        bool notification;
        std::optional<bool> launch;
        const char* summary;
        bool continueShown;
    };
    // A host that cannot answer for launch at login lowers the total from 3 to 2 instead of
    // counting as missing, so two grants are then already everything.
    const Case cases[] = {
        {"all granted", true, true, true, "All permissions granted", false},
        {"one missing", false, true, true, "2 of 3 permissions granted", true},
        {"host answers none", true, false, std::nullopt, "1 of 2 permissions granted", true},
        {"host answers none, rest granted", true, true, std::nullopt, "All permissions granted", false},
    };
    for (const Case& c : cases) {
        doubles.granted = {{"location", c.location}, {"notification", c.notification}};
        doubles.launchAtLogin = c.launch;
        open();
        EXPECT_EQ(labelText(screen, "permissionSummary"), c.summary) << c.name;
        QWidget* next = screen->findChild<QWidget*>("permissionsContinue");
        // A button that is absent and one that is merely hidden both count as not shown.
        EXPECT_EQ(next && next->isVisibleTo(screen), c.continueShown) << c.name;
        EXPECT_EQ(screen->findChild<QWidget*>("permission_launch_at_login") != nullptr, c.launch.has_value()) << c.name;
    }
}

TEST_F(PhoneSettingsTest, ContinueAsksForEachMissingPermissionInTurnUntilAllAreGranted)
{
    doubles.granted = {{"location", false}, {"notification", true}};
    doubles.launchAtLogin = false;
    open();
    // Taken before the click; the fake clock stands still until advanced, so the first request
    // must carry exactly this time.
    const qint64 start = AppClock::nowMs();
    click(screen->findChild<QWidget*>("permissionsContinue"));
    EXPECT_EQ(doubles.requests, QStringList{"location"});
    // The second request waits for this pause. Notification is already granted and is skipped,
    // which leaves location at start and launch at login one pause later.
    world.clock.advanceMs(phone::SettingsScreen::requestAllPauseMs);
    settlePage();
    EXPECT_EQ(doubles.requests, (QStringList{"location", "launch_at_login:on"}));
    EXPECT_EQ(doubles.requestTimes, (QList<qint64>{start, start + phone::SettingsScreen::requestAllPauseMs}));
    // granted still says false for location, so the full count has to come from the request's own
    // answer, not from asking checkAll again.
    EXPECT_EQ(labelText(screen, "permissionSummary"), "All permissions granted");
    EXPECT_EQ(screen->findChild<QWidget*>("permissionsContinue"), nullptr);
    EXPECT_EQ(toastText(), "Permission granted");
}

TEST_F(PhoneSettingsTest, AGrantedItemIgnoresTaps)
{
    // Both rows are clicked, but only the missing permission may turn up in the log.
    doubles.granted = {{"location", true}, {"notification", false}};
    open();
    click(screen->findChild<QWidget*>("permission_location"));
    click(screen->findChild<QWidget*>("permission_notification"));
    EXPECT_EQ(doubles.requests, QStringList{"notification"});
}

TEST_F(PhoneSettingsTest, TheAlertsSwitchShowsAndSetsTheStoredSwitchOfPreferences)
{
    struct Case {
        const char* name;
        // No value means the key is absent from the store, which the page must show as off.
        std::optional<bool> stored;
        bool tapTo;
        bool permission;
        QStringList asked;
        bool storedAfter;
        // How many times the settings signal must fire: once for a stored change, not at all when
        // the permission is refused and nothing is stored.
        int replans;
        const char* toast;
    };
    const Case cases[] = {
        {"missing, turned on", std::nullopt, true, true, {"notification"}, true, 1, ""},
        {"off, turned on", false, true, true, {"notification"}, true, 1, ""},
        {"on, turned off", true, false, true, {}, false, 1, ""},
        {"off, permission refused", false, true, false, {"notification"}, false, 0, "Notification permission denied."},
    };
    // Finds the switch afresh on each call, because every case opens a new page and the row of the
    // old one must not be read.
    const auto alertsSwitch = [this] {
        auto* row = screen->findChild<SettingsTile*>("alertsRow");
        return row ? row->toggleSwitch() : nullptr;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored)
            world.prefs.setBool("notifications_enabled", *c.stored);
        else
            world.prefs.remove("notifications_enabled");
        doubles.notificationAnswer = c.permission;
        doubles.requests.clear();
        open();
        ASSERT_TRUE(alertsSwitch());
        EXPECT_EQ(alertsSwitch()->value(), c.stored.value_or(false));
        EXPECT_EQ(screen->alertsSubtitle(), c.stored.value_or(false)
                      ? "On: this computer announces each prayer and its reminders"
                      : "Off: this computer raises no prayer alerts");

        // Attached after the page is open, so signals raised while opening do not count.
        QSignalSpy replans(&PrayerSettingsSignal::instance(), &PrayerSettingsSignal::changed);
        alertsSwitch()->accessiblePress();
        settlePage();
        // Turning alerts on asks for the permission first; turning them off asks for nothing.
        EXPECT_EQ(doubles.requests, c.asked);
        EXPECT_EQ(world.prefs.getBool("notifications_enabled", false), c.storedAfter);
        EXPECT_EQ(replans.size(), c.replans) << "the desktop window plans its alerts again";
        EXPECT_EQ(alertsSwitch()->value(), c.storedAfter) << "the switch shows what is stored";
        // The loop does not clear toasts between cases, so the case that raises one belongs last.
        EXPECT_EQ(toastText(), c.toast);
    }
}

TEST_F(PhoneSettingsTest, ScrollToTopButtonAppearsOnlyPastTwoHundredPixels)
{
    // The window is lower than the usual 900 pixels so that the content overflows far enough to
    // scroll.
    world.show(screen = new phone::SettingsScreen(doubles.services(), nullptr), kLightAndDarkLooks[0], QSize(420, 560));
    QScrollBar* bar = screen->scrollArea()->verticalScrollBar();
    // A scroll bar clamps its value to the maximum; on a shorter page the step to 250 would
    // silently stop early and test another offset.
    ASSERT_GT(bar->maximum(), 250);
    // Goes down past the limit and back again, so both appearing and disappearing are covered.
    // Animations are off here, so visibility changes at once.
    for (const auto& [offset, shown] : {std::pair{150, false}, std::pair{250, true}, std::pair{150, false}}) {
        bar->setValue(offset);
        EXPECT_EQ(screen->scrollToTopButton()->isVisible(), shown) << offset;
    }
    bar->setValue(250);
    click(screen->scrollToTopButton());
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(screen->scrollToTopButton()->isVisible());
}

TEST_F(PhoneSettingsTest, ScrollToTopButtonFadesInAndOutAndTakesNoTapsWhileLeaving)
{
    world.show(screen = new phone::SettingsScreen(doubles.services(), nullptr), kLightAndDarkLooks[0], QSize(420, 560));
    // Switched on only after the page is shown, so just the button's fade is animated.
    Motion::setEnabled(true);
    QScrollBar* bar = screen->scrollArea()->verticalScrollBar();
    QWidget* button = screen->scrollToTopButton();
    // The drawn button's alpha at its centre tells how far the fade has come.
    const auto alpha = [button] { return button->grab().toImage().pixelColor(6, 22).alphaF(); };

    bar->setValue(250);
    QVariantAnimation* in = screen->scrollToTopFade();
    ASSERT_NE(in, nullptr);
    // Paused so that real time cannot move it; the test sets the position itself and reads the
    // alpha at the start, middle and end.
    in->pause();
    EXPECT_EQ(in->duration(), phone::SettingsScreen::scrollToTopFadeMs);
    EXPECT_TRUE(button->isVisible());
    in->setCurrentTime(0);
    EXPECT_EQ(alpha(), 0.0);
    in->setCurrentTime(phone::SettingsScreen::scrollToTopFadeMs / 2);
    EXPECT_NEAR(alpha(), 0.5, 0.05);
    in->setCurrentTime(phone::SettingsScreen::scrollToTopFadeMs);
    EXPECT_NEAR(alpha(), 1.0, 0.01);

    bar->setValue(150);
    // Asked for again because leaving may run on another animation than the one that brought the
    // button in.
    QVariantAnimation* out = screen->scrollToTopFade();
    ASSERT_NE(out, nullptr);
    out->pause();
    out->setCurrentTime(phone::SettingsScreen::scrollToTopFadeMs / 2);
    EXPECT_TRUE(button->isVisible());
    // While fading out the button is still visible, but clicks pass through it to what lies
    // beneath; it is hidden only once the fade has ended.
    EXPECT_TRUE(button->testAttribute(Qt::WA_TransparentForMouseEvents));
    out->setCurrentTime(phone::SettingsScreen::scrollToTopFadeMs);
    EXPECT_FALSE(button->isVisible());
    Motion::setEnabled(false);
}

TEST_F(PhoneSettingsTest, ChoosingACityReloadsTheRowAndRefreshesOnceLeavingChangesNothing)
{
    open();
    auto locationSubtitle = [this] { return screen->findChild<QWidget*>("locationRow")->findChild<QLabel*>("tileSubtitle")->text(); };
    // Nothing is stored yet, so this is the place the page falls back to.
    EXPECT_EQ(locationSubtitle(), "Colombo, Sri Lanka");

    // The dialog opens but is left without a choice: it is counted, while the row and the refresh
    // count stay as they were.
    doubles.cityAnswer = false;
    click(findNamed(screen, "Location"));
    EXPECT_EQ(doubles.cityDialogs, 1);
    EXPECT_EQ(doubles.placeChanges, 0);
    EXPECT_EQ(locationSubtitle(), "Colombo, Sri Lanka");

    doubles.cityAnswer = true;
    doubles.storedCity = "London";
    click(findNamed(screen, "Location"));
    // One in total, so only the confirmed choice has refreshed the place.
    EXPECT_EQ(doubles.placeChanges, 1);
    EXPECT_EQ(locationSubtitle(), "London, United Kingdom");
}

TEST_F(PhoneSettingsTest, APlaceChangedInTheOtherWindowShowsWhenThisOneComesBack)
{
    open();
    auto locationSubtitle = [this] { return screen->findChild<QWidget*>("locationRow")->findChild<QLabel*>("tileSubtitle")->text(); };
    EXPECT_EQ(locationSubtitle(), "Colombo, Sri Lanka");
    // Desktop Preferences stores another place while this page stays open.
    Preferences::instance().setString(QStringLiteral("user_city"), QStringLiteral("Paris"));
    Preferences::instance().setString(QStringLiteral("user_country"), QStringLiteral("France"));
    // Writing to the store alone is not announced to the page here; the resume notice is what
    // makes it read the place again.
    PhoneLifecycle::instance().notifyResumed();
    settlePage();
    EXPECT_EQ(locationSubtitle(), "Paris, France");
    EXPECT_EQ(doubles.placeChanges, 0) << "the other window refreshed its own views";
}

TEST_F(PhoneSettingsTest, RowsOpenTheScreensHoldingTheirSettings)
{
    // Pairs a row's accessible name with its route. A route used here must also be listed in
    // destinations, or no page is registered to answer it.
    const std::pair<const char*, const char*> rows[] = {{"Available Widgets", "WidgetDisplayScreen"},
        {"Notification Sounds", "NotificationSettingsScreen"}, {"Streak & Tracking", "StreakSettingsScreen"},
        {"Iqamah Settings", "IqamahSettingsScreen"}, {"Appearance", "AppearanceSettingsScreen"},
        {"Support Development", "DonateScreen"}, {"About", "AboutScreen"}};
    for (const auto& [title, route] : rows) {
        // A fresh page for each row, since the click before left another page on top.
        open();
        click(findNamed(screen, title));
        EXPECT_EQ(world.topRoute(), route) << title;
    }
}
