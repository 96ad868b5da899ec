/*
 * Shows a month grid and, under it, the prayer times of the selected day. A click in
 * PrayerMonthCard calls back into the screen, which changes _selectedDate or _displayedMonth,
 * redraws through _rebuild() and starts the matching load. The loads are coroutines that write
 * their answers into _dayRecord, _restDays or _completionByDay and call _rebuild() again; the card
 * then reads those fields through cellLook(). Because the screen can be destroyed while a load
 * waits, code after an await reaches it only through a QPointer.
 */
#include "screens/prayer_calendar_screen.h"

#include "data/repositories/prayer_times_repository.h"
#include "data/repositories/rest_day_source.h"
#include "data/services/hijri_cache_service.h"
#include "data/services/prayer_time_calculator.h"
#include "data/services/user_profile_service.h"
#include "data/services/widget_update_service.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "platform/preferences/preferences.h"
#include "providers/theme_provider.h"
#include "screens/place_screen_kit.h"
#include "screens/phone_calendar_logic.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_card.h"
#include "ui/core/widgets/app_screen.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/prayer_icons.h"
#include "ui/core/widgets/theme_binding.h"
#include "utils/app_formatters.h"
#include "utils/day_key.h"
#include "utils/prayer_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <array>
#include <vector>
#include <stdexcept>

namespace {

// QColor's constructor from a plain RGB number ignores the top byte and makes the colour opaque;
// the places that need a tint set the alpha themselves, 0.16 for fills and 0.35 for the banner's
// border.
const QColor restDayBlue(0xFF9BC7F5);
// Painting, hit testing, button placement and heightForWidth() all compute from these three
// numbers, so a change here moves them together. A literal put in just one of those places would
// shift the drawn days away from their clickable cells.
constexpr double monthCardPadding = 16;
constexpr double monthHeaderHeight = 48;
constexpr double monthWeekdayHeight = 28;

// One set of replacement sources is shared by every screen in the process. A function left empty
// in it means that the real service is used; the choice is made anew at each load, so replacing
// the set affects loads that start afterwards, also on a screen that is already open.
PrayerCalendarScreen::Sources& prayerCalendarSources()
{
    static PrayerCalendarScreen::Sources sources;
    return sources;
}

// Plain text format stops QLabel from reading a value that looks like markup as rich text. The
// accessible name is a copy taken here, so a later setText() on the label would need to set it
// again.
QLabel* prayerCalendarLabel(const QString& text, const QFont& font, const QColor& color)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(PlaceScreenKit::css(color)));
    label->setAccessibleName(text);
    return label;
}

// A day as the screen loads it: the hosted Sri Lanka row or the device's
// calculation, with the Hijri date service's record of the day.
QCoro::Task<PrayerDayRecord> loadPrayerCalendarDay(QDate date)
{
    const Preferences& prefs = Preferences::instance();
    // A device without a stored country is treated as being in Sri Lanka and takes the hosted
    // branch, which needs the city name but no coordinates.
    const QString country = prefs.getString(QStringLiteral("user_country")).value_or(QStringLiteral("Sri Lanka"));
    const QString city = prefs.getString(QStringLiteral("user_city")).value_or(QString());
    if (country == QLatin1String("Sri Lanka")) {
        PrayerTimesRepository repository(nullptr);
        auto task = repository._fetchFromBackend(city, date);
        PrayerDayRecord hosted = co_await task;
        co_return hosted;
    }
    const auto lat = prefs.getDouble(QStringLiteral("city_lat"));
    const auto lng = prefs.getDouble(QStringLiteral("city_lng"));
    // What counts is whether the coordinates are stored, not their value, so a latitude of 0 on
    // the equator passes. The exception ends in the catch block of _load(), which shows the
    // screen's fixed error text instead of this message.
    if (!lat || !lng)
        throw std::runtime_error("No location");
    const int method = static_cast<int>(prefs.getInt(QStringLiteral("prayer_calculation_method"), 2));
    PrayerDayRecord record = PrayerTimeCalculator::calculatePrayerTimes(city, date, *lat, *lng, method);
    // A failed lookup of the Hijri date must not cost the user the prayer times, so the exception
    // stops here and the optional stays empty. The record then takes the calculated date.
    std::optional<HijriDateRecord> hijri;
    try {
        auto task = HijriCacheService::getHijriOverrideMap(date, country);
        const HijriDateRecord answer = co_await task;
        hijri = answer;
    } catch (const std::exception&) {
        // The calculator's own date below.
    }
    record.setHijri(hijri ? *hijri : PrayerTimeCalculator::getHijriDate(date));
    co_return record;
}

// Answers one day's completion flags, from the replacement source if one is set and otherwise from
// the widget service, which is asked with midnight of that day in the app clock's zone. Exceptions
// pass through to _loadCompletionForMonth(), which handles them for the month as a whole.
QCoro::Task<QMap<QString, bool>> prayerCalendarCompletion(QDate day)
{
    if (prayerCalendarSources().completionFor) {
        auto task = prayerCalendarSources().completionFor(day);
        QMap<QString, bool> flags = co_await task;
        co_return flags;
    }
    // The per-day history box.
    auto task = WidgetUpdateService::getPrayerCompletionForDate(QDateTime(day, QTime(0, 0), AppClock::zone()));
    QMap<QString, bool> flags = co_await task;
    co_return flags;
}

} // namespace

// The month header, the weekday row and the day grid of the calendar card.
class PrayerMonthCard final : public QWidget {
public:
    // Runs inside the screen's own constructor, so it may use only what the screen has initialised
    // by then: refresh() reads the selected date and the displayed month through showsTodayPill().
    // The three buttons have to exist before the first refresh(), which styles and places them.
    explicit PrayerMonthCard(PrayerCalendarScreen* screen) : QWidget(screen), _screen(screen)
    {
        setAccessibleName(QStringLiteral("Month"));
        _previous = _chevron(QStringLiteral("caret-left"), QStringLiteral("Previous month"), -1);
        _next = _chevron(QStringLiteral("caret-right"), QStringLiteral("Next month"), 1);
        _today = new QPushButton(QStringLiteral("Today"), this);
        _today->setAccessibleName(QStringLiteral("Today"));
        _today->setFont(AppTypography::_base(700, 12).font());
        connect(_today, &QPushButton::clicked, screen, [screen] { screen->_goToday(); });
        new ThemeBinding(this, [this] { refresh(); });
        refresh();
    }

    // Called by the screen after each state change and by the theme binding. Months differ in
    // their number of rows, so updateGeometry() is needed to make the surrounding layout ask for
    // the height again; update() alone would repaint at the old size.
    void refresh()
    {
        const QColor primary = ThemeProvider::of(this)->colors().primary;
        _today->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border-radius: 12px; padding: 4px 12px; }")
                                  .arg(PlaceScreenKit::css(primary), PlaceScreenKit::css(ColorUtils::withAlpha(primary, 0.1))));
        _today->setVisible(_screen->showsTodayPill());
        _place();
        updateGeometry();
        update();
    }

    int rows() const
    {
        const QDate first = _screen->displayedMonth();
        // Adding 6 before the division rounds up to whole weeks. With an offset of 5 and 31 days,
        // (5 + 31 + 6) / 7 is 6 rows; with an offset of 0 and 28 days, 34 / 7 is 4.
        return (PhoneCalendar::mondayOffset(first) + first.daysInMonth() + 6) / 7;
    }
    double cellSize() const { return (width() - 2 * monthCardPadding) / 7; }
    QRectF cellRect(QDate day) const
    {
        // The index counts cells from the top left, including the blank ones before the 1st. With
        // an offset of 5, day 10 has index 14, hence column 0 and row 2. In a card 360 wide a cell
        // is 328 / 7, about 46.9, so that day starts at x 16 and y 92 + 93.7. The day must belong
        // to the displayed month, since only its day number is used.
        const int index = PhoneCalendar::mondayOffset(_screen->displayedMonth()) + day.day() - 1;
        const double size = cellSize();
        return QRectF(monthCardPadding + (index % 7) * size,
                      monthCardPadding + monthHeaderHeight + monthWeekdayHeight + (index / 7) * size, size, size);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override
    {
        // Cells are square, so the height follows from the width. At 360 wide with 5 rows it is 32
        // + 48 + 28 + 5 * 328 / 7, which is 342 after the fraction is cut.
        return static_cast<int>(2 * monthCardPadding + monthHeaderHeight + monthWeekdayHeight +
                                rows() * (w - 2 * monthCardPadding) / 7);
    }
    QSize sizeHint() const override { return QSize(360, heightForWidth(360)); }

protected:
    // The buttons sit in no layout, so they have to be moved by hand whenever the width changes.
    void resizeEvent(QResizeEvent*) override { _place(); }

    void paintEvent(QPaintEvent*) override
    {
        const AppThemeColors colors = ThemeProvider::of(this)->colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppCard::Look card = AppCard::lookFor(colors, AppCardVariant::surface);
        // The card is drawn 2 pixels inside the widget, which leaves a rim for the shadow; a
        // widget can't paint outside its own rectangle.
        Painting::boxShadows(p, QRectF(rect()).adjusted(2, 2, -2, -2), 16, card.shadows);
        Painting::roundedBox(p, QRectF(rect()).adjusted(2, 2, -2, -2), 16, colors.backgroundCard);

        const QDate month = _screen->displayedMonth();
        p.setPen(colors.textPrimary);
        p.setFont(AppTypography::_base(700, 17).font());
        // Only month and year are printed. Noon serves as the time because midnight does not exist
        // on some days in zones that change their clocks then.
        p.drawText(QRectF(0, monthCardPadding, width(), monthHeaderHeight), Qt::AlignCenter,
                   AppFormatters::pattern(QDateTime(month, QTime(12, 0)), QStringLiteral("MMMM yyyy")));

        static const std::array<const char*, 7> weekdays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
        p.setPen(colors.textTertiary);
        p.setFont(AppTypography::_base(600, 12).font());
        const double size = cellSize();
        for (int i = 0; i < 7; ++i)
            p.drawText(QRectF(monthCardPadding + i * size, monthCardPadding + monthHeaderHeight, size, monthWeekdayHeight),
                       Qt::AlignCenter, QString::fromLatin1(weekdays[i]));

        for (int d = 1; d <= month.daysInMonth(); ++d) {
            const QDate day(month.year(), month.month(), d);
            const PrayerCalendarScreen::DayCellLook look = _screen->cellLook(day);
            const QRectF box = cellRect(day).adjusted(3, 3, -3, -3);
            // An invalid colour means "none": a cell without fill and border draws no box, and one
            // with only a border gets a transparent fill.
            if (look.fill.isValid() || look.border.isValid())
                Painting::roundedBox(p, box, 10, look.fill.isValid() ? look.fill : QColor(Qt::transparent), look.border,
                                     look.border.isValid() ? 1.5 : 0);
            p.setPen(look.textColor);
            p.setFont(AppTypography::_base(look.bold ? 700 : 500, 14).font());
            // The number is raised by 6 pixels to make room for the completion bar, which starts 9
            // pixels below the centre of the box.
            p.drawText(box.adjusted(0, -6, 0, -6), Qt::AlignCenter, QString::number(d));
            // The bar has the same 14 pixel width for any completion above zero. Progress shows in
            // its opacity, which cellLook() has already put into look.bar.
            if (look.completion > 0)
                Painting::roundedBox(p, QRectF(box.center().x() - 7, box.center().y() + 9, 14, 3), 1.5, look.bar);
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const QDate month = _screen->displayedMonth();
        // Tests the same rectangles that paintEvent() uses, but without the 3 pixel inset, so the
        // gaps between boxes are clickable too. Blank cells before the 1st and after the last day
        // match nothing and the click is ignored. On an edge shared by two cells the earlier day
        // wins, as QRectF::contains() includes its edges.
        for (int d = 1; d <= month.daysInMonth(); ++d) {
            const QDate day(month.year(), month.month(), d);
            if (cellRect(day).contains(event->position())) {
                _screen->_selectDay(day);
                return;
            }
        }
    }

private:
    QPushButton* _chevron(const QString& glyph, const QString& name, int delta)
    {
        auto* button = new QPushButton(this);
        button->setAccessibleName(name);
        button->setFlat(true);
        button->setFixedSize(36, 36);
        button->setIcon(QIcon(QPixmap::fromImage(GlyphIcon::tinted(Glyph::named(glyph), GlyphStyle::regular, 20,
                                                                   ThemeProvider::of(this)->colors().textPrimary))));
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        // The lambda captures a local copy of the pointer and so doesn't depend on the card. The
        // screen is also the context object, which ends the connection when the screen goes.
        PrayerCalendarScreen* screen = _screen;
        connect(button, &QPushButton::clicked, screen, [screen, delta] { screen->_changeMonth(delta); });
        return button;
    }
    void _place()
    {
        // Centres the 36 pixel buttons in the header: 16 + (48 - 36) / 2 puts their top at 22.
        const int top = static_cast<int>(monthCardPadding + (monthHeaderHeight - 36) / 2);
        _previous->move(static_cast<int>(monthCardPadding), top);
        _next->move(width() - static_cast<int>(monthCardPadding) - 36, top);
        // The size has to be settled before the move, since the pill is placed from its right
        // edge, 6 pixels left of the next-month button. In a card 360 wide that button starts at
        // 308 and the pill ends at 302.
        _today->adjustSize();
        _today->move(_next->x() - _today->width() - 6, top + (36 - _today->height()) / 2);
    }

    PrayerCalendarScreen* _screen;
    QPushButton* _previous;
    QPushButton* _next;
    QPushButton* _today;
};

void PrayerCalendarScreen::setSourcesForTesting(Sources sources) { prayerCalendarSources() = std::move(sources); }

// The displayed month is derived from _selectedDate in the initialiser list. Members are
// initialised in the order of their declaration, so _selectedDate must stay declared before
// _displayedMonth.
PrayerCalendarScreen::PrayerCalendarScreen(QWidget* parent)
    : QWidget(parent)
    , _selectedDate(AppClock::today())
    , _displayedMonth(QDate(_selectedDate.year(), _selectedDate.month(), 1))
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 0, 16, 36);
    column->setSpacing(16);
    // Adding the card to the column gives it `content` as its new parent, so the card can't find
    // the screen through parentWidget() and keeps its own pointer to it.
    _monthCard = new PrayerMonthCard(this);
    column->addWidget(_monthCard);

    auto* dayArea = new QWidget;
    // The stack shows one of four pages at a time: loading, error, times or nothing. _rebuild()
    // picks the page and fills it, so nothing else should switch pages.
    _dayArea = new QStackedLayout(dayArea);
    _loadingCard = new AppCard;
    _loadingCard->setAccessibleName(QStringLiteral("Loading"));
    _loadingCard->setFixedHeight(220);
    _errorCard = new QWidget;
    auto* errorColumn = new QVBoxLayout(_errorCard);
    errorColumn->setContentsMargins(16, 32, 16, 32);
    errorColumn->setSpacing(12);
    auto* cloud = new GlyphIcon(Glyph::named(QStringLiteral("warning-circle")), 36);
    errorColumn->addWidget(cloud, 0, Qt::AlignHCenter);
    _errorLabel = new QLabel;
    _errorLabel->setTextFormat(Qt::PlainText);
    _errorLabel->setAlignment(Qt::AlignCenter);
    _errorLabel->setWordWrap(true);
    errorColumn->addWidget(_errorLabel);
    errorColumn->addStretch(1);
    _timesHolder = new QWidget;
    _timesLayout = new QVBoxLayout(_timesHolder);
    _timesLayout->setContentsMargins(0, 0, 0, 0);
    _nothing = new QWidget;
    for (QWidget* page : {_loadingCard, _errorCard, _timesHolder, _nothing})
        _dayArea->addWidget(page);
    column->addWidget(dayArea);
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    PlaceScreenKit::styleScrollArea(scroll, DesktopPalette::of(this));
    scroll->setWidget(content);
    auto* page = new AppScreen(QStringLiteral("Prayer Calendar"), scroll);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);
    // The binding and the first _rebuild() come after the whole tree is built, because _rebuild()
    // uses the month card, the stack and its pages without checking for null.
    new ThemeBinding(this, [this] { _rebuild(); });

    _rebuild();
    // The three loads are independent and may finish in any order. Each one redraws when its own
    // data is there, so slow rest days or completion flags don't hold back the prayer times.
    detached(_load(_selectedDate), QStringLiteral("prayer calendar day"));
    detached(_loadCycleDays(), QStringLiteral("prayer calendar rest days"));
    detached(_loadCompletionForMonth(_displayedMonth), QStringLiteral("prayer calendar month"));
}

bool PrayerCalendarScreen::_isToday() const { return _selectedDate == AppClock::today(); }
bool PrayerCalendarScreen::_selectedIsRestDay() const { return _restDays.contains(dayKey(_selectedDate)); }

// Paging through the months keeps the selected day, and selecting a day keeps the month, so either
// one being away from today is enough to show the pill.
bool PrayerCalendarScreen::showsTodayPill() const
{
    const QDate today = AppClock::today();
    return _displayedMonth != QDate(today.year(), today.month(), 1) || !_isToday();
}

std::optional<QString> PrayerCalendarScreen::_currentPrayerName() const
{
    if (!_dayRecord)
        return std::nullopt;
    return PhoneCalendar::currentPrayerName(*_dayRecord, _selectedDate, AppClock::now());
}

PrayerCalendarScreen::DayCellLook PrayerCalendarScreen::cellLook(QDate day) const
{
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    const QDate today = AppClock::today();
    const bool isToday = day == today;
    const bool isSelected = day == _selectedDate;
    const bool isFuture = day > today;
    const bool isRest = _restDays.contains(dayKey(day));
    // Selection outranks the rest-day tint, and today's border is left out when today is selected
    // because the fill already marks it. A rest day that is today but not selected gets both the
    // pale blue fill and the primary border.
    DayCellLook look;
    if (isSelected)
        look.fill = colors.primary;
    else if (isRest)
        look.fill = ColorUtils::withAlpha(restDayBlue, 0.16);
    if (isToday && !isSelected)
        look.border = colors.primary;
    look.bold = isToday || isSelected;
    look.textColor = isSelected ? QColor(Qt::white) : isToday ? colors.primary : colors.textPrimary;
    // Future days get no completion even if flags are stored for them, and neither do days whose
    // flags haven't arrived; both keep the look's initial value.
    if (!isFuture && _completionByDay.contains(dayKey(day)))
        look.completion = PhoneCalendar::completionFraction(_completionByDay.value(dayKey(day)));
    // The opacity runs from 0.35 up to 1, so that even a small share stays visible. A completion
    // of 0.4 gives 0.35 + 0.65 * 0.4 = 0.61. On a selected day the bar is plain white, as the
    // primary colour would vanish in the fill.
    look.bar = isSelected ? QColor(Qt::white) : ColorUtils::withAlpha(colors.primary, 0.35 + 0.65 * look.completion);
    return look;
}

// Loads one day into _dayRecord or sets _error. Up to the first await it runs in the caller's turn
// and may use members directly; from there on it must go through `self`. The old record is kept
// while loading and after a failure, but _rebuild() checks the loading and error states first and
// so doesn't show it.
QCoro::Task<> PrayerCalendarScreen::_load(QDate date)
{
    QPointer<PrayerCalendarScreen> self(this);
    // Only the newest load lands: a slow answer for an earlier day is never
    // shown under the day selected since.
    const quint64 generation = ++_loadGeneration;
    _isLoading = true;
    _error.reset();
    _rebuild();
    std::optional<PrayerDayRecord> record;
    try {
        if (prayerCalendarSources().loadDay) {
            auto task = prayerCalendarSources().loadDay(date);
            PrayerDayRecord loaded = co_await task;
            record = std::move(loaded);
        } else {
            auto task = loadPrayerCalendarDay(date);
            PrayerDayRecord loaded = co_await task;
            record = std::move(loaded);
        }
    } catch (const std::exception&) {
        // The fixed sentence below; the failure's own text is not shown.
    }
    // The null check has to come first, since the generation is read through the same pointer. An
    // outdated load leaves without touching _isLoading, which now belongs to the newer one.
    if (!self || self->_loadGeneration != generation)
        co_return;
    self->_isLoading = false;
    if (record)
        self->_dayRecord = std::move(record);
    else
        self->_error = errorText;
    self->_rebuild();
}

// Fills _restDays once, at construction. With tracking switched off the set stays empty and no day
// is tinted. The dates are gathered in a local set and swapped in whole, so cellLook() doesn't see
// half a list.
QCoro::Task<> PrayerCalendarScreen::_loadCycleDays()
{
    QPointer<PrayerCalendarScreen> self(this);
    try {
        const bool tracking = co_await UserProfileService::isCycleTrackingEnabled();
        if (!tracking)
            co_return;
        auto task = RestDaySource::instance()->getAllCycleDates();
        const QList<QDate> dates = co_await task;
        if (!self)
            co_return;
        QSet<QString> keys;
        for (const QDate& date : dates)
            keys.insert(dayKey(date));
        self->_restDays = keys;
        self->_rebuild();
    } catch (const std::exception&) {
        // No rest days, silently.
    }
}

QCoro::Task<> PrayerCalendarScreen::_loadCompletionForMonth(QDate month)
{
    QPointer<PrayerCalendarScreen> self(this);
    // Only the month asked for last is remembered. Asking for it again returns at once, even while
    // its answers are still on the way, because the mark is set before the first await. Going from
    // March to April and back reads March again, which picks up new flags.
    if (_completionMonth && _completionMonth->year() == month.year() && _completionMonth->month() == month.month())
        co_return;
    _completionMonth = month;
    const QDate today = AppClock::today();
    const QDate first(month.year(), month.month(), 1);
    // One month on and one day back gives the last day for any month length, 29 February in a leap
    // year. The range is then cut at today: on 10 March, March asks for 10 days, while April
    // starts after the cut and returns without a request.
    QDate end = first.addMonths(1).addDays(-1);
    if (end > today)
        end = today;
    if (first > end)
        co_return;
    // Each answer is stored under its own day, so a late month never marks another.
    std::vector<QCoro::Task<QMap<QString, bool>>> requests;
    // QCoro tasks start when they are created, so the whole month is under way before the first
    // answer is awaited and the waits overlap. Entry d - 1 belongs to day d; the loop below relies
    // on that order.
    for (int d = 1; d <= end.day(); ++d)
        requests.push_back(prayerCalendarCompletion(QDate(month.year(), month.month(), d)));
    // Answers collect in a local map and reach the screen only after the last one, so a failure
    // part way leaves _completionByDay as it was. The loop uses only locals, which live in the
    // coroutine frame, so one check of `self` after it is enough.
    QMap<QString, QMap<QString, bool>> answers;
    try {
        for (int d = 1; d <= static_cast<int>(requests.size()); ++d) {
            QMap<QString, bool> flags = co_await requests[d - 1];
            answers.insert(dayKey(QDate(month.year(), month.month(), d)), flags);
        }
    } catch (const std::exception&) {
        co_return;
    }
    if (!self)
        co_return;
    // Merges into the map instead of replacing it, so months loaded earlier keep their bars when
    // the user pages back.
    for (auto it = answers.cbegin(); it != answers.cend(); ++it)
        self->_completionByDay.insert(it.key(), it.value());
    self->_rebuild();
}

// The displayed month needs no change here, because the grid offers only days of that month.
// Selecting the current day again simply loads it again.
void PrayerCalendarScreen::_selectDay(QDate date)
{
    _selectedDate = date;
    _rebuild();
    detached(_load(date), QStringLiteral("prayer calendar day"));
}

void PrayerCalendarScreen::_changeMonth(int delta)
{
    // The stored date is the 1st of a month, so addMonths() never has to shorten the day and
    // paging forward and back returns to the same value.
    _displayedMonth = _displayedMonth.addMonths(delta);
    _rebuild();
    detached(_loadCompletionForMonth(_displayedMonth), QStringLiteral("prayer calendar month"));
}

// Moves both the selection and the month, so it needs both loads. If today's month was the last
// one requested, the second load returns at once.
void PrayerCalendarScreen::_goToday()
{
    const QDate today = AppClock::today();
    _selectedDate = today;
    _displayedMonth = QDate(today.year(), today.month(), 1);
    _rebuild();
    detached(_load(today), QStringLiteral("prayer calendar day"));
    detached(_loadCompletionForMonth(_displayedMonth), QStringLiteral("prayer calendar month"));
}

// Brings the widgets in line with the current state and can be called at any time after
// construction. The order of the tests is the rule: loading hides an error, an error hides an
// older record, and the times are built only when a record exists, which _buildTimesCard()
// requires.
void PrayerCalendarScreen::_rebuild()
{
    _monthCard->refresh();
    if (_isLoading) {
        _dayArea->setCurrentWidget(_loadingCard);
    } else if (_error) {
        _errorLabel->setText(*_error);
        _errorLabel->setAccessibleName(*_error);
        _errorLabel->setStyleSheet(QStringLiteral("color: %1;").arg(PlaceScreenKit::css(ThemeProvider::of(this)->colors().textSecondary)));
        _dayArea->setCurrentWidget(_errorCard);
    } else if (!_dayRecord) {
        _dayArea->setCurrentWidget(_nothing);
    } else {
        _buildTimesCard();
        _dayArea->setCurrentWidget(_timesHolder);
    }
}

void PrayerCalendarScreen::_buildTimesCard()
{
    // Builds the card from scratch each time, so a new date, theme or record needs no patching of
    // old widgets. takeAt() hands the layout item to the caller, hence the delete; the widget it
    // refers to is a separate object and is deleted later, hidden until then.
    while (QLayoutItem* item = _timesLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(8);

    auto* top = new QHBoxLayout;
    auto* dates = new QVBoxLayout;
    dates->addWidget(prayerCalendarLabel(AppFormatters::pattern(QDateTime(_selectedDate, QTime(12, 0)), QStringLiteral("EEEE, d MMMM yyyy")),
                                         AppTypography::_base(700, 17).font(), colors.textPrimary));
    if (const auto hijri = _dayRecord->hijri())
        dates->addWidget(prayerCalendarLabel(QStringLiteral("%1 %2 %3 AH").arg(hijri->day, hijri->monthEn, hijri->year),
                                             AppTypography::_base(500, 13).font(), colors.primary));
    top->addLayout(dates, 1);
    if (_isToday()) {
        auto* chip = prayerCalendarLabel(QStringLiteral("Today"), AppTypography::_base(700, 11).font(), colors.primary);
        // This replaces the style sheet that prayerCalendarLabel() set, so the text colour has to
        // be given again.
        chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 4px 10px;")
                                .arg(PlaceScreenKit::css(colors.primary), PlaceScreenKit::css(ColorUtils::withAlpha(colors.primary, 0.1))));
        top->addWidget(chip, 0, Qt::AlignTop);
    }
    column->addLayout(top);
    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(PlaceScreenKit::css(ColorUtils::withAlpha(colors.textTertiary, 0.25))));
    column->addWidget(divider);

    if (_selectedIsRestDay()) {
        auto* banner = new QWidget;
        banner->setObjectName(QStringLiteral("restBanner"));
        banner->setAccessibleName(QStringLiteral("Rest day"));
        // The attribute makes Qt draw the style sheet's background on this widget. Selecting by
        // object name keeps border and fill off the labels inside, which would otherwise inherit a
        // rule without a selector.
        banner->setAttribute(Qt::WA_StyledBackground);
        banner->setStyleSheet(QStringLiteral("#restBanner { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                  .arg(PlaceScreenKit::css(ColorUtils::withAlpha(restDayBlue, 0.16)),
                                       PlaceScreenKit::css(ColorUtils::withAlpha(restDayBlue, 0.35))));
        auto* row = new QHBoxLayout(banner);
        row->setContentsMargins(12, 10, 12, 10);
        auto* icon = new GlyphIcon(Glyph::named(QStringLiteral("sparkle")), 18);
        icon->setColor(restDayBlue.darker(150));
        row->addWidget(icon);
        auto* text = prayerCalendarLabel(QStringLiteral("Rest day - streak protected. Dhikr stays fully open."),
                                         AppTypography::_base(500, 13).font(), colors.textPrimary);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        column->addWidget(banner);
    }

    // Empty while no prayer is current, and an empty optional equals no name, so the loop then
    // highlights no row.
    const std::optional<QString> current = _currentPrayerName();
    static const std::array<std::pair<const char*, const char*>, 6> rows{
        {{"Fajr", "fajr"}, {"Sunrise", "sunrise"}, {"Dhuhr", "dhuhr"}, {"Asr", "asr"}, {"Maghrib", "maghrib"}, {"Isha", "isha"}}};
    for (const auto& [label, key] : rows) {
        const QString value = _dayRecord->text(key);
        // A null text means that the record has no such time; the row is left out instead of
        // showing a blank.
        if (value.isNull())
            continue;
        const QString name = QString::fromLatin1(label);
        // Compares with the English label of the table, not with the display name, which can
        // depend on the date. The labels must therefore stay spelled the way
        // PhoneCalendar::currentPrayerName() answers them.
        const bool highlighted = current == name;
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("prayerRow"));
        row->setAttribute(Qt::WA_StyledBackground);
        row->setAccessibleName(name);
        if (highlighted)
            row->setStyleSheet(QStringLiteral("#prayerRow { background: %1; border-radius: 12px; }")
                                   .arg(PlaceScreenKit::css(ColorUtils::withAlpha(colors.primary, 0.07))));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 8, 12, 8);
        line->addWidget(PrayerIcons::getIconForPrayer(name, highlighted ? colors.primary : colors.textSecondary));
        line->addSpacing(8);
        line->addWidget(prayerCalendarLabel(PrayerUtils::getPrayerDisplayName(name, _selectedDate),
                                            AppTypography::_base(highlighted ? 600 : 500, 15).font(),
                                            highlighted ? colors.primary : colors.textPrimary));
        line->addStretch(1);
        line->addWidget(prayerCalendarLabel(PhoneCalendar::formatRowTime(value, _selectedDate),
                                            AppTypography::_base(highlighted ? 600 : 500, 15).font(),
                                            highlighted ? colors.primary : colors.textSecondary));
        if (highlighted) {
            auto* dot = new QLabel;
            dot->setFixedSize(6, 6);
            dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(PlaceScreenKit::css(colors.primary)));
            line->addSpacing(6);
            line->addWidget(dot);
        }
        column->addWidget(row);
    }
    // These extra times come after the main rows, in italics and without icons, and are not
    // compared with the current prayer. A missing one is skipped as above.
    static const std::array<std::pair<const char*, const char*>, 2> extras{{{"Sahr", "sehr"}, {"Asr (Hanafi)", "asr_hanafi"}}};
    for (const auto& [label, key] : extras) {
        const QString value = _dayRecord->text(key);
        if (value.isNull())
            continue;
        auto* row = new QWidget;
        row->setAccessibleName(QString::fromLatin1(label));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(50, 2, 12, 2);
        QFont italic = AppTypography::_base(400, 14).font();
        italic.setItalic(true);
        line->addWidget(prayerCalendarLabel(QString::fromLatin1(label), italic, colors.textSecondary));
        line->addStretch(1);
        line->addWidget(prayerCalendarLabel(PhoneCalendar::formatRowTime(value, _selectedDate), italic, colors.textSecondary));
        column->addWidget(row);
    }
    auto* card = new AppCard(body);
    card->setAccessibleName(QStringLiteral("Times"));
    card->setPadding(QMargins(16, 16, 16, 16));
    _timesLayout->addWidget(card);
}
