/*
 * Builds the achievements page: a header with the unlocked count and bar, a row of category tabs,
 * and a body that shows the loading tiles, the error page or the grid. The view model holds the
 * data and the chosen tab, and its changed signal and theme changes both end in _rebuild, which
 * makes header, tabs and cards anew instead of updating them. A resize redoes just the header and
 * the grid. A tapped card hands a copy of its achievement to the detail sheet. The first load, the
 * retry button and the refresh keys all run the view model's load.
 */
#include "ui/features/journey/views/achievements_screen.h"

#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "platform/haptics/haptics.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/max_width_body.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/shimmer_placeholder.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/journey/views/journey_widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

constexpr int kGridSpacing = 12;

// Colours are looked up through the widget at each call, so a rebuild picks up the theme in force.
// Tabs, cards and sheets keep a copy of the colours they were built with and have to be made anew
// to change.
AppThemeColors badgeColors(const QWidget* widget) { return ThemeProvider::of(widget)->colors(); }
QColor goldColor() { return QColor::fromRgba(AchievementsScreen::gold); }

// The achievement's own glyph: its code point in its font family.
void paintBadgeGlyph(QPainter& p, const QRectF& box, const AchievementIcon& icon, const QColor& color)
{
    // An icon without a family of its own falls back to the Material Icons Round font. The pixel
    // size is the height of the box, so the caller sets the glyph's size by how far it insets the
    // disc.
    QFont font(icon.fontFamily.value_or(AppFonts::materialIconsRound));
    font.setPixelSize(qRound(box.height()));
    p.setFont(font);
    p.setPen(color);
    // fromUcs4 takes a whole code point and makes a surrogate pair where one is needed. U+1F3C6,
    // for example, becomes two QChars, which a single QChar could not hold.
    const char32_t codePoint = char32_t(icon.codePoint);
    p.drawText(box, Qt::AlignCenter, QString::fromUcs4(&codePoint, 1));
}

// A stored text shown exactly as stored, never as markup.
QLabel* plainLabel(const QString& text, const TextStyle& style, const QColor& color, const QString& name = {}, bool wrap = false)
{
    // The label starts empty so that the stored text arrives only after the format is plain. A
    // QLabel otherwise guesses the format from the text, and a title with tags in it would be
    // drawn as rich text.
    QLabel* label = StyledText::label(QString(), style, color, name, wrap);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

// The header's gold disc. The 22 px trophy sits centred in the 46 px circle: 12 + 22 + 12 = 46.
class TrophyDisc final : public QWidget {
public:
    TrophyDisc() { setFixedSize(46, 46); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ColorUtils::withAlpha(goldColor(), 0.20));
        p.drawEllipse(QRectF(rect()));
        GlyphIcon::paint(p, QRectF(12, 12, 22, 22), Glyph::named(QStringLiteral("trophy")), GlyphStyle::fill, goldColor());
    }
};

// One tab: its glyph and label, underlined in the primary colour when selected.
class BadgeTab final : public TapArea {
public:
    // The selected state is fixed at construction, so a change of tab shows only once _rebuildTabs
    // has replaced the whole row.
    BadgeTab(const AppThemeColors& colors, const AchievementTab& tab, bool selected, std::function<void()> onTap)
        : TapArea(std::move(onTap))
        , _colors(colors)
        , _tab(tab)
        , _selected(selected)
    {
        setObjectName(QStringLiteral("achievementTab_") + tab.id);
        setAccessibleName(tab.label);
        // The label is measured with the font that paintEvent draws with, and the two must stay
        // the same or the text is cut. A label 60 px wide gives a tab of 108 px; paintEvent then
        // has 108 - 40 = 68 px for it from x = 30, which leaves 8 px spare and a 10 px margin on
        // the right.
        const int textWidth = QFontMetrics(AppTypography::_base(600, 13).font()).horizontalAdvance(tab.label);
        setFixedSize(textWidth + 20 + 28, 44);
    }
    bool isSelected() const { return _selected; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = _selected ? _colors.primary : _colors.textTertiary;
        GlyphIcon::paint(p, QRectF(10, 13, 16, 16), Glyph::named(_tab.glyph), GlyphStyle::regular, ink);
        p.setPen(ink);
        p.setFont(AppTypography::_base(600, 13).font());
        // The text area stops 4 px above the bottom to leave room for the 3 px underline, drawn
        // from y = 40 to 43 in the 44 px tab. The underline takes its x and width from the text,
        // so it does not run under the glyph.
        const QRectF text(30, 0, width() - 40, height() - 4);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, _tab.label);
        if (_selected)
            Painting::roundedBox(p, QRectF(30, height() - 4, text.width(), 3), 1.5, _colors.primary);
    }

private:
    AppThemeColors _colors;
    AchievementTab _tab;
    bool _selected;
};

// A grid card: unlocked in the achievement's colour with the gold badge, locked greyed with its progress.
class BadgeCard final : public TapArea {
public:
    // The constructor lays out the title and the status; the card's background and disc are drawn
    // by paintEvent beneath these child widgets.
    BadgeCard(const AppThemeColors& colors, const Achievement& achievement, std::function<void()> onTap)
        : TapArea(std::move(onTap))
        , _colors(colors)
        , _achievement(achievement)
    {
        setObjectName(QStringLiteral("achievementCard_") + achievement.id);
        setAccessibleName(achievement.title);
        auto* column = new QVBoxLayout(this);
        // The top margin keeps the layout clear of the painted disc, which spans y = 14 to 70, and
        // leaves 8 px before the title. Moving or resizing the disc in paintEvent means changing
        // the 78 here too.
        column->setContentsMargins(12, 78, 12, 12);
        column->setSpacing(8);
        _title = plainLabel(achievement.title, AppTypography::_base(700, 13),
                            achievement.isUnlocked ? colors.textPrimary : colors.textTertiary, QStringLiteral("achievementTitle"), true);
        _title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(_title);
        // The stretch pushes the status to the bottom, so it lines up across a row whether a title
        // takes one line or two.
        column->addStretch();
        // There are three states. An unlocked card gets the badge; a locked one with a target
        // above 1 gets a bar and a count such as "3/7"; a target of 1 or less has no steps worth
        // counting and reads "Locked".
        if (achievement.isUnlocked) {
            auto* badge = new JourneyPill(QStringLiteral("UNLOCKED"), QColor(0xFF10131C), goldColor());
            badge->setObjectName(QStringLiteral("achievementUnlocked"));
            column->addWidget(badge, 0, Qt::AlignHCenter);
        } else if (achievement.target > 1) {
            column->addWidget(new JourneyBar(AchievementsViewModel::progress(achievement), colors.textTertiary,
                                             ColorUtils::withAlpha(colors.textTertiary, 0.15), 4, 80), 0, Qt::AlignHCenter);
            auto* count = StyledText::label(QStringLiteral("%1/%2").arg(achievement.current).arg(achievement.target),
                                            AppTypography::_base(600, 11), colors.textTertiary, QStringLiteral("achievementProgress"));
            count->setAlignment(Qt::AlignCenter);
            column->addWidget(count);
        } else {
            auto* locked = StyledText::label(QStringLiteral("Locked"), AppTypography::_base(600, 11), colors.textTertiary,
                                             QStringLiteral("achievementProgress"));
            locked->setAlignment(Qt::AlignCenter);
            column->addWidget(locked);
        }
    }

protected:
    // The title is cut from the stored achievement and not from the label's present text, so a
    // card that grows wider gets its lost words back. The 24 taken off the width are the two 12 px
    // side margins, and the floor of 40 keeps the width given to the elider positive on a very
    // narrow card.
    void resizeEvent(QResizeEvent* event) override
    {
        TapArea::resizeEvent(event);
        // At most two lines, cut with an ellipsis.
        _title->setText(StyledText::elidedLines(_achievement.title, _title->font(), qMax(40, width() - 24), 2));
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool unlocked = _achievement.isUnlocked;
        const QColor tone = _achievement.color;
        Painting::roundedBox(p, QRectF(rect()), 18, unlocked ? ColorUtils::withAlpha(tone, 0.07) : _colors.backgroundCard,
                             unlocked ? ColorUtils::withAlpha(tone, 0.30) : ColorUtils::withAlpha(_colors.textTertiary, 0.15), 1);
        // The 56 px disc is centred by stepping back half its size: on a card 160 px wide it runs
        // from x = 52 to 108.
        const QRectF disc(width() / 2.0 - 28, 14, 56, 56);
        p.setBrush(unlocked ? ColorUtils::withAlpha(tone, 0.14) : ColorUtils::withAlpha(_colors.textTertiary, 0.08));
        p.setPen(unlocked ? QPen(ColorUtils::withAlpha(tone, 0.30), 1) : Qt::NoPen);
        p.drawEllipse(disc);
        // A locked card hides the achievement's own icon behind a lock. The insets give the icon a
        // 28 px box (56 - 2 × 14) and the lock a 24 px one (56 - 2 × 16).
        if (unlocked)
            paintBadgeGlyph(p, disc.adjusted(14, 14, -14, -14), _achievement.icon, tone);
        else
            GlyphIcon::paint(p, disc.adjusted(16, 16, -16, -16), Glyph::named(QStringLiteral("lock")), GlyphStyle::regular,
                             _colors.textTertiary);
    }

private:
    AppThemeColors _colors;
    Achievement _achievement;
    QLabel* _title;
};

// The detail sheet's icon disc.
class BadgeDisc final : public QWidget {
public:
    // A larger counterpart of the disc on the card, made as a widget of its own so the sheet's
    // layout can place it.
    BadgeDisc(const AppThemeColors& colors, const Achievement& achievement)
        : _colors(colors)
        , _achievement(achievement)
    {
        setFixedSize(84, 84);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on the outline, so half of the 2 px ring lies outside the ellipse. The
        // 1 px inset keeps that half within the 84 px widget; without it the ring would be cut
        // flat at the four edges.
        const QRectF disc = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (_achievement.isUnlocked) {
            p.setBrush(ColorUtils::withAlpha(_achievement.color, 0.15));
            p.setPen(QPen(_achievement.color, 2));
            p.drawEllipse(disc);
            paintBadgeGlyph(p, disc.adjusted(20, 20, -20, -20), _achievement.icon, _achievement.color);
        } else {
            p.setBrush(ColorUtils::withAlpha(_colors.textTertiary, 0.08));
            p.setPen(Qt::NoPen);
            p.drawEllipse(disc);
            GlyphIcon::paint(p, disc.adjusted(24, 24, -24, -24), Glyph::named(QStringLiteral("lock")), GlyphStyle::regular,
                             _colors.textTertiary);
        }
    }

private:
    AppThemeColors _colors;
    Achievement _achievement;
};

// The contents of the detail sheet, filled once from the achievement it is given. It has no link
// to the view model, so a reload while it is open does not change what it shows.
class BadgeSheet final : public QWidget {
public:
    BadgeSheet(const AppThemeColors& colors, const Achievement& achievement)
        : _colors(colors)
    {
        setObjectName(QStringLiteral("achievementDetail"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 30, 24, 30);
        column->setSpacing(12);
        column->addWidget(new BadgeDisc(colors, achievement), 0, Qt::AlignHCenter);
        auto* title = plainLabel(achievement.title, AppTypography::_base(800, 20), colors.textPrimary, QStringLiteral("detailTitle"), true);
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        auto* description = plainLabel(achievement.description, AppTypography::_base(400, 14), colors.textSecondary,
                                       QStringLiteral("detailDescription"), true);
        description->setAlignment(Qt::AlignCenter);
        column->addWidget(description);
        if (achievement.isUnlocked && achievement.unlockedDate) {
            auto* pill = new JourneyPill(QStringLiteral("Unlocked ") + AchievementsViewModel::formatDate(*achievement.unlockedDate),
                                         goldColor(), ColorUtils::withAlpha(goldColor(), 0.15), QStringLiteral("check-circle"));
            pill->setObjectName(QStringLiteral("detailStatus"));
            column->addWidget(pill, 0, Qt::AlignHCenter);
        } else if (achievement.target < 2) {
            auto* pill = new JourneyPill(QStringLiteral("Not yet unlocked"), colors.textTertiary,
                                         ColorUtils::withAlpha(colors.textTertiary, 0.08), QStringLiteral("lock"));
            pill->setObjectName(QStringLiteral("detailStatus"));
            column->addWidget(pill, 0, Qt::AlignHCenter);
        } else {
            column->addWidget(new JourneyBar(AchievementsViewModel::progress(achievement), ColorUtils::withAlpha(achievement.color, 0.70),
                                             ColorUtils::withAlpha(colors.textTertiary, 0.15), 8, 200), 0, Qt::AlignHCenter);
            auto* count = StyledText::label(QStringLiteral("%1 / %2").arg(achievement.current).arg(achievement.target),
                                            AppTypography::_base(600, 13), colors.textSecondary, QStringLiteral("detailProgress"));
            count->setAlignment(Qt::AlignCenter);
            column->addWidget(count);
        }
        auto* chip = new JourneyPill(AchievementsViewModel::categoryLabel(achievement.category), colors.primary,
                                     ColorUtils::withAlpha(colors.primary, 0.10));
        chip->setObjectName(QStringLiteral("detailCategory"));
        column->addWidget(chip, 0, Qt::AlignHCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath sheet;
        // The rounded rectangle reaches 24 px below the widget, as far as its corner radius, so
        // the lower corners fall outside and are clipped. Only the top two corners look round and
        // the sheet meets the bottom edge squarely.
        sheet.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 24), 24, 24);
        p.fillPath(sheet, _colors.backgroundCard);
        // The grab handle, drawn inside the 30 px top margin so that it stays clear of the icon
        // disc.
        Painting::roundedBox(p, QRectF(width() / 2.0 - 20, 10, 40, 4), 2, ColorUtils::withAlpha(_colors.textTertiary, 0.5));
    }

private:
    AppThemeColors _colors;
};

} // namespace

// Builds the lasting frame of the page. The header and tab layouts stay empty here because
// _rebuild fills them, so the widgets and layouts it touches must exist before it is first called.
AchievementsScreen::AchievementsScreen(AchievementsViewModel::Source source, std::shared_ptr<Haptics> haptics, QWidget* parent)
    : QWidget(parent)
    , _haptics(haptics ? std::move(haptics) : Haptics::desktop())
{
    setObjectName(QStringLiteral("AchievementsScreen"));
    // Without a focus policy the page could not take keyboard focus by click or Tab, and
    // keyPressEvent would miss the refresh keys.
    setFocusPolicy(Qt::StrongFocus);
    _viewModel = new AchievementsViewModel(std::move(source), this);
    auto* sky = new JourneySky(QStringLiteral("وِسام"));
    sky->setColors({QColor(0xFF1A1030), QColor(0xFF7A2E1E), QColor(0xFFE8934C)});
    _header = sky;
    _headerLayout = new QVBoxLayout(_header);
    auto* tabs = new QWidget;
    _tabsLayout = new QHBoxLayout(tabs);
    _tabsLayout->setContentsMargins(12, 4, 12, 0);
    _tabsLayout->setSpacing(2);
    auto* tabScroll = new QScrollArea;
    tabScroll->setFrameShape(QFrame::NoFrame);
    tabScroll->setWidgetResizable(true);
    // Hidden scroll bars do not stop the area from scrolling, so a tab row wider than the window
    // can still be moved.
    tabScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabScroll->viewport()->setAutoFillBackground(false);
    tabScroll->setWidget(tabs);
    // QScrollArea::setWidget switches background filling on for the widget it is given, so this
    // has to come after that call. Done earlier, it would be undone and the tab row would be
    // painted as a block.
    tabs->setAutoFillBackground(false);
    // Room for the 4 px top margin and the 44 px tabs, 48 px in all.
    tabScroll->setFixedHeight(50);
    tabScroll->setObjectName(QStringLiteral("achievementTabs"));

    // The loading tiles repeat the column arithmetic of _rebuildGrid, so the cards appear where
    // the tiles were. With a width of 372 and side insets of 16, w is (372 - 32 - 12) / 2 = 164
    // and h is 164 / 0.88, about 186. A change to the grid's insets, spacing or aspect must be
    // made in both places.
    _shimmer = new ShimmerPlaceholder([](const QWidget* self) {
        const QMarginsF insets = centeredInsets(self, 16, 16, 16);
        const double w = (self->width() - insets.left() - insets.right() - kGridSpacing) / 2.0;
        const double h = w / cellAspect;
        QList<ShimmerPlaceholder::Block> tiles;
        // Six tiles make three rows of two: i % 2 is the column and i / 2 the row, so i = 3 lands
        // in the second column of the second row.
        for (int i = 0; i < 6; ++i)
            tiles.append({QRectF(insets.left() + (i % 2) * (w + kGridSpacing), insets.top() + (i / 2) * (h + kGridSpacing), w, h), 18});
        return tiles;
    }, 1500, QStringLiteral("Loading achievements"));
    _error = new QWidget;
    auto* errorColumn = new QVBoxLayout(_error);
    errorColumn->addStretch();
    auto* message = StyledText::label(QString::fromLatin1(AchievementsViewModel::loadErrorText), AppTypography::_base(600, 15),
                                      badgeColors(this).textSecondary, QStringLiteral("achievementsErrorText"));
    message->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(message);
    // A tap handler cannot await, so the load is handed to detached; its outcome comes back
    // through the changed signal.
    auto* retry = new AppButton(QStringLiteral("Try again"), [this] { detached(_viewModel->load(), QStringLiteral("achievements load")); });
    retry->setVariant(AppButtonVariant::text);
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch();
    _grid = new QWidget;
    _gridLayout = new QGridLayout(_grid);
    _gridPage = transparentScrollArea(_grid);

    auto* body = new QWidget;
    _stack = new QStackedLayout(body);
    _stack->addWidget(_shimmer);
    _stack->addWidget(_error);
    _stack->addWidget(_gridPage);
    stackUnderHeader(this, { _header, tabScroll }, body);
    // The connection is made before the load at the end of the constructor starts, so a
    // notification sent early in that load is not missed.
    connect(_viewModel, &ChangeNotifier::changed, this, &AchievementsScreen::_rebuild);
    new ThemeBinding(this, [this] { _rebuild(); });
    _rebuild();
    detached(_viewModel->load(), QStringLiteral("achievements load"));
}

QWidget* AchievementsScreen::currentBody() const { return _stack->currentWidget(); }

// Empty while loading, after a failed load and for a category without entries, because
// _rebuildGrid clears the list before it decides what to show.
QStringList AchievementsScreen::shownIds() const { return _shownIds; }

// Gives the haptic tick at once and then waits for the load. The result is not looked at here; the
// view model's changed signal brings it to the page.
QCoro::Task<> AchievementsScreen::refresh()
{
    _haptics->lightImpact();
    co_await _viewModel->load();
}

void AchievementsScreen::keyPressEvent(QKeyEvent* event)
{
    // Pull to refresh on a desktop: F5 or Ctrl+R.
    if (isPullToRefreshKey(event))
        detached(refresh(), QStringLiteral("achievements refresh"));
    else
        QWidget::keyPressEvent(event);
}

void AchievementsScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), badgeColors(this).background);
}

// Header margins and card sizes depend on the width and are worked out again. The tabs do not, so
// they are left alone.
void AchievementsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _rebuildHeader();
    _rebuildGrid();
}

// Brings the whole page in line with the view model. Loading is tested before the error, so the
// tiles win if both are set.
void AchievementsScreen::_rebuild()
{
    _rebuildHeader();
    _rebuildTabs();
    if (_viewModel->isLoading())
        _stack->setCurrentWidget(_shimmer);
    else if (_viewModel->hasLoadError())
        _stack->setCurrentWidget(_error);
    else
        _stack->setCurrentWidget(_gridPage);
    // Called in each state, even when no grid is shown, because it also empties the list of shown
    // ids.
    _rebuildGrid();
}

void AchievementsScreen::_rebuildHeader()
{
    retireLayoutItems(_headerLayout);
    const QMarginsF insets = centeredInsets(this, 0, 20, 0);
    _headerLayout->setContentsMargins(int(insets.left()), 14, int(insets.right()), 20);
    _headerLayout->setSpacing(14);
    QHBoxLayout* line = nullptr;
    // journeyBackRow returns the row and hands out the row's layout through the pointer, which is
    // null until this call; the trophy and the texts are then added after what the row already
    // holds.
    QWidget* row = journeyBackRow(this, &line);
    line->addWidget(new TrophyDisc);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(StyledText::label(QStringLiteral("Achievements"), AppTypography::_base(700, 20), Qt::white));
    // The total counts achievements(), while the grid draws gridEntries(), so the two numbers need
    // not match the cards on view.
    texts->addWidget(StyledText::label(QStringLiteral("%1 of %2 unlocked").arg(_viewModel->unlockedCount()).arg(_viewModel->achievements().size()),
                                       AppTypography::_base(500, 13), QColor(255, 255, 255, 200), QStringLiteral("achievementsUnlocked")));
    line->addLayout(texts, 1);
    _headerLayout->addWidget(row);
    auto* bar = new JourneyBar(_viewModel->unlockedFraction(), goldColor(), QColor(255, 255, 255, 38), 6);
    bar->setObjectName(QStringLiteral("achievementsBar"));
    _headerLayout->addWidget(bar);
}

void AchievementsScreen::_rebuildTabs()
{
    const AppThemeColors colors = badgeColors(this);
    retireLayoutItems(_tabsLayout);
    for (const AchievementTab& tab : AchievementsViewModel::tabs()) {
        // The id is copied for the tap handler, which runs long after the loop. The loop's
        // reference must not be captured, as it need not outlive the list that tabs() returned.
        const QString id = tab.id;
        _tabsLayout->addWidget(new BadgeTab(colors, tab, _viewModel->selectedCategory() == id, [this, id] {
            _viewModel->selectCategory(id);
        }));
    }
    _tabsLayout->addStretch();
}

// Replaces the cards with those of the current category. It runs on each resize as well as on data
// changes, which is why it takes care to keep the scroll position.
void AchievementsScreen::_rebuildGrid()
{
    _shownIds.clear();
    if (_viewModel->isLoading() || _viewModel->hasLoadError())
        return;
    const AppThemeColors colors = badgeColors(this);
    // Read before the cards are taken out, since the emptied grid may shrink the scroll range and
    // lose the position. It is put back once the new cards are in place.
    const int scrolled = _gridPage->verticalScrollBar()->value();
    // takeAt hands the layout item to the caller, so it is deleted here, but that does not delete
    // the widget in it. The widget is hidden at once and deleted when control is back in the event
    // loop, so a card whose handler is still running is not destroyed beneath it.
    while (QLayoutItem* item = _gridLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QMarginsF insets = centeredInsets(this, 16, 16, 30);
    _gridLayout->setContentsMargins(insets.toMargins());
    _gridLayout->setSpacing(kGridSpacing);
    const QList<Achievement> entries = _viewModel->gridEntries();
    if (entries.isEmpty()) {
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("achievementsEmpty"));
        auto* column = new QVBoxLayout(empty);
        column->setContentsMargins(0, 80, 0, 0);
        auto* trophy = new GlyphIcon(Glyph::named(QStringLiteral("trophy")), 48);
        trophy->setColor(colors.textTertiary);
        column->addWidget(trophy, 0, Qt::AlignHCenter);
        auto* text = StyledText::label(QStringLiteral("No achievements in this category"), AppTypography::_base(500, 14),
                                       colors.textTertiary, QStringLiteral("achievementsEmptyText"));
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        _gridLayout->addWidget(empty, 0, 0, 1, 2);
        _gridLayout->setRowStretch(1, 1);
        return;
    }
    // The call needs this-> because the new variable hides the method of the same name within its
    // own initializer.
    const double width = (this->width() - insets.left() - insets.right() - kGridSpacing) / 2.0;
    // At a width of 372 with insets of 16 the cell is 164 × 186. The floors hold while the page is
    // still very narrow and keep to the same aspect: 60 / 0.88 is about 68.
    const QSize cell(qMax(60, int(width)), qMax(68, int(width / cellAspect)));
    for (int i = 0; i < entries.size(); ++i) {
        // The card's handler keeps its own copy, since the list of entries ends with this method
        // and the tap comes later.
        const Achievement achievement = entries[i];
        auto* card = new BadgeCard(colors, achievement, [this, achievement] {
            _haptics->lightImpact();
            detached(_showAchievementDetail(achievement), QStringLiteral("achievement detail"));
        });
        card->setFixedSize(cell);
        _gridLayout->addWidget(card, i / 2, i % 2);
        _shownIds.append(achievement.id);
    }
    // Adding 1 before halving rounds up to the number of rows in use. Five entries fill rows 0 to
    // 2, and (5 + 1) / 2 = 3 is the first row below them.
    _gridLayout->setRowStretch(int(entries.size() + 1) / 2, 1);
    _gridPage->verticalScrollBar()->setValue(scrolled);
}

// The achievement is taken by value because a coroutine keeps its parameters in its frame; a
// reference could outlive its object while the sheet is open. Outside a navigator the tap has no
// effect.
QCoro::Task<> AchievementsScreen::_showAchievementDetail(Achievement achievement)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    ModalOptions options;
    options.barrierColor = QColor(0, 0, 0, 138);
    co_await navigator->showBottomSheet(new BadgeSheet(badgeColors(this), achievement), options);
}
