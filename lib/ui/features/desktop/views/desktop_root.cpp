/*
 * Swaps one of three children into a single layout: a splash, then either onboarding or the shell.
 * The constructor starts the place check as a detached task, and its answer sets _setUp before
 * _show() acts on it. Onboarding leads to the shell by its done callback or by a settings change
 * that finds a place stored; both set _setUp to true and call _show() again.
 */
#include "ui/features/desktop/views/desktop_root.h"

#include "data/services/prayer_settings_signal.h"
#include "engine/guarded_zone.h"
#include "platform/preferences/preferences.h"
#include "ui/features/desktop/views/desktop_shell.h"
#include "ui/features/desktop/views/desktop_sidebar.h"
#include "ui/features/desktop/widgets/sky_layer.h"

#include <QVBoxLayout>

namespace {

constexpr int kSplashMarkSize = 120;

QWidget* desktopSplash()
{
    auto* sky = new SkyLayer(skySceneFor(QStringLiteral("Isha")));
    sky->setObjectName(QStringLiteral("desktopSplash"));
    auto* layout = new QVBoxLayout(sky);
    layout->addWidget(new DesktopLogoMark(kSplashMarkSize, QColor::fromRgbF(1, 1, 1, 0.92)), 0, Qt::AlignCenter);
    return sky;
}

} // namespace

bool DesktopRoot::placeIsStored()
{
    const Preferences& prefs = Preferences::instance();
    const std::optional<QString> city = prefs.getString(QStringLiteral("user_city"));
    const std::optional<QString> country = prefs.getString(QStringLiteral("user_country"));
    return city && !city->trimmed().isEmpty() && country && !country->trimmed().isEmpty();
}

DesktopRoot::DesktopRoot(TodayViewModel* viewModel, QWidget* parent, PlaceCheck placeCheck,
    std::optional<OnboardingServices> onboardingServices)
    : QWidget(parent)
    , _viewModel(viewModel)
    , _onboardingServices(std::move(onboardingServices))
{
    setObjectName(QStringLiteral("desktopRoot"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _splash = desktopSplash();
    layout->addWidget(_splash);
    // An empty check means the default, which reads the preferences and answers without waiting.
    if (!placeCheck)
        placeCheck = []() -> QCoro::Task<bool> { co_return placeIsStored(); };
    detached(_decide(std::move(placeCheck)), QStringLiteral("desktop root"));
    // A place chosen in the phone layout finishes this window's onboarding too.
    connect(&PrayerSettingsSignal::instance(), &PrayerSettingsSignal::changed, this, [this] {
        // _onboarding is null while the check is pending and when the shell came up directly, so
        // the signal is ignored in those cases.
        if (_onboarding && placeIsStored()) {
            _setUp = true;
            _show();
        }
    });
}

QCoro::Task<> DesktopRoot::_decide(PlaceCheck placeCheck)
{
    // The window may close during the check; the QPointer turns null then, and no member is
    // touched after that.
    QPointer<DesktopRoot> self(this);
    const bool stored = co_await placeCheck();
    if (!self)
        co_return;
    self->_setUp = stored;
    self->_show();
}

void DesktopRoot::_show()
{
    if (_splash) {
        _splash->hide();
        _splash->deleteLater();
        _splash = nullptr;
    }
    // Each caller gives _setUp a value first, as this dereference needs one.
    if (*_setUp) {
        if (_onboarding) {
            _onboarding->hide();
            // Deferred, since the done callback may still be running inside that screen.
            _onboarding->deleteLater();
        }
        _shell = new DesktopShell(_viewModel, this);
        layout()->addWidget(_shell);
        _shell->show();
        _shell->setFocus();
        return;
    }
    OnboardingServices services = _onboardingServices ? *_onboardingServices : OnboardingServices::app();
    _onboarding = new DesktopOnboardingScreen(_viewModel, [this] {
        _setUp = true;
        _show();
    }, std::move(services), this);
    layout()->addWidget(_onboarding);
    _onboarding->show();
}
