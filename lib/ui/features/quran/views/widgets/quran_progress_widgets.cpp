/*
 * Builds the reading progress cards of the Quran screens from a progress record and a given
 * moment. The daily card and the week strip read the record once, in their constructors, and turn
 * it into child widgets, so later changes to the record need a new card. Both draw their boxes
 * with the same rounded panel, and the daily card hands its count and goal to a bar of ten
 * segments that works out each part's fill while painting.
 */
#include "ui/features/quran/views/widgets/quran_progress_widgets.h"

#include "domain/models/quran_text.h"
#include "platform/paths/app_paths.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/features/quran/views/quran_session_texts.h"
#include "utils/day_key.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

QColor progressAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}


} // namespace

QuranRoundedPanel::QuranRoundedPanel(QColor fill, double radius, QColor border, QWidget* parent)
    : QWidget(parent)
    , _fill(std::move(fill))
    , _radius(radius)
    , _border(std::move(border))
{
}

void QuranRoundedPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An invalid colour means no border: the width becomes 0, which is how callers leave the
    // outline out by passing an empty QColor.
    Painting::roundedBox(painter, QRectF(rect()), _radius, _fill, _border, _border.isValid() ? 1 : 0);
}

// The colours are picked here from the palette, so a change of theme does not reach an existing
// bar. The accessible name puts the numbers into words, since the segments are only painted.
QuranGoalSegments::QuranGoalSegments(int count, int goal, const QuranPalette& palette, QWidget* parent)
    : QWidget(parent)
    , _count(count)
    , _goal(goal)
    , _fill(palette.isDark ? QColor(0xA4, 0xBE, 0xA9) : palette.colors.primary)
    , _track(palette.isDark ? QColor(0x30, 0x40, 0x43) : progressAlpha(palette.colors.primary, 0.2))
{
    setFixedHeight(6);
    setAccessibleName(QStringLiteral("%1 of %2 ayahs").arg(count).arg(goal));
}

double QuranGoalSegments::fill(int segment) const { return quranGoalSegmentFill(_count, _goal, segment); }

void QuranGoalSegments::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double gap = 4;
    // Ten cells share the width left by the nine gaps between them: at 336 wide, (336 - 36) / 10
    // gives cells of 30, starting at 0, 34, 68 and so on.
    const double width = (this->width() - gap * 9) / 10;
    for (int i = 0; i < 10; ++i) {
        const QRectF cell(i * (width + gap), 0, width, 6);
        Painting::roundedBox(painter, cell, 3, _track);
        const double part = fill(i);
        if (part > 0) {
            // A part-filled cell is the whole rounded box seen through a narrower clip, so its
            // left corners match the track and its right edge is cut straight. At 0.5 a cell of 30
            // shows its first 15. Without the restore, this clip would still apply to the tracks
            // of the following cells.
            painter.save();
            painter.setClipRect(QRectF(cell.left(), 0, cell.width() * part, 6));
            Painting::roundedBox(painter, cell, 3, _fill);
            painter.restore();
        }
    }
}

// The two callbacks are moved into the controls that run them: `goal` into the tappable goal row
// and `start` into the button at the bottom. The palette comes from the parent when there is one,
// as the card itself is still under construction.
QuranDailyCard::QuranDailyCard(const QuranReadingProgress& progress, const QDateTime& now, std::function<void()> start,
    std::function<void()> goal, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("QuranDailyCard"));
    const QuranPalette palette = QuranPalette::of(parent ? parent : this);
    const AppThemeColors& c = palette.colors;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QuranRoundedPanel(palette.tint(), 24, palette.border(), this);
    outer->addWidget(panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(19, 19, 19, 19);
    column->setSpacing(16);

    const int count = int(progress.day(now.date()).ayahs.size());
    // The labels in this row have no parent yet; they get one when the row is added to the column,
    // which already belongs to the panel. The rows below rely on the same step.
    auto* top = new QHBoxLayout;
    top->addWidget(StyledText::label(QStringLiteral("YOUR DAILY READING"), quranStyle(palette.accentInk(), 10, 16)));
    top->addStretch(1);
    auto* streak = new QuranRoundedPanel(c.backgroundCard, 14, {}, panel);
    streak->setFixedHeight(28);
    auto* streakRow = new QHBoxLayout(streak);
    streakRow->setContentsMargins(12, 0, 12, 0);
    streakRow->setSpacing(5);
    auto* flame = new QLabel(streak);
    // The picture is scaled to 28 but shown in a label of 14, which leaves enough pixels for a
    // display at double scale.
    flame->setPixmap(QPixmap(AppPaths::assets() + QStringLiteral("/icons/streak.png"))
                         .scaled(28, 28, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    flame->setScaledContents(true);
    flame->setFixedSize(14, 14);
    streakRow->addWidget(flame);
    streakRow->addWidget(StyledText::label(QString::number(progress.streak(now)), quranStyle(c.accent, 10, 16), {},
        QStringLiteral("quran-streak")));
    top->addWidget(streak);
    column->addLayout(top);

    auto* goalRow = new QuranTapArea(std::move(goal), panel);
    goalRow->setObjectName(QStringLiteral("quran-goal-row"));
    goalRow->setAccessibleName(QStringLiteral("Daily reading goal"));
    auto* goalLayout = new QHBoxLayout(goalRow);
    goalLayout->setContentsMargins(0, 0, 0, 0);
    goalLayout->setSpacing(12);
    goalLayout->addWidget(StyledText::label(QString::number(count), quranStyle(c.textPrimary, 32, 42, 600), {},
        QStringLiteral("quran-today-count")));
    auto* goalText = new QVBoxLayout;
    goalText->setSpacing(0);
    goalText->addWidget(StyledText::label(QStringLiteral("of %1 ayahs").arg(progress.dailyGoal),
        quranStyle(c.textPrimary, 18, 27, 600), {}, QStringLiteral("quran-goal")));
    // The difference is passed on unclamped: 12 ayahs read against a goal of 10 hand -2 to the
    // sentence function.
    goalText->addWidget(StyledText::label(quranRemainingAyahsSentence(progress.dailyGoal - count),
        quranStyle(c.textSecondary, 12, 18), {}, QStringLiteral("quran-remaining")));
    goalLayout->addLayout(goalText, 1);
    column->addWidget(goalRow);

    _segments = new QuranGoalSegments(count, progress.dailyGoal, palette, panel);
    column->addWidget(_segments);

    auto* place = new QHBoxLayout;
    auto* placeText = new QVBoxLayout;
    placeText->setSpacing(0);
    // Without a saved position the card falls back to Al-Fatihah, ayah 1 and the juz of page 1,
    // and the button says "Start session". All these choices test the same optional, so the text
    // and the button agree.
    const std::optional<QuranReadingPosition>& position = progress.position;
    placeText->addWidget(StyledText::label(position ? position->surahName : QStringLiteral("Al-Fatihah"),
        quranStyle(c.textPrimary, 18, 27, 600), {}, QStringLiteral("quran-position-surah")));
    placeText->addWidget(StyledText::label(QStringLiteral("Continue from ayah %1 · Juz %2")
                                               .arg(position ? position->ayah : 1)
                                               .arg(quranJuzForPage(position ? position->page : 1)),
        quranStyle(c.textSecondary, 12, 18), {}, QStringLiteral("quran-position-line")));
    // The stretch gives the text all spare width and keeps the book icon at the right edge.
    place->addLayout(placeText, 1);
    place->addWidget(new QuranIcon(QStringLiteral("book"), 28, palette.accentInk(), panel));
    column->addLayout(place);

    column->addWidget(new QuranButton(position ? QStringLiteral("Continue session") : QStringLiteral("Start session"),
        std::move(start), false, false, panel));
}

// A day counts as completed by the flag in its own record, not by comparing its ayahs with the
// current daily goal here. The total and the cells read that same flag for the same dates, so the
// number in the header matches the ticks below it.
QuranReadingWeek::QuranReadingWeek(const QuranReadingProgress& progress, const QDateTime& now, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("QuranReadingWeek"));
    const QuranPalette palette = QuranPalette::of(parent ? parent : this);
    const AppThemeColors& c = palette.colors;
    const QList<QDate> dates = quranReadingWeekDates(now.date());
    int completed = 0;
    for (const QDate& date : dates)
        completed += progress.day(date).goalReached ? 1 : 0;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(StyledText::label(QStringLiteral("YOUR READING WEEK"), quranStyle(c.textSecondary, 10, 16)));
    header->addStretch(1);
    header->addWidget(StyledText::label(QStringLiteral("%1 days completed").arg(completed),
        quranStyle(palette.accentInk(), 10, 16), {}, QStringLiteral("quran-week-completed")));
    column->addLayout(header);

    auto* cells = new QHBoxLayout;
    cells->setSpacing(8);
    for (const QDate& date : dates) {
        const bool today = date == now.date();
        const bool reached = progress.day(date).goalReached;
        // Fill and outline are independent: the tint shows a reached goal, the outline marks
        // today, and a day can have both. The empty colour for other days makes the panel draw no
        // outline.
        auto* cell = new QuranRoundedPanel(reached ? palette.tint() : QColor(Qt::transparent), 12,
            today ? c.primaryLight : QColor(), this);
        cell->setFixedHeight(36);
        cell->setObjectName(QStringLiteral("quran-week-day"));
        // The spoken name holds the full day key and the result, because the visible initial can
        // be shared by several days and the rest is shown by colour and icon.
        cell->setAccessibleName(dayKey(date) + (reached ? QStringLiteral(": goal reached") : QStringLiteral(": goal not reached")));
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        // Equal stretches on both sides keep the initial centred, alone or together with its tick.
        row->addStretch(1);
        TextStyle style = TextStyle::of(AppFonts::poppins, 12, 500);
        row->addWidget(StyledText::label(quranWeekdayInitial(date), style, today ? c.textPrimary : c.textSecondary, QStringLiteral("quran-week-initial")));
        if (reached)
            row->addWidget(new QuranIcon(QStringLiteral("check"), 12, palette.accentInk(), cell));
        row->addStretch(1);
        // The same stretch factor for each cell shares the width evenly, whether or not a cell
        // holds a tick.
        cells->addWidget(cell, 1);
    }
    column->addLayout(cells);
}
