/*
 * Shows the travel page as three stacked parts: a header band, a distance card and a scrolling
 * question-and-answer chat. The screen keeps its state in plain fields (madhab, home, distance,
 * messages), and the rebuild methods turn those fields into fresh widgets, so a change shows only
 * after the matching rebuild has run. The first show starts loading the stored preferences, which
 * fills the fields and opens the conversation. Clicks start detached coroutines that wait on the
 * view model, check that the screen still exists, and then update fields and rebuild. The small
 * widgets at the top paint the boxes, links, pill and avatar used by those rebuilds.
 */
#include "ui/features/travel/views/travel_mode_screen.h"

#include "app/service_locator.h"
#include "data/repositories/travel_mode_repository.h"
#include "data/services/analytics_service.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/desktop_spinner.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/max_width_body.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/core/widgets/toast_service.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/travel/view_models/travel_mode_view_model.h"
#include "ui/features/travel/views/home_location_picker_screen.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Looked up on each call, so a repaint or rebuild after a theme change gets the current colours.
AppThemeColors travelColors(const QWidget* widget) { return ThemeProvider::of(widget)->colors(); }

// Menu entries and toasts take a QIcon, so the glyph is rendered here to an image with its colour
// baked in.
QIcon travelGlyphIcon(const QString& glyph, const QColor& color)
{
    return QIcon(QPixmap::fromImage(GlyphIcon::tinted(Glyph::named(glyph), GlyphStyle::fill, 20, color, 2)));
}

// A widget that paints a rounded box behind its children.
class TravelBox final : public QWidget {
public:
    // An invalid border colour, the default, means no outline: the border width passed on is then
    // 0.
    TravelBox(QColor fill, double radius, QColor border = {})
        : _fill(fill)
        , _border(border)
        , _radius(radius)
    {
    }
    // Overrides the two top corners only; the bottom ones keep the common radius. A negative value
    // falls back to that radius, while 0 counts as set and gives a square corner.
    void setRadii(double topLeft, double topRight)
    {
        _topLeft = topLeft;
        _topRight = topRight;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (_topLeft < 0 && _topRight < 0) {
            Painting::roundedBox(p, QRectF(rect()), _radius, _fill, _border, _border.isValid() ? 1 : 0);
            return;
        }
        // Built by hand because the corners differ. Each curve uses the box corner as its control
        // point, starting and ending one radius away from it. With radius 16 and top radii 16 and
        // 4, only the top right corner looks tight, which gives a chat bubble its pointed side.
        const QRectF r(rect());
        const double tl = _topLeft >= 0 ? _topLeft : _radius;
        const double tr = _topRight >= 0 ? _topRight : _radius;
        QPainterPath path;
        path.moveTo(r.left() + tl, r.top());
        path.lineTo(r.right() - tr, r.top());
        path.quadTo(r.topRight(), QPointF(r.right(), r.top() + tr));
        path.lineTo(r.right(), r.bottom() - _radius);
        path.quadTo(r.bottomRight(), QPointF(r.right() - _radius, r.bottom()));
        path.lineTo(r.left() + _radius, r.bottom());
        path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - _radius));
        path.lineTo(r.left(), r.top() + tl);
        path.quadTo(r.topLeft(), QPointF(r.left() + tl, r.top()));
        p.fillPath(path, _fill);
    }

private:
    QColor _fill;
    QColor _border;
    double _radius;
    // Negative means not set; while both are negative the plain rounded box is painted.
    double _topLeft = -1;
    double _topRight = -1;
};

// A text link or button that answers a click.
class TravelLink final : public TapArea {
public:
    // The fill decides the look: with a valid colour this is a button with wide padding and a
    // painted box, without one it is bare text with a little vertical padding. A default QColor is
    // invalid, so leaving the argument out gives the text link.
    TravelLink(const QString& text, const TextStyle& style, const QColor& color, std::function<void()> onTap,
               QColor fill = {})
        : TapArea(std::move(onTap))
        , _fill(fill)
    {
        setAccessibleName(text);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(fill.isValid() ? QMargins(14, 8, 14, 8) : QMargins(0, 4, 0, 4));
        row->addWidget(StyledText::label(text, style, color, {}, true));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!_fill.isValid())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Painting::roundedBox(p, QRectF(rect()), 14, _fill);
    }

private:
    QColor _fill;
};

// The header's madhab pill: a mosque icon and the madhab's name.
class MadhabPill final : public TapArea {
public:
    // The size is fixed here from the name, so a different name needs a new pill.
    MadhabPill(const QString& name, std::function<void()> onTap)
        : TapArea(std::move(onTap))
        , _name(name)
    {
        setAccessibleName(QStringLiteral("Madhab: ") + name);
        const QFontMetrics metrics(AppTypography::_base(600, 13).font());
        // The 46 is the 34 before the text plus 12 after it. A name 50 pixels wide gives a pill of
        // 96 with its text running from 34 to 84. The font must match the one used for painting,
        // or the measured width would not fit.
        setFixedSize(metrics.horizontalAdvance(name) + 46, 34);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A radius of 17 is half the fixed height of 34, which makes the ends full half circles.
        Painting::roundedBox(p, QRectF(rect()), 17, ColorUtils::withAlpha(Qt::white, 0.18));
        GlyphIcon::paint(p, QRectF(12, 9, 16, 16), Glyph::named(QStringLiteral("mosque")), GlyphStyle::fill, Qt::white);
        p.setPen(Qt::white);
        p.setFont(AppTypography::_base(600, 13).font());
        // The rectangle ends 6 pixels before the right edge, so it is 6 wider than the measured
        // name and leaves slack against clipping.
        p.drawText(QRectF(34, 0, width() - 40, height()), Qt::AlignLeft | Qt::AlignVCenter, _name);
    }

private:
    QString _name;
};

// The small square with a mosque icon before each guide message.
class GuideAvatar final : public QWidget {
public:
    // Keeps its own copy of the colours. A theme change reaches it through the chat rebuild, which
    // creates new avatars.
    explicit GuideAvatar(const AppThemeColors& colors)
        : _colors(colors)
    {
        setFixedSize(32, 32);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, _colors.gradient[0]);
        gradient.setColorAt(1, _colors.gradient[1]);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 9, 9);
        p.fillPath(box, gradient);
        // An 18 pixel icon at offset 7 is centred in the 32 pixel square: 7 + 18 + 7.
        GlyphIcon::paint(p, QRectF(7, 7, 18, 18), Glyph::named(QStringLiteral("mosque")), GlyphStyle::fill, Qt::white);
    }

private:
    AppThemeColors _colors;
};

} // namespace

// Builds the fixed frame and a first version of each part from default values. Nothing is loaded
// here; that waits for the first show.
TravelModeScreen::TravelModeScreen(std::shared_ptr<TravelModeRepository> repository, HomePicker picker, QWidget* parent)
    : QWidget(parent)
    , _picker(std::move(picker))
    , _madhab(QString::fromLatin1(TravelModeLocalStorage::defaultMadhab))
{
    setObjectName(QStringLiteral("TravelModeScreen"));
    // Both fallbacks must run before the repository is moved into the view model below.
    if (!repository)
        repository = sl.get<TravelModeRepository>();
    if (!_picker)
        _picker = &HomeLocationPickerScreen::pick;
    // The screen is the parent, so the view model is destroyed with it.
    _viewModel = new TravelModeViewModel(std::move(repository), this);
    _header = new AppHeaderBand(QStringLiteral("Travel Mode"), QStringLiteral("Qasr & Jam'u guidance"),
                                {QColor(0xFF1D4E89), QColor(0xFF4A7FB5), QColor(0xFFC8A97E)});
    _header->setWatermark(QStringLiteral("سَفَر"));
    _card = new QWidget;
    _card->setObjectName(QStringLiteral("travelDistanceCard"));
    _cardLayout = new QVBoxLayout(_card);
    _chat = new QWidget;
    _chatLayout = new QVBoxLayout(_chat);
    _scroll = transparentScrollArea(_chat);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_header);
    column->addWidget(_card);
    column->addWidget(_scroll, 1);
    // Card and chat widgets receive their colours when they are built, so a theme change has to
    // build them again. The header is left out: its band colours are fixed and its pill paints in
    // white.
    new ThemeBinding(this, [this] {
        _rebuildCard();
        _rebuildChat();
    });
    _rebuildHeader();
    _rebuildCard();
    // There are no messages yet, so the chat stays blank until the preferences have loaded.
    _rebuildChat();
}

// Qt sends this event each time the page becomes visible, but the setup below must run once.
void TravelModeScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The flag is never cleared, so hiding the page and showing it again keeps the conversation
    // and the measured distance.
    if (_started)
        return;
    _started = true;
    _header->showBackWhenPoppable(this);
    _rebuildHeader();
    detached(_loadPreferences(), QStringLiteral("travel preferences"));
}

// The side insets, the shortened home line and the bubble width limit are computed from the page
// width at build time, so a new width needs new widgets.
void TravelModeScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _rebuildCard();
    _rebuildChat();
}

void TravelModeScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), travelColors(this).background);
}

// Copies the stored madhab and home from the view model into the fields, then opens the guide at
// its start node.
QCoro::Task<> TravelModeScreen::_loadPreferences()
{
    // The page can be closed while the coroutine is suspended. The guarded pointer turns null
    // then, and no member may be touched before it has been checked.
    const QPointer<TravelModeScreen> self(this);
    co_await _viewModel->loadPreferences();
    if (!self)
        co_return;
    _madhab = _viewModel->madhab();
    const std::optional<HomeLocation> home = _viewModel->homeLocation();
    // The four home fields are set together, so without a stored home the label is empty and
    // neither coordinate has a value.
    _hasHome = home.has_value();
    _homeLabel = home ? home->label : QString();
    _homeLat = home ? std::optional<double>(home->latitude) : std::nullopt;
    _homeLng = home ? std::optional<double>(home->longitude) : std::nullopt;
    const QANode& start = TravelGuide::start();
    _messages = {ChatMessage{start.text, true, start.options}};
    _rebuildHeader();
    _rebuildCard();
    _rebuildChat();
}

// Drops the conversation and leaves madhab, home and distance as they are, so only the chat needs
// a rebuild.
void TravelModeScreen::_restart()
{
    const QANode& start = TravelGuide::start();
    _messages = {ChatMessage{start.text, true, start.options}};
    _rebuildChat();
}

// The key is taken by value because the coroutine outlives the caller's temporary string while it
// is suspended.
QCoro::Task<> TravelModeScreen::_chooseMadhab(QString madhab)
{
    const QPointer<TravelModeScreen> self(this);
    co_await _viewModel->setMadhab(madhab);
    if (!self)
        co_return;
    // Set only after the view model has finished, so if that call throws, the page keeps showing
    // the former madhab.
    _madhab = madhab;
    _restart();
    _rebuildHeader();
    // The verdict is worked out from the madhab during the card rebuild, so a distance already
    // measured is judged again without a new measurement.
    _rebuildCard();
    ToastService::show(this, TravelPageText::madhabChosen(madhab), travelColors(this).primary,
                       travelGlyphIcon(QStringLiteral("mosque"), Qt::white));
}

// Measures the distance from home and shows the outcome on the card or in a toast.
QCoro::Task<> TravelModeScreen::_checkDistance()
{
    // Without a home there is nothing to measure from, so the picker opens instead. Choosing a
    // home there does not start a measurement; the user presses Check again.
    if (!_hasHome) {
        co_await _openHomePicker();
        co_return;
    }
    const QPointer<TravelModeScreen> self(this);
    // Set before the rebuild, which then shows a spinner in place of the Check link, so the card
    // offers no second check while one is running.
    _isChecking = true;
    _rebuildCard();
    try {
        const bool measured = co_await _viewModel->checkDistance();
        // When no measurement was possible, a distance from an earlier check stays on the card.
        if (self && !measured) {
            ToastService::show(this, TravelPageText::noPosition(_viewModel->positionServiceMissing()),
                               QColor::fromRgba(notYetAmber), travelGlyphIcon(QStringLiteral("gps-slash"), Qt::white));
        } else if (self) {
            _distanceKm = _viewModel->distanceKm();
            if (_distanceKm) {
                // Uses the same rule and inputs as the card, so the logged answer agrees with the
                // verdict shown.
                const bool eligible = _viewModel->repository()->checkQasrEligibility(_madhab, *_distanceKm).eligible;
                detached(AnalyticsService::logTravelDistanceChecked(eligible), QStringLiteral("travel_distance_checked"));
            }
        }
    } catch (const std::exception& error) {
        if (self)
            ToastService::show(this, QStringLiteral("Error: ") + QString::fromUtf8(error.what()), travelColors(this).error,
                               travelGlyphIcon(QStringLiteral("warning-circle"), Qt::white));
    }
    // Success, a missing position and a caught error all arrive here, so the spinner gives way to
    // the Check link in each case.
    if (!self)
        co_return;
    _isChecking = false;
    _rebuildCard();
}

// Lets the user pick a home, saves it and then updates the card. Backing out of the picker changes
// nothing.
QCoro::Task<> TravelModeScreen::_openHomePicker()
{
    const QPointer<TravelModeScreen> self(this);
    std::optional<HomeLocation> current;
    // The picker gets a starting place only when both coordinates are known.
    if (_homeLat && _homeLng)
        current = HomeLocation{*_homeLat, *_homeLng, _homeLabel};
    const std::optional<HomeLocation> chosen = co_await _picker(this, current);
    if (!chosen || !self)
        co_return;
    // Saving comes before the field updates, so a failed save leaves the page with the former
    // home.
    co_await _viewModel->setHomeLocation(chosen->label, chosen->latitude, chosen->longitude);
    if (!self)
        co_return;
    _hasHome = true;
    _homeLabel = chosen->label;
    _homeLat = chosen->latitude;
    _homeLng = chosen->longitude;
    // The old distance was measured from the former home, so it is dropped and the result box
    // disappears until the next check.
    _distanceKm.reset();
    _rebuildCard();
    ToastService::show(this, QStringLiteral("Home location saved! 🏠"), travelColors(this).primary,
                       travelGlyphIcon(QStringLiteral("check-circle"), Qt::white));
}

// Adds the tapped label as the user's message and the target node as the reply. After the first
// tap the list holds three messages: the opening question, the user's choice and the answer, whose
// options are now the ones on offer.
void TravelModeScreen::_onOptionTap(const QAOption& option)
{
    const QANode& node = TravelGuide::find(option.target);
    _messages.append(ChatMessage{option.label, false, {}});
    _messages.append(ChatMessage{node.text, true, node.options});
    _rebuildChat();
    _scrollToEndLater();
}

// Scrolling waits a moment because the bar's maximum grows only once the new rows have been laid
// out; reading it at once would stop short of the end.
void TravelModeScreen::_scrollToEndLater()
{
    const QPointer<QScrollArea> scroll(_scroll);
    AppClock::singleShot(100, _scroll, [scroll] {
        // The page may have been closed or hidden during the delay.
        if (!scroll || !scroll->isVisible())
            return;
        QScrollBar* bar = scroll->verticalScrollBar();
        if (!Motion::enabled()) {
            bar->setValue(bar->maximum());
            return;
        }
        // No start value is set, so the slide begins at the bar's current position. The animation
        // deletes itself when it stops, and its parent bar removes it if the page closes first.
        auto* slide = new QPropertyAnimation(bar, "value", bar);
        slide->setDuration(300);
        slide->setEasingCurve(QEasingCurve::OutCubic);
        slide->setEndValue(bar->maximum());
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

// Creates both header actions anew, because a pill cannot change its name after construction.
void TravelModeScreen::_rebuildHeader()
{
    auto* restart = AppHeaderBand::action([this] { _restart(); }, QStringLiteral("arrows-clockwise"),
                                          QStringLiteral("Start over"));
    restart->setToolTip(QStringLiteral("Start over"));
    auto* madhab = new MadhabPill(TravelModeRepository::madhabDisplayName(_madhab), [this] {
        QMenu menu(this);
        const AppThemeColors colors = travelColors(this);
        for (const QString& key : TravelModeRepository::madhabKeys()) {
            const bool current = key == _madhab;
            QAction* item = menu.addAction(
                travelGlyphIcon(current ? QStringLiteral("check-circle") : QStringLiteral("circle"),
                                current ? colors.primary : colors.textTertiary),
                TravelModeRepository::madhabDisplayName(key));
            // The entry shows the display name, while the choice is stored by key, so the key
            // travels with the action.
            item->setData(key);
        }
        QWidget* anchor = _header;
        // Opens near the header's lower right corner: with a header 800 wide and 120 high, at
        // (620, 112). The call blocks until the menu closes and gives null when it is dismissed.
        QAction* chosen = menu.exec(anchor->mapToGlobal(QPoint(anchor->width() - 180, anchor->height() - 8)));
        if (chosen)
            detached(_chooseMadhab(chosen->data().toString()), QStringLiteral("madhab choice"));
    });
    _header->setActions({restart, madhab});
}

// Replaces the whole card from the current fields, so callers update the fields first.
void TravelModeScreen::_rebuildCard()
{
    const AppThemeColors colors = travelColors(this);
    // Without clearing the layout, each rebuild would add another card below the last.
    retireLayoutItems(_cardLayout);
    const QMarginsF insets = centeredInsets(this, 14, 16, 4);
    _cardLayout->setContentsMargins(insets.toMargins());
    auto* card = new TravelBox(colors.backgroundCard, 18);
    card->setObjectName(QStringLiteral("travelCardBox"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    auto* pin = new GlyphIcon(Glyph::named(QStringLiteral("map-pin")), 22);
    pin->setColor(colors.primary);
    pin->setFill(true);
    titleRow->addWidget(pin, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(StyledText::label(QStringLiteral("Distance from Home"), AppTypography::_base(700, 15), colors.textPrimary));
    auto* home = StyledText::label(QString(), AppTypography::_base(400, 13), colors.textSecondary);
    home->setObjectName(QStringLiteral("travelHomeLine"));
    const QString homeLine = TravelPageText::homeLine(_hasHome, _homeLabel);
    // Leaves 120 pixels for the icon and margins, but never shortens to less than 120: a page 400
    // wide gives the text 280, one 200 wide gives it 120.
    home->setText(QFontMetrics(home->font()).elidedText(homeLine, Qt::ElideRight, qMax(120, width() - 120)));
    // Screen readers get the full line even when the visible one is cut.
    home->setAccessibleName(homeLine);
    titles->addWidget(home);
    titleRow->addLayout(titles, 1);
    column->addLayout(titleRow);

    auto* actions = new QHBoxLayout;
    actions->addWidget(new TravelLink(_hasHome ? QStringLiteral("Change location") : QStringLiteral("Set home location"),
                           AppTypography::_base(600, 13), colors.primary,
                           [this] { detached(_openHomePicker(), QStringLiteral("home picker")); }));
    actions->addStretch();
    if (_isChecking) {
        auto* spinner = new DesktopSpinner(colors.primary);
        spinner->setFixedSize(18, 18);
        spinner->setObjectName(QStringLiteral("travelChecking"));
        actions->addWidget(spinner);
    } else {
        actions->addWidget(new TravelLink(QStringLiteral("Check"), AppTypography::_base(600, 13), Qt::white,
                               [this] { detached(_checkDistance(), QStringLiteral("distance check")); }, colors.primary));
    }
    column->addLayout(actions);

    if (_distanceKm) {
        // The verdict is not stored; it is derived at each rebuild from the distance and the
        // current madhab.
        const TravelEligibility eligibility = _viewModel->repository()->checkQasrEligibility(_madhab, *_distanceKm);
        const QColor tone = QColor::fromRgba(eligibility.eligible ? eligibleGreen : notYetAmber);
        auto* result = new TravelBox(ColorUtils::withAlpha(tone, 0.1), 12);
        result->setObjectName(QStringLiteral("travelResult"));
        auto* resultColumn = new QVBoxLayout(result);
        resultColumn->setContentsMargins(12, 10, 12, 10);
        resultColumn->setSpacing(4);
        auto* verdictRow = new QHBoxLayout;
        auto* icon = new GlyphIcon(Glyph::named(eligibility.eligible ? QStringLiteral("check-circle") : QStringLiteral("info")), 18);
        icon->setColor(tone);
        icon->setFill(true);
        verdictRow->addWidget(icon);
        auto* verdict = StyledText::label(TravelPageText::eligibilityTitle(eligibility.eligible), AppTypography::_base(700, 14), tone);
        verdict->setObjectName(QStringLiteral("travelVerdict"));
        verdictRow->addWidget(verdict, 1);
        resultColumn->addLayout(verdictRow);
        auto* line = StyledText::label(TravelPageText::distanceLine(*_distanceKm, eligibility.thresholdKm),
                                       AppTypography::_base(400, 13), colors.textSecondary);
        line->setObjectName(QStringLiteral("travelDistanceLine"));
        resultColumn->addWidget(line);
        column->addWidget(result);
    }
    _cardLayout->addWidget(card);
}

// Rebuilds every row from the message list, so the list alone decides what the chat shows.
void TravelModeScreen::_rebuildChat()
{
    const AppThemeColors colors = travelColors(this);
    retireLayoutItems(_chatLayout);
    const QMarginsF insets = centeredInsets(this, 8, 16, 20);
    _chatLayout->setContentsMargins(insets.toMargins());
    _chatLayout->setSpacing(12);
    // The lower bound keeps bubbles usable on a very narrow page: a width of 150 counts as 200 and
    // allows 140 for a user bubble, while 1000 allows 700.
    const int pageWidth = qMax(200, width());
    for (int i = 0; i < _messages.size(); ++i) {
        const ChatMessage& message = _messages[i];
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        if (!message.isBot) {
            auto* bubble = new TravelBox(colors.primary, 16);
            bubble->setRadii(16, 4);
            bubble->setObjectName(QStringLiteral("travelUserBubble"));
            auto* content = new QHBoxLayout(bubble);
            content->setContentsMargins(14, 10, 14, 10);
            auto* label = StyledText::label(message.text, AppTypography::_base(500, 14), Qt::white, {}, true);
            content->addWidget(label);
            bubble->setMaximumWidth(static_cast<int>(pageWidth * 0.7));
            // The stretch comes before the bubble and pushes it to the right side.
            line->addStretch();
            line->addWidget(bubble);
            _chatLayout->addWidget(row);
            continue;
        }
        line->addWidget(new GuideAvatar(colors), 0, Qt::AlignTop);
        auto* stack = new QVBoxLayout;
        stack->setSpacing(8);
        auto* bubble = new TravelBox(colors.backgroundCard, 16);
        bubble->setRadii(4, 16);
        bubble->setObjectName(QStringLiteral("travelGuideBubble"));
        auto* content = new QVBoxLayout(bubble);
        content->setContentsMargins(14, 12, 14, 12);
        auto* text = new QLabel;
        text->setTextFormat(Qt::RichText);
        text->setWordWrap(true);
        StyledText::apply(text, AppTypography::_base(400, 14).withHeight(1.5), colors.textPrimary);
        text->setText(TravelGuide::formattedHtml(message.text));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        content->addWidget(text);
        stack->addWidget(bubble);
        // Options appear under the newest message only, so earlier answers cannot be tapped again
        // and the conversation grows from its end.
        const bool last = i == _messages.size() - 1;
        if (last && !message.options.isEmpty()) {
            for (const QAOption& option : message.options) {
                // The option is captured by value: a tap appends to the message list, which may
                // move the stored options, and the loop reference is gone by then.
                auto* button = new TravelLink(option.label, AppTypography::_base(600, 13.5), colors.primary,
                    [this, option] { _onOptionTap(option); }, ColorUtils::withAlpha(colors.primary, 0.08));
                button->setObjectName(QStringLiteral("travelOption"));
                stack->addWidget(button);
            }
        }
        line->addLayout(stack, 1);
        _chatLayout->addWidget(row);
    }
    // Takes up the spare height, so a short conversation stays at the top instead of spreading
    // out.
    _chatLayout->addStretch();
}
