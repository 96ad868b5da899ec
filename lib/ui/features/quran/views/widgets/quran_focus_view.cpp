/*
 * Shows one ayah at a time, with a header and daily progress above, the ayah card in a scroll
 * area, and the player and reading buttons below. The widget keeps a copy of the state and the
 * actions, and its three builders read them. setState takes a new state and renews as little as it
 * can: label texts in place, then single blocks, and the whole view only when the theme or text
 * scale changed. _arrange puts the same three blocks either straight into the view or, in a short
 * window, into one outer scroll area.
 */
#include "ui/features/quran/views/widgets/quran_focus_view.h"

#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/features/quran/views/widgets/quran_kit.h"
#include "ui/features/quran/views/widgets/quran_progress_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <utility>

namespace {

const QColor kCardFill(0xF0, 0xF4, 0xF4);
const QColor kCardInk(0x1A, 0x2C, 0x29);

// Works on its own copy, so the caller's colour keeps its opacity; alpha runs from 0 to 1.
QColor focusAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// A rounded panel that runs an action when clicked.
class FocusTapPanel final : public QuranTapArea {
public:
    FocusTapPanel(QColor fill, std::function<void()> action, QWidget* parent) : QuranTapArea(std::move(action), parent), _fill(std::move(fill)) { }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_fill);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }

private:
    QColor _fill;
};

// Lists the state fields that _topBlock reads. A field newly used there must be added here too, or
// setState keeps the old block with the old value.
bool sameTopBlock(const QuranFocusState& a, const QuranFocusState& b)
{
    return a.title == b.title && a.subtitle == b.subtitle && a.todayCount == b.todayCount && a.dailyGoal == b.dailyGoal
        && a.elapsedLabel == b.elapsedLabel;
}

// The same contract for _controls: these are the fields it reads. The verse number counts because
// the player's subtitle shows it, so moving to another ayah normally rebuilds the controls.
bool sameControls(const QuranFocusState& a, const QuranFocusState& b)
{
    return a.recitationAvailable == b.recitationAvailable && a.reciterName == b.reciterName && a.title == b.title
        && a.verse.verseNumber == b.verse.verseNumber && a.playing == b.playing && a.loading == b.loading && a.busy == b.busy
        && a.hasPrevious == b.hasPrevious;
}

// Verse 255 of a surah with 286 ayahs gives "AYAH 255 / 286".
QString ayahNumberText(const QuranFocusState& state)
{
    return QStringLiteral("AYAH %1 / %2").arg(state.verse.verseNumber).arg(state.ayahCount);
}

// The size depends on the verse as well as on the reader's scale, so moving to another ayah can
// change the font.
QFont arabicFont(const QuranFocusState& state)
{
    QFont font(AppFonts::tanzilHafs);
    font.setPointSizeF(QuranFocusView::arabicPointSize(state.verse, state.arabicScale));
    font.setWeight(QFont::Normal);
    return font;
}

// The face's own line spacing is already about twice its size, close to 68/32 and 58/27.
QString arabicHtml(const QuranVerse& verse) { return QStringLiteral("<div dir=\"rtl\">%1</div>").arg(verse.arabicText().toHtmlEscaped()); }

// Follows the same length test as the Arabic: 15 on a 25 line for a long ayah, 17 on 28 for a
// short one.
TextStyle translationStyle(const AppThemeColors& c, bool longAyah)
{
    return longAyah ? quranStyle(c.textPrimary, 15, 25, 400) : quranStyle(c.textPrimary, 17, 28, 400);
}

} // namespace

// _build reads the state and the actions and fills _outer, so all three are set in the initialiser
// list before it runs. The actions are not replaced later; setState changes the state alone.
QuranFocusView::QuranFocusView(QuranFocusState state, QuranFocusActions actions, QWidget* parent)
    : QWidget(parent)
    , _state(std::move(state))
    , _actions(std::move(actions))
    , _outer(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("QuranFocusView"));
    _outer->setContentsMargins(0, 0, 0, 0);
    _outer->setSpacing(0);
    _build();
}

// Counts only the entries that isWord accepts, so other entries in the list do not make an ayah
// long. Nine words are still short, ten are long.
bool QuranFocusView::isLongAyah(const QuranVerse& verse)
{
    int words = 0;
    for (const QuranWord& word : verse.words)
        words += word.isWord() ? 1 : 0;
    return words > 9;
}

// At a scale of 1.5 a short ayah gets 48 points and a long one 40.5.
double QuranFocusView::arabicPointSize(const QuranVerse& verse, double scale) { return (isLongAyah(verse) ? 27 : 32) * scale; }

// The verse comparison and the scroll position are taken first, since both are lost once the state
// is replaced or the content rebuilt. The same verse keeps its position; another verse gets 0.
void QuranFocusView::setState(QuranFocusState state)
{
    const bool sameVerse = state.verse.verseKey == _state.verse.verseKey;
    const int scroll = _ayahArea && sameVerse ? _ayahArea->verticalScrollBar()->value() : 0;
    const QuranPalette palette = QuranPalette::of(this);
    // Colours and fonts are fixed when the widgets are built, so a change of theme, darkness or
    // text scale cannot be patched in and needs a full _build.
    if (!_ayahArea || palette.colors != _builtColors || palette.isDark != _builtDark || TextStyle::textScale() != _builtTextScale) {
        _state = std::move(state);
        _build();
    } else {
        // Rebuilding the whole view re-shapes the Arabic text many times over; keep what did not change.
        const QuranFocusState before = std::exchange(_state, std::move(state));
        // _state already holds the new values here, which the builders need because they read it;
        // before is kept only for the comparisons.
        if (!sameTopBlock(before, _state))
            _replace(_top, _topBlock());
        if (!_refreshAyah(before)) {
            QWidget* content = _ayahContent();
            // QScrollArea::setWidget deletes the widget it replaces at once. Taking it out first
            // allows deleteLater, which matters because the click that led here may still be
            // running in a button inside the old content.
            QWidget* old = _ayahArea->takeWidget();
            _ayahArea->setWidget(content);
            // setWidget turns the background fill on, so it is switched off afterwards; done
            // earlier, it would have no effect.
            content->setAutoFillBackground(false);
            if (old) {
                old->hide();
                old->deleteLater();
            }
        }
        if (!sameControls(before, _state))
            _replace(_bottom, _controls());
    }
    // A new verse is sent to the top explicitly, since the scroll area is reused and would keep
    // the last offset. The same verse at 120 returns to 120; at 0 nothing needs to be set.
    if (scroll > 0 || !sameVerse)
        _ayahArea->verticalScrollBar()->setValue(scroll);
}

// Updates the existing labels and returns true, or returns false before touching anything when a
// difference needs other widgets or other button states. setState then builds the content anew. A
// field newly read in _ayahContent has to be either compared here or written below.
bool QuranFocusView::_refreshAyah(const QuranFocusState& before)
{
    const QuranFocusState& now = _state;
    if (before.showTranslation != now.showTranslation || before.wordByWord != now.wordByWord || before.error != now.error
        || before.bookmarked != now.bookmarked || before.repeating != now.repeating
        || before.recitationAvailable != now.recitationAvailable)
        return false;
    _ayahNumber->setText(ayahNumberText(now));
    const QFont font = arabicFont(now);
    // Setting a font makes the label lay out its text again, so this is skipped when size and face
    // are unchanged.
    if (font != _arabic->font())
        _arabic->setFont(font);
    _arabic->setText(arabicHtml(now.verse));
    _arabic->setMinimumHeight(arabicMinimumHeight(now.verse));
    // Both translation labels are null while the translation is hidden. The test at the top has
    // made sure that showTranslation did not change, so they match the new state.
    if (_translationCaption)
        _translationCaption->setText(now.translationLabel.toUpper());
    if (_translation) {
        // The style changes only when the ayah crosses the length limit, for example from 9 words
        // to 10.
        if (isLongAyah(before.verse) != isLongAyah(now.verse))
            StyledText::apply(_translation, translationStyle(QuranPalette::of(this).colors, isLongAyah(now.verse)));
        _translation->setText(now.verse.translation.value_or(noTranslationText));
    }
    return true;
}

// Puts a new block in the old one's place in whichever layout holds it now: the outer scroll
// area's column in a short window, _outer otherwise. slot refers to the member itself, so the
// member points to the new block afterwards.
void QuranFocusView::_replace(QWidget*& slot, QWidget* fresh)
{
    QLayout* layout = _wholeScroll ? _wholeScroll->widget()->layout() : _outer;
    // replaceWidget hands back the old layout item, which the caller owns. Deleting it frees only
    // the item; the widget is retired below with deleteLater, as one of its buttons may be
    // handling the click.
    delete layout->replaceWidget(slot, fresh);
    slot->hide();
    slot->deleteLater();
    slot = fresh;
    // A widget added to a parent that is already on screen stays hidden until it is shown.
    fresh->show();
}

void QuranFocusView::_build()
{
    const QuranPalette palette = QuranPalette::of(this);
    // Remembers the look the widgets are built with; setState compares against these three to tell
    // whether a full rebuild is needed.
    _builtColors = palette.colors;
    _builtDark = palette.isDark;
    _builtTextScale = TextStyle::textScale();
    retireLayoutItems(_outer);
    // Retires the earlier widgets while the members still point to them, before the lines below
    // overwrite them.
    for (QWidget* old : { _top, static_cast<QWidget*>(_ayahArea), _bottom, static_cast<QWidget*>(_wholeScroll) })
        if (old) {
            old->hide();
            old->deleteLater();
        }
    // Cleared so that _arrange does not retire the old scroll area again and _replace does not
    // search its layout.
    _wholeScroll = nullptr;
    _top = _topBlock();
    _ayahArea = transparentScrollArea(_ayahContent());
    _ayahArea->setObjectName(QStringLiteral("quran-ayah-area"));
    _ayahArea->setWidgetResizable(true);
    _bottom = _controls();
    // Forces _arrange to place the new widgets even when the window is as tall or short as before;
    // otherwise its early return would leave them out of the layout.
    _arranged = false;
    // A view without a height yet is laid out as tall, and resizeEvent decides again when the
    // height is known.
    _arrange(height() <= 0 || height() >= tallHeight);
}

// Moves the three blocks between the two layouts without rebuilding them, so the ayah text and its
// labels live on through a resize. Nothing happens while the height stays on the same side of
// tallHeight.
void QuranFocusView::_arrange(bool tall)
{
    if (_arranged && tall == _tall)
        return;
    _arranged = true;
    _tall = tall;
    // takeAt gives up only the layout items. The widgets stay children of their parent and are
    // added again below.
    while (_outer->count() > 0)
        delete _outer->takeAt(0);
    if (tall) {
        // Lifts the fixed height that the short layout sets, so the ayah area can take the stretch
        // again.
        _ayahArea->setMinimumHeight(0);
        _ayahArea->setMaximumHeight(QWIDGETSIZE_MAX);
        // The blocks may still sit inside the outer scroll area. They have to be moved out before
        // it is deleted below, or they would be destroyed with it. setParent also hides a widget,
        // hence the show calls after the layout is filled.
        for (QWidget* part : { _top, static_cast<QWidget*>(_ayahArea), _bottom })
            part->setParent(this);
        _outer->addWidget(_top);
        _outer->addWidget(_ayahArea, 1);
        _outer->addWidget(_bottom);
        for (QWidget* part : { _top, static_cast<QWidget*>(_ayahArea), _bottom })
            part->show();
        if (_wholeScroll) {
            _wholeScroll->hide();
            _wholeScroll->deleteLater();
            _wholeScroll = nullptr;
        }
        return;
    }
    // A short window scrolls as a whole, with the ayah area at a fixed height.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Inside a scrolling column there is no spare height to stretch into, so the area gets a fixed
    // one and scrolls a longer ayah within it.
    _ayahArea->setFixedHeight(shortAyahAreaHeight);
    column->addWidget(_top);
    column->addWidget(_ayahArea);
    column->addWidget(_bottom);
    _wholeScroll = transparentScrollArea(content);
    _wholeScroll->setObjectName(QStringLiteral("quran-focus-scroll"));
    _wholeScroll->setParent(this);
    _outer->addWidget(_wholeScroll);
    _wholeScroll->show();
}

void QuranFocusView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _arrange(height() >= tallHeight);
}

// Builds the header, the mode tabs and today's progress from _state. The result is not placed
// here: _arrange or _replace puts it into a layout.
QWidget* QuranFocusView::_topBlock()
{
    const QuranPalette palette = QuranPalette::of(this);
    const AppThemeColors& c = palette.colors;
    auto* top = new QWidget(this);
    auto* column = new QVBoxLayout(top);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* settings = new QuranIconButton(QStringLiteral("settings"), QStringLiteral("Reading settings"),
        _actions.readingSettings, { .size = 44 }, top);
    column->addWidget(new QuranHeader(_state.title, _actions.back, { .subtitle = _state.subtitle, .trailing = settings }, top));
    // The callback keeps its own copy of the action and does not need the view. It acts only when
    // the mushaf is picked; choosing the mode already shown does nothing.
    auto openMushaf = _actions.openMushaf;
    column->addWidget(new QuranModeTabs(false,
        [openMushaf](bool mushaf) {
            if (mushaf && openMushaf)
                openMushaf();
        },
        top));

    auto* progress = new QWidget(top);
    progress->setFixedHeight(76);
    auto* area = new QVBoxLayout(progress);
    area->setContentsMargins(24, 8, 24, 16);
    area->setSpacing(8);
    auto* line = new QHBoxLayout;
    line->addWidget(StyledText::label(QStringLiteral("Today · %1 of %2 ayahs").arg(_state.todayCount).arg(_state.dailyGoal),
        quranStyle(palette.accentInk(), 12, 18), {}, QStringLiteral("quran-focus-today")));
    line->addStretch(1);
    line->addWidget(StyledText::label(_state.elapsedLabel, quranStyle(c.textSecondary, 12, 18), {}, QStringLiteral("quran-focus-elapsed")));
    area->addLayout(line);
    // The cast avoids integer division: 5 of 20 gives 0.25 instead of 0. A goal of 0 gives an
    // empty bar rather than a division by zero.
    area->addWidget(new QuranProgressBar(_state.dailyGoal > 0 ? double(_state.todayCount) / _state.dailyGoal : 0, std::nullopt, progress));
    column->addWidget(progress);
    return top;
}

// Builds the card, the translation and the optional rows, and points the label members at the new
// widgets. From then on _refreshAyah writes to these, so the caller must put the content into the
// scroll area at once.
QWidget* QuranFocusView::_ayahContent()
{
    const QuranPalette palette = QuranPalette::of(this);
    const AppThemeColors& c = palette.colors;
    const bool longAyah = isLongAyah(_state.verse);
    // The pale card of the light look; a dark look keeps its own card and ink.
    const QColor cardFill = palette.isDark ? c.backgroundCard : kCardFill;
    const QColor cardInk = palette.isDark ? c.textPrimary : kCardInk;
    const QColor accent = palette.accentInk();
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 0, 24, 24);
    column->setSpacing(0);

    auto* card = new QuranRoundedPanel(cardFill, 24, {}, content);
    card->setObjectName(QStringLiteral("quran-ayah-card"));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(20, 20, 20, 20);
    cardColumn->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(0);
    _ayahNumber = StyledText::label(ayahNumberText(_state), quranStyle(cardInk, 10, 16), {}, QStringLiteral("quran-ayah-number"));
    head->addWidget(_ayahNumber);
    head->addStretch(1);
    head->addWidget(new QuranIconButton(QStringLiteral("flag"), QStringLiteral("Daily reading goal"), _actions.dailyGoal,
        { .iconColor = c.textSecondary, .size = 32, .iconSize = 18,
            .iconFile = GlyphIcon::assetPath(Glyph::named(QStringLiteral("flag")), GlyphStyle::regular) },
        card));
    head->addWidget(new QuranIconButton(QStringLiteral("bookmark"),
        _state.bookmarked ? QStringLiteral("Edit bookmark") : QStringLiteral("Bookmark ayah"), _actions.bookmark,
        { .iconColor = _state.bookmarked ? accent : cardInk, .size = 32, .iconSize = 18, .selected = _state.bookmarked },
        card));
    cardColumn->addLayout(head);

    _arabic = new QLabel(card);
    _arabic->setObjectName(QStringLiteral("quran-ayah-arabic"));
    // Rich text is needed for the right-to-left wrapper that arabicHtml adds; the verse itself is
    // escaped there and cannot act as markup.
    _arabic->setTextFormat(Qt::RichText);
    _arabic->setWordWrap(true);
    _arabic->setAlignment(Qt::AlignCenter);
    _arabic->setLayoutDirection(Qt::RightToLeft);
    _arabic->setFont(arabicFont(_state));
    QPalette ink = _arabic->palette();
    ink.setColor(QPalette::WindowText, cardInk);
    _arabic->setPalette(ink);
    _arabic->setText(arabicHtml(_state.verse));
    _arabic->setMinimumHeight(arabicMinimumHeight(_state.verse));
    cardColumn->addWidget(_arabic);

    auto* tools = new QHBoxLayout;
    tools->setSpacing(0);
    // Without recitation the panel gets no action and is also disabled, with a tooltip that gives
    // the reason. It is disabled as well when recitation is available but no listen action was
    // supplied.
    auto* listen = new FocusTapPanel(QColor(Qt::transparent), _state.recitationAvailable ? _actions.listen : nullptr, card);
    listen->setObjectName(QStringLiteral("quran-listen-ayah"));
    listen->setAccessibleName(QStringLiteral("Listen to ayah"));
    listen->setFixedHeight(44);
    listen->setEnabled(_state.recitationAvailable && static_cast<bool>(_actions.listen));
    if (!_state.recitationAvailable)
        listen->setToolTip(listenUnavailableReason);
    auto* listenRow = new QHBoxLayout(listen);
    listenRow->setContentsMargins(0, 0, 0, 0);
    listenRow->setSpacing(6);
    // Reads the enabled state set just above, so it has to come after it; a disabled panel draws
    // its icon and text at 40 % opacity.
    const QColor listenInk = listen->isEnabled() ? accent : focusAlpha(accent, 0.4);
    listenRow->addWidget(new QuranIcon(QStringLiteral("play"), 20, listenInk, listen));
    listenRow->addWidget(StyledText::label(QStringLiteral("Listen to ayah"), quranStyle(listenInk, 12, 18)));
    listenRow->addStretch(1);
    tools->addWidget(listen, 1);
    // The label, the tint and the selected mark all follow the repeating flag, which is why
    // _refreshAyah asks for a rebuild when it changes.
    tools->addWidget(new QuranIconButton(QStringLiteral("repeat"),
        _state.repeating ? QStringLiteral("Stop repeating ayah") : QStringLiteral("Repeat ayah"),
        _state.recitationAvailable ? _actions.repeat : nullptr,
        { .iconColor = accent, .background = _state.repeating ? std::optional(focusAlpha(accent, 0.12)) : std::nullopt,
            .size = 44, .selected = _state.repeating },
        card));
    tools->addWidget(new QuranIconButton(QStringLiteral("more"), QStringLiteral("Ayah actions"), _actions.ayahActions,
        { .iconColor = cardInk, .size = 44 }, card));
    cardColumn->addLayout(tools);
    column->addWidget(card);

    // The old labels go away with the old content. Without this reset a hidden translation would
    // leave pointers to deleted widgets, which _refreshAyah would then write to.
    _translationCaption = nullptr;
    _translation = nullptr;
    if (_state.showTranslation) {
        column->addSpacing(16);
        _translationCaption = StyledText::label(_state.translationLabel.toUpper(), quranStyle(c.textSecondary, 10, 16), {},
            QStringLiteral("quran-translation-label"));
        column->addWidget(_translationCaption);
        column->addSpacing(8);
        _translation = StyledText::label(_state.verse.translation.value_or(noTranslationText), translationStyle(c, longAyah), {},
            QStringLiteral("quran-translation"), true);
        // Plain text shows any markup in a translation as it is written. It also covers the later
        // setText calls in _refreshAyah, since the format stays on the label.
        _translation->setTextFormat(Qt::PlainText);
        _translation->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(_translation);
    }
    if (_state.wordByWord) {
        column->addSpacing(16);
        auto* explore = new FocusTapPanel(c.backgroundCard, _actions.exploreWords, content);
        explore->setObjectName(QStringLiteral("quran-explore-words"));
        explore->setAccessibleName(QStringLiteral("Explore word by word"));
        explore->setMinimumHeight(44);
        auto* row = new QHBoxLayout(explore);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(8);
        row->addWidget(new QuranIcon(QStringLiteral("book"), 18, c.textSecondary, explore));
        row->addWidget(StyledText::label(QStringLiteral("Explore word by word"), quranStyle(c.textSecondary, 12, 18)), 1);
        row->addWidget(new QuranIcon(QStringLiteral("next"), 16, c.textSecondary, explore));
        column->addWidget(explore);
    }
    if (_state.error) {
        column->addSpacing(12);
        QLabel* error = StyledText::label(*_state.error, quranStyle(c.error, 12), {}, QStringLiteral("quran-focus-error"), true);
        error->setTextFormat(Qt::PlainText);
        column->addWidget(error);
    }
    // The scroll area stretches its content to the viewport; this takes up the spare height, so a
    // short ayah stays at the top with its spacing unchanged.
    column->addStretch(1);
    return content;
}

// Builds the player and the reading buttons for the present state. Disabled steps are expressed by
// passing no action, so a change of busy or hasPrevious needs new buttons, which sameControls
// triggers.
QWidget* QuranFocusView::_controls()
{
    const QuranPalette palette = QuranPalette::of(this);
    const AppThemeColors& c = palette.colors;
    auto* controls = new QWidget(this);
    auto* column = new QVBoxLayout(controls);
    column->setContentsMargins(24, 8, 24, 12);
    column->setSpacing(12);
    if (_state.recitationAvailable) {
        column->addWidget(new QuranMiniPlayer({ .title = _state.reciterName,
            .subtitle = QStringLiteral("%1 · Ayah %2").arg(_state.title).arg(_state.verse.verseNumber),
            .playing = _state.playing,
            .loading = _state.loading,
            .playPause = _actions.playPause,
            .chooseReciter = _actions.chooseReciter,
            .open = _actions.openFullPlayer }, controls));
    } else {
        // Without recitation a substitute player takes the place of the normal one and still
        // offers the choice of reciter.
        column->addWidget(QuranMiniPlayer::unavailable(_actions.chooseReciter, controls));
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    // Going back needs an action, an earlier ayah and no work in progress; if one of them is
    // missing, the button gets no action.
    const bool canGoBack = _actions.previous && _state.hasPrevious && !_state.busy;
    row->addWidget(new QuranIconButton(QStringLiteral("back"), QStringLiteral("Previous ayah"),
        canGoBack ? _actions.previous : nullptr, { .background = c.backgroundCard, .size = 52 }, controls));
    // The next button keeps its action and is told about the busy state through its own flag,
    // whereas the finish button below loses its action while busy.
    auto* next = new QuranButton(QStringLiteral("Read & next"), _actions.readNext, false, _state.busy, controls);
    next->setObjectName(QStringLiteral("quran-read-next"));
    row->addWidget(next, 1);
    column->addLayout(row);
    auto* finish = new QuranButton(QStringLiteral("Finish session"), _state.busy ? nullptr : _actions.finish, true, false, controls);
    finish->setObjectName(QStringLiteral("quran-finish-session"));
    column->addWidget(finish);
    return controls;
}
