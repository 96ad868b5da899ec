/*
 * Shows the user's categories and dhikr in two tabs and lets them be changed, with loading,
 * failure and content pages stacked over one area. _loadData copies the view model's results into
 * three member lists and _rebuild turns those into cards, so a change is shown by refreshing the
 * lists and rebuilding, not by editing widgets. Writes started from the cards pass through
 * _change, which reports failures; the dialogs write through the repository and then call back
 * into _loadData. Each coroutine holds a QPointer to the screen and tests it after suspending,
 * before it touches members.
 */
#include "ui/features/tasbih/views/tasbih_management_screen.h"

#include "app/service_locator.h"
#include "data/repositories/tasbih_repository.h"
#include "data/services/app_log.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "platform/haptics/haptics.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/elided_label.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/app_switch.h"
#include "ui/core/widgets/desktop_spinner.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/max_width_body.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/tasbih/view_models/tasbih_management_view_model.h"
#include "ui/features/tasbih/views/tasbih_dialogs.h"
#include "ui/features/tasbih/views/tasbih_kit.h"
#include "utils/count_text.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace {

// The colours are asked for at each call and not cached here, so painting and rebuilding use
// whatever the provider holds at that moment.
AppThemeColors managementColors(const QWidget* widget) { return ThemeProvider::of(widget)->colors(); }

// Names are the user's own text, of any length: one plain line that elides
// within its card, so the controls beside it stay in place.
QLabel* plainLabel(const QString& text, const TextStyle& style, const QColor& color)
{
    auto* label = new ElidedLabel;
    StyledText::apply(label, style, color);
    label->setFullText(text);
    return label;
}

// A card of either tab: the category's glyph on a tinted tile at the left.
class TasbihCard final : public QWidget {
public:
    TasbihCard(const AppThemeColors& colors, const QString& icon, const QColor& tint)
        : _colors(colors)
        , _icon(icon)
        , _tint(tint)
    {
        setObjectName(QStringLiteral("tasbihCard"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Painting::roundedBox(p, QRectF(rect()), 16, _colors.backgroundCard);
        // The tile covers 14 to 58 in both directions, which leaves 14 pixels above and below on a
        // card 72 high; on a taller card it stays at the top. Insetting it by 10 gives a 24-pixel
        // box, and that height becomes the glyph's font size.
        const QRectF tile(14, 14, 44, 44);
        Painting::roundedBox(p, tile, 12, ColorUtils::withAlpha(_tint, 0.12));
        TasbihKit::paintCategoryGlyph(p, tile.adjusted(10, 10, -10, -10), _icon, _tint);
    }

private:
    AppThemeColors _colors;
    QString _icon;
    QColor _tint;
};

// The round "more" button of a card.
class MoreButton final : public TapArea {
public:
    MoreButton(const QColor& ink, std::function<void()> onTap)
        : TapArea(std::move(onTap))
        , _ink(ink)
    {
        // The button is painted by hand and carries no text, so this name is what assistive tools
        // have to announce.
        setAccessibleName(QStringLiteral("More"));
        setFixedSize(32, 32);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        GlyphIcon::paint(p, QRectF(6, 6, 20, 20), Glyph::named(QStringLiteral("dots-three-vertical")), GlyphStyle::regular, _ink);
    }

private:
    QColor _ink;
};

// One line of the "more" menu.
class MenuRow final : public TapArea {
public:
    MenuRow(const QString& label, const QColor& ink, std::function<void()> onTap)
        : TapArea(std::move(onTap))
        , _label(label)
        , _ink(ink)
    {
        setAccessibleName(label);
        // The fixed row size determines the menu's size: two rows of 40 plus margins of 6 above
        // and below make it 140 by 92, and _showMoreMenu uses that width to place it.
        setFixedSize(140, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(AppTypography::_base(500, 14).font());
        p.setPen(_ink);
        p.drawText(rect().adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, _label);
    }

private:
    QString _label;
    QColor _ink;
};

// The two tabs under the header; the selected one is emphasised.
class TasbihTabBar final : public QWidget {
public:
    explicit TasbihTabBar(std::function<void(int)> onSelect)
        : _onSelect(std::move(onSelect))
    {
        setObjectName(QStringLiteral("tasbihTabs"));
        setFixedHeight(44);
        setCursor(Qt::PointingHandCursor);
    }
    // Takes the state to draw and schedules a repaint. It hides QWidget::show() for callers using
    // this type, and it does not make the bar visible.
    void show(int selected, const AppThemeColors& colors)
    {
        _selected = selected;
        _colors = colors;
        update();
    }
    // The position in this list is the tab number used by the whole screen, 0 for categories and 1
    // for dhikr items, so the order must agree with setCurrentTab and _rebuild.
    static QStringList labels() { return {QStringLiteral("Categories"), QStringLiteral("Tasbih Items")}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Painting::roundedBox(p, QRectF(rect()), 14, ColorUtils::withAlpha(_colors.primary, 0.08));
        const double half = width() / 2.0;
        // The selected index doubles as a multiplier for the pill's position. In a bar 300 wide,
        // half is 150, so tab 1 gets a pill starting at 153 and 144 wide, with a 3-pixel gap on
        // every side.
        Painting::roundedBox(p, QRectF(_selected * half + 3, 3, half - 6, height() - 6), 11, _colors.primary);
        for (int i = 0; i < 2; ++i) {
            p.setFont(AppTypography::_base(i == _selected ? 700 : 500, 14).font());
            p.setPen(i == _selected ? QColor(Qt::white) : _colors.textSecondary);
            p.drawText(QRectF(i * half, 0, half, height()), Qt::AlignCenter, labels()[i]);
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The tab is chosen on release and only while the pointer is still inside, so dragging off
        // the bar cancels the click. At a width of 300, x = 149 picks tab 0 and x = 150 picks tab
        // 1.
        if (rect().contains(event->position().toPoint()))
            _onSelect(event->position().x() < width() / 2.0 ? 0 : 1);
    }

private:
    std::function<void(int)> _onSelect;
    int _selected = 0;
    AppThemeColors _colors;
};

// The floating round add button; two of them cross-fade when the tab changes.
class AddButton final : public TapArea {
public:
    AddButton(const QString& key, const QString& name, std::function<void()> onTap, QWidget* parent)
        : TapArea(std::move(onTap))
    {
        setParent(parent);
        setObjectName(key);
        setAccessibleName(name);
        setFixedSize(56, 56);
        _effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(_effect);
        // Each step of the tween copies its value into the opacity effect and hides the button at
        // zero, so a fully faded button no longer takes part in painting or input. The tween is
        // given the button as its parent, as the callback uses the button's members.
        _fade = new Tween(200, QEasingCurve::Linear, this, [this] {
            _effect->setOpacity(_fade->value());
            setVisible(_fade->value() > 0);
        });
    }
    // Brings the button to shown or hidden, either through the tween or at once. Without animation
    // the final opacity and visibility are already set when the call returns.
    void fadeTo(bool shown, bool animate)
    {
        // Both add buttons occupy the same spot, so one that is going away must stop taking the
        // mouse immediately, or it could catch a click meant for the other.
        setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
        if (animate && isVisible() != shown)
            setVisible(true);
        if (animate)
            _fade->animateTo(shown ? 1 : 0);
        else
            _fade->setImmediate(shown ? 1 : 0);
        _effect->setOpacity(_fade->value());
        // A fade-in begins with the value at 0, and the first test alone would hide the button
        // before it could appear; the second keeps it visible from the start.
        setVisible(_fade->value() > 0 || (animate && shown));
    }
    void setPrimary(const QColor& primary)
    {
        _primary = primary;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawEllipse(QRectF(2, 4, 52, 52));
        p.setBrush(_primary);
        // The disc sits 3 pixels above its shadow. Its centre is (28, 27), and the 24-pixel plus
        // placed at (16, 15) has the same centre, so the two must be moved together.
        p.drawEllipse(QRectF(2, 1, 52, 52));
        GlyphIcon::paint(p, QRectF(16, 15, 24, 24), Glyph::named(QStringLiteral("plus")), GlyphStyle::regular, Qt::white);
    }

private:
    QGraphicsOpacityEffect* _effect;
    Tween* _fade;
    QColor _primary;
};

// Builds the placeholder for a tab without entries. The colours are fixed when it is made, so a
// new theme reaches it by being built again in _rebuild.
QWidget* emptyState(const AppThemeColors& colors, const QString& glyph, const QString& title, const QString& message)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("tasbihEmptyState"));
    auto* column = new QVBoxLayout(box);
    column->setSpacing(10);
    column->addStretch();
    auto* icon = new GlyphIcon(Glyph::named(glyph), 56);
    icon->setColor(colors.textTertiary);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* heading = StyledText::label(title, AppTypography::_base(700, 18), colors.textPrimary);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto* text = StyledText::label(message, AppTypography::_base(400, 14), colors.textSecondary, {}, true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addStretch();
    return box;
}

} // namespace

// Pointers to the widgets that methods need after construction. The widgets are owned by the
// screen through Qt's parent-child tree, not by this struct, so nothing should be deleted through
// it.
struct TasbihManagementScreen::Parts {
    QStackedLayout* pages = nullptr;
    QWidget* loadingPage = nullptr;
    QWidget* errorPage = nullptr;
    QWidget* contentPage = nullptr;
    AppHeaderBand* header = nullptr;
    TasbihTabBar* tabs = nullptr;
    QVBoxLayout* listLayout = nullptr;
    QScrollArea* scroll = nullptr;
    AddButton* addCategory = nullptr;
    AddButton* addTasbih = nullptr;
    // Set at the first show event, so the header's back button is set up once however often the
    // screen is hidden and shown.
    bool backChecked = false;
    // Where the mouse went down, in the list viewport's coordinates. It is empty while no press is
    // pending, so a release without a matching press is not measured as a swipe.
    std::optional<QPointF> swipeFrom;
};

// Either service may be null: the repository then comes from the service locator and the haptics
// from the desktop default. The view model and the dialogs get the same repository, so both work
// on one source. All of Parts has to be filled in before _rebuild runs, because it uses the pages,
// tabs, list and both add buttons without checking them.
TasbihManagementScreen::TasbihManagementScreen(std::shared_ptr<TasbihRepository> repository, std::shared_ptr<Haptics> haptics,
                                               QWidget* parent)
    : QWidget(parent)
    , _parts(std::make_unique<Parts>())
    , _repository(repository ? std::move(repository) : sl.get<TasbihRepository>())
    , _haptics(haptics ? std::move(haptics) : Haptics::desktop())
{
    setObjectName(QStringLiteral("TasbihManagementScreen"));
    _viewModel = new TasbihManagementViewModel(_repository, this);
    Parts& parts = *_parts;

    parts.loadingPage = new QWidget;
    auto* loading = new QVBoxLayout(parts.loadingPage);
    loading->addWidget(new DesktopSpinner(managementColors(this).primary), 0, Qt::AlignCenter);

    parts.errorPage = new QWidget;
    parts.errorPage->setObjectName(QStringLiteral("tasbihManagementError"));
    auto* error = new QVBoxLayout(parts.errorPage);
    error->setContentsMargins(16, 16, 16, 24);
    error->setSpacing(14);
    // The header band belongs to the content page, which is hidden after a failed load, so the
    // error page needs a back button of its own. Without a navigator around the screen it does
    // nothing.
    auto* back = AppHeaderBand::backButton([this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->maybePop();
    });
    error->addWidget(back, 0, Qt::AlignLeft);
    error->addStretch();
    auto* message = new QLabel(QStringLiteral("Could not load your dhikr."));
    message->setTextFormat(Qt::PlainText);
    message->setObjectName(QStringLiteral("tasbihLoadErrorMessage"));
    message->setAlignment(Qt::AlignCenter);
    error->addWidget(message);
    auto* retry = new AppButton(QStringLiteral("Try again"), [this] { detached(_loadData(), QStringLiteral("tasbih catalogue load")); });
    retry->setIcon(Glyph::named(QStringLiteral("arrow-clockwise")));
    error->addWidget(retry, 0, Qt::AlignHCenter);
    error->addStretch();

    parts.contentPage = new QWidget;
    auto* content = new QVBoxLayout(parts.contentPage);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    parts.header = new AppHeaderBand(QStringLiteral("Manage Tasbih"), QString(), TasbihKit::headerGradient());
    parts.header->setWatermark(QStringLiteral("ترتيب"));
    parts.header->setCompact(true);
    content->addWidget(parts.header);
    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(20, 14, 20, 4);
    parts.tabs = new TasbihTabBar([this](int tab) { setCurrentTab(tab); });
    tabRow->addWidget(parts.tabs);
    content->addLayout(tabRow);
    auto* list = new QWidget;
    parts.listLayout = new QVBoxLayout(list);
    parts.scroll = transparentScrollArea(list);
    // The viewport receives the mouse events of the list area, so the swipe in eventFilter is
    // watched there and not on the screen itself.
    parts.scroll->viewport()->installEventFilter(this);
    content->addWidget(parts.scroll, 1);

    parts.pages = new QStackedLayout(this);
    parts.pages->addWidget(parts.loadingPage);
    parts.pages->addWidget(parts.errorPage);
    parts.pages->addWidget(parts.contentPage);

    // These are children of the screen and not of a page, which lets them float over the list. No
    // layout manages them, so _placeAddButtons positions them and _rebuild hides them when the
    // content page is not showing.
    parts.addCategory = new AddButton(QStringLiteral("add_category"), QStringLiteral("Add category"),
                                      [this] { _showAddCategoryDialog(); }, this);
    parts.addTasbih = new AddButton(QStringLiteral("add_tasbih"), QStringLiteral("Add tasbih"), [this] { _showAddTasbihDialog(); }, this);

    // The callback is the full rebuild because cards, labels and buttons are given their colours
    // when they are made, and changing the palette alone would leave them as they were.
    new ThemeBinding(this, [this] { _rebuild(); });
    _rebuild();
    detached(_loadData(), QStringLiteral("tasbih catalogue load"));
}

QString TasbihManagementScreen::itemLine(qint64 targetCount, const QString& categoryName)
{
    return countText(targetCount, QStringLiteral("time"), QStringLiteral("times")) + QStringLiteral(" • ") + categoryName;
}

// Defined in this file because the unique_ptr can delete Parts only where the struct is a complete
// type.
TasbihManagementScreen::~TasbihManagementScreen() = default;

void TasbihManagementScreen::setCurrentTab(int tab)
{
    // Asking for the current tab, or for a number other than 0 or 1, changes nothing. A left swipe
    // on the second tab therefore ends here without a rebuild.
    if (tab == _tab || tab < 0 || tab > 1)
        return;
    _tab = tab;
    _parts->addCategory->fadeTo(_tab == 0, Motion::enabled());
    _parts->addTasbih->fadeTo(_tab == 1, Motion::enabled());
    _rebuild();
}

QString TasbihManagementScreen::currentAddButton() const
{
    return _tab == 0 ? QStringLiteral("add_category") : QStringLiteral("add_tasbih");
}

// Takes the keys that currentAddButton returns. Any key other than "add_category" yields the dhikr
// button, so the result is not null for an unknown key.
QWidget* TasbihManagementScreen::addButton(const QString& key) const
{
    return key == QLatin1String("add_category") ? static_cast<QWidget*>(_parts->addCategory) : _parts->addTasbih;
}

void TasbihManagementScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), managementColors(this).background);
}

bool TasbihManagementScreen::eventFilter(QObject* watched, QEvent* event)
{
    // A sideways swipe over the list moves to the neighbouring tab.
    if (watched == _parts->scroll->viewport()) {
        if (event->type() == QEvent::MouseButtonPress)
            _parts->swipeFrom = static_cast<QMouseEvent*>(event)->position();
        if (event->type() == QEvent::MouseButtonRelease && _parts->swipeFrom) {
            const QPointF delta = static_cast<QMouseEvent*>(event)->position() - *_parts->swipeFrom;
            _parts->swipeFrom.reset();
            // The move must be over 48 pixels sideways and more than twice as wide as it is high,
            // so ordinary vertical drags do not switch tabs. A move of (-60, 20) passes, since 60
            // exceeds both 48 and 40, and opens tab 1; (-60, 40) fails, since 60 is below 80.
            if (std::abs(delta.x()) > 48 && std::abs(delta.x()) > 2 * std::abs(delta.y()))
                setCurrentTab(delta.x() < 0 ? 1 : 0);
        }
    }
    // The base filter returns false, so the event still reaches the viewport and the swipe
    // detection does not take it away from scrolling.
    return QWidget::eventFilter(watched, event);
}

void TasbihManagementScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // This waits for the first show because, while the constructor runs, the screen may not yet be
    // in place under a navigator.
    if (!_parts->backChecked) {
        _parts->backChecked = true;
        _parts->header->showBackWhenPoppable(this);
    }
}

void TasbihManagementScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _placeAddButtons();
}

// Puts both buttons at the same place in the bottom right corner. On a screen of 400 by 700 a
// 56-pixel button lands at (324, 620), which leaves 20 pixels at the right and 24 below. Raising
// them keeps them above the page that fills the same area.
void TasbihManagementScreen::_placeAddButtons()
{
    for (AddButton* button : {_parts->addCategory, _parts->addTasbih}) {
        button->move(width() - button->width() - 20, height() - button->height() - 24);
        button->raise();
    }
}

// Shows the loading page, waits for the view model, then shows either the fresh lists or the error
// page. It catches what the load throws, so a caller awaiting it learns nothing of a failure and
// has to look at _failed.
QCoro::Task<> TasbihManagementScreen::_loadData()
{
    const QPointer<TasbihManagementScreen> self(this);
    // Loads can overlap, for example when a dialog saves while an earlier load is still waiting.
    // Each takes a number: if the first holds 1 and the counter has moved on to 2, the first
    // leaves without touching _loading or the lists, and the second finishes the job.
    const quint64 generation = ++_loadGeneration;
    _loading = true;
    _failed = false;
    _rebuild();
    std::exception_ptr failure;
    try {
        co_await _viewModel->load();
    } catch (...) {
        // The exception is only stored here, because logging it or setting _failed must wait until
        // the screen is known to exist and this load to be the latest.
        failure = std::current_exception();
    }
    if (!self || generation != _loadGeneration)
        co_return; // gone, or a newer load took over
    if (failure) {
        AppLog::w(QStringLiteral("Could not load the tasbih catalogue"), GuardedZone::describe(failure));
        _failed = true;
    } else {
        // The three lists are replaced together, so the cards, their switches and the category
        // tallies are drawn from the same load. After a failure the earlier lists stay in memory
        // behind the error page.
        _categories = _viewModel->categories();
        _items = _viewModel->items();
        _enabledItemIds = _viewModel->enabledItemIds();
    }
    _loading = false;
    _rebuild();
}

// Awaits one write and turns an exception into an error snack bar made of the given prefix and the
// error's description. A QCoro task starts as soon as it is created, so the write is already under
// way when it arrives here. The result is true only if the write succeeded and the screen still
// exists; false covers both other cases, so callers test their own pointer as well.
QCoro::Task<bool> TasbihManagementScreen::_change(QCoro::Task<> change, QString failure)
{
    const QPointer<TasbihManagementScreen> self(this);
    std::exception_ptr error;
    try {
        co_await std::move(change);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return false;
    if (error)
        SnackBar::show(this, failure + GuardedZone::describe(error), managementColors(this).error, true);
    co_return !error;
}

// The item is taken by value, here and in the delete methods, because the coroutine goes on after
// the card that started it may have been replaced; a reference could dangle after the first
// suspension.
QCoro::Task<> TasbihManagementScreen::_toggleItemEnabled(TasbihItem item)
{
    const QPointer<TasbihManagementScreen> self(this);
    const bool changed = co_await _change(_viewModel->toggleItemEnabled(item.id), QStringLiteral("Could not switch this dhikr: "));
    if (!self)
        co_return;
    // On failure the switch goes back to what is stored.
    if (changed)
        _enabledItemIds = _viewModel->enabledItemIds();
    // This runs after a failure too: the control has already moved under the user's finger, and
    // building it again from the unchanged _enabledItemIds puts it back.
    _rebuild();
    if (changed)
        _haptics->lightImpact();
}

QCoro::Task<> TasbihManagementScreen::_deleteItem(TasbihItem item)
{
    const QPointer<TasbihManagementScreen> self(this);
    const bool confirmed = co_await AppDialog::confirm(
        this, QStringLiteral("Delete ") + item.name,
        QStringLiteral("Are you sure you want to delete this tasbih? This action cannot be undone."), QStringLiteral("Delete"),
        QStringLiteral("Cancel"), true);
    // The screen can be closed while the question is open, so the pointer is checked before
    // _viewModel is used.
    if (!self || !confirmed)
        co_return;
    if (!co_await _change(_viewModel->deleteItem(item.id), QStringLiteral("Could not delete this tasbih: ")) || !self)
        co_return;
    co_await _loadData();
    // The reload suspends as well, so the screen is checked once more. A failed reload is dealt
    // with inside _loadData, which means the impact confirms the deletion and not the refresh.
    if (self)
        _haptics->mediumImpact();
}

QCoro::Task<> TasbihManagementScreen::_deleteCategory(TasbihCategory category)
{
    const QPointer<TasbihManagementScreen> self(this);
    // Counts the items that belong to the category, so the question can depend on how many there
    // are. The number comes from the lists last loaded and is taken before the dialog opens.
    int count = 0;
    for (const TasbihItem& item : std::as_const(_items))
        if (item.categoryId == category.id)
            ++count;
    const bool confirmed = co_await AppDialog::confirm(this, QStringLiteral("Delete ") + category.name, deleteCategoryMessage(count),
                                                       QStringLiteral("Delete"), QStringLiteral("Cancel"), true);
    if (!self || !confirmed)
        co_return;
    const bool deleted =
        co_await _change(_viewModel->deleteCategory(category), QStringLiteral("Could not delete this category: "));
    if (!self)
        co_return;
    co_await _loadData(); // after a failure part of it may be gone: show what is stored
    // A failed deletion has already been reported by _change; it gets the reload but not the
    // haptic confirmation.
    if (!deleted)
        co_return;
    if (self)
        _haptics->mediumImpact();
}

namespace {

TasbihDialogs::Context dialogContext(TasbihManagementScreen* screen, std::shared_ptr<TasbihRepository> repository,
                                     std::shared_ptr<Haptics> haptics)
{
    // The callback is stored in the dialog's context and may run after the screen is gone, so it
    // holds a guarded pointer and then does nothing.
    QPointer<TasbihManagementScreen> self(screen);
    return TasbihDialogs::Context{screen, std::move(repository), std::move(haptics), [self] {
                                      if (self)
                                          detached(self->_loadData(), QStringLiteral("tasbih catalogue load"));
                                  }};
}

} // namespace

void TasbihManagementScreen::_showAddTasbihDialog()
{
    TasbihDialogs::showAddTasbih(dialogContext(this, _repository, _haptics), _categories);
}

void TasbihManagementScreen::_showEditTasbihDialog(const TasbihItem& item)
{
    TasbihDialogs::showEditTasbih(dialogContext(this, _repository, _haptics), item, _categories);
}

void TasbihManagementScreen::_showAddCategoryDialog()
{
    TasbihDialogs::showAddCategory(dialogContext(this, _repository, _haptics));
}

void TasbihManagementScreen::_showEditCategoryDialog(const TasbihCategory& category)
{
    TasbihDialogs::showEditCategory(dialogContext(this, _repository, _haptics), category);
}

QWidget* TasbihManagementScreen::_showMoreMenu(QWidget* anchor, std::function<void()> onEdit, std::function<void()> onDelete)
{
    const AppThemeColors colors = managementColors(this);
    // A popup closes when the user clicks outside it, and WA_DeleteOnClose then frees it, as it
    // does after a choice. A caller must not keep the returned pointer beyond that.
    auto* menu = new QWidget(this, Qt::Popup);
    menu->setObjectName(QStringLiteral("tasbihMoreMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPalette palette = menu->palette();
    palette.setColor(QPalette::Window, colors.backgroundCard);
    menu->setPalette(palette);
    menu->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(menu);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(0);
    column->addWidget(new MenuRow(QStringLiteral("Edit"), colors.textPrimary, [menu, onEdit] {
        // The menu is closed first so that it is not left open over the dialog that follows. Qt
        // deletes it later from the event loop, so this closure and the callback it holds are
        // still alive for the next call.
        menu->close();
        onEdit();
    }));
    column->addWidget(new MenuRow(QStringLiteral("Delete"), colors.error, [menu, onDelete] {
        menu->close();
        onDelete();
    }));
    // The width must be settled before the move, which lines up the menu's right edge with the
    // button's. For a 32-pixel button and a 140-pixel menu the offset is -108, directly below the
    // button.
    menu->adjustSize();
    menu->move(anchor->mapToGlobal(QPoint(anchor->width() - menu->width(), anchor->height())));
    menu->show();
    return menu;
}

// Brings the whole screen in line with the current state: it picks the page, colours the add
// buttons and tabs, and builds the cards of the selected tab anew. Loading takes precedence over
// failure, so a retry replaces the error page at once. It must be called after any change to the
// lists, the tab or the two flags.
void TasbihManagementScreen::_rebuild()
{
    Parts& parts = *_parts;
    const AppThemeColors colors = managementColors(this);
    if (_loading) {
        parts.pages->setCurrentWidget(parts.loadingPage);
    } else if (_failed) {
        parts.pages->setCurrentWidget(parts.errorPage);
        StyledText::apply(parts.errorPage->findChild<QLabel*>(QStringLiteral("tasbihLoadErrorMessage")),
                          AppTypography::_base(600, 16), colors.textPrimary);
    } else {
        parts.pages->setCurrentWidget(parts.contentPage);
    }
    const bool content = !_loading && !_failed;
    for (AddButton* button : {parts.addCategory, parts.addTasbih}) {
        button->setPrimary(colors.primary);
        if (!content)
            button->setVisible(false);
    }
    if (content) {
        parts.addCategory->fadeTo(_tab == 0, false);
        parts.addTasbih->fadeTo(_tab == 1, false);
        _placeAddButtons();
    }
    parts.tabs->show(_tab, colors);
    if (!content)
        return;

    // Both tabs share this one layout, so the cards of the previous build have to leave before new
    // ones are added; otherwise they would pile up with each call.
    retireLayoutItems(parts.listLayout);
    parts.listLayout->setContentsMargins(centeredInsets(this, 12, 20, 96).toMargins());
    parts.listLayout->setSpacing(12);
    if (_tab == 0) {
        if (_categories.isEmpty())
            parts.listLayout->addWidget(emptyState(colors, QStringLiteral("squares-four"), QStringLiteral("No categories yet"),
                                                   QStringLiteral("Tap + to add your first category.")));
        for (const TasbihCategory& category : std::as_const(_categories)) {
            auto* card = new TasbihCard(colors, category.icon, colors.primary);
            card->setAccessibleName(category.name);
            auto* row = new QHBoxLayout(card);
            // The left margin keeps the text clear of the painted tile, which no layout knows
            // about: the tile ends at 58, and 14 more pixels make 72. Changing the tile in
            // TasbihCard means changing this too.
            row->setContentsMargins(72, 14, 10, 14);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(plainLabel(category.name, AppTypography::_base(600, 16), colors.textPrimary));
            auto* tally = StyledText::label(tallyOf(category, _items, _enabledItemIds).text(), AppTypography::_base(400, 13),
                                            colors.textSecondary, QStringLiteral("tasbihTally"));
            texts->addWidget(tally);
            row->addLayout(texts, 1);
            // The category is captured by value because a reload replaces _categories while the
            // menu or dialog may still be open. The button cannot capture its own pointer, which
            // is not set until the constructor returns, so the anchor is looked up by name in the
            // card at the time of the tap.
            auto* more = new MoreButton(colors.textSecondary, [this, category, card] {
                _showMoreMenu(card->findChild<QWidget*>(QStringLiteral("tasbihMore")),
                              [this, category] { _showEditCategoryDialog(category); },
                              [this, category] { detached(_deleteCategory(category), QStringLiteral("tasbih category delete")); });
            });
            more->setObjectName(QStringLiteral("tasbihMore"));
            row->addWidget(more, 0, Qt::AlignVCenter);
            card->setMinimumHeight(72);
            parts.listLayout->addWidget(card);
        }
    } else {
        if (_items.isEmpty())
            parts.listLayout->addWidget(emptyState(colors, QStringLiteral("sparkle"), QStringLiteral("No tasbih items yet"),
                                                   QStringLiteral("Tap + to add a custom dhikr.")));
        for (const TasbihItem& item : std::as_const(_items)) {
            const bool enabled = _enabledItemIds.contains(item.id);
            // Stays null when no loaded category has the item's id. The card then passes an empty
            // icon name, which is drawn as the default dot, and an empty category name.
            const TasbihCategory* category = nullptr;
            for (const TasbihCategory& candidate : std::as_const(_categories))
                if (candidate.id == item.categoryId) {
                    category = &candidate;
                    break;
                }
            auto* card = new TasbihCard(colors, category ? category->icon : QString(), enabled ? colors.primary : colors.textTertiary);
            card->setAccessibleName(item.name);
            auto* row = new QHBoxLayout(card);
            row->setContentsMargins(72, 12, 10, 12);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(plainLabel(item.name, AppTypography::_base(600, 16), enabled ? colors.textPrimary : colors.textTertiary));
            if (!item.arabicText.isEmpty()) {
                QLabel* arabic = plainLabel(item.arabicText, AppTypography::_base(400, 18), colors.textSecondary);
                // This has to come after plainLabel, which applies a text style of its own; set
                // earlier, the Arabic face would be overridden.
                arabic->setFont(TasbihKit::arabicTextFont(18));
                // Qt mirrors AlignLeft for right-to-left text. AlignAbsolute turns that off, so
                // the Arabic line starts at the same edge as the name above it instead of moving
                // to the far side.
                arabic->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
                texts->addWidget(arabic);
            }
            texts->addWidget(plainLabel(itemLine(item.targetCount, category ? category->name : QString()),
                                        AppTypography::_base(400, 13), colors.textSecondary));
            row->addLayout(texts, 1);
            auto* controls = new QVBoxLayout;
            controls->setSpacing(4);
            // The switch's new value is ignored, since the view model is given only the id and
            // flips the stored state itself. What the switch shows afterwards comes from the
            // rebuild.
            auto* toggle = new AppSwitch(enabled, [this, item](bool) {
                detached(_toggleItemEnabled(item), QStringLiteral("tasbih switch"));
            });
            toggle->setAccessibleName(item.name);
            controls->addWidget(toggle, 0, Qt::AlignRight);
            auto* button = new MoreButton(colors.textSecondary, [this, item, card] {
                _showMoreMenu(card->findChild<QWidget*>(QStringLiteral("tasbihMore")), [this, item] { _showEditTasbihDialog(item); },
                              [this, item] { detached(_deleteItem(item), QStringLiteral("tasbih delete")); });
            });
            button->setObjectName(QStringLiteral("tasbihMore"));
            controls->addWidget(button, 0, Qt::AlignRight);
            row->addLayout(controls);
            card->setMinimumHeight(84);
            parts.listLayout->addWidget(card);
        }
    }
    // Takes up the space left over, so that a few cards stay together at the top instead of being
    // spread over the height of the viewport.
    parts.listLayout->addStretch();
}
