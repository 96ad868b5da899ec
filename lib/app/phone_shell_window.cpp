/*
 * Runs the phone layout as one top-level window that open() creates or reuses. The constructor
 * puts the theme, route table and observer in place and pushes the sign-in page. A launch route
 * then waits in a single slot, which is checked again at each change of the navigator's routes.
 * Keys, wheel and drags that reach the window become calls to slots looked up by name on the top
 * page. The frame is saved to the preferences as the window moves, resizes and closes, and read
 * back before the next window is first shown.
 */
#include "app/phone_shell_window.h"

#include "app/phone_lifecycle.h"
#include "app/phone_routes.h"
#include "app/startup.h"
#include "data/services/app_log.h"
#include "data/services/navigation_service.h"
#include "data/services/user_profile_service.h"
#include "engine/navigator.h"
#include "platform/preferences/preferences.h"
#include "providers/theme_provider.h"
#include "screens/calculation_method_selection_screen.h"
#include "ui/core/widgets/onboarding_glass.h"
#include "ui/core/widgets/thin_scroll_bar.h"
#include "ui/features/accounts/view_models/account_flow.h"
#include "ui/features/onboarding/views/widgets/onboarding_sky.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace {

// Turns null by itself when the closed window is deleted, so the next open() builds a fresh one
// instead of raising a dead pointer.
QPointer<PhoneShellWindow> g_window;

// A drag this far sideways (and mostly sideways) is a swipe.
constexpr int kSwipeDistance = 60;

// The names the main screen opens itself when it hears them from NavigationService.
bool isMainScreenRoute(const QString& route)
{
    static const QStringList names{QStringLiteral("tasbih"), QStringLiteral("progress"), QStringLiteral("streak"),
        QStringLiteral("analytics"), QStringLiteral("travel_mode")};
    // The first five names must match exactly, while the last is a prefix: any text may follow the
    // colon.
    return names.contains(route) || route.startsWith(QLatin1String("widget_config:"));
}

// A store that cannot be read counts as step 0, the same as one that has no step yet.
int storedStep()
{
    try {
        return static_cast<int>(Preferences::instance().getInt(QStringLiteral("onboarding_step"), 0));
    } catch (const PreferenceError&) {
        return 0;
    }
}

// Someone who set up a place in the desktop window has nothing left to do in the journey.
void skipJourneyForDesktopUsers()
{
    try {
        Preferences& store = Preferences::instance();
        // Acts only when no step was ever stored and a city is. A journey already under way is
        // therefore left alone, and once the step is written below, later windows return here.
        if (store.containsKey(QStringLiteral("onboarding_step")) || !store.getString(QStringLiteral("user_city")))
            return;
        store.setInt(QStringLiteral("onboarding_step"), 6);
        store.setBool(QStringLiteral("is_first_launch"), false);
    } catch (const PreferenceError& error) {
        consolePrint(QStringLiteral("Phone layout could not read the stored place: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace

// The window's own provider wraps the shared appearance and is a child of the window, so it goes
// away with it while the shared one lives on.
PhoneShellWindow::PhoneShellWindow(ThemeProvider* appearance, QWidget* parent)
    : QWidget(parent)
    , _theme(new ThemeProvider(appearance ? appearance : ThemeProvider::of(nullptr), this))
{
    setObjectName(QString::fromLatin1(rootObjectName));
    setWindowTitle(QStringLiteral("Velunor"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(smallestSize);
    // Provided before the sign-in route is pushed further down, so the theme is already in place
    // for the first page.
    ThemeProvider::provide(this, _theme);
    skipJourneyForDesktopUsers();
    OnboardingStepScaffold::setBackdropFactory([](double progress) { return new OnboardingSky(progress); });
    CalculationMethodSelectionScreen::setOnboardingSummaryFactory([] { return PhoneRoutes::page(QStringLiteral("OnboardingSummaryScreenV2")); });

    _navigator = new Navigator(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_navigator);
    // The route table, the observer and the global key are all set before the first push, so that
    // push is already heard and the navigator can already be found.
    _navigator->setRoutes(PhoneRoutes::navigatorRoutes());
    _navigator->addObserver(&appRouteObserver());
    globalAppNavigatorKey().attach(_navigator);
    detached(_navigator->push(PhoneRoutes::route(AccountScreens::login, PhoneRoutes::Transition::none)),
        QStringLiteral("phone layout"));
    // Connected after the first push without losing anything: no route can be held while the
    // window is still being constructed.
    connect(_navigator, &Navigator::routesChanged, this, &PhoneShellWindow::_onRoutesChanged);
    connect(_theme, &ChangeNotifier::changed, this, &PhoneShellWindow::_applyBackground);
    _applyBackground();
}

// The navigator is a child widget and is deleted only after this body, so it can still be used
// here. The global key is released only if it still points to this navigator; one attached since
// by another window stays.
PhoneShellWindow::~PhoneShellWindow()
{
    _navigator->removeObserver(&appRouteObserver());
    if (globalAppNavigatorKey().currentNavigator() == _navigator)
        globalAppNavigatorKey().detach();
}

PhoneShellWindow* PhoneShellWindow::current() { return g_window; }

// Placement comes before raiseWindow(), so a new window first appears at its final size and
// position. An open window keeps the place it has. A null or empty route only brings the window
// forward.
PhoneShellWindow* PhoneShellWindow::open(const std::optional<QString>& route)
{
    if (!g_window) {
        // The desktop window's appearance, when it is up, is the one both windows share.
        QWidget* desktop = startupRootWindow();
        g_window = new PhoneShellWindow(desktop ? ThemeProvider::of(desktop) : nullptr);
        g_window->_placeFirstTime();
    }
    g_window->raiseWindow();
    if (route && !route->isEmpty())
        g_window->deliverRoute(*route);
    return g_window;
}

void PhoneShellWindow::raiseWindow()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void PhoneShellWindow::deliverRoute(const QString& route)
{
    if (!PhoneRoutes::isKnown(route) && !isMainScreenRoute(route)) {
        consolePrint(QStringLiteral("Phone layout has no page named \"%1\"").arg(route));
        return;
    }
    // A step equal to the last one still counts as under way; the stored value has to be greater.
    // It is read anew for each delivery, so finishing the journey takes effect at once.
    if (storedStep() <= UserProfileService::lastOnboardingStep) {
        consolePrint(QStringLiteral("Phone layout: \"%1\" dropped, the first-run journey is not finished").arg(route));
        return;
    }
    // There is one slot, so a second route delivered before the main screen is up replaces the
    // first. The direct call is needed because the main screen may already be the bottom route,
    // and then no route change would come to trigger the delivery.
    _heldRoute = route;
    _onRoutesChanged();
}

void PhoneShellWindow::_onRoutesChanged()
{
    if (!_heldRoute)
        return;
    const QList<Route*>& routes = _navigator->routes();
    // Only the bottom route is compared, so a held route is also delivered when other pages lie on
    // top of the main screen.
    if (routes.isEmpty() || routes.first()->name() != AccountScreens::main)
        return;
    // The slot is emptied before anything is opened: the push changes the routes and can bring
    // control back into this method, which would otherwise push the same route again.
    const QString route = *std::exchange(_heldRoute, std::nullopt);
    // While the main screen is only a placeholder, nothing there handles these names, so they are
    // pushed as pages of their own.
    if (isMainScreenRoute(route) && PhoneRoutes::isBuilt(AccountScreens::main))
        NavigationService::navigateTo(route);
    else
        detached(_navigator->push(PhoneRoutes::route(route)), QStringLiteral("phone route ") + route);
}

// Tries the stored frame first. With nothing stored, an unreadable store or a frame that
// restoreGeometry() refuses, the window gets its first size in the middle of the primary screen.
void PhoneShellWindow::_placeFirstTime()
{
    _placed = true;
    try {
        const std::optional<QString> saved = Preferences::instance().getString(QString::fromLatin1(frameKey));
        if (saved && restoreGeometry(QByteArray::fromBase64(saved->toLatin1())))
            return;
    } catch (const PreferenceError&) {
    }
    resize(firstSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // With an available area of 1920 by 1040 at the origin the centre is (959, 519), which
        // puts the top left corner of the 430 by 900 frame at (745, 70).
        QRect frame(QPoint(0, 0), firstSize);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void PhoneShellWindow::_saveFrame()
{
    // Skips moves made before the window is shown, and maximised, minimised or full-screen states,
    // so the stored value stays the last ordinary frame.
    if (!_placed || !isVisible() || windowState() != Qt::WindowNoState)
        return;
    try {
        Preferences::instance().setString(QString::fromLatin1(frameKey), QString::fromLatin1(saveGeometry().toBase64()));
    } catch (const PreferenceError&) {
        // A frame that cannot be kept only costs the next opening its place.
    }
}

void PhoneShellWindow::_applyBackground()
{
    // Every page here scrolls with the phone look's thin bar, never the desktop's bar with arrows.
    // Set before the palette: a new style sheet polishes the window again.
    const QColor handle = _theme->colors().textTertiary;
    const QString scrollBars = thinScrollBarStyleSheet(QColor(handle.red(), handle.green(), handle.blue(), 140));
    // The comparison avoids polishing the whole window again when a theme change leaves the handle
    // colour as it was.
    if (styleSheet() != scrollBars)
        setStyleSheet(scrollBars);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, _theme->colors().background);
    setPalette(colours);
    setAutoFillBackground(true);
}

void PhoneShellWindow::changeEvent(QEvent* event)
{
    // The event comes both when the window gains and when it loses activation; the second test
    // keeps only the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        PhoneLifecycle::instance().notifyResumed();
    QWidget::changeEvent(event);
}

void PhoneShellWindow::closeEvent(QCloseEvent* event)
{
    // Saved before the base class handles the close, while the window is still visible;
    // _saveFrame() ignores a hidden one.
    _saveFrame();
    QWidget::closeEvent(event);
}

void PhoneShellWindow::moveEvent(QMoveEvent* event)
{
    _saveFrame();
    QWidget::moveEvent(event);
}

void PhoneShellWindow::resizeEvent(QResizeEvent* event)
{
    _saveFrame();
    QWidget::resizeEvent(event);
}

// A page opts in to a gesture by having a slot or invokable method with this exact signature. The
// result is false when there is no page or no such method, and checking first spares a failed
// invokeMethod() and its warning.
bool PhoneShellWindow::_tellPage(const char* slot, QGenericArgument argument)
{
    Route* top = _navigator->currentRoute();
    QWidget* page = top ? top->widget() : nullptr;
    if (!page || page->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(slot)) < 0)
        return false;
    // invokeMethod() wants the bare name, so "swipe(int)" is cut to "swipe". A default
    // QGenericArgument has a null name, which marks the call without an argument.
    const QByteArray name = QByteArray(slot).left(QByteArray(slot).indexOf('('));
    return argument.name() ? QMetaObject::invokeMethod(page, name.constData(), argument)
                           : QMetaObject::invokeMethod(page, name.constData());
}

void PhoneShellWindow::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (key == Qt::Key_Escape || (key == Qt::Key_Left && modifiers == Qt::AltModifier)) {
        _navigator->maybePop();
        return;
    }
    if (key == Qt::Key_F5 || (key == Qt::Key_R && modifiers == Qt::ControlModifier)) {
        _tellPage("pullToRefresh()");
        return;
    }
    int direction = 0;
    if (key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_PageUp)
        direction = -1;
    else if (key == Qt::Key_Right || key == Qt::Key_Down || key == Qt::Key_PageDown)
        direction = 1;
    // Arrows with a modifier held, such as Shift+Right, are no swipe and go on to the base class.
    if (direction != 0 && modifiers == Qt::NoModifier) {
        _tellPage("swipe(int)", Q_ARG(int, direction));
        return;
    }
    QWidget::keyPressEvent(event);
}

void PhoneShellWindow::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // One ordinary wheel notch is 120 units, so one notch up gives a factor of 1.1 and two
        // notches down give 1.1 to the power -2, about 0.83. Half a notch gives about 1.05.
        const double steps = event->angleDelta().y() / 120.0;
        _tellPage("pinch(double)", Q_ARG(double, std::pow(1.1, steps)));
        event->accept();
        return;
    }
    QWidget::wheelEvent(event);
}

void PhoneShellWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        _dragStart = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void PhoneShellWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && _dragStart) {
        // Taking the start point also clears it, so each press yields one swipe at most.
        const QPoint moved = event->position().toPoint() - *std::exchange(_dragStart, std::nullopt);
        // A move of (-80, 30) passes, since 80 is at least 60 and more than 2 * 30, and sends 1,
        // forward. A move of (-80, 40) fails, because 80 is not more than 80.
        if (std::abs(moved.x()) >= kSwipeDistance && std::abs(moved.x()) > 2 * std::abs(moved.y()))
            _tellPage("swipe(int)", Q_ARG(int, moved.x() < 0 ? 1 : -1));
    }
    QWidget::mouseReleaseEvent(event);
}
