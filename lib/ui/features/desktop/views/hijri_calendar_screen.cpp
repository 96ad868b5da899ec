/*
 * Shows one month as a grid of days beside a panel for the chosen day, in Hijri or Gregorian mode.
 * Changing the month or mode, or going to today, runs load, which shows a spinner and starts a
 * coroutine; its result is stored in the page, and header and body are built again from that
 * state. Choosing a day rebuilds the body from the days already held, while the panel fetches that
 * day's prayer times itself. Both loads carry a generation number, so a late answer is dropped.
 * Clicks that replace widgets are deferred to the event loop, because the clicked widget is among
 * those replaced.
 */
#include "ui/features/desktop/views/hijri_calendar_screen.h"

#include "app/service_locator.h"
#include "data/repositories/prayer_times_repository.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "platform/preferences/preferences.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/theme/desktop_palette.h"
#include "ui/core/theme/desktop_type.h"
#include "ui/core/theme/text_style.h"
#include "ui/core/widgets/desktop_button.h"
#include "ui/core/widgets/desktop_card.h"
#include "ui/core/widgets/desktop_page.h"
#include "ui/core/widgets/desktop_segmented.h"
#include "ui/core/widgets/desktop_spinner.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/desktop/services/desktop_clock.h"
#include "ui/features/desktop/view_models/hijri_almanac.h"
#include "ui/features/desktop/view_models/today_view_model.h"
#include "ui/features/desktop/widgets/moon_phase.h"
#include "ui/features/desktop/widgets/sky_swatch.h"
#include "utils/app_formatters.h"
#include "utils/prayer_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

using HijriCalendar::Day;
using HijriCalendar::Mode;

namespace {

constexpr int kCellAnimationMs = 120;
// Shared by resizeEvent, which starts the cells below this strip, and paintEvent, which draws the
// weekday names in it.
constexpr int kWeekdayHeaderHeight = 26;
constexpr double kCompactCellHeight = 64;

QLabel* calendarLabel(const QString& text, const TextStyle& style, const QColor& color, const char* name = "")
{
    return StyledText::label(text, style, color, QString::fromLatin1(name));
}

QFont calendarChipFont(double size = 10) { return DesktopType::sans(size, std::nullopt, 600).font(); }

// A small rounded chip painted in place.
void paintCalendarChip(QPainter& p, const CalendarChip& chip, const QColor& background, const QColor& foreground)
{
    const QFont font = calendarChipFont(chip.fontSize);
    // The radius is capped at half the height of a one-line chip. With a font 12 high, one line
    // gives a box of 16 and a radius of 8, a full pill; two lines give a box of 28 but still a
    // radius of 8, so a wrapped chip keeps straight sides.
    const double radius = std::min(chip.box.height(), QFontMetricsF(font).height() + 4) / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(background);
    p.drawRoundedRect(chip.box, radius, radius);
    p.setFont(font);
    p.setPen(foreground);
    // The lines were measured by CalendarChip::layout in the same font size, so they are joined
    // with line breaks here and not wrapped again.
    p.drawText(chip.box, Qt::AlignCenter, chip.lines.join(QLatin1Char('\n')));
}

// A circular button with a glyph; its tooltip is its label.
class CalendarRoundButton final : public QToolButton {
public:
    CalendarRoundButton(const QString& glyph, const QString& label, std::function<void()> action)
        : _glyph(Glyph::named(glyph))
    {
        setFixedSize(38, 38);
        setToolTip(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        connect(this, &QToolButton::clicked, this, [action] { action(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const DesktopPalette palette = DesktopPalette::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(palette.card);
        p.setPen(QPen(palette.line, 1));
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        // The glyph is centred by hand for the fixed size of 38: 10 + 18 + 10. A change to one of
        // these numbers needs the others changed too.
        GlyphIcon::paint(p, QRectF(10, 10, 18, 18), _glyph, GlyphStyle::regular, palette.text2);
    }

private:
    Glyph _glyph;
};

// Reads the 12 or 24 hour setting at the moment of the call. The text does not update itself; the
// day panel rebuilds its rows when the setting changes.
QString panelTimeText(const QDateTime& time)
{
    return AppFormatters::pattern(time, DesktopClock::use24() ? QStringLiteral("HH:mm") : QStringLiteral("h:mm a"));
}

} // namespace

// ---- Day cell ----

CalendarDayCell::CalendarDayCell(const Day& day, Mode mode, bool selected, bool compactGrid, std::function<void()> onTap,
    QWidget* parent)
    : QWidget(parent)
    , _day(day)
    , _mode(mode)
    , _selected(selected)
    , _compactGrid(compactGrid)
    , _onTap(std::move(onTap))
    , _background(new ColorTween(kCellAnimationMs, this, [this] { update(); }))
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(texts().accessibleName);
    new ThemeBinding(this, [this] { _background->setImmediate(_backgroundTarget()); });
    // Set without a fade. Cells are made anew on every body rebuild, so even choosing a day would
    // otherwise make the whole grid fade in.
    _background->setImmediate(_backgroundTarget());
}

// A cell is compact when the whole grid is, or when its own height is from 1 to 63: a cell 60 high
// in a roomy grid is compact, one 64 high is not. This governs the drawing sizes; texts() looks at
// the grid's flag alone, so such a short cell keeps the long wording.
bool CalendarDayCell::isCompact() const { return _compactGrid || (height() > 0 && height() < kCompactCellHeight); }

HijriCalendar::CellTexts CalendarDayCell::texts() const
{
    return HijriCalendar::cellTexts(_day, _mode, _compactGrid, AppClock::today());
}

// The order of the tests sets the priority. Today keeps its highlight even when selected, a
// selected past day is raised, and other past days are see-through. Hovering therefore changes the
// colour only of a future day that is not selected.
QColor CalendarDayCell::_backgroundTarget() const
{
    const DesktopPalette palette = DesktopPalette::of(this);
    const QDate today = AppClock::today();
    if (_day.date == today)
        return palette.highlightSoft;
    if (_selected)
        return palette.raised;
    if (_day.date < today)
        return ColorUtils::withAlpha(palette.card, 0);
    return _hovered ? palette.raised : palette.card;
}

QAccessible::State CalendarDayCell::accessibleState() const
{
    QAccessible::State state;
    state.selectable = true;
    state.selected = _selected;
    return state;
}

void CalendarDayCell::accessiblePress()
{
    if (_onTap)
        _onTap();
}

void CalendarDayCell::enterEvent(QEnterEvent*)
{
    _hovered = true;
    _background->animateTo(_backgroundTarget());
}

void CalendarDayCell::leaveEvent(QEvent*)
{
    _hovered = false;
    _background->animateTo(_backgroundTarget());
}

void CalendarDayCell::mouseReleaseEvent(QMouseEvent* event)
{
    // The cell also gets the release of a press that was dragged away from it, so the position is
    // tested: letting go outside cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
        _onTap();
}

void CalendarDayCell::resizeEvent(QResizeEvent*) { update(); }

void CalendarDayCell::paintEvent(QPaintEvent*)
{
    const DesktopPalette palette = DesktopPalette::of(this);
    const QDate today = AppClock::today();
    const bool isToday = _day.date == today;
    const bool compact = isCompact();
    const HijriCalendar::CellTexts t = texts();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const double radius = compact ? 10 : 14;
    const double borderWidth = isToday ? 1.5 : 1;
    // The pen is centred on the outline, so the box shrinks by half its width on each side: 0.75
    // for today's border of 1.5, 0.5 for the others. Otherwise the outer half would be clipped.
    const QRectF box = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    p.setBrush(_background->value());
    p.setPen(QPen(isToday ? palette.highlight : (_selected ? palette.lineStrong : palette.line), borderWidth));
    p.drawRoundedRect(box, radius, radius);

    const double pad = compact ? 6 : 10;
    const TextStyle numberStyle = DesktopType::numeral(compact ? 18 : 24);
    const QFont numberFont = numberStyle.font();
    const QFontMetricsF numberMetrics(numberFont);
    p.setFont(numberFont);
    p.setPen(isToday ? palette.highlight : (_day.date < today ? palette.text2 : palette.text));
    const QRectF numberRect(pad, pad - 2, numberMetrics.horizontalAdvance(t.number) + 1, numberMetrics.height());
    p.drawText(numberRect, Qt::AlignLeft | Qt::AlignTop, t.number);

    // A dot for the first tag in a compact grid, else the moon on days 1 and 14.
    const bool dot = _compactGrid && !t.tags.isEmpty();
    const double markX = numberRect.right() + 4;
    const double markY = numberRect.top() + numberMetrics.ascent() / 2;
    // The tag is tested first, so a tagged day 1 or 14 in a compact grid shows the dot and no
    // moon.
    if (dot) {
        p.setPen(Qt::NoPen);
        p.setBrush(t.tags.first() == QLatin1String("White day") ? palette.positiveStrong : palette.highlight);
        p.drawEllipse(QPointF(markX + 3, markY), 3, 3);
    } else if (_day.info && (_day.info->day == 1 || _day.info->day == 14)) {
        // The moon is drawn from the painter's origin, which is moved beside the number; without
        // the restore, the texts below would be shifted as well.
        p.save();
        p.translate(markX, markY - 4);
        MoonPhase::paint(p, 12, _day.info->day, MoonPhase::shadowColor(palette.isDark), MoonPhase::lightColor(palette.isDark));
        p.restore();
    }

    const QFont secondFont = DesktopType::sans(11, std::nullopt, 500).font();
    p.setFont(secondFont);
    p.setPen(palette.text3);
    const QRectF secondRect(pad, numberRect.bottom(), width() - 2 * pad, QFontMetricsF(secondFont).height());
    p.drawText(secondRect, Qt::AlignLeft | Qt::AlignTop,
        QFontMetricsF(secondFont).elidedText(t.second, Qt::ElideRight, secondRect.width()));

    // The chip goes under the second line; a cell too short for it shows the dot instead.
    const std::optional<CalendarChip> shownChip = chip();
    // This dot sits at the right edge and not beside the number, because in a roomy grid the moon
    // of day 1 or 14 may already stand there.
    if (!compact && !t.tags.isEmpty() && !shownChip) {
        p.setPen(Qt::NoPen);
        p.setBrush(t.tags.first() == QLatin1String("White day") ? palette.positiveStrong : palette.highlight);
        p.drawEllipse(QPointF(width() - pad - 3, numberRect.top() + numberMetrics.ascent() / 2), 3, 3);
    }
    if (shownChip) {
        const QString& tag = t.tags.first();
        // Only the first tag gets a chip. These are the colours for any tag other than the two
        // tested below.
        QColor background = palette.highlightSoft;
        QColor foreground = palette.highlight;
        if (tag == QLatin1String("Today")) {
            background = palette.highlight;
            foreground = palette.onHighlight;
        } else if (tag == QLatin1String("White day")) {
            background = palette.positiveSoft;
            foreground = palette.positiveStrong;
        }
        paintCalendarChip(p, *shownChip, background, foreground);
    }
}

// Works out where the chip would go, or returns nothing for a compact cell, a day without tags or
// a chip that does not fit. The padding of 10 and the two fonts repeat what paintEvent uses for a
// cell that is not compact, so both places must change together or the chip would overlap the
// second line.
std::optional<CalendarChip> CalendarDayCell::chip() const
{
    const HijriCalendar::CellTexts t = texts();
    if (isCompact() || t.tags.isEmpty())
        return std::nullopt;
    const double pad = 10;
    const double numberBottom = pad - 2 + QFontMetricsF(DesktopType::numeral(24).font()).height();
    const double secondBottom = numberBottom + QFontMetricsF(DesktopType::sans(11, std::nullopt, 500).font()).height();
    const CalendarChip shown = CalendarChip::layout(t.tags.first(), width(), pad, height() - pad, secondBottom + 4);
    // The layout lets a chip hang below its bottom line rather than cover the text, so the
    // overflow is caught here. With the second line ending at 52 and a chip 16 high, a cell of 90
    // puts it at 64 to 80 and shows it; a cell of 72 puts it at 56 to 72, past the limit of 70,
    // and gets none.
    if (shown.box.bottom() > height() - 2)
        return std::nullopt;
    return shown;
}

namespace {

// `label` in lines no wider than `room`, broken at spaces; none when a word is wider.
std::optional<QStringList> wrappedChipLines(const QString& label, const QFontMetricsF& metrics, double room)
{
    QStringList lines;
    for (const QString& word : label.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // One word that is too wide fails the whole label, which tells the caller to try a smaller
        // font.
        if (metrics.horizontalAdvance(word) > room)
            return std::nullopt;
        const QString joined = lines.isEmpty() ? word : lines.last() + QLatin1Char(' ') + word;
        // Each word joins the last line if it still fits, else it opens a new one. With words 30,
        // 20 and 25 wide, a space of 3 and a room of 55, the first two share a line of 53 and the
        // third gets its own, since 81 is too wide.
        if (!lines.isEmpty() && metrics.horizontalAdvance(joined) <= room)
            lines.last() = joined;
        else
            lines << word;
    }
    return lines;
}

} // namespace

// Chooses lines, font size and box for a chip. It tries one line within the cell's padding, then
// wrapped lines across nearly the full cell at 10, 9 and 8, and at last one elided word per line
// at 8. The box rests on `bottom` unless that would lift it above `lowestTop`, which wins; the
// caller has to check whether the box still fits.
CalendarChip CalendarChip::layout(const QString& label, double cellWidth, double pad, double bottom, double lowestTop)
{
    constexpr double padX = 6;      // inside the chip, each side, when it sits beside the cell's padding
    constexpr double tightPadX = 4; // when it takes the cell's width
    constexpr double inset = 3;     // from the cell's edge when it takes the cell's width
    CalendarChip chip;
    double chipPadX = padX;
    // In a cell 90 wide with padding 10, a label of 50 needs 10 + 50 + 12 = 72 and fits within 80.
    // A label of 80 needs 102 and has to wrap.
    if (pad + QFontMetricsF(calendarChipFont()).horizontalAdvance(label) + 2 * padX <= cellWidth - pad) {
        chip.lines = {label};
    } else {
        // As wide as the cell allows, wrapped at spaces; a word still too long takes a
        // slightly smaller face before it would be elided.
        chipPadX = tightPadX;
        // A cell 90 wide leaves 90 - 6 - 8 = 76 for the text, more than the 58 left within the
        // normal padding.
        const double room = cellWidth - 2 * inset - 2 * tightPadX;
        for (const double size : {10.0, 9.0, 8.0}) {
            // Stored before the attempt, so a success keeps the size that was measured and a
            // complete failure leaves 8 for the eliding below.
            chip.fontSize = size;
            if (const std::optional<QStringList> lines = wrappedChipLines(label, QFontMetricsF(calendarChipFont(size)), room)) {
                chip.lines = *lines;
                break;
            }
        }
        if (chip.lines.isEmpty()) {
            const QFontMetricsF smallest(calendarChipFont(chip.fontSize));
            // The room turns negative in a cell narrower than 14, so it is held at zero before
            // eliding.
            for (const QString& word : label.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                chip.lines << smallest.elidedText(word, Qt::ElideRight, std::max(0.0, room));
        }
    }
    const QFontMetricsF metrics(calendarChipFont(chip.fontSize));
    double widest = 0;
    for (const QString& line : std::as_const(chip.lines))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // The width is rounded up so that the text is never wider than its box, and 4 is added to the
    // height: a widest line of 61.3 with side padding 4 gives 62 + 8 = 70.
    const QSizeF size(std::ceil(widest) + 2 * chipPadX, chip.lines.size() * metrics.height() + 4);
    // In a cell 90 wide with padding 10, a chip of 70 ends exactly at 80 and starts at the padding
    // like the texts above it. A chip of 76 would pass that edge, so it is centred and starts at
    // 7.
    const double left = pad + size.width() <= cellWidth - pad ? pad : std::max(inset, (cellWidth - size.width()) / 2);
    chip.box = QRectF(QPointF(left, std::max(lowestTop, bottom - size.height())), size);
    return chip;
}

// ---- Month grid ----

namespace {

// A day of the next Hijri month after the shown one: outlined, not tappable.
class CalendarOutsideCell final : public QWidget {
public:
    CalendarOutsideCell(HijriCalendar::OutsideDay day, bool compact, QWidget* parent)
        : QWidget(parent)
        , _day(std::move(day))
        , _compact(compact)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const DesktopPalette palette = DesktopPalette::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double radius = _compact ? 10 : 14;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(palette.line, 1));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        const double pad = _compact ? 6 : 10;
        const QFont numberFont = DesktopType::numeral(_compact ? 16 : 20).font();
        p.setFont(numberFont);
        p.setPen(palette.text3);
        const QFontMetricsF metrics(numberFont);
        p.drawText(QRectF(pad, pad - 2, width(), metrics.height()), Qt::AlignLeft | Qt::AlignTop, QString::number(_day.number));
        const QFont secondFont = DesktopType::sans(11).font();
        p.setFont(secondFont);
        p.drawText(QRectF(pad, pad - 2 + metrics.height(), width() - 2 * pad, QFontMetricsF(secondFont).height()),
            Qt::AlignLeft | Qt::AlignTop,
            AppFormatters::pattern(QDateTime(_day.date, QTime(0, 0)), _compact ? QStringLiteral("d") : QStringLiteral("d MMM")));
        if (!_compact && !_day.label.isEmpty()) {
            const CalendarChip chip = CalendarChip::layout(_day.label, width(), pad, height() - pad, 0);
            paintCalendarChip(p, chip, palette.highlightSoft, palette.highlight);
        }
    }

private:
    HijriCalendar::OutsideDay _day;
    bool _compact;
};

} // namespace

CalendarMonthGrid::CalendarMonthGrid(const QList<Day>& days, Mode mode, QDate selected, bool compact,
    std::function<void(QDate)> onSelect, QWidget* parent)
    : QWidget(parent)
    , _days(days)
    , _mode(mode)
    , _compact(compact)
    , _blanks(HijriCalendar::leadingBlanks(days))
{
    setObjectName(QStringLiteral("calendarMonthGrid"));
    for (const Day& day : days) {
        const QDate date = day.date;
        // The date is captured by value, because the callback outlives the loop and the list it
        // walks.
        _cells << new CalendarDayCell(day, mode, date == selected, compact, [onSelect, date] { onSelect(date); }, this);
    }
    // Only the Hijri grid is filled up with days of the following month; in Gregorian mode the
    // list stays empty and rowCount adds nothing for it.
    if (mode == Mode::hijri)
        _outside = HijriCalendar::outsideDays(days);
    // These cells are kept only as children, in creation order. resizeEvent relies on that order
    // to place them, so raising or lowering one would move it to another slot.
    for (const HijriCalendar::OutsideDay& day : _outside)
        new CalendarOutsideCell(day, compact, this);
}

QStringList CalendarMonthGrid::weekdayLabels() const
{
    // The week starts on Sunday. paintEvent highlights index 5, Friday, so the order here must
    // stay in step with it.
    QStringList labels;
    for (const char* name : {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"})
        labels << (_compact ? QString::fromLatin1(name).left(1) : QString::fromLatin1(name).toUpper());
    return labels;
}

int CalendarMonthGrid::rowCount() const
{
    const int used = _blanks + static_cast<int>(_days.size()) + static_cast<int>(_outside.size());
    // Rounds up to whole weeks: 3 blanks, 30 days and 2 outside days make 35 and give 5 rows,
    // while 36 would give 6. The minimum of one row keeps resizeEvent from dividing by zero when
    // there are no days.
    return std::max(1, (used + 6) / 7);
}

void CalendarMonthGrid::resizeEvent(QResizeEvent*)
{
    const int gap = _compact ? 4 : 8;
    // Seven columns have six gaps between them: a width of 748 with gaps of 8 gives cells of 100.
    // paintEvent repeats this sum to centre each weekday name over its column.
    const double cellWidth = (width() - 6.0 * gap) / 7.0;
    const int rows = rowCount();
    // With a height of 500, 5 rows and gaps of 8 this gives (500 - 26 - 32) / 5 = 88.4. In a very
    // low grid the rows stay 24 high and run past the bottom edge.
    const double cellHeight = std::max(24.0, (height() - kWeekdayHeaderHeight - (rows - 1.0) * gap) / rows);
    // Starting at the blanks puts the first day under its weekday. Both loops below share this
    // counter, so the outside days follow straight after the last day of the month.
    int index = _blanks;
    auto place = [&](QWidget* cell) {
        const int row = index / 7;
        const int column = index % 7;
        // Each cell is rounded from its exact position and not from its neighbour, so rounding
        // errors do not add up across the row.
        cell->setGeometry(QRectF(column * (cellWidth + gap), kWeekdayHeaderHeight + row * (cellHeight + gap), cellWidth,
                              cellHeight)
                              .toRect());
        ++index;
    };
    for (CalendarDayCell* cell : _cells)
        place(cell);
    // The outside cells have no list of their own and are found by type. The class lacks Q_OBJECT,
    // so qobject_cast cannot be used for it.
    for (QObject* child : children())
        if (auto* outside = dynamic_cast<CalendarOutsideCell*>(child))
            place(outside);
}

void CalendarMonthGrid::paintEvent(QPaintEvent*)
{
    const DesktopPalette palette = DesktopPalette::of(this);
    QPainter p(this);
    const int gap = _compact ? 4 : 8;
    const double cellWidth = (width() - 6.0 * gap) / 7.0;
    p.setFont(DesktopType::eyebrow(11).font());
    const QStringList labels = weekdayLabels();
    for (int i = 0; i < 7; ++i) {
        p.setPen(i == 5 ? palette.highlight : palette.text3);
        p.drawText(QRectF(i * (cellWidth + gap), 0, cellWidth, kWeekdayHeaderHeight - 6), Qt::AlignCenter, labels[i]);
    }
}

// ---- Day panel ----

CalendarDayPanel::CalendarDayPanel(TodayViewModel* viewModel, CalendarFetchDay fetchDay, QWidget* parent)
    : QWidget(parent)
    , _viewModel(viewModel)
    , _fetchDay(std::move(fetchDay))
{
    setObjectName(QStringLiteral("calendarDayPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (viewModel)
        connect(viewModel, &ChangeNotifier::changed, this, [this] {
            // Only today's times come from the view model; for another day its changes would
            // rebuild the panel for nothing.
            if (_hasDay && _day.date == AppClock::today())
                _rebuild();
        });
    connect(&DesktopClock::use24Notifier(), &ChangeNotifier::changed, this, &CalendarDayPanel::_rebuild);
    new ThemeBinding(this, [this] { _rebuild(); });
}

void CalendarDayPanel::setInputs(const Day& day, const QList<Day>& days, Mode mode, const QString& city,
    const QString& country)
{
    // Compared before the fields are overwritten. The page calls this on each body rebuild, and
    // times already loaded for the same date are kept instead of fetched again.
    const bool otherDay = !_hasDay || day.date != _day.date;
    _hasDay = true;
    _day = day;
    _days = days;
    _mode = mode;
    _city = city;
    _country = country;
    // The task runs at once up to its first wait and reads the day and place, so the fields above
    // have to be set before it starts.
    if (otherDay)
        detached(_loadTimes(), QStringLiteral("calendar day times"));
    _rebuild();
}

QCoro::Task<> CalendarDayPanel::_loadTimes()
{
    QPointer<CalendarDayPanel> self(this);
    // Raised before the check for today as well, so that a fetch still running for an earlier day
    // cannot fill in its times later. Going from the 5th to the 9th moves the counter on, and the
    // answer for the 5th no longer matches.
    const quint64 generation = ++_timesGeneration;
    // Cleared before the rebuild below, or the former day's times would stand under the new date
    // while loading.
    _times.reset();
    _timesFailed = false;
    if (_day.date == AppClock::today()) {
        _rebuild();
        co_return;
    }
    _rebuild();
    const QDate date = _day.date;
    std::optional<QList<QPair<QString, QDateTime>>> loaded;
    try {
        const PrayerDayRecord record = co_await _fetchDay(_city, _country, date);
        loaded = HijriCalendar::recordTimes(record);
    } catch (...) {
        loaded.reset();
    }
    // The panel may have been destroyed during the wait, so the pointer is tested before any
    // member is touched. The generation compared here is a local of the coroutine and survives the
    // panel.
    if (!self || self->_timesGeneration != generation)
        co_return;
    self->_times = loaded;
    self->_timesFailed = !loaded;
    self->_rebuild();
}

QList<CalendarDayPanel::TimeRow> CalendarDayPanel::timeRows() const
{
    QList<TimeRow> rows;
    const bool today = _day.date == AppClock::today();
    QList<QPair<QString, QDateTime>> times;
    // Stays empty for other days. An empty optional equals no name, so none of their rows is
    // marked as current.
    std::optional<QString> current;
    if (today && _viewModel) {
        for (const PrayerSlot& slot : _viewModel->todaySlots)
            times << qMakePair(slot.name, slot.time);
        if (const std::optional<PrayerSlot> slot = _viewModel->currentPrayer())
            current = slot->name;
    } else if (_times) {
        times = *_times;
    }
    for (const auto& [name, time] : times)
        rows << TimeRow{PrayerUtils::getPrayerDisplayName(name, time.date()), panelTimeText(time), current == name};
    return rows;
}

QString CalendarDayPanel::timesPlaceholder() const
{
    if (!timeRows().isEmpty())
        return {};
    // Having no rows and no recorded failure is taken to mean that the times are still on their
    // way.
    return _timesFailed ? QStringLiteral("Times unavailable for this day.") : QStringLiteral("Loading…");
}

QList<HijriCalendar::MonthEvent> CalendarDayPanel::monthEvents() const
{
    return HijriCalendar::monthEvents(_days, _mode, DesktopPalette::of(this));
}

// Replaces the whole card from the stored inputs, and may be called at any time by the theme, the
// clock setting, the view model or a finished load. It starts no fetch itself.
void CalendarDayPanel::_rebuild()
{
    if (!_hasDay)
        return;
    if (_content) {
        // Deletion waits for the event loop, and hiding the old card makes the layout ignore it
        // until then; otherwise both cards would share the height for a moment.
        _content->hide();
        _content->deleteLater();
    }
    const DesktopPalette palette = DesktopPalette::of(this);
    const HijriCalendar::PanelTexts t = HijriCalendar::panelTexts(_day, AppClock::today(), _country);

    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    // Half the card's right padding sits inside the scroll view, so a shown scroll bar keeps off the text.
    column->setContentsMargins(0, 0, 10, 0);
    column->setSpacing(6);
    column->addWidget(calendarLabel(t.weekday, DesktopType::eyebrow(11), palette.highlight, "panelWeekday"));
    if (!t.hijriDay.isEmpty()) {
        auto* hijri = new QHBoxLayout;
        hijri->setSpacing(10);
        hijri->addWidget(calendarLabel(t.hijriDay, DesktopType::numeral(32), palette.text, "panelHijriDay"), 0, Qt::AlignBottom);
        auto* month = calendarLabel(t.hijriMonth, DesktopType::serif(28), palette.text, "panelHijriMonth");
        month->setWordWrap(true);
        hijri->addWidget(month, 1, Qt::AlignBottom);
        column->addLayout(hijri);
    }
    column->addWidget(calendarLabel(t.gregorianLine, DesktopType::sans(13, std::nullopt, 500), palette.text2, "panelGregorian"));
    if (!t.arabicLine.isEmpty()) {
        auto* arabic = calendarLabel(t.arabicLine, DesktopType::arabicDate(18), palette.text2, "panelArabic");
        arabic->setLayoutDirection(Qt::RightToLeft);
        // In a right-to-left label AlignLeft is mirrored to the right edge. AlignAbsolute turns
        // that off and keeps the line flush with the texts above.
        arabic->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        column->addWidget(arabic);
    }
    auto rule = [&] {
        auto* line = new QWidget;
        line->setFixedHeight(1);
        line->setAutoFillBackground(true);
        QPalette colours = line->palette();
        colours.setColor(QPalette::Window, palette.line);
        line->setPalette(colours);
        column->addSpacing(8);
        column->addWidget(line);
        column->addSpacing(8);
    };
    rule();
    column->addWidget(calendarLabel(QStringLiteral("PRAYER TIMES"), DesktopType::eyebrow(10), palette.text3));
    const QList<TimeRow> rows = timeRows();
    if (rows.isEmpty())
        column->addWidget(calendarLabel(timesPlaceholder(), DesktopType::sans(12), palette.text3, "panelTimesPlaceholder"));
    for (const TimeRow& row : rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        // The row carries the display name, while the swatch is asked for the scene of the
        // underlying prayer, so Jummah is mapped back to Dhuhr.
        const QString scene = row.name == QLatin1String("Jummah") ? QStringLiteral("Dhuhr") : row.name;
        line->addWidget(new SkySwatch(scene, 12));
        line->addWidget(calendarLabel(row.name, DesktopType::sans(13, std::nullopt, row.current ? 600 : 500),
                            row.current ? palette.text : palette.text2, "panelTimeName"),
            1);
        line->addWidget(calendarLabel(row.time, DesktopType::numeral(13, row.current ? 600 : 400),
            row.current ? palette.highlight : palette.text2, "panelTimeValue"));
        column->addLayout(line);
    }
    rule();
    column->addWidget(calendarLabel(_mode == Mode::hijri ? QStringLiteral("THIS MONTH") : QStringLiteral("IN VIEW"),
        DesktopType::eyebrow(10), palette.text3));
    for (const HijriCalendar::MonthEvent& event : HijriCalendar::monthEvents(_days, _mode, palette)) {
        auto* entry = new QHBoxLayout;
        entry->setSpacing(10);
        auto* dot = new QWidget;
        dot->setFixedSize(7, 7);
        dot->setStyleSheet(QStringLiteral("background:%1;border-radius:3px;").arg(event.color.name()));
        entry->addWidget(dot, 0, Qt::AlignTop | Qt::AlignHCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* title = calendarLabel(event.title, DesktopType::sans(13, std::nullopt, 500), palette.text, "panelEventTitle");
        title->setWordWrap(true);
        texts->addWidget(title);
        texts->addWidget(calendarLabel(event.subtitle, DesktopType::sans(11), palette.text3, "panelEventSubtitle"));
        entry->addLayout(texts, 1);
        column->addLayout(entry);
    }
    column->addSpacing(10);
    auto* note = calendarLabel(t.note, DesktopType::sans(11, 1.5), palette.text3, "panelNote");
    note->setWordWrap(true);
    column->addWidget(note);
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(inner);
    // setWidget fills the widget's background; the card shows through instead.
    inner->setAutoFillBackground(false);
    auto* card = new DesktopCard(scroll);
    card->setRadius(20);
    card->setBorderWidth(1);
    card->setPadding(QMargins(20, 20, 10, 20));
    _content = card;
    layout()->addWidget(card);
}

// ---- Page ----

HijriCalendarScreen::HijriCalendarScreen(TodayViewModel* viewModel, CalendarFetchDay fetchDay, QWidget* parent)
    : QWidget(parent)
    , _viewModel(viewModel)
    , _fetchDay(std::move(fetchDay))
    , _focus(AppClock::today())
    , _selected(AppClock::today())
{
    setObjectName(QStringLiteral("hijriCalendarScreen"));
    // Settled before the panel is made, since the panel is given this function. The repository is
    // looked up on each fetch and not when the page is built.
    if (!_fetchDay)
        _fetchDay = [](QString city, QString country, QDate date) {
            return sl.get<PrayerTimesRepository>()->fetchDay(std::move(city), std::move(country), date);
        };
    _body = new QWidget;
    _body->setObjectName(QStringLiteral("calendarBody"));
    _body->setMinimumHeight(420);
    _body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The grid and panel are placed by hand and not by a layout, so the page must see each resize
    // of the body.
    _body->installEventFilter(this);
    _panel = new CalendarDayPanel(viewModel, _fetchDay, _body);
    _panel->hide();
    _page = new DesktopPage(QString(), QString(), _body);
    _page->setMaxWidth(1200);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_page);
    new ThemeBinding(this, [this] {
        _rebuildHeader();
        _rebuildBody();
    });
    // Comes last, because it rebuilds header and body at once and needs the page, body and panel
    // made above.
    load();
}

void HijriCalendarScreen::load()
{
    const quint64 generation = ++_loadGeneration;
    _loading = true;
    _error.reset();
    _rebuildHeader();
    _rebuildBody();
    // Focus and mode are passed as copies, so the running load keeps the values it was started
    // with even if the user moves on.
    detached(_load(generation, _focus, _mode), QStringLiteral("calendar load"));
}

QCoro::Task<> HijriCalendarScreen::_load(quint64 generation, QDate focus, Mode mode)
{
    QPointer<HijriCalendarScreen> self(this);
    const Preferences& prefs = Preferences::instance();
    const QString country = prefs.getString(QStringLiteral("user_country"), QString());
    const QString city = prefs.getString(QStringLiteral("user_city"), QString());
    std::optional<HijriCalendar::Month> month;
    QString failure;
    try {
        HijriCalendar::Month loaded = co_await HijriCalendar::loadMonth(mode, focus, country);
        month = std::move(loaded);
    } catch (const HijriCalendar::LoadError& error) {
        failure = QString::fromStdString(error.what());
    } catch (...) {
        // Only a LoadError carries text meant for display; other exceptions show the general
        // message.
        failure = HijriCalendar::tryLaterMessage;
    }
    // Pressing "Next month" twice starts two loads. The first finds a newer generation and leaves
    // without touching the page, so the spinner stays until the second one ends.
    if (!self || self->_loadGeneration != generation)
        co_return;
    self->_loading = false;
    if (month) {
        // The place is stored together with the days it was read for. After a failure the former
        // days remain, but the body shows the error in place of the grid.
        self->_days = month->days;
        self->_focusHijri = month->focusHijri;
        self->_country = country;
        self->_city = city;
    } else {
        self->_error = failure;
    }
    self->_rebuildHeader();
    self->_rebuildBody();
}

void HijriCalendarScreen::step(int delta)
{
    // Moves only the focus. The selected date stays, and when the new month does not contain it,
    // the panel shows that month's first day.
    _focus = HijriCalendar::stepFocus(_mode, _days, _focus, delta);
    load();
}

void HijriCalendarScreen::goToday()
{
    _focus = AppClock::today();
    _selected = _focus;
    load();
}

void HijriCalendarScreen::setMode(Mode mode)
{
    // Choosing the active mode again must not trigger a reload.
    if (mode == _mode)
        return;
    _mode = mode;
    // The other calendar opens on the month holding the selected day, even if the user had stepped
    // away from it.
    _focus = _selected;
    load();
}

void HijriCalendarScreen::selectDay(QDate date)
{
    _selected = date;
    _rebuildBody();
}

void HijriCalendarScreen::_rebuildHeader()
{
    const DesktopPalette palette = DesktopPalette::of(this);
    _page->setEyebrow(_mode == Mode::hijri ? QStringLiteral("Hijri calendar") : QStringLiteral("Gregorian calendar"));
    _page->titleLabel()->setText(HijriCalendar::title(_mode, _focus, _mode == Mode::hijri ? _focusHijri : std::nullopt));
    _page->subtitleLabel()->setText(HijriCalendar::subtitle(_mode, _days));

    QList<QWidget*> trailing;
    if (_mode == Mode::hijri && _focusHijri) {
        trailing << calendarLabel(QString::number(_focusHijri->year), DesktopType::numeral(40), palette.text3, "calendarTitleYear");
        // The month indexes a list of names: 1 reads entry 0 and 12 reads entry 11. A number
        // outside that range leaves the Arabic title out instead of reading past the list.
        if (_focusHijri->month >= 1 && _focusHijri->month <= 12)
            trailing << calendarLabel(arabicHijriMonthNames().at(_focusHijri->month - 1), DesktopType::arabic(34),
                palette.highlight, "calendarTitleArabic");
    } else if (_mode == Mode::gregorian) {
        trailing << calendarLabel(QString::number(_focus.year()), DesktopType::numeral(40), palette.text3, "calendarTitleYear");
    }
    _page->setTitleTrailing(trailing);

    auto* actions = new QWidget;
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* modes = new DesktopSegmented({{QVariant(static_cast<int>(Mode::hijri)), QStringLiteral("Hijri")},
                                           {QVariant(static_cast<int>(Mode::gregorian)), QStringLiteral("Gregorian")}},
        QVariant(static_cast<int>(_mode)), [this](const QVariant& value) {
            const Mode mode = static_cast<Mode>(value.toInt());
            // setMode rebuilds the header and so replaces this very control. The zero timer lets
            // its click handler finish first, and is dropped if the page is destroyed before then.
            QTimer::singleShot(0, this, [this, mode] { setMode(mode); });
        });
    row->addWidget(modes);
    auto* today = new DesktopButton(QStringLiteral("Today"), [this] { QTimer::singleShot(0, this, [this] { goToday(); }); });
    today->setVariant(AppButtonVariant::secondary);
    today->setSize(AppButtonSize::small);
    row->addWidget(today);
    row->addWidget(new CalendarRoundButton(QStringLiteral("caret-left"), QStringLiteral("Previous month"),
        [this] { QTimer::singleShot(0, this, [this] { step(-1); }); }));
    row->addWidget(new CalendarRoundButton(QStringLiteral("caret-right"), QStringLiteral("Next month"),
        [this] { QTimer::singleShot(0, this, [this] { step(1); }); }));
    if (QWidget* old = _page->actions()) {
        old->hide();
        old->deleteLater();
    }
    _page->setActions(actions);
}

void HijriCalendarScreen::_rebuildBody()
{
    if (_bodyContent) {
        _bodyContent->hide();
        _bodyContent->deleteLater();
        // Cleared at once, although the widget lives until the event loop runs, because
        // _arrangeBody takes a set pointer to mean that the widget is in use.
        _bodyContent = nullptr;
    }
    if (_grid) {
        _grid->hide();
        _grid->deleteLater();
        _grid = nullptr;
    }
    const DesktopPalette palette = DesktopPalette::of(this);
    if (_loading || _error) {
        _panel->hide();
        _bodyContent = new QWidget(_body);
        auto* column = new QVBoxLayout(_bodyContent);
        // One part of the free space goes above and two parts below, which puts the content about
        // a third of the way down.
        column->addStretch(1);
        if (_loading) {
            column->addWidget(new DesktopSpinner(palette.highlight), 0, Qt::AlignCenter);
        } else {
            column->addWidget(calendarLabel(QStringLiteral("Calendar unavailable"), DesktopType::serif(30), palette.text,
                                  "calendarErrorTitle"),
                0, Qt::AlignHCenter);
            column->addWidget(calendarLabel(*_error, DesktopType::sans(14), palette.text2, "calendarErrorMessage"), 0,
                Qt::AlignHCenter);
            column->addSpacing(16);
            column->addWidget(new DesktopButton(QStringLiteral("Try again"), [this] {
                QTimer::singleShot(0, this, [this] { load(); });
            }),
                0, Qt::AlignHCenter);
        }
        column->addStretch(2);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        _bodyContent->show();
        _arrangeBody();
        return;
    }
    const HijriCalendar::BodyLayout layout = HijriCalendar::bodyLayout(_body->width(), TextStyle::textScale());
    // Remembers which form the grid was built in, so that a later resize can tell whether moving
    // it is enough.
    _builtCompact = layout.compact;
    _grid = new CalendarMonthGrid(_days, _mode, _selected, layout.compact,
        [this](QDate date) { QTimer::singleShot(0, this, [this, date] { selectDay(date); }); }, _body);
    _grid->show();
    // Starts from a fallback: the first day of the month, or the bare selected date without Hijri
    // data when the list is empty. The loop replaces it if the selected date is in view.
    Day shown = _days.isEmpty() ? Day{_selected, std::nullopt} : _days.first();
    for (const Day& day : _days)
        if (day.date == _selected) {
            shown = day;
            break;
        }
    // Unlike the grid, the panel is reused, which is how it keeps the times it has loaded across
    // rebuilds.
    _panel->setInputs(shown, _days, _mode, _city, _country);
    _panel->show();
    _arrangeBody();
}

void HijriCalendarScreen::_arrangeBody()
{
    const QRect area = _body->rect();
    if (_bodyContent)
        _bodyContent->setGeometry(area);
    if (!_grid)
        return;
    const HijriCalendar::BodyLayout layout = HijriCalendar::bodyLayout(area.width(), TextStyle::textScale());
    // The panel and gap have fixed widths and the grid takes the rest. In a body 1000 wide, a
    // panel of 300 and a gap of 20 leave 680 for the grid, and the panel starts at 700.
    const int gridWidth = area.width() - layout.panelWidth - layout.gap;
    _grid->setGeometry(0, 0, gridWidth, area.height());
    _panel->setGeometry(gridWidth + layout.gap, 0, layout.panelWidth, area.height());
}

bool HijriCalendarScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _body && event->type() == QEvent::Resize) {
        // The compact form is fixed when the cells are made, so crossing that limit needs a new
        // grid. Other resizes only move the widgets, which spares a rebuild at each step while the
        // window is dragged.
        if (_grid && _builtCompact != HijriCalendar::bodyLayout(_body->width(), TextStyle::textScale()).compact)
            _rebuildBody();
        else
            _arrangeBody();
    }
    return QWidget::eventFilter(watched, event);
}
