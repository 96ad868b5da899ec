/*
 * Runs the rest period page: a calendar on which a start and an end are tapped, the card of the
 * active period, and the history of stored ones. Stored periods live in the view model, while the
 * unsaved selection and the month on view belong to the screen. Changes to the store, selection,
 * theme or width lead to _rebuild, which makes the list anew around one lasting calendar. Saving,
 * deleting and adjusting are coroutines that await the store through failureOf and check that the
 * screen still exists before they touch it again.
 */
#include "ui/features/journey/views/cycle_management_screen.h"

#include "app/service_locator.h"
#include "data/services/refresh_service.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/app_icon_button.h"
#include "ui/core/widgets/desktop_spinner.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/max_width_body.h"
#include "ui/core/widgets/page_keys.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/journey/views/journey_widgets.h"
#include "ui/features/journey/views/rest_period_calendar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace RestPeriods;

namespace {

AppThemeColors restPageColors(const QWidget* widget) { return ThemeProvider::of(widget)->colors(); }
QColor restBlueColor() { return QColor::fromRgba(restBlue); }
QColor softBlueAt(double alpha) { return ColorUtils::withAlpha(QColor::fromRgba(softBlue), alpha); }
// The dimming behind this page's dialogs. An alpha of 255 × 0.55 = 140.25 is rounded to 140.
ModalOptions restDialogBarrier()
{
    ModalOptions options;
    options.barrierColor = QColor(0, 0, 0, qRound(255 * 0.55));
    return options;
}

// The fill is set only on request, so otherwise the icon keeps the style GlyphIcon starts with.
// The icon has no parent yet; the layout it is added to gives it one.
GlyphIcon* restGlyph(const QString& name, double size, const QColor& color, bool fill = false)
{
    auto* icon = new GlyphIcon(Glyph::named(name), size);
    icon->setColor(color);
    if (fill)
        icon->setFill(true);
    return icon;
}

// "Active rest period": day N of M, its bar and the end that protects the streak.
QWidget* restActiveCard(const AppThemeColors& colors, const CyclePeriod& period, QDate today, std::function<void()> onAdjust)
{
    auto* card = new JourneyBox(softBlueAt(0.12), 20, softBlueAt(0.35), 1);
    card->setObjectName(QStringLiteral("activeRestCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 14, 18);
    column->setSpacing(10);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(restGlyph(QStringLiteral("snowflake"), 20, restBlueColor()));
    top->addWidget(StyledText::label(QStringLiteral("Active rest period"), AppTypography::_base(700, 15), colors.textPrimary), 1);
    top->addWidget(new AppIconButton(Glyph::named(QStringLiteral("sliders-horizontal")), QStringLiteral("Adjust duration"),
                                     std::move(onAdjust), restBlueColor()));
    column->addLayout(top);
    // The date is passed in rather than read here, so the day on this card and the one in the pill
    // above it come from a single reading and agree even if midnight passes during a rebuild.
    const int day = activeDayNumber(period, today);
    const int length = period.durationInDays();
    column->addWidget(StyledText::label(QStringLiteral("Day %1 of %2").arg(day).arg(length), AppTypography::_base(800, 28),
                                        colors.textPrimary, QStringLiteral("activeRestDay")));
    column->addWidget(new JourneyBar(activeProgress(period, today), restBlueColor(), softBlueAt(0.25), 8));
    column->addWidget(StyledText::label(QStringLiteral("Your streak is protected until ") + dayText(period.endDate),
                                        AppTypography::_base(500, 13), colors.textSecondary, QStringLiteral("activeRestUntil")));
    return card;
}

// One end of the selection: a caption over its date. An end not yet chosen reads "Not set", and
// the optional is opened only when it holds a day. The name goes to the date label, not to the
// caption.
QWidget* restLabelledDay(const AppThemeColors& colors, const QString& label, const std::optional<QDate>& day, const QString& name)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(StyledText::label(label, AppTypography::_base(500, 12), colors.textTertiary));
    column->addWidget(StyledText::label(day ? dayText(calendarDay(*day)) : QStringLiteral("Not set"),
                                        AppTypography::_base(700, 16), colors.textPrimary, name));
    return box;
}

// "SELECTED PERIOD": the two ends and, once both are chosen, the duration.
QWidget* restRangeCard(const AppThemeColors& colors, const RangeSelection& range)
{
    auto* card = new JourneyBox(softBlueAt(0.10), 18, softBlueAt(0.30), 1);
    card->setObjectName(QStringLiteral("selectedRangeCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 14, 18, 16);
    column->setSpacing(10);
    auto* caption = StyledText::label(QStringLiteral("SELECTED PERIOD"), AppTypography::_base(700, 11), colors.textTertiary);
    column->addWidget(caption);
    auto* ends = new QHBoxLayout;
    ends->addWidget(restLabelledDay(colors, QStringLiteral("Start"), range.start, QStringLiteral("rangeStart")), 1);
    ends->addWidget(restGlyph(QStringLiteral("arrow-right"), 18, colors.textTertiary));
    ends->addSpacing(12);
    ends->addWidget(restLabelledDay(colors, QStringLiteral("End"), range.end, QStringLiteral("rangeEnd")), 1);
    column->addLayout(ends);
    // With a single end chosen there is no duration to show, so the card stops at the two dates.
    if (range.isComplete()) {
        const int days = range.durationDays();
        // The comparison is strict, so a period of exactly the maximum length passes. The number
        // 15 is written out in the texts below and again in the info dialog, and these have to be
        // changed together with maximumDays.
        const bool tooLong = days > CyclePeriod::maximumDays;
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(StyledText::label(durationText(days), AppTypography::_base(700, 14), tooLong ? colors.error : restBlueColor(),
                                          QStringLiteral("rangeDuration")));
        line->addWidget(StyledText::label(QStringLiteral("(Max 15 days)"), AppTypography::_base(400, 12), colors.textTertiary));
        line->addStretch();
        column->addLayout(line);
        if (tooLong) {
            auto* warning = new QHBoxLayout;
            warning->setSpacing(6);
            warning->addWidget(restGlyph(QStringLiteral("warning-circle"), 16, colors.error));
            warning->addWidget(StyledText::label(QStringLiteral("Cycle duration cannot exceed 15 days"),
                                                 AppTypography::_base(600, 13), colors.error, QStringLiteral("rangeTooLong")), 1);
            column->addLayout(warning);
        }
    }
    return card;
}

// The full-width "Save rest period" pill; dimmed and inert without an action.
class RestSavePill final : public TapArea {
public:
    // The action is copied into the base class and not moved, because the body still tests it.
    // After a move its state would be unspecified and the pill could end up disabled although it
    // has an action.
    explicit RestSavePill(std::function<void()> onTap)
        : TapArea(onTap)
    {
        setObjectName(QStringLiteral("saveRestPeriod"));
        setAccessibleName(QStringLiteral("Save rest period"));
        setFixedHeight(52);
        setEnabled(static_cast<bool>(onTap));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(isActive() ? 1.0 : 0.4);
        Painting::roundedBox(p, QRectF(rect()), height() / 2.0, restBlueColor());
        const QString text = QStringLiteral("Save rest period");
        const QFont font = AppTypography::_base(700, 15).font();
        const double textWidth = QFontMetrics(font).horizontalAdvance(text);
        // Centres glyph and text as one group. The 26 is the 18 px glyph plus an 8 px gap: with a
        // width of 300 and a text of 124, left is (300 - 124 - 26) / 2 = 75, so the glyph starts
        // at 75 and the text at 101.
        const double left = (width() - textWidth - 26) / 2.0;
        GlyphIcon::paint(p, QRectF(left, (height() - 18) / 2.0, 18, 18), Glyph::named(QStringLiteral("leaf")), GlyphStyle::fill,
                         Qt::white);
        p.setPen(Qt::white);
        p.setFont(font);
        // The text box is 2 px wider than measured, so a small difference between measuring and
        // drawing does not cut the last letter.
        p.drawText(QRectF(left + 26, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
};

// One stored period with its delete button. The index is used here only for the object name; the
// delete handler carries its own.
QWidget* restHistoryRow(const AppThemeColors& colors, const CyclePeriod& period, int index, std::function<void()> onDelete)
{
    auto* row = new JourneyBox(colors.backgroundCard, 16, softBlueAt(0.25), 1);
    row->setObjectName(QStringLiteral("restHistoryRow_%1").arg(index));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(14, 10, 6, 10);
    line->setSpacing(12);
    line->addWidget(restGlyph(QStringLiteral("calendar"), 20, restBlueColor()));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(StyledText::label(dayText(period.startDate) + QStringLiteral(" – ") + dayText(period.endDate),
                                       AppTypography::_base(600, 14), colors.textPrimary, QStringLiteral("restHistoryDates")));
    texts->addWidget(StyledText::label(QString::number(period.durationInDays()) + QStringLiteral(" days"),
                                       AppTypography::_base(600, 12), restBlueColor(), QStringLiteral("restHistoryLength")));
    line->addLayout(texts, 1);
    line->addWidget(new AppIconButton(Glyph::named(QStringLiteral("trash")), QStringLiteral("Delete rest period"),
                                      std::move(onDelete), colors.error));
    return row;
}


// A dark card of the page's dialogs.
class RestDialogCard : public QWidget {
public:
    // The width is fixed and the height is left to the layout of whoever fills the card.
    RestDialogCard() { setFixedWidth(340); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Painting::roundedBox(p, QRectF(rect()), 24, QColor::fromRgba(CycleManagementScreen::dialogCard),
                             ColorUtils::withAlpha(Qt::white, 0.08), 1);
    }
};

QWidget* restDialogTitle(const QString& icon, const QString& title)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->addWidget(restGlyph(icon, 22, restBlueColor(), true));
    line->addWidget(StyledText::label(title, AppTypography::_base(700, 18), Qt::white), 1);
    return row;
}

// A round stepper button of the adjust dialog.
class RestStepButton final : public TapArea {
public:
    // The glyph is kept by name and looked up at each paint. Its 20 px box is centred in the 44 px
    // circle: 12 + 20 + 12.
    RestStepButton(const QString& glyphName, const QString& name, std::function<void()> onTap)
        : TapArea(std::move(onTap))
        , _glyph(glyphName)
    {
        setAccessibleName(name);
        setFixedSize(44, 44);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ColorUtils::withAlpha(Qt::white, 0.10));
        p.drawEllipse(QRectF(rect()));
        GlyphIcon::paint(p, QRectF(12, 12, 20, 20), Glyph::named(_glyph), GlyphStyle::regular, Qt::white);
    }

private:
    QString _glyph;
};

// A pill button of the dark dialogs; dimmed and inert without an action.
class RestDialogPill final : public TapArea {
public:
    // As in RestSavePill, the action is copied to the base so that it can still be tested here; an
    // empty one disables the pill.
    RestDialogPill(const QString& text, QColor fill, QColor ink, std::function<void()> onTap)
        : TapArea(onTap)
        , _text(text)
        , _fill(fill)
        , _ink(ink)
    {
        setAccessibleName(text);
        setFixedHeight(46);
        setEnabled(static_cast<bool>(onTap));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(isActive() ? 1.0 : 0.4);
        Painting::roundedBox(p, QRectF(rect()), height() / 2.0, _fill);
        p.setPen(_ink);
        p.setFont(AppTypography::_base(700, 15).font());
        p.drawText(rect(), Qt::AlignCenter, _text);
    }

private:
    QString _text;
    QColor _fill;
    QColor _ink;
};

// Awaits a change of the store: its failure's sentence, or none.
QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<> change)
{
    // A QCoro task starts running when it is made, so the change is already under way here, and an
    // exception it throws comes out at the co_await. It is kept as a pointer so that it can be
    // turned into a sentence outside the handler. The task is a value parameter and so stays alive
    // in this coroutine's frame during the wait.
    std::exception_ptr failure;
    try {
        co_await std::move(change);
    } catch (...) {
        failure = std::current_exception();
    }
    // No value means success, which lets callers write a plain test on the result. Because the
    // catch takes any type, a failure that is not a std::exception is reported as well.
    if (!failure)
        co_return std::nullopt;
    co_return GuardedZone::describe(failure);
}

// Ends the dialog that holds the content; the result becomes the value that the awaited showDialog
// call yields. Without a navigator above the content it does nothing.
void closeRestDialog(QWidget* content, const QVariant& result)
{
    if (Navigator* navigator = Navigator::of(content))
        navigator->pop(result);
}

} // namespace

// "Adjust duration": a stepper over the end of the active period; closes with the offset (0 for Cancel).
class AdjustCycleDialog final : public RestDialogCard {
public:
    // The dialog works on its own copy of the period, so the dates it shows stay put while it is
    // open. The outer frame is made once, and each rebuild swaps only the content within it.
    explicit AdjustCycleDialog(const CyclePeriod& period)
        : _period(period)
    {
        setObjectName(QStringLiteral("adjustCycleDialog"));
        _frame = new QVBoxLayout(this);
        _frame->setContentsMargins(0, 0, 0, 0);
        _rebuild();
    }
    int offset() const { return _offset; }
    // Negative steps bring the end forward and positive ones push it back. The offset is not
    // limited here: past what is allowed the numbers go on changing, and the rebuilt dialog takes
    // the action away from Apply instead.
    void step(int by)
    {
        _offset += by;
        _rebuild();
    }

private:
    void _rebuild()
    {
        // The stepper may be the button being pressed: the old content goes once the event is done.
        if (_content) {
            // A layout gives no room to a hidden widget, so the old content does not push the new
            // one aside during the short time until it is deleted. On the first call, from the
            // constructor, there is nothing to retire.
            _content->hide();
            _content->deleteLater();
        }
        _content = new QWidget;
        _column = new QVBoxLayout(_content);
        _column->setContentsMargins(22, 22, 22, 20);
        _column->setSpacing(12);
        _frame->addWidget(_content);
        const QColor muted = ColorUtils::withAlpha(Qt::white, 0.7);
        _column->addWidget(restDialogTitle(QStringLiteral("sliders-horizontal"), QStringLiteral("Adjust duration")));
        _column->addWidget(StyledText::label(QStringLiteral("Move the end date of your active rest period."),
                                             AppTypography::_base(400, 13), muted, {}, true));
        auto* stepper = new QHBoxLayout;
        stepper->addStretch();
        stepper->addWidget(new RestStepButton(QStringLiteral("minus"), QStringLiteral("One day less"), [this] { step(-1); }));
        auto* value = StyledText::label(offsetText(_offset), AppTypography::_base(800, 22), Qt::white, QStringLiteral("adjustOffset"));
        value->setAlignment(Qt::AlignCenter);
        // The minimum width keeps the two round buttons in place while the text between them
        // changes length, so repeated taps hit the same button.
        value->setMinimumWidth(120);
        stepper->addWidget(value);
        stepper->addWidget(new RestStepButton(QStringLiteral("plus"), QStringLiteral("One day more"), [this] { step(1); }));
        stepper->addStretch();
        _column->addLayout(stepper);
        // Worked out from the original period and the total offset each time, so steps back and
        // forth cannot add up to an error: +1, +1 and -1 give the same as a single +1.
        _column->addWidget(StyledText::label(QStringLiteral("New end date: ") + dayText(adjustedEnd(_period, _offset)),
                                             AppTypography::_base(500, 13), muted, QStringLiteral("adjustNewEnd")));
        // Decides both the colour of the duration line and whether Apply has an action, so the two
        // cannot disagree.
        const bool allowed = canApplyAdjustment(_period, _offset);
        _column->addWidget(StyledText::label(adjustedDurationText(_period, _offset),
                                             AppTypography::_base(600, 13), allowed ? muted : QColor(0xFFFF8A80),
                                             QStringLiteral("adjustDuration")));
        auto* actions = new QHBoxLayout;
        actions->setSpacing(10);
        // Cancel answers 0, which _adjustCurrentCycle takes as no change, so no separate cancelled
        // state is needed.
        actions->addWidget(new RestDialogPill(QStringLiteral("Cancel"), ColorUtils::withAlpha(Qt::white, 0.10), Qt::white,
                                          [this] { closeRestDialog(this, 0); }), 1);
        // Both arms are written as std::function because a lambda and an empty function need a
        // common type in the conditional. The empty one leaves the pill dimmed and disabled.
        actions->addWidget(new RestDialogPill(QStringLiteral("Apply"), restBlueColor(), Qt::white,
                                          allowed ? std::function<void()>([this] { closeRestDialog(this, _offset); })
                                                  : std::function<void()>()), 1);
        _column->addSpacing(4);
        _column->addLayout(actions);
    }

    CyclePeriod _period;
    QVBoxLayout* _frame;
    QWidget* _content = nullptr;
    QVBoxLayout* _column = nullptr;
    int _offset = 0;
};

// Sets up the lasting parts, shows the view model's first state and starts the load. Connections
// come before the load, so its notifications reach _rebuild.
CycleManagementScreen::CycleManagementScreen(std::shared_ptr<CycleTrackingRepository> repository, QWidget* parent)
    : QWidget(parent)
    , _focusedDay(AppClock::today())
{
    setObjectName(QStringLiteral("CycleManagementScreen"));
    // A caller may pass its own repository; without one the shared one is taken from the service
    // locator.
    if (!repository)
        repository = sl.get<CycleTrackingRepository>();
    _viewModel = new CycleManagementViewModel(std::move(repository), this);
    _header = new AppHeaderBand(QStringLiteral("Cycle"), QStringLiteral("Rest is part of the rhythm"),
                                {QColor(0xFF0E1A33), QColor(0xFF1F3B66), QColor(0xFF3F6FA3)});
    _header->setWatermark(QStringLiteral("رِفْق"));
    _header->setActions({AppHeaderBand::action([this] { detached(_showInfoDialog(), QStringLiteral("rest period info")); },
                                               QStringLiteral("info"), QStringLiteral("How rest periods work"))});
    // The one calendar of the page, reused by each rebuild. It has no parent until _rebuild first
    // places it in a card. Taps and month steps come back through the two callbacks, and the Page
    // Up and Page Down keys share stepMonth with it.
    _calendar = new RestPeriodCalendar([this](QDate day) { tapDay(day); }, [this](int months) { stepMonth(months); });
    (*new PageKeys(this)).on(Qt::Key_PageUp, [this] { stepMonth(-1); }).on(Qt::Key_PageDown, [this] { stepMonth(1); });
    _progress = new DesktopSpinner(restPageColors(this).primary);
    _list = new QWidget;
    _listLayout = new QVBoxLayout(_list);
    _scroll = transparentScrollArea(_list);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_header);
    auto* body = new QWidget;
    _stack = new QStackedLayout(body);
    _stack->addWidget(_progress);
    _stack->addWidget(_scroll);
    column->addWidget(body, 1);
    connect(_viewModel, &ChangeNotifier::changed, this, &CycleManagementScreen::_rebuild);
    new ThemeBinding(this, [this] {
        // The spinner keeps the colour it was made with.
        QWidget* old = _progress;
        _progress = new DesktopSpinner(restPageColors(this).primary);
        // The new spinner goes in before the old one leaves. Removing the current page makes the
        // stack choose another by itself, so the _rebuild that follows is needed to set the right
        // page again.
        _stack->insertWidget(0, _progress);
        _stack->removeWidget(old);
        old->deleteLater();
        _rebuild();
    });
    _rebuild();
    detached(_viewModel->load(), QStringLiteral("rest periods load"));
}

bool CycleManagementScreen::showsProgress() const { return _stack->currentWidget() == _progress; }

// A show event comes each time the page reappears, so the flag lets the back button be set up only
// once. It waits for the first show because by then the page has its place in the widget tree,
// which it lacks in the constructor.
void CycleManagementScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    _started = true;
    _header->showBackWhenPoppable(this);
}

// The side insets depend on the width, so the list is laid out again. The selection and scroll
// position survive this.
void CycleManagementScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _rebuild();
}

void CycleManagementScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), restPageColors(this).background);
}

// Days outside the selectable span are ignored without a message. The month on view follows the
// tapped day, which matters for a day of a neighbouring month. A full rebuild is needed, not just
// a calendar update, because the selection card and the save pill depend on the range too.
void CycleManagementScreen::tapDay(QDate day)
{
    if (!isSelectable(day, AppClock::today()))
        return;
    _range.tap(day);
    _focusedDay = day;
    _rebuild();
}

void CycleManagementScreen::stepMonth(int months)
{
    const QDate today = AppClock::today();
    // addMonths shortens the day where the target month is too short, so one month back from 31
    // March gives the last day of February and not an invalid date.
    const QDate target = _focusedDay.addMonths(months);
    const QDate first = today.addDays(-selectableSpanDays);
    const QDate last = today.addDays(selectableSpanDays);
    // Months wholly outside the selectable span are not offered.
    const QDate monthStart(target.year(), target.month(), 1);
    // A month is refused only if it begins after the last selectable day or ends before the first;
    // a partial overlap is enough. If the last day is 10 June, June can be shown, but July begins
    // on the 1st, after that day, and is refused.
    if (monthStart > last || monthStart.addMonths(1).addDays(-1) < first)
        return;
    _focusedDay = target;
    // The month on view affects nothing but the calendar, so the list is not rebuilt.
    _syncCalendar();
}

// Hands the calendar a complete snapshot of what it draws. Today is read afresh each time, so a
// page left open past midnight is put right by the next update.
void CycleManagementScreen::_syncCalendar()
{
    DayContext state;
    state.shownMonth = _focusedDay;
    state.today = AppClock::today();
    state.range = _range;
    state.periods = _viewModel->cycles();
    _calendar->setState(state);
}

// Shows the spinner or remakes the list from the view model and the selection. The calendar is
// brought up to date in both cases, but while loading the old list stays as it was behind the
// spinner.
void CycleManagementScreen::_rebuild()
{
    const AppThemeColors colors = restPageColors(this);
    // The cast gives both arms of the conditional the same pointer type.
    _stack->setCurrentWidget(_viewModel->isLoading() ? _progress : static_cast<QWidget*>(_scroll));
    _syncCalendar();
    if (_viewModel->isLoading())
        return;

    const int scrolled = _scroll->verticalScrollBar()->value();
    _listLayout->removeWidget(_calendar);
    // The calendar is a child of the card made by the last rebuild and would be deleted along with
    // it, so it is detached before the old items are retired. It may also be the very widget whose
    // tap led here, one more reason for it to outlive the rebuild.
    _calendar->setParent(nullptr);
    retireLayoutItems(_listLayout);
    const QMarginsF insets = centeredInsets(this, 18, 18, 36);
    _listLayout->setContentsMargins(insets.toMargins());
    _listLayout->setSpacing(14);
    const QDate today = AppClock::today();

    // Without an active period neither the pill nor the card appears. The reference stays valid
    // for the whole block even if activeCycle returns a temporary.
    if (const std::optional<CyclePeriod>& active = _viewModel->activeCycle()) {
        auto* pill = new JourneyPill(QStringLiteral("PROTECTED · DAY %1").arg(activeDayNumber(*active, today)), restBlueColor(),
                                     softBlueAt(0.20), QStringLiteral("leaf"));
        pill->setObjectName(QStringLiteral("protectedPill"));
        _listLayout->addWidget(pill, 0, Qt::AlignLeft);
        _listLayout->addWidget(restActiveCard(colors, *active, today,
                                          [this] { detached(_adjustCurrentCycle(), QStringLiteral("rest period adjustment")); }));
    }

    auto* calendarCard = new JourneyBox(colors.backgroundCard, 20);
    auto* calendarColumn = new QVBoxLayout(calendarCard);
    calendarColumn->setContentsMargins(8, 8, 8, 8);
    calendarColumn->addWidget(_calendar);
    // Taking a widget's parent away hides it, and a new parent does not bring it back, so it has
    // to be shown explicitly.
    _calendar->show();
    _listLayout->addWidget(calendarCard);

    // The card appears with the first tap, so a start without an end can already be seen. The save
    // pill waits for both.
    if (_range.start || _range.end)
        _listLayout->addWidget(restRangeCard(colors, _range));
    if (_range.isComplete()) {
        // A complete range that cannot be saved still gets a pill, but one without an action: it
        // is dimmed and does not react, rather than vanishing without explanation.
        _listLayout->addWidget(new RestSavePill(_range.canSave()
            ? std::function<void()>([this] { detached(_saveCyclePeriod(), QStringLiteral("rest period save")); })
            : std::function<void()>()));
    }

    const QList<CyclePeriod> periods = _viewModel->cycles();
    if (!periods.isEmpty()) {
        _listLayout->addWidget(journeySectionLabel(colors, QStringLiteral("History"), QStringLiteral("سِجِلّ")));
        for (int index = 0; index < periods.size(); ++index) {
            // The index is the row's position in cycles(), captured by value. When the view model
            // signals a change the rows are made again, so their numbers follow the list.
            _listLayout->addWidget(restHistoryRow(colors, periods[index], index, [this, index] {
                detached(_deleteCycle(index), QStringLiteral("rest period delete"));
            }));
        }
    }
    _listLayout->addStretch();
    // Taps, resizes and store changes all pass through here, and without this the page would jump
    // while a range is being chosen. A value beyond the new range is clamped by the scroll bar.
    _scroll->verticalScrollBar()->setValue(scrolled);
}

QCoro::Task<> CycleManagementScreen::_saveCyclePeriod()
{
    // Tested again although the pill has an action only for a range that can be saved, because
    // both optional ends are opened just below.
    if (!_range.canSave())
        co_return;
    // The screen can be closed while the store is working. The QPointer turns null when that
    // happens and is asked after the await, before any member is used.
    const QPointer<CycleManagementScreen> self(this);
    CyclePeriod period;
    period.startDate = calendarDay(*_range.start);
    period.endDate = calendarDay(*_range.end);
    period.isActive = false;
    period.notes = QString();
    const std::optional<QString> failure = co_await failureOf(_viewModel->addCycle(period));
    // On failure the selection is left as it is, so the user can try again without tapping the
    // dates anew.
    if (failure) {
        if (self)
            SnackBar::show(this, QStringLiteral("Error: ") + *failure, restPageColors(this).error);
        co_return;
    }
    // Sent before the test of self: the period is stored even if the page has been closed
    // meanwhile, and the home page still has to learn of it.
    RefreshService::instance().triggerRefresh(QString::fromLatin1(RefreshTopics::home));
    if (!self)
        co_return;
    // The selection belongs to the screen, not to the view model, so after clearing it the page
    // has to be rebuilt by hand for the card and pill to go.
    _range.clear();
    _rebuild();
    SnackBar::show(this, QStringLiteral("Cycle period saved"), restPageColors(this).primary);
}

// Asks first, then deletes. There are two waits, the question and the store, and the screen may be
// gone after either, so self is checked after both.
QCoro::Task<> CycleManagementScreen::_deleteCycle(int index)
{
    const QPointer<CycleManagementScreen> self(this);
    const bool confirmed = co_await AppDialog::confirm(this, QStringLiteral("Delete cycle?"),
        QStringLiteral("This cycle period will be removed from your history."), QStringLiteral("Delete"),
        QStringLiteral("Cancel"), true);
    if (!confirmed || !self)
        co_return;
    const std::optional<QString> failure = co_await failureOf(_viewModel->deleteCycle(index));
    if (failure) {
        if (self)
            SnackBar::show(this, QStringLiteral("Error deleting cycle: ") + *failure, restPageColors(this).error);
        co_return;
    }
    // As after a save, the refresh goes out whether or not the screen is still there; only the
    // message needs it.
    RefreshService::instance().triggerRefresh(QString::fromLatin1(RefreshTopics::home));
    if (self)
        SnackBar::show(this, QStringLiteral("Cycle deleted"), restPageColors(this).primary);
}

QCoro::Task<> CycleManagementScreen::_adjustCurrentCycle()
{
    // A copy, so the dialog starts from a fixed period even if the view model changes while it is
    // open. Without an active period or a navigator there is nothing to open.
    const std::optional<CyclePeriod> active = _viewModel->activeCycle();
    Navigator* navigator = Navigator::of(this);
    if (!active || !navigator)
        co_return;
    const QPointer<CycleManagementScreen> self(this);
    const QVariant answer = co_await navigator->showDialog(new AdjustCycleDialog(*active), restDialogBarrier());
    // A dialog dismissed without a result gives a null answer, which counts as 0 just like Cancel.
    // Any other number is the shift in days: -2 ends the period two days sooner.
    const int days = answer.isNull() ? 0 : answer.toInt();
    if (days == 0 || !self)
        co_return;
    // What goes to the store is the offset and not the new end date shown in the dialog.
    const std::optional<QString> failure = co_await failureOf(_viewModel->adjustCurrentCycle(days));
    if (!self)
        co_return;
    if (failure)
        SnackBar::show(this, QStringLiteral("Error adjusting cycle: ") + *failure, restPageColors(this).error);
    else
        SnackBar::show(this, QStringLiteral("Cycle adjusted"), restPageColors(this).primary);
}

// Opens the explanation of rest periods. It changes nothing and ignores the answer, so it needs no
// check on the screen after the wait.
QCoro::Task<> CycleManagementScreen::_showInfoDialog()
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    auto* card = new RestDialogCard;
    card->setObjectName(QStringLiteral("restInfoDialog"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(22, 22, 22, 20);
    column->setSpacing(14);
    column->addWidget(restDialogTitle(QStringLiteral("leaf"), QStringLiteral("How rest periods work")));
    const QList<std::pair<QString, QString>> rows = {
        {QStringLiteral("hand-pointing"), QStringLiteral("Tap start and end dates on the calendar")},
        {QStringLiteral("pause"), QStringLiteral("Your prayer streak is protected during rest periods")},
        {QStringLiteral("clock"), QStringLiteral("A rest period can be up to 15 days")},
        {QStringLiteral("prohibit"), QStringLiteral("Prayer marking pauses automatically during this time")},
        {QStringLiteral("sliders-horizontal"), QStringLiteral("Adjust the active period anytime from its card")},
    };
    // Icons are aligned to the top, so one stays beside the first line when its text wraps.
    for (const auto& [icon, text] : rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        line->addWidget(restGlyph(icon, 20, restBlueColor()), 0, Qt::AlignTop);
        line->addWidget(StyledText::label(text, AppTypography::_base(500, 14), ColorUtils::withAlpha(Qt::white, 0.85), {}, true), 1);
        column->addLayout(line);
    }
    column->addSpacing(4);
    // The handler keeps a plain pointer to the card; the pill is the card's child and goes with
    // it, so the pointer is good whenever the pill can be tapped. The empty braces make a null
    // result.
    column->addWidget(new RestDialogPill(QStringLiteral("Got it"), Qt::white, QColor(0xFF10131C), [card] { closeRestDialog(card, {}); }));
    co_await navigator->showDialog(card, restDialogBarrier());
}
