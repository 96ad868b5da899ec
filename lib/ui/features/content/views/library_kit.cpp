/*
 * Builds the parts the library screens and readers are put together from: labels, loading
 * placeholders, a search field, two bottom sheets and several small reader widgets. Both sheets
 * share one frame and are shown through the Navigator found from the calling widget, and their
 * coroutines go on once the sheet has closed. The reading sheet reports each change through
 * callbacks while it is open, whereas the folder sheet hands back one result through the
 * navigator's pop. The widgets paint or place their children from a few stored values. LazyPages
 * instead follows its pager's page signal, creating and dropping page content as the reader moves.
 */
#include "ui/features/content/views/library_kit.h"

#include "app/phone_routes.h"
#include "ui/core/widgets/styled_text.h"

#include "app/service_locator.h"
#include "data/repositories/bookmark_repository.h"
#include "engine/navigator.h"
#include "engine/page_view.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_switch.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/max_width_body.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/shimmer_placeholder.h"
#include "ui/features/accounts/views/tap_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QVBoxLayout>

#include <cstdlib>

namespace LibraryKit {

QLabel* label(const QString& text, const TextStyle& style, const QColor& color, bool wordWrap)
{
    QLabel* shown = StyledText::label(text, style, color, {}, wordWrap);
    // QLabel guesses the format by default, so text that happens to contain tags would be rendered
    // instead of shown as written.
    shown->setTextFormat(Qt::PlainText);
    return shown;
}

namespace {
// In milliseconds, shared by both placeholders so that they move at the same pace.
constexpr int shimmerSweepMs = 1500;
}

QWidget* shimmerBars(int count, const QString& accessibleName)
{
    // The blocks come from a function because they depend on the placeholder's width, which is not
    // known yet. It runs after this call has returned, so count is captured by value.
    auto* shimmer = new ShimmerPlaceholder([count](const QWidget* self) {
        const QMarginsF insets = centeredInsets(self, 18, 20, 30);
        const double w = self->width() - insets.left() - insets.right();
        // Bars are 62 high with a gap of 10, so they start 72 apart: the third, i = 2, begins 144
        // below the top inset. A count of zero gives an empty list.
        QList<ShimmerPlaceholder::Block> bars;
        for (int i = 0; i < count; ++i)
            bars.append({ QRectF(insets.left(), insets.top() + i * (62 + 10), w, 62), 16 });
        return bars;
    }, shimmerSweepMs, accessibleName);
    shimmer->setObjectName(QStringLiteral("libraryShimmer"));
    return shimmer;
}

QWidget* shimmerCategoryGrid()
{
    auto* shimmer = new ShimmerPlaceholder([](const QWidget* self) {
        const QMarginsF insets = centeredInsets(self, 20, 20, 40);
        const double w = self->width() - insets.left() - insets.right();
        constexpr double gap = 14;
        // Two cards and one gap fill the row: at w = 334 each half is 160 wide, and the right card
        // starts 174 past the left inset. The second row starts 164 below the top inset, after the
        // 150 high block and the gap.
        const double half = (w - gap) / 2;
        const double below = insets.top() + 150 + gap;
        return QList<ShimmerPlaceholder::Block> { { QRectF(insets.left(), insets.top(), w, 150), 20 },
            { QRectF(insets.left(), below, half, 120), 20 }, { QRectF(insets.left() + half + gap, below, half, 120), 20 } };
    }, shimmerSweepMs, QStringLiteral("Loading dua categories"));
    shimmer->setObjectName(QStringLiteral("libraryShimmer"));
    return shimmer;
}

QLabel* italic(QLabel* label)
{
    // The font is changed on a copy, so it has to be set back on the label. The label passed in is
    // itself modified and returned, which lets the call be nested inside addWidget().
    QFont font = label->font();
    font.setItalic(true);
    label->setFont(font);
    return label;
}

QLineEdit* searchField(const QString& hint, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    field->setClearButtonEnabled(true);
    // The placeholder disappears once text is typed, so the hint is also kept as the accessible
    // name.
    field->setAccessibleName(hint);
    // The 22px corner radius in the style below is half this height, which rounds the ends into
    // half circles; change the two together. White text on translucent white needs a dark
    // background behind the field.
    field->setMinimumHeight(44);
    field->setStyleSheet(QStringLiteral("QLineEdit { border: none; border-radius: 22px; padding: 0 16px;"
                                        " background: rgba(255,255,255,0.16); color: white; font-size: 14px; }"));
    return field;
}

void openSearch(QWidget* screen)
{
    if (PhoneRoutes::isBuilt(QStringLiteral("library_search")))
        PhoneRoutes::push(screen, QStringLiteral("library_search"), QVariant(QString()));
}

// Only exact code points are matched, and two of them share the clock. Zero or an unknown value
// falls through to the folder, so the caller gets a glyph name whatever was stored.
QString folderGlyph(int codePoint)
{
    if (codePoint == 0xE5F9)
        return QStringLiteral("star");
    if (codePoint == 0xE556 || codePoint == 62265)
        return QStringLiteral("clock");
    return QStringLiteral("folder-simple");
}

namespace {

// Common frame of both sheets. It returns the sheet and, through the column reference, the layout
// that the caller goes on filling below the title. The sheet has no parent yet; the caller passes
// it to showBottomSheet(). Colours are read once from the context's theme, at the time of the
// call.
QWidget* kitSheet(QWidget* context, const QString& name, const QString& title, QVBoxLayout*& column)
{
    const AppThemeColors colors = ThemeProvider::of(context)->colors();
    auto* sheet = new QWidget;
    sheet->setObjectName(name);
    // Without this the palette's Window colour set below would not be painted and whatever lies
    // behind the sheet would show through.
    sheet->setAutoFillBackground(true);
    QPalette palette = sheet->palette();
    palette.setColor(QPalette::Window, colors.backgroundCard);
    sheet->setPalette(palette);
    column = new QVBoxLayout(sheet);
    column->setContentsMargins(20, 18, 20, 24);
    column->setSpacing(12);
    column->addWidget(label(title, AppTypography::_base(700, 18), colors.textPrimary));
    return sheet;
}

// The label and switch have no parent until the returned row is added to a sheet's column, so the
// caller must add it. The label's stretch of 1 pushes the switch to the far edge, and the switch
// repeats the text as its accessible name because the label is a separate widget.
QHBoxLayout* kitSwitchRow(const QString& text, bool value, std::function<void(bool)> onChanged, const QColor& color)
{
    auto* row = new QHBoxLayout;
    row->addWidget(label(text, AppTypography::_base(500, 15), color), 1);
    auto* toggle = new AppSwitch(value, std::move(onChanged));
    toggle->setAccessibleName(text);
    row->addWidget(toggle);
    return row;
}

} // namespace

// Taking the settings by value keeps them in the coroutine while the sheet is open. onFontSize and
// onScrollMode are called without a check and must be set; onShowStatus matters only when
// showStatus holds a value, since the grading row is left out otherwise. Without a Navigator
// nothing is shown.
QCoro::Task<> showReadingSettings(QWidget* context, ReadingSettings settings)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    const AppThemeColors colors = ThemeProvider::of(context)->colors();
    QVBoxLayout* column = nullptr;
    QWidget* sheet = kitSheet(context, QStringLiteral("readingSheet"), QStringLiteral("Reading"), column);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(label(QStringLiteral("Text size"), AppTypography::_base(500, 15), colors.textPrimary), 1);
    QLabel* sizeValue = label(QString::number(qRound(settings.fontSize)), AppTypography::_base(600, 15), colors.primary);
    sizeValue->setObjectName(QStringLiteral("textSizeValue"));
    sizeRow->addWidget(sizeValue);
    column->addLayout(sizeRow);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QStringLiteral("textSizeSlider"));
    slider->setAccessibleName(QStringLiteral("Text size"));
    slider->setRange(12, 24);
    slider->setValue(qRound(settings.fontSize));
    // Connected after setValue(), so opening the sheet does not report a change. The slider holds
    // whole numbers: a size of 16.5 opens as 17, but the caller keeps 16.5 until the slider moves.
    // With the sheet as context, the connection ends when the sheet is deleted.
    QObject::connect(slider, &QSlider::valueChanged, sheet, [onFontSize = settings.onFontSize, sizeValue](int value) {
        onFontSize(value);
        sizeValue->setText(QString::number(value));
    });
    column->addWidget(slider);
    column->addLayout(kitSwitchRow(QStringLiteral("Arabic text"), settings.showArabic, settings.onShowArabic, colors.textPrimary));
    if (settings.showStatus)
        column->addLayout(kitSwitchRow(QStringLiteral("Grading (status)"), *settings.showStatus, settings.onShowStatus,
            colors.textPrimary));
    column->addWidget(label(QStringLiteral("Reading mode"), AppTypography::_base(500, 15), colors.textPrimary));
    auto* modes = new QHBoxLayout;
    auto* page = new AppButton(QStringLiteral("Page"));
    auto* scroll = new AppButton(QStringLiteral("Scroll"));
    page->setIcon(Glyph::named(QStringLiteral("book-open")));
    scroll->setIcon(Glyph::named(QStringLiteral("stack")));
    // Keeps the two buttons acting as one choice: exactly one is primary at a time. The buttons
    // are captured as pointers by value, since their handlers keep copies of this function.
    const auto mark = [page, scroll](bool scrolling) {
        page->setVariant(scrolling ? AppButtonVariant::secondary : AppButtonVariant::primary);
        scroll->setVariant(scrolling ? AppButtonVariant::primary : AppButtonVariant::secondary);
    };
    mark(settings.scrollMode);
    page->setOnPressed([mark, onScrollMode = settings.onScrollMode] {
        onScrollMode(false);
        mark(false);
    });
    scroll->setOnPressed([mark, onScrollMode = settings.onScrollMode] {
        onScrollMode(true);
        mark(true);
    });
    modes->addWidget(page, 1);
    modes->addWidget(scroll, 1);
    column->addLayout(modes);
    co_await navigator->showBottomSheet(sheet);
}

// Each row closes the sheet with its position in the list, and that position is turned back into a
// folder here. The list is a local copy held by the coroutine, so positions stay valid even if the
// stored folders change while the sheet is open. With no folders the sheet shows only its title.
QCoro::Task<std::optional<BookmarkCategory>> pickBookmarkCategory(QWidget* context)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return std::nullopt;
    const AppThemeColors colors = ThemeProvider::of(context)->colors();
    const QPointer<Navigator> sheetNavigator(navigator);
    QVBoxLayout* column = nullptr;
    QWidget* sheet = kitSheet(context, QStringLiteral("saveToSheet"), QStringLiteral("Save to…"), column);
    const QList<BookmarkCategory> categories = sl.get<BookmarkRepository>()->getCategories();
    for (int i = 0; i < categories.size(); ++i) {
        const BookmarkCategory& category = categories[i];
        // The guarded pointer makes a tap harmless if the navigator has been destroyed; i is
        // captured by value because each row needs its own position.
        auto* rowWidget = new TapArea([sheetNavigator, i] {
            if (sheetNavigator)
                sheetNavigator->pop(i);
        });
        rowWidget->setAccessibleName(category.name);
        auto* row = new QHBoxLayout(rowWidget);
        auto* icon = new GlyphIcon(Glyph::named(folderGlyph(category.iconCodePoint)), 20);
        icon->setColor(colors.primary);
        row->addWidget(icon);
        row->addWidget(label(category.name, AppTypography::_base(500, 15), colors.textPrimary), 1);
        column->addWidget(rowWidget);
    }
    const QVariant chosen = co_await navigator->showBottomSheet(sheet);
    bool picked = false;
    const int index = chosen.toInt(&picked);
    // A dismissed sheet must not be read as the first folder: converting an invalid variant yields
    // 0, which is also a real position. The validity and conversion checks tell the two apart, and
    // the range check guards the lookup below.
    if (!chosen.isValid() || !picked || index < 0 || index >= categories.size())
        co_return std::nullopt;
    co_return categories[index];
}

} // namespace LibraryKit

ReaderHeader::ReaderHeader(QList<QColor> colors, QWidget* parent)
    : QWidget(parent)
    , _colors(std::move(colors))
{
}

void ReaderHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(rect().topLeft(), rect().bottomRight());
    // Colours are spread evenly from corner to corner: three of them sit at 0, 0.5 and 1. The
    // lower bound of 1 avoids dividing by zero for a single colour, which then sits at 0.
    for (int i = 0; i < _colors.size(); ++i)
        fill.setColorAt(double(i) / qMax(1, static_cast<int>(_colors.size()) - 1), _colors[i]);
    QPainterPath band;
    // The shape starts 28 above the widget, so its upper rounded corners are clipped away and only
    // the lower two show. At a height of 100 it runs from -28 to 100.
    band.addRoundedRect(QRectF(rect()).adjusted(0, -28, 0, 0), 28, 28);
    p.fillPath(band, fill);
}

// Being a child of the pager, the loader lives as long as the pager does. All shells are added
// first, so the page count and positions are final before any content is built, and the explicit
// around() call fills the pages at the start without waiting for a page change.
LazyPages::LazyPages(PageView* pager, int count, Builder builder)
    : QObject(pager)
    , _pager(pager)
    , _builder(std::move(builder))
{
    _shells.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto* shell = new QWidget;
        (new QVBoxLayout(shell))->setContentsMargins(0, 0, 0, 0);
        _shells.append(shell);
        pager->addPage(shell);
    }
    connect(pager, &PageView::pageChanged, this, &LazyPages::around);
    around(pager->currentPage());
}

bool LazyPages::isBuilt(int index) const { return _built.contains(index); }

// Keeps content for the given page and its direct neighbours. Moving from page 5 to 6 finds 5 and
// 6 built, builds 7 and drops 4; at page 0 the missing left neighbour is skipped. The builder can
// run again for a page that was dropped, so it must return a new widget on each call.
void LazyPages::around(int index)
{
    for (int i = index - 1; i <= index + 1; ++i) {
        if (i < 0 || i >= _shells.size() || _built.contains(i))
            continue;
        _shells[i]->layout()->addWidget(_builder(i));
        _built.append(i);
    }
    // Pages more than one away let go of their content.
    for (int k = static_cast<int>(_built.size()) - 1; k >= 0; --k) {
        const int i = _built[k];
        if (std::abs(i - index) <= 1)
            continue;
        // takeAt() only detaches the layout item. The widget and the item are separate objects and
        // both have to be released, the widget through the event loop in case one of its handlers
        // is still running.
        QLayoutItem* item = _shells[i]->layout()->takeAt(0);
        if (item && item->widget())
            item->widget()->deleteLater();
        delete item;
        // Walking backwards keeps this removal from shifting entries that are still to be checked.
        _built.removeAt(k);
    }
}

FloatingBarHost::FloatingBarHost(QWidget* content, QWidget* parent)
    : QWidget(parent)
    , _content(content)
{
    _content->setParent(this);
}

// The bar must be a new, non-null widget: passing the current one again would schedule it for
// deletion. It is shown explicitly because a child added to a visible parent stays hidden, and
// raised so that it lies above the content.
void FloatingBarHost::setBar(QWidget* bar)
{
    if (_bar)
        _bar->deleteLater();
    _bar = bar;
    _bar->setParent(this);
    _place();
    _bar->show();
    _bar->raise();
}

void FloatingBarHost::resizeEvent(QResizeEvent*) { _place(); }

void FloatingBarHost::_place()
{
    _content->setGeometry(rect());
    // At 360 by 640 the bar is 250 wide and starts at y = 576, ending 12 above the bottom. Below a
    // width of 230 it stays 120 wide, and below a height of 64 it stays at the top edge.
    if (_bar)
        _bar->setGeometry(55, qMax(0, height() - 12 - 52), qMax(120, width() - 110), 52);
}

ReaderProgress::ReaderProgress(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(4);
    setObjectName(QStringLiteral("readerProgress"));
}

// Expects a fraction from 0 to 1 and does not clamp it; 0.25 on a bar 300 wide fills 75.
void ReaderProgress::setValue(double value)
{
    _value = value;
    update();
}

void ReaderProgress::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Painting::roundedBox(p, QRectF(rect()), 2, QColor(255, 255, 255, 50));
    Painting::roundedBox(p, QRectF(0, 0, width() * _value, height()), 2, Qt::white);
}

ReaderIcon::ReaderIcon(const QString& glyph, const QString& name, QColor color, bool filled, std::function<void()> onTap,
    QWidget* parent)
    : QWidget(parent)
    , _glyph(glyph)
    , _color(std::move(color))
    , _filled(filled)
    , _onTap(std::move(onTap))
{
    setAccessibleName(name);
    setFixedSize(44, 44);
    setCursor(Qt::PointingHandCursor);
}

void ReaderIcon::tap()
{
    if (_onTap && isEnabled())
        _onTap();
}

void ReaderIcon::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left release inside the icon counts, so dragging off before letting go cancels the
    // tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

void ReaderIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color
        = isEnabled() ? _color : ColorUtils::withAlpha(ThemeProvider::of(this)->colors().textTertiary, 0.4);
    // The 22 wide glyph is centred in the fixed 44 square: (44 - 22) / 2 = 11.
    GlyphIcon::paint(p, QRectF(11, 11, 22, 22), Glyph::named(_glyph), _filled ? GlyphStyle::fill : GlyphStyle::regular,
        color);
}

FlowBox::FlowBox(int spacing, QWidget* parent)
    : QWidget(parent)
    , _spacing(spacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FlowBox::addWidget(QWidget* widget)
{
    widget->setParent(this);
    _items.append(widget);
    widget->show();
    // A new child may open another row, so the parent layout has to ask for the height again.
    updateGeometry();
}

// One pass serves both measuring and placing, so the reported height matches the rows that are
// drawn. With spacing 8 and width 200, three children of 90 by 30 give x = 0 and 98 in the first
// row; the third would end at 286, so it wraps to y = 38 and the height is 68.
int FlowBox::_arrange(int width, bool apply) const
{
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (QWidget* item : _items) {
        const QSize size = item->sizeHint();
        // The x > 0 test keeps a child wider than the box at the start of its row instead of
        // wrapping it and leaving an empty row above.
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += rowHeight + _spacing;
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + _spacing;
        rowHeight = qMax(rowHeight, size.height());
    }
    return _items.isEmpty() ? 0 : y + rowHeight;
}

int FlowBox::heightForWidth(int width) const { return _arrange(width, false); }

// The real width is unknown here, so the hint assumes 320; heightForWidth() gives the height for
// an actual width.
QSize FlowBox::sizeHint() const { return QSize(320, heightForWidth(320)); }

void FlowBox::resizeEvent(QResizeEvent*) { _arrange(width(), true); }
