/*
 * Asks for the user's gender on two painted cards, saves the answer and moves on to the city
 * choice. A tap starts choose(), which marks the card, pauses, stores the gender, puts the cycle
 * tracking question where it applies, stores the onboarding step and opens the next page.
 * _selected, _pausing and _saving hold the state; _refreshCards() copies what the cards need and
 * has to follow each change. The coroutine can outlive the screen, so it checks a guarded pointer
 * after waits before it touches the widget.
 */
#include "ui/features/accounts/views/gender_selection_screen.h"

#include "app/phone_routes.h"
#include "data/services/user_profile_service.h"
#include "engine/app_clock.h"
#include "engine/completer.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/onboarding_glass.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/features/accounts/view_models/account_flow.h"
#include "ui/features/accounts/views/tap_area.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QColor genderWhite(double alpha) { return ColorUtils::withAlpha(Qt::white, alpha); }

// A full-width glass card: image, title over subtitle, and the round marker.
// Taps while a choice is saved reach the screen, which ignores them.
class GenderChoiceCard final : public TapArea {
public:
    GenderChoiceCard(const QString& title, const QString& subtitle, const QString& glyph,
        std::function<void()> onTap)
        : TapArea(std::move(onTap))
        , _title(title)
        , _subtitle(subtitle)
        , _glyph(glyph)
        , _highlight(new Tween(250, QEasingCurve::InOutCubic, this, [this] { update(); }))
    {
        // The title is painted rather than held in a child label, so assistive tools need it given
        // here.
        setAccessibleName(title);
        // The text positions in paintEvent() are fixed numbers that count on this height.
        setFixedHeight(84);
    }

    // Takes both flags together, since the marker depends on the pair: an empty ring, a check, or
    // a spinner on the chosen card while saving.
    void setState(bool selected, bool saving)
    {
        _selected = selected;
        _saving = saving;
        if (Motion::enabled())
            _highlight->animateTo(selected ? 1 : 0);
        else
            _highlight->setImmediate(selected ? 1 : 0);
        // Needed even when the highlight stands still: going from chosen to saving changes only
        // the marker.
        update();
    }
    bool isSelected() const { return _selected; }
    bool showsSpinner() const { return _selected && _saving; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Runs from 0 to 1. At 0 the box alphas are 0.08 and 0.18 with a width of 1; at 1 they are
        // 0.18 and 0.58 with a width of 2.
        const double h = _highlight->value();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Drawn one pixel inside the widget, so that an outline 2 wide, centred on the edge, is
        // not clipped.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        Painting::roundedBox(p, box, 20, genderWhite(0.08 + 0.1 * h), genderWhite(0.18 + 0.4 * h), 1 + h);
        const QRectF imageBox(16, (height() - 52) / 2.0, 52, 52);
        Painting::roundedBox(p, imageBox, 14, genderWhite(0.12));
        GlyphIcon::paint(p, imageBox.adjusted(7, 7, -7, -7), Glyph::named(_glyph), GlyphStyle::regular, Qt::white);
        p.setPen(Qt::white);
        p.setFont(AppTypography::_base(600, 18).font());
        // The text starts 16 past the image, which ends at 68, and stops 12 short of the marker.
        // In a card 360 wide it spans 84 to 304 and the marker starts at 316.
        p.drawText(QRectF(84, 18, width() - 140, 26), Qt::AlignLeft | Qt::AlignVCenter, _title);
        p.setPen(genderWhite(0.7));
        p.setFont(AppTypography::_base(400, 13).font());
        p.drawText(QRectF(84, 44, width() - 140, 20), Qt::AlignLeft | Qt::AlignVCenter, _subtitle);
        const QRectF marker(width() - 44, (height() - 26) / 2.0, 26, 26);
        if (showsSpinner()) {
            Painting::spinner(p, marker.adjusted(3, 3, -3, -3), Qt::white, 2.5, 0.25);
        } else if (_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(marker);
            GlyphIcon::paint(p, marker.adjusted(6, 6, -6, -6), Glyph::named(QStringLiteral("check")), GlyphStyle::fill,
                QColor(0xFF232A63));
        } else {
            p.setPen(QPen(genderWhite(0.5), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(marker);
        }
    }

private:
    QString _title;
    QString _subtitle;
    QString _glyph;
    Tween* _highlight;
    bool _selected = false;
    bool _saving = false;
};

// Resumes after `ms` of app-clock time, whatever became of the caller.
QCoro::Task<> waitOnAppClock(qint64 ms)
{
    Completer<void> done;
    // The timer belongs to the application, not to a screen. If a screen were its context,
    // deleting that screen would cancel the timer and the waiting coroutine would never resume.
    AppClock::singleShot(ms, QCoreApplication::instance(), [done]() mutable { done.complete(); });
    co_await done.future();
}

// The label has no parent yet; the layout it is added to gives it one.
QLabel* genderText(const QString& text, const TextStyle& style, const QColor& color)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    StyledText::apply(label, style, color);
    return label;
}


QWidget* benefitRow(const QString& glyph, const QString& text)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* icon = new GlyphIcon(Glyph::named(glyph), 18);
    icon->setColor(Qt::white);
    layout->addWidget(icon);
    // The stretch of 1 gives the text all the width the icon leaves, and it wraps within that.
    layout->addWidget(genderText(text, AppTypography::_base(400, 13), genderWhite(0.85)), 1);
    return row;
}

} // namespace

GenderSelectionScreen::GenderSelectionScreen(QWidget* parent)
    : QWidget(parent)
    , _fadeIn(new Tween(800, QEasingCurve::InCubic, this, [this] { fadeNestedContent(_body, _fadeIn->value()); }))
{
    setObjectName(AccountScreens::gender);
    _body = new QWidget;
    // With motion on, the content starts invisible and showEvent() fades it in; with motion off it
    // has to be visible from the start.
    fadeNestedContent(_body, Motion::enabled() ? 0 : 1);
    auto* column = new QVBoxLayout(_body);
    // The cards keep the title's and the footer's side margins.
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(14);
    auto* greeting = new QLabel(QStringLiteral("السَّلَامُ عَلَيْكُمْ"));
    greeting->setAlignment(Qt::AlignCenter);
    StyledText::apply(greeting, TextStyle::of(AppFonts::amiri, 40, 700), Qt::white);
    column->addWidget(greeting);
    // A tap handler cannot wait for a coroutine, so the task is handed to detached() with a label.
    // The strings "male" and "female" are what is stored and what _refreshCards() compares, so
    // they have to match there.
    _brother = new GenderChoiceCard(QStringLiteral("Brother"), QStringLiteral("Male"), QStringLiteral("gender-male"),
        [this] { detached(choose(QStringLiteral("male")), QStringLiteral("gender choice")); });
    _sister = new GenderChoiceCard(QStringLiteral("Sister"), QStringLiteral("Female"), QStringLiteral("gender-female"),
        [this] { detached(choose(QStringLiteral("female")), QStringLiteral("gender choice")); });
    column->addWidget(_brother);
    column->addWidget(_sister);
    column->addStretch();

    _scaffold = new OnboardingStepScaffold(0.68, 2, 5, QStringLiteral("As-salamu alaykum"),
        QStringLiteral("Help us personalise your experience"), _body, this);
    auto* footer = new GlassBox(OnbGlass::card());
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 12, 16, 12);
    footerRow->addWidget(benefitRow(QStringLiteral("shield-check"),
        QStringLiteral("Your data is private and stays on your device")));
    _scaffold->setFooter(footer);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_scaffold);
}

void GenderSelectionScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Navigator* navigator = Navigator::of(this);
    // Decided at each show, because the navigator is looked up from the widget's place in the
    // window and the routes below may have changed. Without a page to return to, the back action
    // is cleared.
    if (navigator && navigator->canPop())
        _scaffold->setOnBack([this] {
            if (Navigator* nav = Navigator::of(this))
                nav->pop();
        });
    else
        _scaffold->setOnBack({});
    // A fade that is running or has reached 1 is not started again, so showing the screen a second
    // time does not replay it.
    if (Motion::enabled() && !_fadeIn->isRunning() && _fadeIn->value() < 1)
        _fadeIn->animateTo(1);
    else if (!Motion::enabled())
        _fadeIn->setImmediate(1);
}

// Any value other than "female" gives the brother card.
QWidget* GenderSelectionScreen::card(const QString& value) const
{
    return value == QLatin1String("female") ? _sister : _brother;
}

void GenderSelectionScreen::_refreshCards()
{
    // The casts hold because the constructor puts nothing but GenderChoiceCard objects into these
    // two members. Before the first choice neither comparison matches and both cards stay plain.
    static_cast<GenderChoiceCard*>(_brother)->setState(_selected == QLatin1String("male"), _saving);
    static_cast<GenderChoiceCard*>(_sister)->setState(_selected == QLatin1String("female"), _saving);
}

// The value is taken by copy: it is used after several waits, when a string passed by reference
// from the tap handler would be gone.
QCoro::Task<> GenderSelectionScreen::choose(QString value)
{
    // A tap during the pause or the save is not a new choice.
    if (_saving || _pausing)
        co_return;
    QPointer<GenderSelectionScreen> self(this);
    _selected = value;
    // Blocks further taps while the chosen card shows its check; the spinner waits for _saving.
    _pausing = true;
    _refreshCards();
    co_await waitOnAppClock(pauseBeforeSavingMs);
    // Leaving during the pause drops the choice, as nothing has been stored yet.
    if (!self)
        co_return;
    _pausing = false;
    _saving = true;
    _refreshCards();
    try {
        co_await UserProfileService::setGender(value);
        // The question needs a live screen to find its navigator. If the screen went away during
        // the save, it is skipped and the step is still stored.
        if (value == QLatin1String("female") && self) {
            const bool enable = co_await askCycleTracking(this);
            // "Not now" writes nothing, so the stored setting stays as it was.
            if (enable)
                co_await UserProfileService::setCycleTrackingEnabled(true);
        }
        // Stored before the next page opens, so a restart from here resumes at the city choice:
        // launchRoute(4) leads there. If an earlier save throws, this is not reached and the step
        // keeps its old value.
        co_await UserProfileService::setOnboardingStep(4);
        if (self)
            PhoneRoutes::push(this, AccountScreens::citySelection, PhoneRoutes::Transition::journeyStep);
    } catch (...) {
        if (self)
            SnackBar::show(this, QStringLiteral("Error saving selection: ") + GuardedZone::describe(std::current_exception()),
                QColor::fromRgba(errorRed));
    }
    // Runs after success and failure alike. The choice stays marked, and the cards take taps again
    // for a retry or a return from the next page.
    if (self) {
        _saving = false;
        _refreshCards();
    }
}

QCoro::Task<bool> GenderSelectionScreen::askCycleTracking(QWidget* context)
{
    // The context is used only here, before the wait, so it may be deleted while the dialog is
    // open.
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return false;
    const GlassDialog dialog = GlassDialog::make(QStringLiteral("Cycle Tracking"), OnbGlass::iconBox(Glyph::named(QStringLiteral("heart"))));
    QWidget* panel = dialog.panel;
    QVBoxLayout* column = dialog.column;
    column->addWidget(genderText(QStringLiteral("Would you like to enable menstrual cycle tracking?"),
        AppTypography::_base(400, 14), genderWhite(0.85)));
    QWidget* benefits = new GlassBox(OnbGlass::card());
    auto* benefitColumn = new QVBoxLayout(benefits);
    benefitColumn->setContentsMargins(14, 12, 14, 12);
    benefitColumn->setSpacing(8);
    benefitColumn->addWidget(benefitRow(QStringLiteral("pause"), QStringLiteral("Prayer streaks freeze during your cycle")));
    benefitColumn->addWidget(benefitRow(QStringLiteral("lock"), QStringLiteral("All data stays private on your device")));
    benefitColumn->addWidget(benefitRow(QStringLiteral("pencil-simple"), QStringLiteral("Adjust cycle dates anytime")));
    column->addWidget(benefits);
    auto* note = genderText(QStringLiteral("You can enable or disable this later in Settings."),
        AppTypography::_base(400, 12), genderWhite(0.6));
    // Copied after genderText() has styled the label, so only the slant changes and the size and
    // weight stay.
    QFont italic = note->font();
    italic.setItalic(true);
    note->setFont(italic);
    column->addWidget(note);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    // The buttons may be pressed after the navigator is gone, so they hold a guarded pointer. The
    // value they pass to pop() is the answer awaited below.
    QPointer<Navigator> nav(navigator);
    actions->addWidget(OnbGlass::dialogDismiss(QStringLiteral("Not now"), [nav] {
        if (nav)
            nav->pop(false);
    }));
    actions->addWidget(OnbGlass::dialogConfirm(QStringLiteral("Enable"), [nav] {
        if (nav)
            nav->pop(true);
    }));
    column->addLayout(actions);

    ModalOptions options;
    options.barrierColor = QColor(0, 0, 0, qRound(255 * 0.55));
    // A tap beside the panel does not close it, so the question is settled by one of the two
    // buttons.
    options.barrierDismissible = false;
    const QVariant answer = co_await navigator->showDialog(panel, options);
    // Only a real bool that is true counts as yes. A dialog closed without a value gives an empty
    // answer, which is taken as no.
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}
