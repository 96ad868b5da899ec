/*
 * Sums up a finished reading session: the day's count against the goal, the session's own figures,
 * the streak and the saved place. Everything comes from the summary moved in at construction, so
 * the page is built once, at the first show, and has no refresh path. The two buttons and the
 * header's back action all leave through `_close`, which passes the opener a bool saying whether
 * to go back to the Quran page.
 */
#include "ui/features/quran/views/quran_session_complete_screen.h"

#include "engine/navigator.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/styled_text.h"
#include "utils/count_text.h"
#include "ui/features/quran/views/quran_session_texts.h"
#include "ui/features/quran/views/widgets/quran_kit.h"
#include "ui/features/quran/views/widgets/quran_progress_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

QuranSessionCompleteScreen::QuranSessionCompleteScreen(QuranSessionSummary summary, QWidget* parent)
    : QWidget(parent)
    , _summary(std::move(summary))
{
    setObjectName(QStringLiteral("QuranSessionCompleteScreen"));
}

// Counts the ayahs recorded for the day the session ended, not for the day on the clock. A session
// finished at 23:50 and looked at after midnight still shows the count of the day it ended.
// Earlier sessions of that day are included, so the number can be higher than `ayahsRead`.
int QuranSessionCompleteScreen::todayCount() const
{
    return int(_summary.progress.day(_summary.finishedAt.date()).ayahs.size());
}

// Meeting the goal exactly is enough: with a goal of 10, a count of 10 is reached and 9 is not.
bool QuranSessionCompleteScreen::goalReached() const { return todayCount() >= _summary.progress.dailyGoal; }

void QuranSessionCompleteScreen::showEvent(QShowEvent* event)
{
    // Built under the navigator, where the theme is known.
    if (!_built) {
        // Showing the page again later must not build a second set of widgets.
        _built = true;
        _build();
    }
    QWidget::showEvent(event);
}

// Asks the navigator to pop this page with `backToQuran` as the result. Outside a navigator it
// does nothing.
void QuranSessionCompleteScreen::_close(bool backToQuran)
{
    if (Navigator* navigator = Navigator::of(this))
        navigator->maybePop(backToQuran);
}

void QuranSessionCompleteScreen::_build()
{
    const QuranPalette palette = QuranPalette::of(this);
    const AppThemeColors& c = palette.colors;
    setAutoFillBackground(true);
    QPalette background = this->palette();
    background.setColor(QPalette::Window, c.background);
    setPalette(background);

    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 32);
    column->setSpacing(0);

    auto* hero = new QWidget(content);
    // A minimum and not a fixed height, so the hero can grow when its text needs more room.
    hero->setMinimumHeight(324);
    auto* heroColumn = new QVBoxLayout(hero);
    heroColumn->setContentsMargins(24, 24, 24, 24);
    heroColumn->setSpacing(16);
    heroColumn->setAlignment(Qt::AlignHCenter);
    auto* badge = new QuranRoundedPanel(palette.tint(), 24, {}, hero);
    badge->setFixedSize(80, 80);
    auto* badgeLayout = new QVBoxLayout(badge);
    badgeLayout->setAlignment(Qt::AlignCenter);
    badgeLayout->addWidget(new QuranIcon(QStringLiteral("leaf"), 40, palette.accentInk(), badge));
    heroColumn->addWidget(badge, 0, Qt::AlignHCenter);
    // Judged by the whole day. A session of 2 ayahs that brings the day from 8 to 10 shows the
    // goal as reached when the goal is 10.
    auto* pill = new QuranPill(goalReached() ? QStringLiteral("DAILY GOAL REACHED") : QStringLiteral("READING SESSION SAVED"),
        std::nullopt, std::nullopt, hero);
    pill->setObjectName(QStringLiteral("quran-session-pill"));
    heroColumn->addWidget(pill, 0, Qt::AlignHCenter);
    QLabel* title = StyledText::label(QStringLiteral("A little today.\nA lasting habit."), quranStyle(c.textPrimary, 24, 32, 600));
    title->setAlignment(Qt::AlignCenter);
    heroColumn->addWidget(title);
    QLabel* words = StyledText::label(QStringLiteral("You made space for the Quran today.\nReturn whenever you’re ready."),
        quranStyle(c.textSecondary, 14, 22, 400));
    words->setAlignment(Qt::AlignCenter);
    heroColumn->addWidget(words);
    column->addWidget(hero);

    // A layout of its own gives everything below the hero side margins of 24, since the outer
    // column has none and the hero sets its own.
    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 0, 24, 0);
    body->setSpacing(0);

    const int count = todayCount();
    auto* stats = new QuranRoundedPanel(palette.tint(), 24, {}, content);
    stats->setMinimumHeight(160);
    auto* statsColumn = new QVBoxLayout(stats);
    statsColumn->setContentsMargins(20, 20, 20, 20);
    statsColumn->setSpacing(12);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(StyledText::label(QStringLiteral("%1 / %2 ayahs").arg(count).arg(_summary.progress.dailyGoal),
        quranStyle(c.textPrimary, 18, 27, 600), {}, QStringLiteral("quran-session-count")));
    countRow->addStretch(1);
    // Filled controls take black or white, whichever reads on this theme's `primary`.
    auto* state = new QuranPill(goalReached() ? QStringLiteral("Complete") : QStringLiteral("In progress"),
        QuranPalette::labelOn(c.primary), c.primary, stats);
    state->setObjectName(QStringLiteral("quran-session-state"));
    countRow->addWidget(state);
    statsColumn->addLayout(countRow);
    // The cast keeps the fraction: 7 of 10 gives 0.7, where integer division would give 0. A goal
    // of 0 gives an empty bar instead of a division by zero. Going past the goal is passed on as
    // it is, so 12 of 10 gives 1.2.
    statsColumn->addWidget(new QuranProgressBar(
        _summary.progress.dailyGoal > 0 ? double(count) / _summary.progress.dailyGoal : 0, palette.accentInk(), stats));
    auto* figures = new QHBoxLayout;
    figures->setSpacing(12);
    // One row for each figure, so that all three are laid out by the same loop. The first is the
    // session's own count, unlike the day's count above it. The streak is measured from the finish
    // time, which keeps it in step with the day used by todayCount().
    const struct {
        QString value;
        QString caption;
        QColor color;
        const char* name;
    } cells[] = {
        { QString::number(_summary.ayahsRead), QStringLiteral("This session"), c.textPrimary, "quran-session-ayahs" },
        { quranSessionTimeLabel(_summary.seconds), QStringLiteral("Reading time"), c.textPrimary, "quran-session-time" },
        { countText(_summary.progress.streak(_summary.finishedAt), QStringLiteral("day"), QStringLiteral("days")), QStringLiteral("Reading streak"),
            c.accent, "quran-session-streak" },
    };
    for (const auto& cell : cells) {
        auto* figure = new QVBoxLayout;
        figure->setSpacing(0);
        figure->addWidget(StyledText::label(cell.value, quranStyle(cell.color, 18, 27, 600), {}, QString::fromLatin1(cell.name)));
        figure->addWidget(StyledText::label(cell.caption, quranStyle(c.textSecondary, 10, 16)));
        // Equal stretch factors share the spare width evenly between the three figures.
        figures->addLayout(figure, 1);
    }
    statsColumn->addLayout(figures);
    body->addWidget(stats);
    body->addSpacing(16);

    auto* place = new QuranRoundedPanel(c.backgroundCard, 16, {}, content);
    place->setMinimumHeight(88);
    auto* placeRow = new QHBoxLayout(place);
    placeRow->setContentsMargins(16, 16, 16, 16);
    placeRow->setSpacing(12);
    placeRow->addWidget(new QuranIcon(QStringLiteral("bookmark"), 24, palette.accentInk(), place));
    auto* placeText = new QVBoxLayout;
    placeText->setSpacing(0);
    placeText->addWidget(StyledText::label(QStringLiteral("Your place is saved"), quranStyle(c.textPrimary, 14, 22, 600)));
    // Bound to the optional inside `_summary` without copying it. With no saved position the text
    // below falls back to "Al-Fatihah · Ayah 1", the same 1:1 at which the progress screen starts
    // a reader who has no position.
    const std::optional<QuranReadingPosition>& position = _summary.progress.position;
    placeText->addWidget(StyledText::label(QStringLiteral("%1 · Ayah %2")
                                               .arg(position ? position->surahName : QStringLiteral("Al-Fatihah"))
                                               .arg(position ? position->ayah : 1),
        quranStyle(c.textSecondary, 12, 18), {}, QStringLiteral("quran-session-place")));
    placeRow->addLayout(placeText, 1);
    body->addWidget(place);
    body->addSpacing(28);
    // The only way out that reports true.
    body->addWidget(new QuranButton(QStringLiteral("Back to Quran"), [this] { _close(true); }, false, false, content));
    body->addSpacing(12);
    body->addWidget(new QuranButton(QStringLiteral("Keep reading"), [this] { _close(false); }, true, false, content));
    column->addLayout(body);
    // Takes up the height left over on a tall window, so the content stays at the top.
    column->addStretch(1);

    // Going back from the header reports false, just like "Keep reading".
    auto* header = new QuranHeader(QStringLiteral("Session complete"), [this] { _close(false); }, this);
    stackUnderHeader(this, { header }, new QuranWidth(transparentScrollArea(content)));
}
