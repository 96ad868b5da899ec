/*
 * Shows Quran study material: a two-tab page of topics and tajweed rules, and a page of the ayat
 * behind one topic. Constructors put up a loading view or an empty body, then a queued call adds
 * the header and starts the loading coroutines, which swap in the finished widgets. After a wait,
 * these check a QPointer to the screen before touching it. Tapping a topic without visible
 * children pushes its verse ids to the second page. Both pages play audio through a toggle
 * coroutine that raises _playGeneration, so an overtaken preparation drops out, and both report
 * the loading and playing ids to their buttons.
 */
#include "ui/features/quran/views/study/quran_study_screens.h"

#include "app/service_locator.h"
#include "data/repositories/quran_reading_repository.h"
#include "data/repositories/quran_repository.h"
#include "data/services/quran_audio_player.h"
#include "data/services/quran_ayah_clip.h"
#include "data/services/quran_reference_service.h"
#include "data/services/quran_service_settings.h"
#include "data/services/app_log.h"
#include "engine/asset_bundle.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "platform/audio/audio_player.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_list_tile.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/wrap_layout.h"
#include "ui/features/quran/views/widgets/quran_kit.h"
#include "utils/count_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Each card's audio button shows whether its recording is being prepared, plays, or neither.
void showStudyAudio(const QHash<QString, QPointer<StudyAudioButton>>& buttons, const std::optional<QString>& loading,
    const std::optional<QString>& playing)
{
    // An empty optional compares unequal to any key, so passing two empty ones sets the buttons to
    // idle. Loading is tested first and wins if an id is in both. The pointers become null when a
    // card is deleted, hence the check inside the loop.
    for (auto it = buttons.begin(); it != buttons.end(); ++it)
        if (it.value())
            it.value()->setState(it.key() == loading ? StudyAudioState::loading
                    : it.key() == playing            ? StudyAudioState::playing
                                                     : StudyAudioState::idle);
}

QLabel* studyLabel(const QString& text, const TextStyle& style, bool wrap = true)
{
    auto* label = new QLabel(text);
    // Without this QLabel guesses the format, and text that looks like markup would be rendered
    // instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    label->setFont(style.font());
    // An invalid colour leaves the label with the colour it inherits from its parent.
    if (style.color.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, style.color);
        label->setPalette(palette);
    }
    return label;
}

QLabel* arabicLabel(const QString& text, double size, const QColor& color)
{
    QLabel* label = studyLabel(text, TextStyle { AppFonts::tanzilHafs, size, 400, 2.0, std::nullopt, color });
    // Qt mirrors AlignRight in a right-to-left widget, which would push the text to the left edge.
    // AlignAbsolute keeps it on the right despite the direction set next.
    label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    label->setLayoutDirection(Qt::RightToLeft);
    return label;
}

// A rounded card on the theme's card colour.
class StudyCard final : public QWidget {
public:
    // The colours are fixed at construction, so a card shows a changed theme only once it is built
    // anew.
    explicit StudyCard(QColor fill, QColor border) : _fill(std::move(fill)), _border(std::move(border)) { }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(_border, 1));
        painter.setBrush(_fill);
        // The one-pixel pen is centred on the path, so the half-pixel inset keeps the border
        // inside the widget. At a width of 100 the path runs from 0.5 to 99.5 and the stroke
        // covers 0 to 100.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }

private:
    QColor _fill;
    QColor _border;
};

StudyCard* card(const QuranPalette& palette)
{
    return new StudyCard(palette.colors.backgroundCard, palette.border());
}

QWidget* centredLoading()
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    column->addWidget(new AppLoadingView, 0, Qt::AlignCenter);
    column->addStretch(1);
    return box;
}

// The back action looks up the navigator when tapped, not when the header is built, and does
// nothing if the screen is gone or stands in no navigator.
QuranHeader* studyHeader(QWidget* screen, const QString& title)
{
    QPointer<QWidget> self(screen);
    return new QuranHeader(title, [self] {
        if (self)
            if (Navigator* navigator = Navigator::of(self))
                navigator->maybePop();
    });
}

// Empties the layout but keeps it for refilling. Widgets go through deleteLater because the call
// can come from a signal of one of them: the "Try again" button triggers reload, which clears the
// very view that holds the button.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        else if (QLayout* inner = item->layout())
            clearLayout(inner);
        // takeAt hands ownership of the item to the caller. A nested layout is its own item, so
        // this also frees it once the recursion has emptied it.
        delete item;
    }
}

QWidget* studyDivider(const QuranPalette& palette)
{
    auto* line = new QWidget;
    line->setFixedHeight(1);
    // A plain QWidget paints no background of its own when it has a parent; with this on, the
    // Window colour set below becomes the visible line.
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, palette.border());
    line->setPalette(colours);
    return line;
}

} // namespace

StudyAudioButton::StudyAudioButton(QString playTip, QString stopTip, QWidget* parent)
    : QAbstractButton(parent)
    , _playTip(std::move(playTip))
    , _stopTip(std::move(stopTip))
{
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setToolTip(_playTip);
    setAccessibleName(_playTip);
    _turn.setInterval(16);
    connect(&_turn, &QTimer::timeout, this, [this] {
        // The phase stays within 0 to 1, wrapping from 0.99 to 0.01. At 0.02 a tick and 16 ms
        // between ticks, a full cycle takes 50 ticks, about 0.8 seconds.
        _phase = std::fmod(_phase + 0.02, 1.0);
        update();
    });
}

// Sets tooltip and accessible name together, so both describe what a tap will do. It overwrites
// any tooltip set from outside, which matters for buttons that explain why they are disabled.
void StudyAudioButton::setState(StudyAudioState state)
{
    _state = state;
    // While it loads the tap still cancels: the tooltip says play, as the icon did.
    const QString tip = state == StudyAudioState::playing ? _stopTip : _playTip;
    setToolTip(tip);
    setAccessibleName(tip);
    // The timer runs only while loading, so buttons in the other states cause no repeated
    // repaints.
    if (state == StudyAudioState::loading)
        _turn.start();
    else
        _turn.stop();
    update();
}

void StudyAudioButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QuranPalette palette = QuranPalette::of(this);
    QColor ink = palette.colors.primary;
    if (!isEnabled())
        ink = palette.colors.textSecondary;
    painter.setPen(Qt::NoPen);
    // Pressing doubles the opacity of the disc from 0.1 to 0.2, which is the only pressed feedback
    // drawn here.
    painter.setBrush(ColorUtils::withAlpha(ink, isDown() ? 0.2 : 0.1));
    painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    const QRectF icon = QRectF(rect()).adjusted(11, 11, -11, -11);
    if (_state == StudyAudioState::loading) {
        Painting::spinner(painter, icon, ink, 2, _phase);
        return;
    }
    // The opacity is lowered after the disc is drawn, so only the glyph of a disabled button fades
    // further.
    if (!isEnabled())
        painter.setOpacity(0.5);
    GlyphIcon::paint(painter, icon, Glyph::named(_state == StudyAudioState::playing ? QStringLiteral("stop") : QStringLiteral("play")),
        GlyphStyle::fill, ink);
}

QString QuranReferenceScreen::searchHint(int topicCount)
{
    return QStringLiteral("Search %1 Quran topics").arg(topicCount);
}

// Builds the tab bar and two placeholder pages only. The theme colours taken here are provisional,
// and _applyTheme takes them again once the screen is in its route.
QuranReferenceScreen::QuranReferenceScreen(QWidget* parent)
    : QWidget(parent)
    , _service(sl.get<QuranReferenceService>())
{
    setObjectName(QStringLiteral("QuranReferenceScreen"));
    setAutoFillBackground(true);
    const QuranPalette palette = QuranPalette::of(this);
    QPalette background = this->palette();
    background.setColor(QPalette::Window, palette.colors.background);
    setPalette(background);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(16, 0, 16, 0);
    for (const QString& name : { QStringLiteral("Topics"), QStringLiteral("Tajweed") }) {
        auto* tab = new QPushButton(name);
        tab->setCheckable(true);
        tab->setFlat(true);
        tab->setCursor(Qt::PointingHandCursor);
        tab->setFont(quranStyle(palette.colors.textPrimary, 14, std::nullopt, 600).font());
        // Taken before the append, so the first tab gets 0 and the second 1. These numbers must
        // match the order in which the pages are added to _tabs below.
        const int index = int(_tabButtons.size());
        connect(tab, &QPushButton::clicked, this, [this, index] { showTab(index); });
        _tabButtons.append(tab);
        tabRow->addWidget(tab, 1);
    }
    column->addLayout(tabRow);
    _tabs = new QStackedWidget(this);
    _topicsPage = new QWidget;
    _rulesPage = new QWidget;
    (new QVBoxLayout(_topicsPage))->addWidget(centredLoading());
    (new QVBoxLayout(_rulesPage))->addWidget(centredLoading());
    _tabs->addWidget(_topicsPage);
    _tabs->addWidget(_rulesPage);
    column->addWidget(_tabs, 1);
    // Must come after the pages and buttons exist, because showTab touches both.
    showTab(0);
    // Loaded once the screen stands in its route, so the theme is known when the rows are built.
    QPointer<QuranReferenceScreen> self(this);
    QMetaObject::invokeMethod(this, [self] {
        if (!self)
            return;
        self->_applyTheme();
        detached(self->_loadTopics(), QStringLiteral("quran topics"));
        detached(self->_loadRules(), QStringLiteral("tajweed rules"));
    }, Qt::QueuedConnection);
}

QuranReferenceScreen::~QuranReferenceScreen()
{
    // A load in flight ends quietly.
    ++_playGeneration;
    // A suspended toggleRule holds its own reference to the player, so dropping the member alone
    // would not end the sound.
    if (_rulePlayer)
        _rulePlayer->stop();
}

// Meant to run once per screen, since another call would insert a second header above the tabs.
void QuranReferenceScreen::_applyTheme()
{
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, studyHeader(this, QStringLiteral("Quran study")));
    QPalette background = palette();
    background.setColor(QPalette::Window, QuranPalette::of(this).colors.background);
    setPalette(background);
    showTab(currentTab());
}

// Selects the page and restyles both buttons from the current palette. Because the colours are
// written into the style sheets as text, _applyTheme calls this again with the same index to
// refresh them.
void QuranReferenceScreen::showTab(int index)
{
    _tabs->setCurrentIndex(index);
    const QuranPalette palette = QuranPalette::of(this);
    for (int i = 0; i < _tabButtons.size(); ++i) {
        auto* tab = static_cast<QPushButton*>(_tabButtons[i]);
        // A click flips a checkable button, so tapping the tab already open would uncheck it.
        // Setting the state from the index puts that right.
        tab->setChecked(i == index);
        tab->setStyleSheet(QStringLiteral("QPushButton { border: none; border-bottom: 2px solid %1; color: %2; padding: 8px; }")
                               .arg(i == index ? palette.colors.primary.name() : QStringLiteral("transparent"),
                                   (i == index ? palette.colors.textPrimary : palette.colors.textSecondary).name()));
    }
}

int QuranReferenceScreen::currentTab() const { return _tabs->currentIndex(); }

QCoro::Task<> QuranReferenceScreen::_loadTopics()
{
    QPointer<QuranReferenceScreen> self(this);
    // The local copy keeps the service alive while the coroutine waits, even if the screen and its
    // member are destroyed meanwhile.
    const std::shared_ptr<QuranReferenceService> service = _service;
    std::shared_ptr<const QuranTopicTree> tree;
    try {
        tree = co_await service->topicTree();
    } catch (...) {
        co_return; // the tab keeps its progress indicator; the next visit tries again
    }
    // Members may be read only after this check, since the screen can be closed during the wait.
    if (!self)
        co_return;
    _tree = tree;
    clearLayout(_topicsPage->layout());
    auto* layout = static_cast<QVBoxLayout*>(_topicsPage->layout());
    layout->setContentsMargins(16, 0, 16, 0);
    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("quran-topic-search"));
    _search->setPlaceholderText(searchHint(int(tree->topics().size())));
    _search->setClearButtonEnabled(true);
    _search->addAction(QIcon(quranIconPath(QStringLiteral("book"))), QLineEdit::LeadingPosition);
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        _query = text;
        // The whole list is rebuilt on each change of the text. Open and closed branches survive
        // this because _expanded lives outside the widgets.
        _rebuildTopics();
    });
    layout->addWidget(_search);
    auto* list = new QWidget;
    _topicList = new QVBoxLayout(list);
    _topicList->setContentsMargins(0, 8, 0, 16);
    _topicList->setSpacing(10);
    layout->addWidget(transparentScrollArea(list), 1);
    _rebuildTopics();
}

// Once the search field exists, its textChanged signal carries the query to the list. Before that
// the query waits in _query, where the first _rebuildTopics after loading picks it up.
void QuranReferenceScreen::setQuery(const QString& query)
{
    if (_search)
        _search->setText(query);
    else
        _query = query;
}

QStringList QuranReferenceScreen::shownRoots() const { return _shownRoots; }

void QuranReferenceScreen::_rebuildTopics()
{
    // Until the topics have loaded there is neither a tree to read nor a list to fill, so early
    // calls do nothing.
    if (!_tree || !_topicList)
        return;
    clearLayout(_topicList);
    _shownRoots.clear();
    // The query is trimmed and lowered here once, so "  Mercy " searches as "mercy". _topicNode
    // relies on this, as it lowers only the topic name before comparing.
    const QString query = _query.trimmed().toLower();
    const QuranPalette palette = QuranPalette::of(this);
    for (const QuranTopic& root : _tree->roots()) {
        if (!_tree->branchMatches(root, query))
            continue;
        _shownRoots << root.name;
        StudyCard* box = card(palette);
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(4, 4, 4, 4);
        inner->addWidget(_topicNode(root, query, true, false));
        _topicList->addWidget(box);
    }
    // clearLayout removed the previous stretch too, so it is added again to keep a short list at
    // the top.
    _topicList->addStretch(1);
}

// Builds the row for one topic and calls itself for the children to show. The query must already
// be lowered; showEntireBranch tells that a topic above matched by its own name.
QWidget* QuranReferenceScreen::_topicNode(const QuranTopic& topic, const QString& query, bool isRoot, bool showEntireBranch)
{
    const QuranPalette palette = QuranPalette::of(this);
    // If the query is in this name, or a topic above matched, the whole branch below stays. With
    // the query "prayer", a child "Times" under "Prayer" is kept although its own name does not
    // match. Otherwise only children accepted by branchMatches remain.
    const bool matchesHere = (!query.isEmpty() && topic.name.toLower().contains(query)) || showEntireBranch;
    QList<QuranTopic> visible;
    for (const QuranTopic& child : _tree->childrenOf(topic))
        if (matchesHere || _tree->branchMatches(child, query))
            visible.append(child);
    const QList<int> ids = _tree->verseIdsFor(topic);
    const int weight = isRoot ? 600 : visible.isEmpty() ? 400 : 500;
    auto* node = new QWidget;
    node->setObjectName(QStringLiteral("quran-topic-") + QString::number(topic.id));
    auto* column = new QVBoxLayout(node);
    column->setContentsMargins(isRoot ? 8 : 16, 4, 8, 4);
    column->setSpacing(2);
    auto* row = new QPushButton;
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; }"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(8, 6, 8, 6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(studyLabel(topic.name, quranStyle(palette.colors.textPrimary, isRoot ? 16 : 14, std::nullopt, weight), false));
    texts->addWidget(studyLabel(countText(ids.size(), QStringLiteral("ayah"), QStringLiteral("ayat")), quranStyle(palette.colors.textSecondary, 12, std::nullopt, 400), false));
    rowLayout->addLayout(texts, 1);
    // A QPushButton takes its size from its own text and icon, not from a layout placed inside it,
    // so room for the two lines of text must be set by hand.
    row->setMinimumHeight(isRoot ? 52 : 46);
    column->addWidget(row);
    // What counts is the children left after filtering, so a topic whose children are all filtered
    // out acts as a leaf. Leaf rows open the verse page, while rows with visible children only
    // fold and unfold.
    if (visible.isEmpty()) {
        rowLayout->addWidget(studyLabel(QStringLiteral("›"), quranStyle(palette.colors.textSecondary, 20), false));
        // Without verse ids there would be nothing to list, so the row cannot be tapped.
        row->setEnabled(!ids.isEmpty());
        // The topic and its ids are copied into the handler, because the reference passed in need
        // not outlive this call.
        connect(row, &QPushButton::clicked, this, [this, topic, ids] { showTopic(topic, ids); });
        return node;
    }
    // The query is part of the key, so folding is remembered per search. Topic 12 uses
    // "quran-topic-12-mercy" while searching for "mercy" and "quran-topic-12-" without a query,
    // and closing it in one leaves the other alone.
    const QString key = QStringLiteral("quran-topic-%1-%2").arg(topic.id).arg(query);
    // A branch not yet toggled starts open during a search, to expose the matches, and closed
    // otherwise.
    const bool expanded = _expanded.value(key, !query.isEmpty());
    auto* chevron = studyLabel(expanded ? QStringLiteral("˅") : QStringLiteral("›"), quranStyle(palette.colors.textSecondary, 18), false);
    rowLayout->addWidget(chevron);
    auto* children = new QWidget;
    auto* childColumn = new QVBoxLayout(children);
    childColumn->setContentsMargins(0, 0, 0, 0);
    childColumn->setSpacing(0);
    for (const QuranTopic& child : visible)
        childColumn->addWidget(_topicNode(child, query, false, matchesHere));
    children->setVisible(expanded);
    column->addWidget(children);
    connect(row, &QPushButton::clicked, this, [this, key, children, chevron] {
        // isVisible is also false when a widget further up is hidden, but a row can be tapped only
        // while it is on screen, so here it reflects this branch's own state.
        const bool open = !children->isVisible();
        _expanded.insert(key, open);
        children->setVisible(open);
        chevron->setText(open ? QStringLiteral("˅") : QStringLiteral("›"));
    });
    return node;
}

void QuranReferenceScreen::showTopic(const QuranTopic& topic, const QList<int>& ids)
{
    // Without a navigator the tap has no effect. The push is detached because nothing here waits
    // for the page to close.
    if (Navigator* navigator = Navigator::of(this))
        detached(navigator->push(Route::page(new QuranTopicVersesScreen(topic.name, ids), { QStringLiteral("QuranTopicVersesScreen"), {} })),
            QStringLiteral("topic verses"));
}

// Replaces the placeholder with one card per rule. If the service fails, the tab keeps its
// progress indicator, as the topics tab does.
QCoro::Task<> QuranReferenceScreen::_loadRules()
{
    QPointer<QuranReferenceScreen> self(this);
    const std::shared_ptr<QuranReferenceService> service = _service;
    QList<TajweedRule> rules;
    try {
        rules = co_await service->tajweedRules();
    } catch (...) {
        co_return;
    }
    if (!self)
        co_return;
    _rulesReady = true;
    clearLayout(_rulesPage->layout());
    const QuranPalette palette = QuranPalette::of(this);
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(12);
    for (const TajweedRule& rule : rules) {
        StudyCard* box = card(palette);
        box->setObjectName(QStringLiteral("tajweed-") + rule.id);
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(16, 14, 16, 14);
        inner->setSpacing(8);
        auto* top = new QHBoxLayout;
        top->addWidget(studyLabel(rule.name + QStringLiteral(" · ") + rule.subtitle,
            quranStyle(palette.colors.textPrimary, 15, std::nullopt, 600)), 1);
        // A rule whose recording is not shipped has no play button.
        const bool recording = ruleHasRecording(rule);
        if (recording) {
            auto* play = new StudyAudioButton(QStringLiteral("Play example audio"), QStringLiteral("Stop example audio"));
            play->setObjectName(QStringLiteral("tajweed-play-") + rule.id);
            QPointer<QuranReferenceScreen> self(this);
            connect(play, &QAbstractButton::clicked, this, [self, rule] {
                if (self)
                    detached(self->toggleRule(rule), QStringLiteral("tajweed example"));
            });
            // Keyed by rule id, the same id that toggleRule reports, so that _setRuleAudio can
            // find the button.
            _ruleButtons.insert(rule.id, play);
            top->addWidget(play);
        }
        inner->addLayout(top);
        inner->addWidget(studyLabel(rule.description, quranStyle(palette.colors.textSecondary, 13, std::nullopt, 400)));
        inner->addWidget(studyDivider(palette));
        inner->addWidget(arabicLabel(rule.exampleAyah, 22, palette.colors.textPrimary));
        const QString reference = recording ? rule.exampleReference + QStringLiteral(" · Audio available offline") : rule.exampleReference;
        inner->addWidget(studyLabel(reference, quranStyle(palette.colors.textSecondary, 12, std::nullopt, 500)));
        column->addWidget(box);
    }
    column->addStretch(1);
    _rulesPage->layout()->addWidget(transparentScrollArea(list));
    // The buttons are new, so the current audio state has to be passed to them.
    _setRuleAudio(_loadingRuleId, _playingRuleId);
}

bool QuranReferenceScreen::ruleHasRecording(const TajweedRule& rule)
{
    if (!rule.hasRecording())
        return false;
    try {
        // The path itself is not needed here: filePath throws AssetLoadError when the asset cannot
        // be resolved, and that is the answer. Other exceptions pass on to the caller.
        AssetBundle::instance().filePath(quranTajweedAudioAsset(rule.audioAsset));
        return true;
    } catch (const AssetLoadError&) {
        return false;
    }
}

// The arguments are taken by value, so _loadRules can pass the two members themselves to refresh
// the buttons without the moves below disturbing them.
void QuranReferenceScreen::_setRuleAudio(std::optional<QString> loading, std::optional<QString> playing)
{
    _loadingRuleId = std::move(loading);
    _playingRuleId = std::move(playing);
    showStudyAudio(_ruleButtons, _loadingRuleId, _playingRuleId);
}

// A tap on the rule that is loading or playing stops it; a tap on another replaces it. The rule is
// passed by value because the coroutine may go on after the caller's copy is gone.
QCoro::Task<> QuranReferenceScreen::toggleRule(TajweedRule rule)
{
    if (_loadingRuleId == rule.id || _playingRuleId == rule.id) {
        ++_playGeneration;
        if (_rulePlayer)
            _rulePlayer->stop();
        _setRuleAudio(std::nullopt, std::nullopt);
        co_return;
    }
    // If rule A starts as 1 and rule B is tapped while A still loads, the counter becomes 2. A
    // then wakes holding 1, sees the difference and leaves without touching B's state.
    const int generation = ++_playGeneration;
    if (!_rulePlayer) {
        _rulePlayer = sl.get<AudioPlayer>();
        connect(_rulePlayer.get(), &AudioPlayer::stateChanged, this, [this](AudioPlayerState state) {
            // While a rule is loading _playingRuleId is empty, so a late completion from the
            // previous example cannot clear the new loading mark.
            if (_playingRuleId && state.processingState == AudioProcessingState::completed)
                _setRuleAudio(std::nullopt, std::nullopt);
        });
    }
    // Keeps the player alive across the wait if the screen is destroyed.
    const std::shared_ptr<AudioPlayer> player = _rulePlayer;
    player->stop();
    const QPointer<QuranReferenceScreen> self(this);
    _setRuleAudio(rule.id, std::nullopt);
    try {
        const QString path = AssetBundle::instance().filePath(quranTajweedAudioAsset(rule.audioAsset));
        const QList<QUrl> items { QUrl::fromLocalFile(path) };
        auto loading = player->setPlaylist(items);
        co_await loading;
        // The screen is tested first, since _playGeneration can be read only while it exists.
        if (!self || _playGeneration != generation)
            co_return;
        // Marked before play is called, because the completion handler resets the button only when
        // _playingRuleId is set.
        _setRuleAudio(std::nullopt, rule.id);
        player->play();
    } catch (...) {
        // Logged even for an overtaken attempt, whereas the buttons and the message change only if
        // this attempt is still the current one.
        consolePrint(QStringLiteral("Tajweed example failed: ") + GuardedZone::describe(std::current_exception()));
        if (!self || _playGeneration != generation)
            co_return;
        _setRuleAudio(std::nullopt, std::nullopt);
        SnackBar::dismiss();
        SnackBar::show(self, rulePlayFailedText);
    }
}

QuranTopicVersesScreen::QuranTopicVersesScreen(QString topicName, QList<int> verseIds, QWidget* parent)
    : QWidget(parent)
    , _topicName(std::move(topicName))
    , _verseIds(std::move(verseIds))
{
    setObjectName(QStringLiteral("QuranTopicVersesScreen"));
    setAutoFillBackground(true);
    const QuranPalette palette = QuranPalette::of(this);
    QPalette background = this->palette();
    background.setColor(QPalette::Window, palette.colors.background);
    setPalette(background);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Only this inner holder is emptied and refilled by reload, so the header inserted above it
    // later stays in place.
    auto* holder = new QWidget;
    _body = new QVBoxLayout(holder);
    _body->setContentsMargins(0, 0, 0, 0);
    column->addWidget(holder, 1);
    QPointer<QuranTopicVersesScreen> self(this);
    QMetaObject::invokeMethod(this, [self] {
        if (!self)
            return;
        QPalette background = self->palette();
        background.setColor(QPalette::Window, QuranPalette::of(self).colors.background);
        self->setPalette(background);
        QuranHeader* header = studyHeader(self, self->_topicName);
        header->titleLabel()->setWordWrap(false);
        static_cast<QVBoxLayout*>(self->layout())->insertWidget(0, header);
        self->reload();
    }, Qt::QueuedConnection);
}

// Serves both the first load and "Try again": it resets the flags, shows the progress view and
// starts _load without waiting for it.
void QuranTopicVersesScreen::reload()
{
    _loading = true;
    _failed = false;
    clearLayout(_body);
    _body->addWidget(centredLoading());
    detached(_load(), QStringLiteral("topic verses"));
}

QuranTopicVersesScreen::~QuranTopicVersesScreen()
{
    // A preparation in flight ends quietly.
    ++_playGeneration;
    if (_player)
        _player->stop();
}

QCoro::Task<> QuranTopicVersesScreen::_load()
{
    QPointer<QuranTopicVersesScreen> self(this);
    const std::shared_ptr<QuranRepository> repository = sl.get<QuranRepository>();
    QList<QuranVerse> verses;
    QHash<int, QString> names;
    try {
        verses = co_await repository->fetchVersesWithTranslationByIds(_verseIds);
        // The surah names are fetched in the same try block, so a failure here shows the failure
        // view even if the verses have arrived.
        for (const Surah& surah : co_await repository->fetchSurahList())
            names.insert(surah.id, surah.nameSimple);
    } catch (...) {
        if (self)
            _showFailure();
        co_return;
    }
    if (!self)
        co_return;
    // The same rule as the readers: any recitation source set up here can play an ayah.
    _showVerses(verses, names, repository->settings().hasRecitationSource());
}

void QuranTopicVersesScreen::_showFailure()
{
    _loading = false;
    _failed = true;
    clearLayout(_body);
    const QuranPalette palette = QuranPalette::of(this);
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    column->addWidget(new QuranIcon(QStringLiteral("book"), 40, palette.colors.textSecondary), 0, Qt::AlignCenter);
    QLabel* text = studyLabel(QStringLiteral("Unable to load these ayat"), quranStyle(palette.colors.textPrimary, 15, std::nullopt, 600));
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto* retry = new QPushButton(QStringLiteral("Try again"));
    retry->setFlat(true);
    connect(retry, &QPushButton::clicked, this, &QuranTopicVersesScreen::reload);
    column->addWidget(retry, 0, Qt::AlignCenter);
    column->addStretch(1);
    _body->addWidget(box);
}

void QuranTopicVersesScreen::_showVerses(const QList<QuranVerse>& verses, const QHash<int, QString>& names, bool recitation)
{
    _loading = false;
    _shown = 0;
    // The buttons registered by an earlier build go away with their cards, so the map is started
    // afresh before new ones are added.
    _verseButtons.clear();
    clearLayout(_body);
    const QuranPalette palette = QuranPalette::of(this);
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(12);
    // The header counts the ayat found, not the ids asked for.
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("topic-verses-header"));
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(4, 4, 4, 0);
    headerColumn->setSpacing(2);
    headerColumn->addWidget(studyLabel(_topicName + QStringLiteral(" · ") + countText(verses.size(), QStringLiteral("ayah"), QStringLiteral("ayat")),
        quranStyle(palette.colors.textPrimary, 17, std::nullopt, 600)));
    // Without a recitation address the line says so instead of inviting a tap.
    headerColumn->addWidget(studyLabel(recitation ? playHint : unavailableReason,
        quranStyle(palette.colors.textSecondary, 12, std::nullopt, 400)));
    column->addWidget(header);
    for (const QuranVerse& verse : verses) {
        // A surah absent from the list is named by its number, for example "Surah 2".
        const QString surahName = names.value(verse.chapterNumber(), QStringLiteral("Surah %1").arg(verse.chapterNumber()));
        column->addWidget(_ayahCard(verse, surahName, recitation));
        ++_shown;
    }
    column->addStretch(1);
    _body->addWidget(transparentScrollArea(list));
    _setVerseAudio(_loadingVerseKey, _playingVerseKey);
}

// Builds one card: reference and play button, the words with their meanings, then the translation.
QWidget* QuranTopicVersesScreen::_ayahCard(const QuranVerse& verse, const QString& surahName, bool recitation)
{
    const QuranPalette palette = QuranPalette::of(this);
    StudyCard* box = card(palette);
    box->setObjectName(QStringLiteral("topic-ayah-") + verse.verseKey);
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(16, 12, 16, 12);
    inner->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->addWidget(studyLabel(surahName + QStringLiteral(" · ") + verse.verseKey,
        quranStyle(palette.colors.primary, 13, std::nullopt, 600)), 1);
    auto* play = new StudyAudioButton(QStringLiteral("Play ayah audio"), QStringLiteral("Stop ayah audio"));
    play->setObjectName(QStringLiteral("topic-play-") + verse.verseKey);
    if (recitation) {
        QPointer<QuranTopicVersesScreen> self(this);
        connect(play, &QAbstractButton::clicked, this, [self, key = verse.verseKey] {
            if (self)
                detached(self->toggleVerse(key), QStringLiteral("topic ayah"));
        });
        // Only working buttons are registered. A disabled one stays out of the map, otherwise the
        // next _setVerseAudio would replace its explanation with the play tooltip.
        _verseButtons.insert(verse.verseKey, play);
    } else {
        play->setEnabled(false);
        play->setToolTip(unavailableReason);
    }
    top->addWidget(play);
    inner->addLayout(top);

    // Word by word, right to left: each word over its meaning when the pack has one.
    auto* words = new QWidget;
    words->setObjectName(QStringLiteral("topic-words"));
    words->setLayoutDirection(Qt::RightToLeft);
    auto* flow = new WrapLayout(words, 6, 8);
    for (const QuranWord& word : verse.words) {
        // Entries that isWord does not accept get no cell.
        if (!word.isWord())
            continue;
        auto* cell = new QWidget;
        cell->setMinimumWidth(54);
        auto* cellColumn = new QVBoxLayout(cell);
        cellColumn->setContentsMargins(0, 0, 0, 0);
        cellColumn->setSpacing(0);
        QLabel* arabic = studyLabel(word.tanzilHafsText(), TextStyle { AppFonts::tanzilHafs, 22, 400, 1.8, std::nullopt, palette.colors.textPrimary }, false);
        arabic->setAlignment(Qt::AlignCenter);
        cellColumn->addWidget(arabic);
        if (word.translation && !word.translation->isEmpty()) {
            QLabel* meaning = studyLabel(*word.translation, quranStyle(palette.colors.textSecondary, 11, std::nullopt, 400), false);
            QFont italic = meaning->font();
            italic.setItalic(true);
            meaning->setFont(italic);
            // The cell inherits right-to-left from the words container, which would misplace
            // punctuation in the meaning, so the direction is set back for this label.
            meaning->setLayoutDirection(Qt::LeftToRight);
            meaning->setAlignment(Qt::AlignCenter);
            cellColumn->addWidget(meaning);
        }
        flow->addWidget(cell);
    }
    inner->addWidget(words);
    inner->addWidget(studyDivider(palette));
    QLabel* translation = studyLabel(verse.translation.value_or(QStringLiteral("Translation not available")),
        quranStyle(palette.colors.textSecondary, 13, std::nullopt, 400));
    translation->setObjectName(QStringLiteral("topic-translation"));
    inner->addWidget(translation);
    return box;
}

void QuranTopicVersesScreen::_setVerseAudio(std::optional<QString> loading, std::optional<QString> playing)
{
    _loadingVerseKey = std::move(loading);
    _playingVerseKey = std::move(playing);
    showStudyAudio(_verseButtons, _loadingVerseKey, _playingVerseKey);
}

// Plays one ayah out of its surah's recording: choose a reciter, load the chapter audio unless it
// is already in the player, then play the ayah's time range. Tapping the active ayah stops it, and
// any failure on the way ends in the one catch block.
QCoro::Task<> QuranTopicVersesScreen::toggleVerse(QString verseKey)
{
    if (_loadingVerseKey == verseKey || _playingVerseKey == verseKey) {
        ++_playGeneration;
        if (_player) {
            // Pausing leaves _loadedAudio as it is, so a later tap in the same surah with the same
            // reciter can skip the loading.
            _player->pause();
            _clip->clear();
        }
        _setVerseAudio(std::nullopt, std::nullopt);
        co_return;
    }
    const int generation = ++_playGeneration;
    QPointer<QuranTopicVersesScreen> self(this);
    const std::shared_ptr<QuranRepository> quran = sl.get<QuranRepository>();
    const std::shared_ptr<QuranReadingRepository> reading = sl.get<QuranReadingRepository>();
    if (!_player) {
        _player = sl.get<QuranAudioPlayer>();
        _clip = new QuranAyahClip(_player.get(), this);
        connect(_clip, &QuranAyahClip::ended, this, [this](bool replaying) {
            // When the clip is replaying, the sound goes on and the button must keep its playing
            // state.
            if (!replaying && _playingVerseKey)
                _setVerseAudio(std::nullopt, std::nullopt);
        });
    }
    const std::shared_ptr<QuranAudioPlayer> player = _player;
    // The previous ayah is silenced and its clip cleared before the new one is marked as loading,
    // so the old sound does not run on during the fetches.
    player->pause();
    _clip->clear();
    _setVerseAudio(verseKey, std::nullopt);
    // True while the screen exists and no later tap has come. It is asked again after the waits,
    // because either can change while the coroutine is suspended. The captured locals live in the
    // coroutine's frame and remain valid.
    const auto current = [&] { return self && _playGeneration == generation; };
    try {
        // Both requests are made before either is awaited, so the second does not have to wait for
        // the first to finish.
        auto listing = quran->fetchReciters();
        auto choosing = reading->loadSelectedReciterId();
        const QList<Reciter> reciters = co_await listing;
        const std::optional<int> saved = co_await choosing;
        if (!current())
            co_return;
        std::optional<Reciter> reciter;
        for (const Reciter& candidate : reciters)
            if (candidate.id == saved.value_or(7))
                reciter = candidate;
        if (!reciter && !reciters.isEmpty())
            reciter = reciters.first();
        if (!reciter)
            throw QuranError("No reciter");
        // The part before the colon is the surah: "2:255" gives 2.
        const int chapter = verseKey.section(QLatin1Char(':'), 0, 0).toInt();
        const std::pair<int, int> wanted { reciter->id, chapter };
        // The player holds a whole surah, so going from 2:255 to 2:256 with the same reciter skips
        // this block, while 3:1 or another reciter loads anew. An empty _loadedAudio differs from
        // any pair.
        if (_loadedAudio != wanted) {
            // Cleared before the load and set only after it succeeds, so an attempt that fails or
            // is overtaken leaves no claim about what the player holds.
            _loadedAudio.reset();
            auto fetching = quran->fetchAudioTimings(reciter->id, chapter);
            const ChapterAudioFile audio = co_await fetching;
            if (!current())
                co_return;
            auto loading = player->loadChapterAudio(audio, chapter);
            co_await loading;
            if (!current())
                co_return;
            _loadedAudio = wanted;
        }
        // The timing is read from the player, so the right chapter must be loaded by now.
        const std::optional<VerseTimings> timing = QuranAyahClip::timingOf(*player, verseKey);
        // A range that is empty or reversed, such as 5000 to 5000, cannot be played and is treated
        // like a missing one.
        if (!timing || timing->timestampFrom >= timing->timestampTo)
            throw QuranError("Ayah audio is unavailable.");
        // Set before the clip starts, since the ended handler resets the button only when
        // _playingVerseKey holds a value.
        _setVerseAudio(std::nullopt, verseKey);
        _clip->play(*timing);
    } catch (...) {
        consolePrint(QStringLiteral("Could not play the ayah: ") + GuardedZone::describe(std::current_exception()));
        if (!current())
            co_return;
        // The next tap fetches the surah's timings again.
        _loadedAudio.reset();
        _setVerseAudio(std::nullopt, std::nullopt);
        SnackBar::dismiss();
        SnackBar::show(self, playFailedText);
    }
}
