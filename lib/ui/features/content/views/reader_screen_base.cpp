/*
 * Provides the frame that several readers build on: a gradient header above a stack holding
 * loading, failed, empty, pages and list states. A derived reader calls one of the show methods;
 * each drops the previous pager and bar host, fills its own state and makes it current. Pages get
 * a pager with a floating bar host, and the bar is supplied separately afterwards. Reading keys go
 * to whichever state is on top, while zoom steps and theme changes are passed to the derived
 * class.
 */
#include "ui/features/content/views/reader_screen_base.h"

#include "engine/curve.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "engine/page_view.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/desktop_spinner.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/page_keys.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/content/views/library_kit.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

// Moves of the bar's previous and next buttons.
constexpr int barTurnMs = 300;

// Hands back the widget and, through the pointer, its layout, which the caller keeps so that it
// can refill the state later.
QWidget* holder(QVBoxLayout** layout)
{
    auto* widget = new QWidget;
    *layout = new QVBoxLayout(widget);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(0);
    return widget;
}

// A widget can have only one layout, so the old one must go before the new one is created.
// Deleting a layout does not delete the widgets it arranged, which is why they are retired first.
void replaceContent(QWidget* state, QWidget* content)
{
    if (QLayout* old = state->layout()) {
        retireLayoutItems(old);
        delete old;
    }
    auto* column = new QVBoxLayout(state);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content);
}

} // namespace

// Shows no state itself: the stack's first widget, the loading one, is current until the derived
// reader chooses. The callbacks set up here lead to pure virtual methods, so they may only run
// once the derived constructor has taken over.
ReaderScreenBase::ReaderScreenBase(const QString& objectName, QList<QColor> gradient, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    setFocusPolicy(Qt::StrongFocus);
    auto* header = new ReaderHeader(std::move(gradient));
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(12, 14, 12, 16);
    auto* row = new QHBoxLayout;
    row->addWidget(new ReaderIcon(QStringLiteral("arrow-left"), QStringLiteral("Back"), Qt::white, false, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->maybePop();
    }));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    _eyebrow = LibraryKit::label(QString(), AppTypography::_base(600, 11, std::nullopt, 1.2), QColor(255, 255, 255, 200));
    _eyebrow->setObjectName(QStringLiteral("readerEyebrow"));
    _eyebrow->setAlignment(Qt::AlignCenter);
    _count = LibraryKit::label(QString(), AppTypography::_base(700, 17), Qt::white);
    _count->setObjectName(QStringLiteral("readerCount"));
    _count->setAlignment(Qt::AlignCenter);
    titles->addWidget(_eyebrow);
    titles->addWidget(_count);
    row->addLayout(titles, 1);
    row->addWidget(new ReaderIcon(QStringLiteral("sliders-horizontal"), QStringLiteral("Reading settings"), Qt::white,
        false, [this] { detached(showSettings(), QStringLiteral("reader settings")); }));
    headerColumn->addLayout(row);
    _progress = new ReaderProgress;
    headerColumn->addWidget(_progress);

    auto* body = new QWidget;
    _stack = new QStackedLayout(body);
    _loading = new QWidget;
    _loading->setObjectName(QStringLiteral("readerLoading"));
    auto* loadingColumn = new QVBoxLayout(_loading);
    loadingColumn->addStretch();
    _loadingText = LibraryKit::label(QString(), AppTypography::_base(500, 14), QColor(0x888888));
    _loadingText->setObjectName(QStringLiteral("readerLoadingText"));
    _loadingText->setAlignment(Qt::AlignCenter);
    loadingColumn->addWidget(_loadingText);
    loadingColumn->addStretch();
    _failed = new QWidget;
    _failed->setObjectName(QStringLiteral("readerFailed"));
    _empty = new QWidget;
    _empty->setObjectName(QStringLiteral("readerEmpty"));
    _pages = holder(&_pagesLayout);
    _list = holder(&_listLayout);
    _list->setObjectName(QStringLiteral("readerList"));
    // The order matters only for the first entry, which QStackedLayout makes current by itself.
    for (QWidget* state : { _loading, _failed, _empty, _pages, _list })
        _stack->addWidget(state);
    stackUnderHeader(this, { header }, body);
    new ThemeBinding(this, [this] { themeChanged(); });
    auto& keys = *new PageKeys(this);
    for (const Qt::Key key : { Qt::Key_Left, Qt::Key_Right, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_Down })
        keys.on(key, [this, key] { _readingKey(key); });
    // Ctrl+wheel stands in for the two-finger pinch.
    keys.onZoom([this](int step) { stepFontSize(step); });
    _startFade();
}

// The fade may be null, in which case the pages simply show. It is applied to the pages' holder,
// not to a pager, so replacing the pager does not restart it.
void ReaderScreenBase::_startFade()
{
    _fade = Motion::fadeIn(_pages, fadeMs, Curve::cubic(0.42, 0, 0.58, 1));
    if (_fade)
        connect(_fade, &QAbstractAnimation::finished, this, [this] { _fade = nullptr; });
}

QWidget* ReaderScreenBase::currentBody() const { return _stack->currentWidget(); }

void ReaderScreenBase::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A reader just opened takes the keys from the page it was opened from, so the arrows
    // and PageUp/PageDown turn its pages at once (its pager, once there, is the focus proxy).
    if (!_focusTaken) {
        // Set once and never reset, so showing the screen again later does not pull the focus away
        // from wherever it has gone.
        _focusTaken = true;
        setFocus(Qt::OtherFocusReason);
    }
}

void ReaderScreenBase::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeProvider::of(this)->colors().background);
}

// With pages shown, Left and PageUp step back and Right and PageDown step forward, while Up and
// Down scroll inside the current page. In the list, PageDown moves by a page step and Down by a
// single step. The loading, failed and empty states leave nothing to scroll, so keys do nothing
// there.
void ReaderScreenBase::_readingKey(Qt::Key key)
{
    const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
    QWidget* shown = _stack->currentWidget();
    if (shown == _pages && _pager && !vertical) {
        _pager->step(key == Qt::Key_Left || key == Qt::Key_PageUp ? -1 : 1);
        return;
    }
    // Up and Down scroll the page being read; in the list every key but Left and Right scrolls it.
    QWidget* scrolled = shown == _pages && _pager ? _pager->page(_pager->currentPage()) : shown == _list ? _list : nullptr;
    // The page may itself be the scroll area; only when it is not are its descendants searched.
    auto* area = qobject_cast<QAbstractScrollArea*>(scrolled);
    // A list built before the last change of size may still wait to be deleted: the shown one counts.
    if (!area && scrolled)
        for (QAbstractScrollArea* candidate : scrolled->findChildren<QAbstractScrollArea*>())
            if (candidate->isVisibleTo(this)) {
                // Visibility is judged relative to this screen, so the answer does not depend on
                // whether the window itself is showing.
                area = candidate;
                break;
            }
    if (!area || key == Qt::Key_Left || key == Qt::Key_Right)
        return;
    const bool back = key == Qt::Key_Up || key == Qt::Key_PageUp;
    area->verticalScrollBar()->triggerAction(vertical ? (back ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd)
                                                      : (back ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderPageStepAdd));
}

// An empty count hides its label, so it takes no room under the eyebrow. The progress value is set
// even when the bar is hidden.
void ReaderScreenBase::setTitles(const QString& eyebrow, const QString& count, double progress, bool showProgress)
{
    _eyebrow->setText(eyebrow);
    _count->setText(count);
    _count->setVisible(!count.isEmpty());
    _progress->setValue(progress);
    _progress->setVisible(showProgress);
}

// Only forgets the pager and host; the widgets stay in the pages' layout until showPages retires
// them. Outside page mode pager() is therefore null and hasBar() false, which the bar's buttons
// and setBar rely on.
void ReaderScreenBase::_clearBody()
{
    setFocusProxy(nullptr);
    _pager = nullptr;
    _host = nullptr;
}

void ReaderScreenBase::showLoading(const QString& text)
{
    _clearBody();
    // The spinner is made anew so that it turns in the theme's current primary colour.
    delete _spinner;
    _spinner = new DesktopSpinner(ThemeProvider::of(this)->colors().primary);
    _spinner->setFixedSize(36, 36);
    // The layout holds stretch, text, stretch; index 1 puts the spinner between the upper stretch
    // and the text. Deleting the old spinner also takes it out of the layout, so the index holds
    // on every call.
    static_cast<QVBoxLayout*>(_loading->layout())->insertWidget(1, _spinner, 0, Qt::AlignHCenter);
    _loadingText->setText(text);
    _loadingText->setVisible(!text.isEmpty());
    _stack->setCurrentWidget(_loading);
}

void ReaderScreenBase::showFailed(QWidget* content)
{
    _clearBody();
    replaceContent(_failed, content);
    _stack->setCurrentWidget(_failed);
}

void ReaderScreenBase::showEmpty(QWidget* content)
{
    _clearBody();
    replaceContent(_empty, content);
    _stack->setCurrentWidget(_empty);
}

// The list is already current when the layout is returned, so the caller should fill it straight
// away.
QVBoxLayout* ReaderScreenBase::showList()
{
    _clearBody();
    retireLayoutItems(_listLayout);
    _stack->setCurrentWidget(_list);
    return _listLayout;
}

PageView* ReaderScreenBase::showPages(int count, int current, std::function<QWidget*(int)> build, QWidget* notice)
{
    // A reader just opened holds no focus yet: its pager takes it, as it does when the screen had it.
    QWidget* focused = QApplication::focusWidget();
    // Worked out before the old pager is cleared, since removing it can change the focus. Focus is
    // taken when nobody visible holds it, or when the holder is this screen or inside it; a
    // visible field elsewhere keeps it.
    const bool hadFocus = !focused || !focused->isVisible() || hasFocus() || isAncestorOf(focused);
    _clearBody();
    retireLayoutItems(_pagesLayout);
    if (notice)
        _pagesLayout->addWidget(notice);
    _pager = new PageView;
    _pager->setObjectName(QStringLiteral("readerPager"));
    auto* pages = new LazyPages(_pager, count, std::move(build));
    // Keeps the index within the pages: 12 of 10 pages becomes 9. With no pages the inner max
    // keeps the upper bound at 0, because std::clamp needs it to be no lower than the lower one.
    _pager->jumpToPage(std::clamp(current, 0, std::max(0, count - 1)));
    // Runs after the jump, so the pages built first are those around the opening page and not
    // those around page 0.
    pages->around(_pager->currentPage());
    _host = new FloatingBarHost(_pager);
    // Stretch 1 gives the pager all the height the notice leaves.
    _pagesLayout->addWidget(_host, 1);
    _stack->setCurrentWidget(_pages);
    // The pager turns pages on Left/Right and PageUp/PageDown itself.
    setFocusProxy(_pager);
    if (hadFocus)
        _pager->setFocus();
    return _pager;
}

// Takes ownership either way: without a host the bar is deleted, so a caller may build one without
// checking the mode first.
void ReaderScreenBase::setBar(QWidget* bar)
{
    if (_host)
        _host->setBar(bar);
    else
        delete bar;
}

// Only builds the bar; it appears once passed to setBar. Index, count and saved state are fixed at
// that moment, so a page turn or a bookmark change needs a new bar.
QWidget* ReaderScreenBase::actionBar(int count, int index, bool saved, const QColor& savedColor,
    std::function<void()> onShare, std::function<void()> onBookmark)
{
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("readerActionBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    // The selector names the bar, which keeps the card background and rounded corners off the
    // icons inside it.
    bar->setStyleSheet(QStringLiteral("#readerActionBar { background: %1; border-radius: 26px; }")
                           .arg(ColorUtils::withAlpha(colors.backgroundCard, 0.96).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 4, 12, 4);
    // The pager is looked up at the click, not captured, because the pages may have been rebuilt
    // or cleared since the bar was made.
    auto* previous = new ReaderIcon(QStringLiteral("caret-left"), QStringLiteral("Previous"), colors.textPrimary, false,
        [this] { if (_pager) _pager->animateToPage(_pager->currentPage() - 1, barTurnMs); });
    previous->setEnabled(index >= 1);
    auto* next = new ReaderIcon(QStringLiteral("caret-right"), QStringLiteral("Next"), colors.textPrimary, false,
        [this] { if (_pager) _pager->animateToPage(_pager->currentPage() + 1, barTurnMs); });
    // With 3 pages, index 2 gives 2 < 2, so Next is off on the last page; a single page turns off
    // both buttons.
    next->setEnabled(index < count - 1);
    row->addWidget(previous);
    row->addStretch();
    row->addWidget(new ReaderIcon(QStringLiteral("share-network"), QStringLiteral("Share"), colors.textPrimary, false,
        std::move(onShare)));
    row->addStretch();
    row->addWidget(new ReaderIcon(QStringLiteral("bookmark-simple"), QStringLiteral("Bookmark"),
        saved ? savedColor : colors.textPrimary, saved, std::move(onBookmark)));
    row->addStretch();
    row->addWidget(next);
    return bar;
}

// Works once per screen. A call made before there is a pager does not use up that one time, so it
// can be repeated until the pages are shown; after that, rebuilt pages stay where showPages put
// them.
void ReaderScreenBase::applyOpening(int index, bool animate)
{
    if (_openingApplied || !_pager)
        return;
    _openingApplied = true;
    if (animate)
        _pager->animateToPage(index, 500);
    else
        _pager->jumpToPage(index);
}
