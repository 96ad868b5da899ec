/*
 * Hosts the sidebar beside one page at a time and routes section changes to both. Sidebar taps,
 * shortcuts, window events and widget requests end in select(), which updates the section state,
 * compares a content key with the shown one and gives the stack a new page when they differ. The
 * stack drops the old page and fades out a picture of it. The first paint also queues the support
 * prompt, a coroutine that checks that the shell still exists before touching it after a wait.
 */
#include "ui/features/desktop/views/desktop_shell.h"

#include "data/repositories/desktop_support_repository.h"
#include "data/repositories/prayer_times_repository.h"
#include "data/services/crash_reporter.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "ui/core/theme/desktop_palette.h"
#include "ui/core/widgets/motion.h"
#include "ui/features/desktop/services/desktop_clock.h"
#include "ui/features/desktop/services/desktop_window_events.h"
#include "ui/features/desktop/services/menubar_channel.h"
#include "ui/features/desktop/services/windows_floating_widget_service.h"
#include "ui/features/desktop/today/today_screen.h"
#include "ui/features/desktop/views/hijri_calendar_screen.h"
#include "ui/features/desktop/views/settings_screen.h"
#include "ui/features/desktop/views/support_development_screen.h"
#include "ui/features/desktop/views/support_milestone_dialog.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

// ---- Cross-fade ----

namespace {

// The old page's picture over the new page while it fades out.
class FadingPicture final : public QWidget {
public:
    // Borrows the picture and the tween; both belong to the CrossFadeStack that is also its
    // parent.
    FadingPicture(const QPixmap* picture, const Tween* fade, QWidget* parent)
        : QWidget(parent)
        , _picture(picture)
        , _fade(fade)
    {
        // The overlay lies above the new page, so clicks must pass through it during the fade.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setOpacity(1.0 - _fade->value());
        p.drawPixmap(0, 0, *_picture);
    }

private:
    const QPixmap* _picture;
    const Tween* _fade;
};

} // namespace

CrossFadeStack::CrossFadeStack(QWidget* parent) : QWidget(parent)
{
    _fade = new Tween(fadeMs, QEasingCurve::InOutCubic, this, [this] {
        _fadeOut->update();
        // At the end the overlay goes and the pixmap, as large as a page, is released.
        if (_fade->value() >= 1.0) {
            _fadeOut->hide();
            _oldPicture = QPixmap();
        }
    });
    _fadeOut = new FadingPicture(&_oldPicture, _fade, this);
    _fadeOut->hide();
}

bool CrossFadeStack::isFading() const { return _fadeOut->isVisible(); }

void CrossFadeStack::setPage(QWidget* page)
{
    // No fade for the first page, with motion off or while the stack is hidden; the new page then
    // simply appears.
    const bool fade = _page && Motion::enabled() && isVisible();
    if (fade)
        _oldPicture = _page->grab();
    // Deferred: the old page may hold the control whose press got here.
    if (_page) {
        _page->hide();
        _page->deleteLater();
    }
    _page = page;
    page->setParent(this);
    page->setGeometry(rect());
    page->show();
    if (!fade)
        return;
    _fadeOut->setGeometry(rect());
    _fadeOut->show();
    // The page just parented sits on top of its siblings, so the overlay has to be raised over it.
    _fadeOut->raise();
    _fade->setImmediate(0);
    _fade->animateTo(1);
}

void CrossFadeStack::resizeEvent(QResizeEvent*)
{
    if (_page)
        _page->setGeometry(rect());
    // The picture isn't scaled; only the area it may cover follows the new size.
    _fadeOut->setGeometry(rect());
}

// ---- Shell ----

DesktopShell::DesktopShell(TodayViewModel* viewModel, QWidget* parent)
    : QWidget(parent)
    , _viewModel(viewModel)
{
    setObjectName(QStringLiteral("desktopShell"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _sidebar = new DesktopSidebar(
        viewModel, [this](DesktopSection section) { select(section); },
        [this] { select(DesktopSection::settings, true); }, this);
    row->addWidget(_sidebar);
    // The column exists so that an update banner can be put above the page stack later.
    _column = new QVBoxLayout;
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    _stack = new CrossFadeStack;
    _column->addWidget(_stack, 1);
    row->addLayout(_column, 1);

    // Ctrl stands for the Command key of the shortcuts on this platform.
    const QList<QPair<QKeySequence, DesktopSection>> shortcuts{
        {QKeySequence(Qt::CTRL | Qt::Key_1), DesktopSection::today},
        {QKeySequence(Qt::CTRL | Qt::Key_2), DesktopSection::hijriCalendar},
        {QKeySequence(Qt::CTRL | Qt::Key_3), DesktopSection::settings},
        {QKeySequence(Qt::CTRL | Qt::Key_4), DesktopSection::support},
        {QKeySequence(Qt::CTRL | Qt::Key_Comma), DesktopSection::settings},
    };
    for (const auto& [keys, section] : shortcuts) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, section] { select(section); });
    }
    setFocusPolicy(Qt::StrongFocus);

    // Recorded along with the first page, so that selecting Today again at once changes nothing.
    _shownKey = _contentKey();
    _stack->setPage(_content(_section));
    _startUp();
}

// Cut here, while the shell's members still exist; the QObject destructor would do so only after
// they are gone.
DesktopShell::~DesktopShell() { disconnect(_floatingPreferencesHandler); }

void DesktopShell::_startUp()
{
    DesktopWindowEvents::listen();
    connect(&DesktopWindowEvents::closedNotifier(), &ChangeNotifier::changed, this, &DesktopShell::_onWindowClosed);
    connect(&DesktopWindowEvents::preferencesRequestedNotifier(), &ChangeNotifier::changed, this,
        &DesktopShell::_openSettingsFromWidget);
    _floatingPreferencesHandler = connect(&WindowsFloatingWidgetService::instance().openPreferencesRequests(),
        &ChangeNotifier::changed, this, &DesktopShell::_openSettingsFromWidget);
    detached(MenubarChannel::loadFormat(), QStringLiteral("MenubarChannel::loadFormat"));
    detached(DesktopClock::load(), QStringLiteral("DesktopClock::load"));
    detached(PrayerTimesRepository::pruneDayCache(), QStringLiteral("PrayerTimesRepository::pruneDayCache"));
    setFocus();
}

void DesktopShell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), DesktopPalette::of(this).base);
    if (_firstFrameSeen)
        return;
    // Set before queueing, so later repaints don't start the prompt again.
    _firstFrameSeen = true;
    // After this frame is on screen.
    QTimer::singleShot(0, this, [this] { detached(maybeShowSupportPrompt(), QStringLiteral("support prompt")); });
}

QString DesktopShell::_contentKey() const
{
    const QString section = QString::number(static_cast<int>(_section));
    // The visit count makes each selection of settings a new key: the second visit ends in "/2",
    // the third in "/3". Other sections keep one key.
    if (_section == DesktopSection::settings)
        return section + QLatin1Char('/') + QString::number(_preferencesVisits);
    return section;
}

QWidget* DesktopShell::_content(DesktopSection section)
{
    switch (section) {
    case DesktopSection::today:
        return new TodayScreen(_viewModel);
    case DesktopSection::hijriCalendar:
        return new HijriCalendarScreen(_viewModel);
    case DesktopSection::support:
        return new SupportDevelopmentScreen();
    case DesktopSection::settings:
        return new SettingsScreen(_viewModel, _openAtAccount);
    }
    // Reached only by a value that none of the cases names.
    return new QWidget;
}

void DesktopShell::select(DesktopSection section, bool atAccount)
{
    const bool sectionChanged = section != _section;
    _section = section;
    if (section == DesktopSection::settings) {
        ++_preferencesVisits;
        // Stored before _content() below, which passes it to the new page.
        _openAtAccount = atAccount;
    }
    if (sectionChanged)
        _sidebar->setSection(section);
    const QString key = _contentKey();
    // Choosing the current section again keeps its page and state, except for settings, whose key
    // has just changed.
    if (key == _shownKey)
        return;
    _shownKey = key;
    _stack->setPage(_content(section));
}

void DesktopShell::setAvailableUpdate(std::optional<DesktopUpdate> update)
{
    _update = std::move(update);
    // Deleted at once, which is why the dismiss callback below waits for the event loop: it is
    // called from a click on a button inside this banner.
    delete _banner;
    _banner = nullptr;
    if (!_update)
        return;
    _banner = new UpdateBanner(*_update, [this] {
        QTimer::singleShot(0, this, [this] { setAvailableUpdate(std::nullopt); });
    }, this);
    _banner->setObjectName(QStringLiteral("updateBanner"));
    _column->insertWidget(0, _banner);
    _column->setContentsMargins(0, 0, 0, 0);
}

void DesktopShell::_onWindowClosed() { select(DesktopSection::today); }

void DesktopShell::_openSettingsFromWidget() { select(DesktopSection::settings); }

QCoro::Task<> DesktopShell::maybeShowSupportPrompt()
{
    QPointer<DesktopShell> self(this);
    if (_supportPromptShown)
        co_return;
    // A catch block can't co_await, so the exception is carried out and reported after it.
    std::exception_ptr failure;
    try {
        DesktopSupportRepository& repository = DesktopSupportRepository::instance();
        const std::optional<DesktopSupportRepository::Prompt> prompt = co_await repository.promptMilestone();
        if (!prompt)
            co_return;
        co_await AppClock::delay(promptDelayMs);
        // The user may have moved on, or another run may have shown the prompt, during the delay.
        if (!self || self->_section != DesktopSection::today || self->_supportPromptShown)
            co_return;
        // Set before the dialog is awaited, so a second run stops at the check above while it is
        // open.
        self->_supportPromptShown = true;
        const std::optional<bool> answer = co_await SupportMilestoneDialog::show(self, prompt->days);
        // Dismissed whatever the answer; only a yes also opens the support page.
        co_await repository.dismiss(prompt->milestone);
        if (answer == true && self)
            self->select(DesktopSection::support);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await CrashReporter::recordNonFatal(failure, {}, QStringLiteral("Could not show desktop support milestone"));
}
