/*
 * Draws one month as a grid of 42 day cells under a header with two arrows, and turns mouse
 * releases into day taps or month steps. Painting and hit testing share their geometry:
 * firstGridDay finds the Monday the grid starts on, dayRect places a day, and RestPeriods::dayLook
 * settles both how a day is drawn and whether it can be tapped. A month step only goes out through
 * its callback; the grid moves once setState brings a state with another shown month.
 */
#include "ui/features/journey/views/rest_period_calendar.h"

#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/glyph_icon.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Six rows fit the longest case: a 31-day month starting on a Sunday has 6 blank cells before it,
// and 6 + 31 = 37 cells overflow five rows of 7. Shorter months leave rows blank, so the height
// stays the same.
constexpr int kCalendarRows = 6;
// A sideways drag longer than this changes the month.
constexpr double kCalendarSwipeDistance = 48;
const char* const kCalendarWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

} // namespace

// Neither callback may be empty, since mouseReleaseEvent calls them unchecked.
RestPeriodCalendar::RestPeriodCalendar(std::function<void(QDate)> onDayTapped, std::function<void(int)> onMonthStep,
                                       QWidget* parent)
    : QWidget(parent)
    , _onDayTapped(std::move(onDayTapped))
    , _onMonthStep(std::move(onMonthStep))
{
    setObjectName(QStringLiteral("restPeriodCalendar"));
    setAccessibleName(QStringLiteral("Rest period calendar"));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RestPeriodCalendar::setState(const RestPeriods::DayContext& state)
{
    _state = state;
    update();
}

// The height is 48 + 28 + 6 × 44 + 8 = 348. The vertical policy is Fixed, so extra room only
// widens the seven columns.
QSize RestPeriodCalendar::sizeHint() const { return {340, headerHeight + weekdayHeight + kCalendarRows * rowHeight + 8}; }

QString RestPeriodCalendar::title() const
{
    return QLocale(QLocale::English).toString(_state.shownMonth, QStringLiteral("MMMM yyyy"));
}

QDate RestPeriodCalendar::firstGridDay() const
{
    // Only the year and month of shownMonth count. dayOfWeek runs from 1 for Monday to 7 for
    // Sunday, so a month starting on a Wednesday steps back two days (1 - 3 = -2) and one starting
    // on a Monday stays put.
    const QDate first(_state.shownMonth.year(), _state.shownMonth.month(), 1);
    return first.addDays(1 - first.dayOfWeek());
}

QRectF RestPeriodCalendar::dayRect(QDate day) const
{
    // A day outside the 42 cells gets an empty rectangle, which contains no point. Otherwise the
    // index splits into column and row: index 9 is column 2 of row 1, with its top at 48 + 28 + 44
    // = 120.
    const qint64 index = firstGridDay().daysTo(day);
    if (index < 0 || index >= kCalendarRows * 7)
        return {};
    const double cell = width() / 7.0;
    return QRectF((index % 7) * cell, headerHeight + weekdayHeight + (index / 7) * rowHeight, cell, rowHeight);
}

QRectF RestPeriodCalendar::previousArrowRect() const { return QRectF(4, 4, 40, 40); }

QRectF RestPeriodCalendar::nextArrowRect() const { return QRectF(width() - 44, 4, 40, 40); }

void RestPeriodCalendar::paintEvent(QPaintEvent*)
{
    const ThemeProvider* theme = ThemeProvider::of(this);
    const AppThemeColors colors = theme ? theme->colors() : AppThemeColors{};
    const QColor restBlue = QColor::fromRgba(RestPeriods::restBlue);
    const QColor softBlue = QColor::fromRgba(RestPeriods::softBlue);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    GlyphIcon::paint(p, previousArrowRect().adjusted(10, 10, -10, -10), Glyph::named(QStringLiteral("caret-left")),
                     GlyphStyle::regular, colors.textPrimary);
    GlyphIcon::paint(p, nextArrowRect().adjusted(10, 10, -10, -10), Glyph::named(QStringLiteral("caret-right")),
                     GlyphStyle::regular, colors.textPrimary);
    p.setPen(colors.textPrimary);
    p.setFont(AppTypography::_base(700, 16).font());
    p.drawText(QRectF(48, 0, width() - 96, headerHeight), Qt::AlignCenter, title());

    const double cell = width() / 7.0;
    p.setFont(AppTypography::_base(500, 12).font());
    p.setPen(colors.textTertiary);
    for (int i = 0; i < 7; ++i)
        p.drawText(QRectF(i * cell, headerHeight, cell, weekdayHeight), Qt::AlignCenter, QString::fromLatin1(kCalendarWeekdays[i]));

    const QFont dayFont = AppTypography::_base(600, 14).font();
    // The look for today doesn't tell whether the day is also stored, so that is asked separately
    // and adds the stored tint under today's outline.
    const bool todayStored = RestPeriods::isStoredDay(_state.periods, _state.today);
    for (int index = 0; index < kCalendarRows * 7; ++index) {
        RestPeriods::DayContext context = _state;
        context.day = firstGridDay().addDays(index);
        const RestPeriods::DayLook look = RestPeriods::dayLook(context);
        if (look == RestPeriods::DayLook::otherMonth)
            continue;
        const QRectF cellRect = dayRect(context.day);
        const QRectF circle(cellRect.center().x() - dayDiameter / 2, cellRect.center().y() - dayDiameter / 2, dayDiameter,
                            dayDiameter);
        // An invalid colour means no fill and a zero width means no outline; a plain day keeps
        // both and shows its number alone.
        QColor fill;
        QColor number = colors.textPrimary;
        QColor border;
        double borderWidth = 0;
        switch (look) {
        case RestPeriods::DayLook::disabled:
            number = ColorUtils::withAlpha(colors.textTertiary, 0.4);
            break;
        case RestPeriods::DayLook::rangeEnd:
            fill = restBlue;
            number = Qt::white;
            break;
        case RestPeriods::DayLook::today:
            if (todayStored)
                fill = ColorUtils::withAlpha(softBlue, 0.35);
            border = colors.primary;
            borderWidth = 1.5;
            break;
        case RestPeriods::DayLook::inRange:
            fill = ColorUtils::withAlpha(softBlue, 0.20);
            break;
        case RestPeriods::DayLook::stored:
            fill = ColorUtils::withAlpha(softBlue, 0.35);
            border = restBlue;
            borderWidth = 1;
            break;
        case RestPeriods::DayLook::plain:
        case RestPeriods::DayLook::otherMonth:
            break;
        }
        if (fill.isValid()) {
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawEllipse(circle);
        }
        if (borderWidth > 0) {
            p.setPen(QPen(border, borderWidth));
            p.setBrush(Qt::NoBrush);
            // Moved in by half the pen width, so the stroke stays inside the 36-pixel circle
            // instead of straddling its edge.
            p.drawEllipse(circle.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2));
        }
        p.setPen(number);
        p.setFont(dayFont);
        p.drawText(circle, Qt::AlignCenter, QString::number(context.day.day()));
    }
}

void RestPeriodCalendar::mousePressEvent(QMouseEvent* event) { _pressAt = event->position(); }

void RestPeriodCalendar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF at = event->position();
    const double dragged = at.x() - _pressAt.x();
    // Tested before arrows and days, so a drag that ends on one of them changes the month and does
    // nothing else.
    if (std::abs(dragged) >= kCalendarSwipeDistance) {
        // Dragging the month away to the left brings the next one in.
        _onMonthStep(dragged < 0 ? 1 : -1);
        return;
    }
    if (previousArrowRect().contains(at)) {
        _onMonthStep(-1);
        return;
    }
    if (nextArrowRect().contains(at)) {
        _onMonthStep(1);
        return;
    }
    // The release point decides which day is tapped, not the press point. Blank and disabled days
    // swallow the tap.
    for (int index = 0; index < kCalendarRows * 7; ++index) {
        RestPeriods::DayContext context = _state;
        context.day = firstGridDay().addDays(index);
        if (!dayRect(context.day).contains(at))
            continue;
        const RestPeriods::DayLook look = RestPeriods::dayLook(context);
        if (look != RestPeriods::DayLook::otherMonth && look != RestPeriods::DayLook::disabled)
            _onDayTapped(context.day);
        return;
    }
}

