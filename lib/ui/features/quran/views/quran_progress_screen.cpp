/*
 * Shows the reading progress held by a view model and offers two ways into a tracked session.
 * Loading starts in the constructor, but widgets are created at the first show, and from then on
 * each `changed` signal empties the body and fills it again with a spinner, a retry button or the
 * full content. The buttons start coroutines that outlast the click, so these guard the screen
 * with a QPointer and test it after waiting. A new goal is written to the repository directly and
 * not through the model.
 */
#include "ui/features/quran/views/quran_progress_screen.h"

#include "app/service_locator.h"
#include "data/repositories/quran_reading_repository.h"
#include "data/repositories/quran_repository.h"
#include "data/services/app_log.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "ui/core/widgets/desktop_spinner.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/features/quran/view_models/quran_home_view_model.h"
#include "ui/features/quran/views/quran_navigation.h"
#include "ui/features/quran/views/widgets/quran_browser.h"
#include "ui/features/quran/views/widgets/quran_goal_dialog.h"
#include "ui/features/quran/views/widgets/quran_kit.h"
#include "ui/features/quran/views/widgets/quran_progress_widgets.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// Takes both repositories from the service locator, while the other constructor lets the caller
// supply them.
QuranProgressScreen::QuranProgressScreen(QWidget* parent)
    : QuranProgressScreen(sl.get<QuranRepository>(), sl.get<QuranReadingRepository>(), parent)
{
}

// The model gets a copy of `reading` before the member takes it by move. This relies on `_model`
// being declared before `_reading`: members are initialised in declaration order, so swapping them
// would hand the model an empty pointer.
QuranProgressScreen::QuranProgressScreen(std::shared_ptr<QuranRepository> quran,
    std::shared_ptr<QuranReadingRepository> reading, QWidget* parent)
    : QWidget(parent)
    , _model(new QuranHomeViewModel(std::move(quran), reading, this))
    , _reading(std::move(reading))
{
    setObjectName(QStringLiteral("QuranProgressScreen"));
    // Connected before the load starts, since a QCoro task runs at once up to its first suspension
    // and could already send a change. Until the first show there is no body layout to fill, hence
    // the `_built` test.
    connect(_model, &QuranHomeViewModel::changed, this, [this] {
        if (_built)
            _rebuild();
    });
    detached(_model->load(true), QStringLiteral("Quran progress load"));
}

// Runs ahead of the QWidget destructor, so the model is disposed of before the child widgets are
// deleted.
QuranProgressScreen::~QuranProgressScreen() { _model->dispose(); }

void QuranProgressScreen::showEvent(QShowEvent* event)
{
    // A widget can be shown many times, and the flag keeps the header and body from being added
    // again.
    if (!_built) {
        _built = true;
        const QuranPalette palette = QuranPalette::of(this);
        setAutoFillBackground(true);
        QPalette background = this->palette();
        background.setColor(QPalette::Window, palette.colors.background);
        setPalette(background);
        auto* header = new QuranHeader(QStringLiteral("My progress"),
            [this] {
                if (Navigator* navigator = Navigator::of(this))
                    navigator->maybePop();
            },
            { .subtitle = QStringLiteral("Your daily reading practice") }, this);
        _body = new QWidget(this);
        _bodyLayout = new QVBoxLayout(_body);
        _bodyLayout->setContentsMargins(0, 0, 0, 0);
        stackUnderHeader(this, { header }, new QuranWidth(_body));
        // Changes that came before the first show were skipped, so this draws whatever state the
        // model has reached by now.
        _rebuild();
    }
    QWidget::showEvent(event);
}

void QuranProgressScreen::_rebuild()
{
    // Emptied first, so that each of the three states below starts with a clear layout and may
    // return early.
    retireLayoutItems(_bodyLayout);
    const QuranPalette palette = QuranPalette::of(this);
    // Tested before the error, so the spinner is shown if the model reports both.
    if (_model->isLoading()) {
        auto* spinner = new DesktopSpinner(palette.colors.primary, _body);
        spinner->setObjectName(QStringLiteral("quran-progress-loading"));
        _bodyLayout->addWidget(spinner, 1, Qt::AlignCenter);
        return;
    }
    if (_model->error()) {
        // The error text is itself the label of the button that tries again.
        auto* retry = new QPushButton(*_model->error(), _body);
        retry->setObjectName(QStringLiteral("quran-progress-retry"));
        retry->setFlat(true);
        // Nothing is awaited here: the outcome comes back through `changed` and another rebuild.
        connect(retry, &QPushButton::clicked, this, [this] { detached(_model->load(true), QStringLiteral("Quran progress load")); });
        _bodyLayout->addWidget(retry, 0, Qt::AlignCenter);
        return;
    }
    auto* content = new QWidget(_body);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    // The wall clock at each build: the model notifies at midnight, so the day moves on by itself.
    const QDateTime now = AppClock::now();
    column->addWidget(new QuranDailyCard(_model->progress(), now,
        [self = QPointer(this)] {
            if (self)
                detached(self->start(), QStringLiteral("Quran session start"));
        },
        [self = QPointer(this)] {
            if (self)
                detached(self->editGoal(), QStringLiteral("Quran goal"));
        },
        content));
    // Uses the same `now` as the card, so both agree on which day is today even if midnight passes
    // during the build.
    column->addWidget(new QuranReadingWeek(_model->progress(), now, content));
    column->addWidget(new QuranButton(QStringLiteral("Choose a starting point"),
        [self = QPointer(this)] {
            if (self)
                detached(self->chooseStartingPoint(), QStringLiteral("Quran starting point"));
        },
        true, false, content));
    column->addStretch(1);
    _bodyLayout->addWidget(transparentScrollArea(content));
}

// Continues from the saved position, or from 1:1 when there is none, and opens the reader in
// tracked mode.
QCoro::Task<> QuranProgressScreen::start()
{
    QPointer<QuranProgressScreen> self(this);
    // A copy, so the position stays the same for this call even if the model's progress changes
    // meanwhile.
    std::optional<QuranReadingPosition> position = _model->progress().position;
    if (!position) {
        try {
            position = co_await _model->resolve(1, 1);
        } catch (...) {
            // Only an unreadable Quran pack gets here; say so instead of failing silently.
            consolePrint(QStringLiteral("Could not resolve 1:1: ") + GuardedZone::describe(std::current_exception()));
            if (self)
                SnackBar::show(self, QStringLiteral("Could not open this passage. Please retry."));
            co_return;
        }
    }
    // The screen may have been closed while 1:1 was being resolved.
    if (!self)
        co_return;
    co_await openQuranReader(self, *position, QuranReadingMode::tracked);
}

QCoro::Task<> QuranProgressScreen::editGoal()
{
    QPointer<QuranProgressScreen> self(this);
    const std::optional<int> goal = co_await showQuranGoalDialog(this, _model->progress().dailyGoal);
    // No goal means that the dialog gave no answer, so nothing is saved. The screen is tested too,
    // because `_reading` is one of its members.
    if (!goal || !self)
        co_return;
    try {
        // Only the save is done here. The display follows when the model sends `changed`.
        co_await _reading->setGoal(*goal);
    } catch (...) {
        consolePrint(QStringLiteral("Could not save the goal: ") + GuardedZone::describe(std::current_exception()));
        // The screen can also close during the save. The failure is then logged without a message.
        if (self)
            SnackBar::show(self, QStringLiteral("Could not save your goal. Please retry."));
    }
}

QCoro::Task<> QuranProgressScreen::chooseStartingPoint()
{
    QPointer<QuranProgressScreen> self(this);
    const std::optional<QuranBrowserChoice> choice = co_await showQuranBrowser(this, QStringLiteral("Start a reading session"));
    if (!choice || !self)
        co_return;
    // The choice decides between the mushaf and the verse reader, but the session is tracked in
    // both cases.
    co_await openQuranReader(self, choice->position, QuranReadingMode::tracked, choice->mushaf);
}
