/*
 * Shows a search for nearby mosques as one of four stacked bodies, and opens details or directions
 * for a chosen one. _fetchMasjids() starts a search in the view model; each change it reports
 * reaches _onModelChanged(), which picks the body and first rebuilds the error or list page if
 * that is the one to show. A tap on a card opens a bottom sheet through _showMasjidDetails(), and
 * both the sheet's button and the card's own button lead to _openNavigation(). The constructor
 * starts the first search, so the stack and the signal connection must be ready before it.
 */
#include "ui/features/nearby_masjids/views/nearby_masjids_screen.h"

#include "app/service_locator.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_empty_state.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/max_width_body.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/not_set_up_notice.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/shared_animated_views.h"
#include "ui/core/widgets/shimmer_placeholder.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/core/widgets/toast_service.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/nearby_masjids/view_models/nearby_masjids_view_model.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

AppThemeColors masjidColors(const QWidget* widget) { return ThemeProvider::of(widget)->colors(); }

QIcon masjidToastIcon(const QString& glyph)
{
    return QIcon(QPixmap::fromImage(GlyphIcon::tinted(Glyph::named(glyph), GlyphStyle::regular, 20, Qt::white, 2)));
}

// The loading placeholders: six rounded cards under a moving shimmer.
QWidget* masjidShimmerList()
{
    // The blocks come from a function of the widget, so they can follow its width. The inset
    // arguments are those of _rebuildList() and 88 is the minimum height of a real card, so
    // placeholders and cards share one column and size.
    return new ShimmerPlaceholder([](const QWidget* self) {
        const QMarginsF insets = centeredInsets(self, 18, 20, 30);
        const double w = self->width() - insets.left() - insets.right();
        QList<ShimmerPlaceholder::Block> cards;
        // Card i starts i * 100 below the top inset, 88 for the card and 12 for the gap: with a
        // top inset of 20, the third card (i = 2) starts at 220.
        for (int i = 0; i < 6; ++i)
            cards.append({QRectF(insets.left(), insets.top() + i * (88 + 12), w, 88), 18});
        return cards;
    }, 1400, QStringLiteral("Loading nearby masjids"));
}

// One mosque: icon tile, name and address, the accessible tag, the distance pill and "Go".
class MasjidCard final : public TapArea {
public:
    // The whole card is a tap area that opens the details, while the button inside it has a
    // callback of its own for directions.
    MasjidCard(const AppThemeColors& colors, const NearbyMasjid& masjid, std::function<void()> onDetails,
               std::function<void()> onGo)
        : TapArea(std::move(onDetails))
        , _colors(colors)
    {
        setObjectName(QStringLiteral("masjidCard"));
        // Also the store of the full name: resizeEvent() reads it back to shorten the label, so
        // changing it changes the visible text.
        setAccessibleName(masjid.name);
        auto* row = new QHBoxLayout(this);
        // The left margin of 74 clears the painted tile, which spans x = 14 to 60, and leaves a
        // gap of 14.
        row->setContentsMargins(74, 14, 14, 14);
        row->setSpacing(10);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        _name = StyledText::label(masjid.name, AppTypography::_base(600, 15), colors.textPrimary);
        _address = StyledText::label(masjid.address, AppTypography::_base(400, 12.5), colors.textSecondary);
        // A QLabel without word wrap asks for the width of its whole text. An explicit minimum
        // lets a long name or address shrink instead of forcing the card wider.
        _name->setMinimumWidth(40);
        _address->setMinimumWidth(40);
        texts->addWidget(_name);
        texts->addWidget(_address);
        // Unknown and false both give no tag, since value_or(false) merges them. The details sheet
        // tells them apart.
        if (masjid.wheelchairAccessibleEntrance.value_or(false)) {
            auto* tag = StyledText::label(QStringLiteral("♿ Accessible"), AppTypography::_base(600, 11), QColor::fromRgba(NearbyMasjidsScreen::accessibleGreen));
            tag->setObjectName(QStringLiteral("masjidAccessibleTag"));
            texts->addWidget(tag);
        }
        row->addLayout(texts, 1);
        auto* side = new QVBoxLayout;
        side->setSpacing(8);
        auto* distance = StyledText::label(NearbyMasjidsRepository::formatDistance(masjid.distanceKm),
                                           AppTypography::_base(600, 12), colors.primary);
        distance->setObjectName(QStringLiteral("masjidDistance"));
        distance->setAlignment(Qt::AlignCenter);
        distance->setContentsMargins(10, 4, 10, 4);
        // A QLabel normally leaves its background unpainted. With this set it fills itself with
        // the palette's Window colour, which is changed just below.
        distance->setAutoFillBackground(true);
        QPalette pill = distance->palette();
        pill.setColor(QPalette::Window, ColorUtils::withAlpha(colors.primary, 0.12));
        distance->setPalette(pill);
        side->addWidget(distance, 0, Qt::AlignRight);
        auto* go = new AppButton(QStringLiteral("Go"), std::move(onGo));
        go->setSize(AppButtonSize::small);
        go->setIcon(Glyph::named(QStringLiteral("arrow-bend-up-right")));
        side->addWidget(go, 0, Qt::AlignRight);
        row->addLayout(side);
        // A minimum and not a fixed height, so a card with the extra tag can grow.
        setMinimumHeight(88);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        TapArea::resizeEvent(event);
        // Sets aside 74 pixels for the tile side and 120 for the distance and button: a card 400
        // wide leaves 206 for text. Below a width of 234 the remainder would drop under 40, so
        // qMax() holds it there.
        const int room = qMax(40, width() - 74 - 120);
        // Starts from the full name each time and not from the label's present text, so a card
        // that grows wider gets its letters back.
        _name->setText(_name->fontMetrics().elidedText(accessibleName(), Qt::ElideRight, room));
        _address->setMaximumWidth(room);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Painting::roundedBox(p, QRectF(rect()), 18, _colors.backgroundCard);
        // Centred vertically: in a card 88 high the tile starts at (88 - 46) / 2 = 21. The glyph
        // below is inset by 11 on each side, which leaves it 24 pixels wide.
        const QRectF tile(14, (height() - 46) / 2.0, 46, 46);
        Painting::roundedBox(p, tile, 14, ColorUtils::withAlpha(_colors.primary, 0.12));
        GlyphIcon::paint(p, tile.adjusted(11, 11, -11, -11), Glyph::named(QStringLiteral("mosque")), GlyphStyle::fill,
                         _colors.primary);
    }

private:
    AppThemeColors _colors;
    QLabel* _name;
    QLabel* _address;
};

// The details sheet of one mosque.
class MasjidDetailsSheet final : public QWidget {
public:
    // The sheet only displays its data; what its button does is left to the callback, so it needs
    // neither the screen nor the Navigator.
    MasjidDetailsSheet(const AppThemeColors& colors, const NearbyMasjid& masjid, std::function<void()> onNavigate)
        : _colors(colors)
    {
        setObjectName(QStringLiteral("masjidDetails"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 30, 24, 28);
        column->setSpacing(12);
        auto* name = StyledText::label(masjid.name, AppTypography::_base(700, 20), colors.textPrimary);
        name->setWordWrap(true);
        column->addWidget(name);
        // The empty label selects the wrapping form of _row(), which gives a long address the full
        // width.
        column->addLayout(_row(QStringLiteral("map-pin"), colors.textSecondary, QString(), masjid.address, colors.textSecondary));
        column->addLayout(_row(QStringLiteral("navigation-arrow"), colors.primary, QStringLiteral("Distance"),
                               NearbyMasjidsRepository::formatDistance(masjid.distanceKm), colors.textPrimary));
        // Tests whether there is an answer at all: without one the row is left out, while a known
        // false is shown as "Not available" in a muted colour.
        if (masjid.wheelchairAccessibleEntrance) {
            const bool available = *masjid.wheelchairAccessibleEntrance;
            const QColor tint = available ? QColor::fromRgba(NearbyMasjidsScreen::accessibleGreen) : colors.textTertiary;
            column->addLayout(_row(QStringLiteral("wheelchair"), tint, QStringLiteral("Wheelchair Access"),
                                   available ? QStringLiteral("Available") : QStringLiteral("Not available"), tint));
        }
        auto* navigate = new AppButton(QStringLiteral("Navigate"), std::move(onNavigate));
        navigate->setIcon(Glyph::named(QStringLiteral("arrow-bend-up-right")));
        navigate->setFullWidth(true);
        column->addSpacing(6);
        column->addWidget(navigate);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath sheet;
        // The shape reaches 24 pixels below the widget, so its lower rounded corners are cut off
        // and only the upper two show.
        sheet.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 24), 24, 24);
        p.fillPath(sheet, _colors.backgroundCard);
        // A small bar centred near the top edge: on a sheet 400 wide it starts at x = 180. It ends
        // at y = 14, inside the column's top margin of 30.
        Painting::roundedBox(p, QRectF(width() / 2.0 - 20, 10, 40, 4), 2, ColorUtils::withAlpha(_colors.textTertiary, 0.5));
    }

private:
    // Returns a layout without a parent; the addLayout() call in the constructor takes ownership
    // of it and its widgets.
    QHBoxLayout* _row(const QString& glyph, const QColor& tint, const QString& label, const QString& value,
                      const QColor& valueColor)
    {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* icon = new GlyphIcon(Glyph::named(glyph), 20);
        icon->setColor(tint);
        row->addWidget(icon, 0, Qt::AlignTop);
        // With a label, the stretch pushes label and value to opposite sides. Without one, the
        // value takes the whole width and wraps.
        if (!label.isEmpty()) {
            row->addWidget(StyledText::label(label, AppTypography::_base(500, 14), _colors.textSecondary));
            row->addStretch();
            row->addWidget(StyledText::label(value, AppTypography::_base(600, 14), valueColor));
        } else {
            auto* text = StyledText::label(value, AppTypography::_base(400, 14), valueColor);
            text->setWordWrap(true);
            row->addWidget(text, 1);
        }
        return row;
    }

    AppThemeColors _colors;
};

} // namespace

// When no repository is given, the registered one is used. The screen keeps its own share for
// _openNavigation() and gives the view model the same one.
NearbyMasjidsScreen::NearbyMasjidsScreen(std::shared_ptr<NearbyMasjidsRepository> repository, QWidget* parent)
    : QWidget(parent)
    , _repository(repository ? std::move(repository) : sl.get<NearbyMasjidsRepository>())
{
    setObjectName(QStringLiteral("NearbyMasjidsScreen"));
    // A QObject child of this page, so it is deleted with it. A search still waiting then finds
    // its QPointer null and stops.
    _viewModel = new NearbyMasjidsViewModel(_repository, this);
    _header = new AppHeaderBand(QStringLiteral("Nearby Masjids"), QStringLiteral("Find a place to pray"),
                                {QColor(0xFF1A1F5C), QColor(0xFF35307A), QColor(0xFF6A3F8F)});
    _header->setWatermark(QStringLiteral("مسجد"));
    // Kept in a member because _rebuildError() hides or shows it.
    _searchAgain = AppHeaderBand::action([this] { _fetchMasjids(); }, QStringLiteral("gps-fix"),
                                         QStringLiteral("Search again here"));
    _header->setActions({_searchAgain});

    _loading = masjidShimmerList();
    _error = new QWidget;
    _errorLayout = new QVBoxLayout(_error);
    _empty = new QWidget;
    auto* emptyColumn = new QVBoxLayout(_empty);
    emptyColumn->addStretch();
    auto* retry = new AppButton(QStringLiteral("Retry"), [this] { _fetchMasjids(); });
    retry->setVariant(AppButtonVariant::text);
    retry->setIcon(Glyph::named(QStringLiteral("arrows-clockwise")));
    emptyColumn->addWidget(new AppEmptyState(QStringLiteral("No masjids found nearby"),
                                             QStringLiteral("Try again from a different location"),
                                             Glyph::named(QStringLiteral("mosque")), retry));
    emptyColumn->addStretch();
    _list = new QWidget;
    _listLayout = new QVBoxLayout(_list);
    _listPage = transparentScrollArea(_list);
    auto* fadeEffect = new QGraphicsOpacityEffect(_listPage);
    fadeEffect->setOpacity(1);
    _listPage->setGraphicsEffect(fadeEffect);
    // Reads _fade through this at call time, because the member is not yet assigned when the
    // lambda is made. The effect is switched off at full opacity, so a resting list is painted
    // directly and not through an off-screen image.
    _fade = new Tween(400, QEasingCurve::OutCubic, this, [fadeEffect, this] {
        fadeEffect->setOpacity(_fade->value());
        fadeEffect->setEnabled(_fade->value() < 1.0);
    });
    _fade->setImmediate(1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_header);
    auto* body = new QWidget;
    _stack = new QStackedLayout(body);
    // QStackedLayout makes the first widget added the current one, so the shimmer is in front from
    // the start.
    _stack->addWidget(_loading);
    _stack->addWidget(_error);
    _stack->addWidget(_empty);
    _stack->addWidget(_listPage);
    column->addWidget(body, 1);
    // Connected before the first search because refresh() announces the loading state before its
    // first wait, and that signal would otherwise be missed.
    connect(_viewModel, &ChangeNotifier::changed, this, &NearbyMasjidsScreen::_onModelChanged);
    // Both pages take their colours while being built, so they are filled again when the theme
    // changes.
    new ThemeBinding(this, [this] {
        _rebuildList();
        _rebuildError();
    });
    _rebuildError();
    _fetchMasjids();
}

QWidget* NearbyMasjidsScreen::currentBody() const { return _stack->currentWidget(); }

void NearbyMasjidsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The back button is set up only at the first show, when the page has its place and it can be
    // known whether it can be popped.
    if (_started)
        return;
    _started = true;
    _header->showBackWhenPoppable(this);
}

void NearbyMasjidsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The insets depend on the size of this widget, so the list is built again with new ones.
    _rebuildList();
}

void NearbyMasjidsScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), masjidColors(this).background);
}

// Used by the constructor, the header action and both retry controls. Calls may overlap, since the
// view model drops the answer of an overtaken search.
void NearbyMasjidsScreen::_fetchMasjids() { detached(_viewModel->refresh(), QStringLiteral("nearby masjids search")); }

void NearbyMasjidsScreen::_onModelChanged()
{
    switch (_viewModel->body()) {
    case NearbyMasjidsViewModel::Body::loading:
        _stack->setCurrentWidget(_loading);
        break;
    case NearbyMasjidsViewModel::Body::error:
        // The page is filled before it is brought to the front, so old content is not shown first.
        // The list case keeps the same order.
        _rebuildError();
        _stack->setCurrentWidget(_error);
        break;
    case NearbyMasjidsViewModel::Body::empty:
        _stack->setCurrentWidget(_empty);
        break;
    case NearbyMasjidsViewModel::Body::list:
        _rebuildList();
        _stack->setCurrentWidget(_listPage);
        break;
    }
    // The fade starts again from 0 only when a search has ended without an error. The effect is
    // attached to the list page alone, so the other bodies are not dimmed by it.
    if (!_viewModel->isLoading() && !_viewModel->error()) {
        _fade->setImmediate(0);
        _fade->animateTo(1);
    }
}

void NearbyMasjidsScreen::_rebuildError()
{
    retireLayoutItems(_errorLayout);
    // A missing places key is a set-up fault no retry mends: the page says so and offers no search.
    const bool notSetUp = _viewModel->isConfigurationError();
    // Works in both directions: a later rebuild that finds the fault cleared shows the button
    // again.
    _searchAgain->setVisible(!notSetUp);
    if (notSetUp) {
        _errorLayout->setContentsMargins(24, 0, 24, 0);
        _errorLayout->addWidget(new NotSetUpNotice(NearbyMasjidsViewModel::notSetUpText()));
        return;
    }
    const QString message = QStringLiteral("Couldn't find nearby masjids.\nPlease check your internet or location settings.");
    auto* offline = new OfflineAnimation([this] { _fetchMasjids(); }, QStringLiteral("Allahu Akbar!"), message);
    offline->setObjectName(QStringLiteral("masjidsOffline"));
    const AppThemeColors colors = masjidColors(this);
    offline->setColors(colors.primary, colors.accent);
    offline->setTextColors(colors.textPrimary, colors.textSecondary);
    _errorLayout->setContentsMargins(24, 0, 24, 0);
    _errorLayout->addWidget(offline);
}

void NearbyMasjidsScreen::_rebuildList()
{
    const AppThemeColors colors = masjidColors(this);
    retireLayoutItems(_listLayout);
    const QMarginsF insets = centeredInsets(this, 18, 20, 30);
    _listLayout->setContentsMargins(insets.toMargins());
    _listLayout->setSpacing(12);
    // A copy of the list, which QList shares until one side changes it, so taking it is cheap.
    const QList<NearbyMasjid> masjids = _viewModel->masjids();
    auto* count = new QWidget;
    auto* countRow = new QHBoxLayout(count);
    countRow->setContentsMargins(4, 0, 4, 0);
    countRow->addWidget(StyledText::label(QStringLiteral("Nearby"), AppTypography::_base(700, 17), colors.textPrimary));
    auto* number = StyledText::label(NearbyMasjidsViewModel::countText(masjids.size()), AppTypography::_base(500, 14),
                                     colors.textSecondary);
    number->setObjectName(QStringLiteral("masjidCount"));
    countRow->addWidget(number);
    countRow->addStretch();
    _listLayout->addWidget(count);
    for (const NearbyMasjid& masjid : masjids) {
        // Each callback holds its own copy of the mosque, because the cards outlast this loop and
        // its local list.
        _listLayout->addWidget(new MasjidCard(colors, masjid,
            [this, masjid] { detached(_showMasjidDetails(masjid), QStringLiteral("masjid details")); },
            [this, masjid] { detached(_openNavigation(masjid), QStringLiteral("masjid directions")); }));
    }
    _listLayout->addStretch();
}

// The mosque is passed by value, so the coroutine frame owns it even if the card that started the
// call is replaced meanwhile.
QCoro::Task<> NearbyMasjidsScreen::_openNavigation(NearbyMasjid masjid)
{
    const QPointer<NearbyMasjidsScreen> self(this);
    // Holds the repository through the wait, even if the page and its own share are gone.
    const std::shared_ptr<NearbyMasjidsRepository> repository = _repository;
    bool failed = false;
    try {
        co_await repository->openInGoogleMaps(masjid.latitude, masjid.longitude);
    } catch (...) {
        failed = true;
    }
    // Success needs no message here, and a failure is shown only while the page still exists.
    if (failed && self)
        ToastService::show(this, QStringLiteral("Could not open Google Maps"), masjidColors(this).error,
                           masjidToastIcon(QStringLiteral("warning-circle")));
}

QCoro::Task<> NearbyMasjidsScreen::_showMasjidDetails(NearbyMasjid masjid)
{
    Navigator* navigator = Navigator::of(this);
    // Without a Navigator there is nothing to open the sheet on, so the tap has no effect.
    if (!navigator)
        co_return;
    const QPointer<NearbyMasjidsScreen> self(this);
    // The callback stays with the sheet's button, so it checks that the Navigator still exists
    // before using it.
    const QPointer<Navigator> sheetNavigator(navigator);
    auto* sheet = new MasjidDetailsSheet(masjidColors(this), masjid, [sheetNavigator] {
        if (sheetNavigator)
            sheetNavigator->pop(true);
    });
    // Waits for the sheet's result, which is true when its button called pop(true). An empty
    // QVariant converts to false, so a sheet closed without a result opens no directions.
    const QVariant navigate = co_await navigator->showBottomSheet(sheet);
    // The sheet is closed before the directions open.
    if (self && navigate.toBool())
        co_await _openNavigation(masjid);
}
