/*
 * Shows the dua categories as gradient cards, one wide card for the first category and two columns
 * for the rest, and opens a reader for the card tapped. The constructor puts one page per state
 * into a stacked layout and starts load(), which fetches the list and sets _state. Only _show()
 * turns _state into the visible page. It also rebuilds the cards on a resize or when the
 * ThemeBinding callback runs, so it must stand being called again and again.
 */
#include "ui/features/content/views/duas_screen.h"

#include "app/service_locator.h"
#include "data/repositories/dua_repository.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "engine/route.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_empty_state.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/max_width_body.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/shared_animated_views.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/content/view_models/dua_categories.h"
#include "ui/features/content/views/library_kit.h"
#include "ui/features/content/views/library_reader_screen.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

class DuaCategoryCard final : public TapArea {
public:
    DuaCategoryCard(const DuaCategory& category, int position, bool featured, std::function<void()> onTap)
        : TapArea(std::move(onTap))
        , _name(DuaCategories::displayName(category.name))
        , _word(DuaCategories::arabicWord(category.name))
        , _colors(DuaCategories::gradient(position))
        , _featured(featured)
    {
        setObjectName(QStringLiteral("duaCategoryCard"));
        // The name is painted, not held in a label, so this is where a screen reader gets it from.
        setAccessibleName(_name);
        setMinimumHeight(featured ? 150 : 120);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()), 22, 22);
        QLinearGradient fill(rect().topLeft(), rect().bottomRight());
        fill.setColorAt(0, _colors[0]);
        fill.setColorAt(1, _colors[1]);
        p.fillPath(card, fill);
        // The word's box starts 18 above the card and ends 20 beyond its right edge (on a 300 wide
        // card it runs from 60 to 320), so without the clip it would spill over the rounded
        // corners.
        p.setClipPath(card);
        QFont arabic = AppArabicTypography::_header(600, _featured ? 56 : 40).font();
        p.setFont(arabic);
        p.setPen(QColor(255, 255, 255, 46));
        p.drawText(QRectF(width() * 0.2, -18, width() * 0.8 + 20, height() * 0.6), Qt::AlignRight | Qt::AlignTop, _word);
        p.setPen(Qt::white);
        p.setFont(AppTypography::_base(700, _featured ? 22 : 16).font());
        p.drawText(QRectF(16, 16, width() - 32, height() - 32), Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, _name);
    }

private:
    QString _name;
    QString _word;
    std::array<QColor, 2> _colors;
    bool _featured;
};

} // namespace

DuasScreen::DuasScreen(std::shared_ptr<DuaRepository> repository, QWidget* parent)
    : QWidget(parent)
    , _repository(repository ? std::move(repository) : sl.get<DuaRepository>())
{
    setObjectName(QStringLiteral("DuasScreen"));
    _header = new AppHeaderBand(QStringLiteral("Duas"), QStringLiteral("A supplication for every occasion"),
        { QColor(0xFF10131C), QColor(0xFF1F2A44), QColor(0xFF3D4A6B) });
    _header->setWatermark(QStringLiteral("دُعَاء"));
    _header->setActions({ AppHeaderBand::action([this] { LibraryKit::openSearch(this); }) });
    auto* body = new QWidget;
    _stack = new QStackedLayout(body);
    _loading = LibraryKit::shimmerCategoryGrid();
    _failed = new QWidget;
    auto* failedColumn = new QVBoxLayout(_failed);
    auto* offline = new OfflineAnimation([this] { detached(load(), QStringLiteral("dua categories")); },
        QStringLiteral("Astaghfirullah!"),
        QStringLiteral("Du'as couldn't be fetched right now.\nCheck your connection and try again."));
    offline->setObjectName(QStringLiteral("duasOffline"));
    failedColumn->addWidget(offline);
    _empty = new QWidget;
    auto* emptyColumn = new QVBoxLayout(_empty);
    emptyColumn->addWidget(new AppEmptyState(QStringLiteral("No duas found"), QStringLiteral("Dua categories will appear here"),
        Glyph::named(QStringLiteral("book-open"))));
    auto* gridContent = new QWidget;
    _gridLayout = new QVBoxLayout(gridContent);
    _grid = transparentScrollArea(gridContent);
    for (QWidget* state : { _loading, _failed, _empty, _grid })
        _stack->addWidget(state);
    stackUnderHeader(this, { _header }, body);
    // The callback reads the pages and _gridLayout, so it is registered only once all of them
    // exist.
    new ThemeBinding(this, [this] { _show(); });
    // The task runs at once up to its first suspension, so the loading page is already chosen when
    // the constructor returns.
    detached(load(), QStringLiteral("dua categories"));
}

void DuasScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    _started = true;
    _header->showBackWhenPoppable(this);
}

void DuasScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeProvider::of(this)->colors().background);
}

void DuasScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The side insets are worked out from this widget, so the cards are laid out anew; the other
    // pages do not use them.
    if (_state == State::loaded)
        _show();
}

QCoro::Task<> DuasScreen::load()
{
    // Each load takes a number. If a retry starts load 2 while load 1 still waits, load 1 wakes up
    // holding 1, sees 2 and drops its result.
    const int generation = ++_generation;
    const QPointer<DuasScreen> self(this);
    _state = State::loading;
    _show();
    QList<DuaCategory> categories;
    bool failed = false;
    try {
        categories = DuaCategories::sorted(co_await _repository->fetchDuaCategories());
    } catch (...) {
        failed = true;
    }
    // The pointer has to be tested first, because _generation is a member and cannot be read once
    // the screen is destroyed.
    if (!self || generation != _generation)
        co_return;
    _categories = categories;
    // Failure is tested before emptiness, since a failed fetch leaves the list empty too and would
    // otherwise show "No duas found".
    _state = failed ? State::failed : categories.isEmpty() ? State::empty : State::loaded;
    _show();
}

void DuasScreen::openCategory(const DuaCategory& category)
{
    // The reader is created only when there is a navigator to take it; without one the tap does
    // nothing.
    if (Navigator* navigator = Navigator::of(this)) {
        auto* reader = new LibraryReaderScreen(LibraryReaderKind::dua(), category.name, std::nullopt, false);
        detached(navigator->push(Route::page(reader, { QStringLiteral("DuaDetailScreen"), category.name })),
            QStringLiteral("open dua category"));
    }
}

void DuasScreen::_show()
{
    switch (_state) {
    case State::loading:
        _stack->setCurrentWidget(_loading);
        return;
    case State::failed:
        _stack->setCurrentWidget(_failed);
        return;
    case State::empty:
        _stack->setCurrentWidget(_empty);
        return;
    case State::loaded:
        break;
    }
    // The cards of the previous run go first, or each resize would add another set below them.
    retireLayoutItems(_gridLayout);
    _gridLayout->setContentsMargins(centeredInsets(this, 20, 20, 40).toMargins());
    _gridLayout->setSpacing(14);
    // Runs at most once, for the featured card; an empty list adds none.
    for (int i = 0; i < _categories.size(); ++i) {
        if (i == 1)
            break;
        // Copied so that the tap handler keeps its own category even after a load has replaced
        // _categories.
        const DuaCategory category = _categories[i];
        _gridLayout->addWidget(new DuaCategoryCard(category, 0, true, [this, category] { openCategory(category); }));
    }
    auto* gridBox = new QWidget;
    auto* grid = new QGridLayout(gridBox);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(14);
    for (int i = 1; i < _categories.size(); ++i) {
        const DuaCategory category = _categories[i];
        // Row and column count from the second category: i = 1 goes to (0, 0), 2 to (0, 1) and 3
        // to (1, 0). The same i picks the gradient, so the colours carry on from the featured
        // card's 0.
        grid->addWidget(new DuaCategoryCard(category, i, false, [this, category] { openCategory(category); }), (i - 1) / 2,
            (i - 1) % 2);
    }
    _gridLayout->addWidget(gridBox);
    _gridLayout->addStretch();
    _stack->setCurrentWidget(_grid);
}
