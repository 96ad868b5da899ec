/*
 * Shows the welcome screen once the stored onboarding step says there is no other route to take.
 * The constructor starts out without content; a launch check, queued on the event loop, then
 * either replaces the screen or has _showContent build the widgets. Both ways onward, sign-in and
 * guest, store a step before they replace this screen, so the stored progress matches the page
 * shown. The coroutines hold a QPointer to the screen, because it can be destroyed while they
 * wait. _content and _sky start as null and decide what paintEvent draws, and _busy holds back a
 * second sign-in or the guest path.
 */
#include "ui/features/accounts/views/login_screen.h"

#include "app/phone_routes.h"
#include "data/services/app_log.h"
#include "data/services/auth_service.h"
#include "data/services/user_profile_service.h"
#include "engine/guarded_zone.h"
#include "platform/preferences/preferences.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/text_style.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/onboarding_glass.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/features/accounts/view_models/account_flow.h"
#include "ui/features/accounts/views/sign_in_button.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>

namespace {

// The product name in Arabic script, floating and catching a moving sheen.
class LoginCalligraphy final : public QWidget {
public:
    // The tween belongs to the screen and is only read here. Its callback calls update() on the
    // content widget, which repaints this child as well, so the class needs no timer of its own.
    explicit LoginCalligraphy(Tween* phase, QWidget* parent = nullptr)
        : QWidget(parent)
        , _phase(phase)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedHeight(110);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const double t = _phase->value();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QFont font = TextStyle::of(AppFonts::amiri, 62, 700).font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, 3);
        const QString text = QStringLiteral("ڤيلونور");
        // One full sine wave per phase: the text stands 3 px higher at t = 0.25 and 3 px lower at
        // t = 0.75. The value is zero at both t = 0 and t = 1, so the loop restarts without a
        // jump.
        const double lift = 3 * std::sin(2 * M_PI * t);
        QLinearGradient sheen(0, 0, width(), 0);
        sheen.setColorAt(0, QColor(255, 255, 255, 230));
        // The gold stop travels with the phase: at t = 0.25 on a 400 px wide widget it sits at x =
        // 100. QGradient ignores positions outside 0 to 1, hence the clamp.
        sheen.setColorAt(std::clamp(t, 0.0, 1.0), QColor(0xFF, 0xD7, 0x00));
        sheen.setColorAt(1, QColor(255, 255, 255, 230));
        QPainterPath path;
        const QFontMetricsF metrics(font);
        const double x = (width() - metrics.horizontalAdvance(text)) / 2;
        // addText takes the baseline, not the top, so half the ascent is added to the middle to
        // centre the letters roughly. The lift is subtracted because y grows downwards.
        path.addText(x, height() / 2.0 + metrics.ascent() / 2 - lift, font, text);
        p.fillPath(path, sheen);
    }

private:
    Tween* _phase;
};

// "Continue without an account": a text button.
class LoginTextButton final : public QLabel {
public:
    LoginTextButton(const QString& text, std::function<void()> onTap)
        : QLabel(text)
        , _onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acts when the left button is let go. _setBusy disables the label during a sign-in, which
        // blocks the tap here as well as in continueAsGuest.
        if (isEnabled() && event->button() == Qt::LeftButton && _onTap)
            _onTap();
    }

private:
    std::function<void()> _onTap;
};

// The label has no parent yet; the layout that receives it hands it to its own widget, which then
// owns it.
QLabel* loginText(const QString& text, const TextStyle& style, const QColor& color)
{
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    StyledText::apply(label, style, color);
    return label;
}

} // namespace

// Both tween callbacks test _content, since it stays null until the launch check has decided to
// stay here. The cast to QGraphicsOpacityEffect relies on _showContent installing exactly that
// kind of effect.
LoginScreen::LoginScreen(QWidget* parent)
    : QWidget(parent)
    , _fadeIn(new Tween(1500, QEasingCurve::OutCubic, this, [this] {
        if (_content && _content->graphicsEffect())
            static_cast<QGraphicsOpacityEffect*>(_content->graphicsEffect())->setOpacity(_fadeIn->value());
    }))
    , _calligraphy(new Tween(8000, QEasingCurve::Linear, this, [this] {
        if (_content)
            _content->update();
    }))
{
    setObjectName(AccountScreens::login);
    // Qt does not clear the background before painting, so paintEvent, or the backdrop child in
    // its place, has to cover the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    _calligraphy->repeat(0, 1, false);
    // Once the screen stands on its navigator, so that it can be replaced.
    QTimer::singleShot(0, this, [this] { detached(_checkLaunchStatus(), QStringLiteral("welcome launch check")); });
}

QCoro::Task<> LoginScreen::_checkLaunchStatus()
{
    // Tested after the awaits before the screen is touched again, as the coroutine can outlive the
    // widget.
    QPointer<LoginScreen> self(this);
    try {
        int step = co_await UserProfileService::getOnboardingStep();
        Preferences& store = Preferences::instance();
        const auto upgraded = AccountFlow::upgradedStep(store.getBool(QStringLiteral("is_first_launch")), step,
            store.getString(QStringLiteral("user_city")));
        if (upgraded) {
            // Stored before the check on self, so the corrected step is kept even when the screen
            // has gone in the meantime. The local copy is changed too, so that the route below
            // follows the new value.
            co_await UserProfileService::setOnboardingStep(*upgraded);
            step = *upgraded;
        }
        if (!self)
            co_return;
        const auto route = AccountFlow::launchRoute(step);
        // An empty route means that onboarding has not passed this screen, so the content is built
        // here.
        if (!route) {
            _showContent();
        } else {
            const auto transition = *route == AccountScreens::main ? PhoneRoutes::Transition::none
                                                                   : PhoneRoutes::Transition::journeyStep;
            PhoneRoutes::replace(this, *route, transition);
        }
    } catch (...) {
        // A failed read or write must not leave the user on the plain blue start colour, so the
        // welcome content serves as the fallback.
        consolePrint(QStringLiteral("❌ _checkLaunchStatus failed: ") + GuardedZone::describe(std::current_exception()));
        if (self)
            _showContent();
    }
}

void LoginScreen::_showContent()
{
    // A second call must not build a second set of widgets over the first.
    if (_content)
        return;
    // The journey's sky at its start, when the phone layout installed one.
    _sky = OnboardingStepScaffold::makeBackdrop(0.0);
    // The backdrop can be null, in which case paintEvent draws the sky. It becomes a child before
    // _content is created, which keeps it underneath, as later siblings stack on top.
    if (_sky) {
        _sky->setParent(this);
        _sky->setGeometry(rect());
        _sky->show();
    }
    _content = new QWidget(this);
    auto* effect = new QGraphicsOpacityEffect(_content);
    // With motion on, the content starts invisible and _fadeIn raises the opacity; with motion off
    // it is opaque from the start.
    effect->setOpacity(Motion::enabled() ? 0 : 1);
    _content->setGraphicsEffect(effect);
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(12);

    auto* brand = new QHBoxLayout;
    brand->setSpacing(10);
    auto* mark = new QLabel(QStringLiteral("VELUNOR"));
    mark->setTextFormat(Qt::PlainText);
    QFont markFont = TextStyle::of(AppFonts::inter, 14, 700).font();
    markFont.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    mark->setFont(markFont);
    mark->setStyleSheet(QStringLiteral("color: white"));
    brand->addStretch();
    brand->addWidget(mark);
    brand->addStretch();
    column->addLayout(brand);
    // This stretch of 2 and the later one of 3 share the spare height: with 100 px left over, 40
    // go above the calligraphy and 60 between the text and the panel.
    column->addStretch(2);
    column->addWidget(new LoginCalligraphy(_calligraphy));
    column->addWidget(loginText(QStringLiteral("In rhythm with\nyour prayers."), TextStyle::of(AppFonts::instrumentSerif, 38, 400),
        Qt::white));
    column->addWidget(loginText(QStringLiteral("Sign in to keep your streaks, progress and\nsettings safe - on every device."),
        TextStyle::of(AppFonts::inter, 15, 400), QColor(255, 255, 255, 190)));
    column->addStretch(3);

    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("loginPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the border and background on the panel; without it the child labels
    // would inherit the rule and draw boxes of their own.
    panel->setStyleSheet(QStringLiteral("#loginPanel { background: rgba(255,255,255,20); border: 1px solid "
                                        "rgba(255,255,255,40); border-radius: 24px; }"));
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(18, 20, 18, 16);
    panelColumn->setSpacing(12);
    // The radius of -1 asks for a full pill: the button's 54 px height leaves a 50 px box, so the
    // corners get a radius of 25.
    _google = new SignInButton(QStringLiteral("Continue with Google"), Glyph::named(QStringLiteral("google-logo")),
        {Qt::white, QColor(0xFF1F1F1F), std::nullopt, -1, 54, false});
    _google->setDimmedWhenInert(true);
    _google->setSpinnerOnly(true);
    panelColumn->addWidget(_google);
    // Without its configuration a sign-in cannot start: the pill says why instead of failing later.
    if (!AuthService::isSetUp()) {
        const QString reason = AccountFlow::signInNotSetUpText();
        // This outlasts the _setBusy(false) further down, which sets the action and the loading
        // state but leaves the enabled flag of this button alone.
        _google->setEnabled(false);
        _google->setToolTip(reason);
        _notSetUp = StyledText::label(reason, TextStyle::of(AppFonts::inter, 13, 500), QColor(255, 255, 255, 200),
            QStringLiteral("signInNotSetUp"), true);
        _notSetUp->setAlignment(Qt::AlignCenter);
        panelColumn->addWidget(_notSetUp);
    }

    auto* guest = new LoginTextButton(QStringLiteral("Continue without an account  →"), [this] { continueAsGuest(); });
    // Names the button without the arrow, which a screen reader could otherwise read out.
    guest->setAccessibleName(QStringLiteral("Continue without an account"));
    guest->setAlignment(Qt::AlignCenter);
    StyledText::apply(guest, TextStyle::of(AppFonts::inter, 15, 600), Qt::white);
    _guest = guest;
    panelColumn->addWidget(guest);

    _terms = new QLabel(QStringLiteral("By continuing, you agree to our <a href=\"terms\" style=\"color:white\">Terms of "
                                       "Service</a> and <a href=\"privacy\" style=\"color:white\">Privacy Policy</a>"));
    _terms->setAlignment(Qt::AlignCenter);
    _terms->setWordWrap(true);
    _terms->setTextFormat(Qt::RichText);
    StyledText::apply(_terms, TextStyle::of(AppFonts::inter, 12, 400), QColor(255, 255, 255, 160));
    // The href values in the text above are plain keys, not web addresses; anything other than
    // "terms" opens the privacy page. The page is pushed, so the welcome screen stays beneath it.
    connect(_terms, &QLabel::linkActivated, this, [this](const QString& link) {
        PhoneRoutes::push(this, link == QLatin1String("terms") ? AccountScreens::terms : AccountScreens::privacy,
            PhoneRoutes::Transition::none);
    });
    panelColumn->addWidget(_terms);
    column->addWidget(panel);

    // No layout manages _content, so its size is set by hand here and again in resizeEvent. A
    // child added to a window that is already visible also needs its own show().
    _content->setGeometry(rect());
    _content->show();
    // Gives the Google button its first action, so it has to come after both buttons exist.
    _setBusy(false);
    if (Motion::enabled())
        _fadeIn->animateTo(1);
    else
        _fadeIn->setImmediate(1);
    // Repaints the screen itself, which changes from the flat colour to the sky now that _content
    // is set.
    update();
}

void LoginScreen::_setBusy(bool busy)
{
    _busy = busy;
    // signIn can be called before the content is built. _google and _guest are created in the same
    // method, so testing one covers both.
    if (!_google)
        return;
    _google->setLoading(busy);
    // An empty action makes the button inert, and dimmed as well, since setDimmedWhenInert was
    // switched on.
    if (busy)
        _google->setOnPressed({});
    else
        _google->setOnPressed([this] { detached(signIn(SignInProvider::google), QStringLiteral("welcome sign-in")); });
    _guest->setEnabled(!busy);
}

// Runs one sign-in from start to finish. When the service reports false, no message appears and
// the buttons simply become active again; an exception is shown in a snack bar.
QCoro::Task<> LoginScreen::signIn(SignInProvider provider)
{
    if (_busy)
        co_return;
    QPointer<LoginScreen> self(this);
    _setBusy(true);
    try {
        const bool opened = co_await AuthService::signIn(provider);
        if (opened && self) {
            // This second wait comes after the sign-in has opened, so self is tested once more
            // before the navigation.
            const int step = co_await UserProfileService::getOnboardingStep();
            const AccountFlow::AfterSignIn next = AccountFlow::afterSignIn(step);
            // Written before the route changes, so a later launch check reads the step that
            // belongs to the new page.
            if (next.storeStep)
                co_await UserProfileService::setOnboardingStep(*next.storeStep);
            if (self) {
                const auto transition = next.route == AccountScreens::splash ? PhoneRoutes::Transition::fadeScale
                                                                             : PhoneRoutes::Transition::journeyStep;
                PhoneRoutes::replace(this, next.route, transition);
            }
        }
    } catch (...) {
        // C++ forbids co_await inside a handler, so the failure has to be reported with a plain
        // call.
        if (self)
            SnackBar::show(this, AccountFlow::loginFailureMessage(std::current_exception()), QColor::fromRgba(errorRed),
                true);
    }
    // Reached after success, refusal and failure alike, so the busy state cannot stick on a screen
    // that still exists.
    if (self)
        _setBusy(false);
}

void LoginScreen::continueAsGuest()
{
    if (_busy)
        return;
    QPointer<LoginScreen> self(this);
    // The lambda captures nothing and takes the pointer as a parameter. Parameters are copied into
    // the coroutine frame, while captures would vanish with the temporary lambda at the first
    // suspension. If storing step 1 throws, the replacement is skipped.
    detached(
        [](QPointer<LoginScreen> screen) -> QCoro::Task<> {
            co_await UserProfileService::setOnboardingStep(1);
            if (screen)
                PhoneRoutes::replace(screen, AccountScreens::intro, PhoneRoutes::Transition::journeyStep);
        }(self),
        QStringLiteral("welcome guest path"));
}

void LoginScreen::resizeEvent(QResizeEvent*)
{
    // Either child can still be null, as resizes also arrive before the launch check ends.
    if (_sky)
        _sky->setGeometry(rect());
    if (_content)
        _content->setGeometry(rect());
}

void LoginScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Until the launch check has decided, a flat colour stands in, so a user who is forwarded does
    // not see the welcome content flash by.
    if (!_content) {
        p.fillRect(rect(), QColor::fromRgba(nightBlue));
        return;
    }
    if (_sky)
        return;
    // The night sky of the onboarding's first step.
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(0xFF04060D));
    sky.setColorAt(0.45, QColor::fromRgba(nightBlue));
    sky.setColorAt(1, QColor(0xFF232A63));
    p.fillRect(rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Positions are fractions of the size, so the stars spread with the window: the first lands at
    // (48, 64) on a 400 by 800 screen.
    const QPointF stars[] = {{0.12, 0.08}, {0.3, 0.18}, {0.52, 0.05}, {0.71, 0.14}, {0.88, 0.07}, {0.2, 0.32},
        {0.8, 0.28}, {0.62, 0.24}, {0.42, 0.3}, {0.93, 0.36}};
    int index = 0;
    for (const QPointF& star : stars) {
        // The opacity cycles through 90, 120, 150 and 180, then starts over, so the fifth star is
        // as faint as the first.
        p.setBrush(QColor(255, 255, 255, 90 + 30 * (index++ % 4)));
        p.drawEllipse(QPointF(star.x() * width(), star.y() * height()), 1.2, 1.2);
    }
}
