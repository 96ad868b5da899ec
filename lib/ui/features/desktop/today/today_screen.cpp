/*
 * Keeps the Today page's view in step with the view model, the theme and the clock format. Their
 * changes lead to _refresh(), which takes a snapshot and reduces it to a Shape: a new shape marks
 * the view stale for a rebuild, while new texts in the same shape go into the existing view. A
 * hidden page puts the rebuild off until showEvent(), or until content() is asked for it. While
 * _stale is false, _content must match _shape, because updates in place rely on it.
 */
#include "ui/features/desktop/today/today_screen.h"

#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "ui/core/theme/desktop_type.h"
#include "ui/core/widgets/desktop_button.h"
#include "ui/core/widgets/desktop_spinner.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/desktop/services/desktop_clock.h"
#include "ui/features/desktop/today/today_widgets.h"
#include "ui/features/desktop/view_models/today_view_model.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using TodayPage::State;

namespace {

QWidget* loadingView(const DesktopPalette& p)
{
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->addWidget(new DesktopSpinner(p.highlight), 0, Qt::AlignCenter);
    return view;
}

QWidget* reconnectView(const TodayPage::Snapshot& s, const DesktopPalette& p, std::function<void()> retry)
{
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->addStretch(1);
    auto* title = new TodayText(QStringLiteral("A moment to reconnect."), DesktopType::serif(40), p.text,
                                TodayText::Fit::none);
    title->setObjectName(QStringLiteral("todayReconnectTitle"));
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addSpacing(10);
    auto* message = new TodayText(s.reconnectMessage, DesktopType::sans(14), p.text2, TodayText::Fit::none);
    // _refresh() finds the message by this name to change its text, so both places must use the
    // same one.
    message->setObjectName(QStringLiteral("todayReconnectMessage"));
    layout->addWidget(message, 0, Qt::AlignHCenter);
    layout->addSpacing(24);
    auto* button = new DesktopButton(QStringLiteral("Try again"), std::move(retry));
    button->setVariant(AppButtonVariant::primary);
    button->setSize(AppButtonSize::medium);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return view;
}

} // namespace

TodayScreen::TodayScreen(TodayViewModel* viewModel, QWidget* parent) : QWidget(parent), _viewModel(viewModel)
{
    setObjectName(QStringLiteral("todayScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    new ThemeBinding(this, [this] { _refresh(); });
    if (viewModel)
        connect(viewModel, &ChangeNotifier::changed, this, &TodayScreen::_refresh);
    // The notifier is shared, but with this screen as receiver Qt drops the connection when the
    // screen is destroyed.
    connect(&DesktopClock::use24Notifier(), &ChangeNotifier::changed, this, &TodayScreen::_refresh);
    _refresh();
}

QWidget* TodayScreen::content() const
{
    // Builds a pending view on demand, so a caller gets one that matches the latest snapshot even
    // while the page is hidden.
    if (_stale)
        const_cast<TodayScreen*>(this)->_build();
    return _content;
}

// Null in the loading and reconnect states, whose views are plain widgets.
TodaySchedule* TodayScreen::schedule() const { return qobject_cast<TodaySchedule*>(content()); }

// Collects what is fixed when a view is built, such as which cards exist and their states. Texts
// that can be replaced in place stay out, or each tick of the countdown would force a rebuild.
TodayScreen::Shape TodayScreen::_shapeOf(const TodayPage::Snapshot& s, const DesktopPalette& palette, bool use24)
{
    Shape shape;
    shape.state = s.state;
    shape.palette = palette;
    shape.use24 = use24;
    // Sizes and gaps follow the text size when the page is built.
    shape.textScale = TextStyle::textScale();
    if (s.state != State::schedule)
        return shape;
    shape.pillDot = s.pillDot;
    for (const TodayPage::Fact& fact : s.facts)
        shape.factGlyphs << fact.glyph;
    shape.progress = s.countdown.progress.has_value();
    for (const TodayPage::Card& card : s.cards) {
        shape.cardNames << card.name;
        shape.cardStates << card.state;
    }
    shape.sunriseStats = s.sunriseStats.has_value();
    shape.moon = s.moon.has_value();
    // -1 means no list at all and 0 an empty one, so a change between them counts as a new shape.
    shape.comingUp = s.comingUp ? s.comingUp->size() : -1;
    return shape;
}

void TodayScreen::_refresh()
{
    if (!_viewModel)
        return;
    // One reading of the clock for every text of this update.
    const QDateTime now = AppClock::now();
    TodayPage::Snapshot snapshot = TodayPage::snapshotOf(*_viewModel, now, &_dayTexts);
    const Shape shape = _shapeOf(snapshot, DesktopPalette::of(this), DesktopClock::use24());
    if (shape != _shape) {
        _shape = shape;
        // From here until the build, updates skip the old view, since it was made for another
        // shape.
        _stale = true;
    } else if (!_stale && snapshot != _snapshot) {
        if (auto* schedule = qobject_cast<TodaySchedule*>(_content))
            schedule->apply(snapshot);
        else if (snapshot.reconnectMessage != _snapshot.reconnectMessage) {
            if (auto* message = _content->findChild<TodayText*>(QStringLiteral("todayReconnectMessage")))
                message->setText(snapshot.reconnectMessage);
        }
    }
    // Stored even when the build is put off, so a later _build() uses the newest texts.
    _snapshot = std::move(snapshot);
    // A hidden page waits for its showing, so that shapes it passes through meanwhile cost nothing.
    if (_stale && isVisible())
        _build();
}

void TodayScreen::_build()
{
    _stale = false;
    _rebuild(_snapshot);
}

void TodayScreen::showEvent(QShowEvent*)
{
    if (!_stale)
        return;
    _build();
    // Children were shown before this event: the new view is shown and placed for the coming frame.
    _content->show();
    layout()->activate();
}

void TodayScreen::_rebuild(const TodayPage::Snapshot& snapshot)
{
    if (_content) {
        // The old view may be the sender of the click that got us here.
        layout()->removeWidget(_content);
        // deleteLater() keeps the old view alive until control is back in the event loop, so it is
        // hidden and detached at once.
        _content->hide();
        _content->setParent(nullptr);
        _content->deleteLater();
    }
    const DesktopPalette palette = DesktopPalette::of(this);
    switch (snapshot.state) {
    case State::loading:
        _content = loadingView(palette);
        break;
    case State::reconnect:
        _content = reconnectView(snapshot, palette, [this] { _load(); });
        break;
    case State::schedule:
        _content = new TodaySchedule(snapshot, [this] { _load(); }, this);
        break;
    }
    // The loading and reconnect views are created without a parent; adding them to the layout
    // makes the screen their owner.
    layout()->addWidget(_content);
}

void TodayScreen::_load()
{
    // The load is not awaited here; the page follows it through the changed signal connected in
    // the constructor.
    if (_viewModel)
        detached(_viewModel->load(), QStringLiteral("TodayViewModel::load"));
}

void TodayScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), DesktopPalette::of(this).base);
}
