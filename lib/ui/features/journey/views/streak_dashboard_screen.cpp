/*
 * Shows the journey page: a coloured hero with the streak above a body that is either a loading
 * shimmer, an error with a retry button, or a scrolling column of cards. The view model holds the
 * data; each change it signals, and each theme change, runs _rebuild, which remakes the hero,
 * picks the body page and remakes the cards. Loads run detached and come back through that same
 * signal, so no caller updates widgets itself. Because the cards are thrown away and built anew,
 * also on every resize, _rebuildCards carries the scroll position and the current bar heights over
 * to the new ones.
 */
#include "ui/features/journey/views/streak_dashboard_screen.h"

#include "app/phone_routes.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "platform/haptics/haptics.h"
#include "platform/paths/app_paths.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/max_width_body.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/shimmer_placeholder.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/journey/views/journey_widgets.h"
#include "ui/features/tasbih/views/tasbih_screen.h"

#include <QDebug>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QKeyEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// ThemeProvider::of has to find a provider for the widget, as the result is used without a check.
AppThemeColors journeyColors(const QWidget* widget) { return ThemeProvider::of(widget)->colors(); }

// Loads an icon from the assets folder and, given a valid tint, recolours it. An image that fails
// to load comes back null, before any painter is opened on it.
QImage journeyImage(const QString& name, const QColor& tint = {})
{
    QImage image(AppPaths::assets() + QStringLiteral("/icons/") + name);
    if (image.isNull() || !tint.isValid())
        return image;
    // SourceIn keeps the alpha of what is already there and takes the colour from the fill, so the
    // picture becomes a one-colour silhouette: a half-transparent pixel ends up as the tint at
    // half strength. That needs a format with an alpha channel that QPainter can draw on.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), tint);
    return image;
}

// An image at a fixed size.
class JourneyImage final : public QWidget {
public:
    JourneyImage(const QImage& image, int size)
        : _image(image)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The image is stretched to fill the square, so a picture that isn't square loses its
        // proportions.
        p.drawImage(QRectF(rect()), _image);
    }

private:
    QImage _image;
};

// A rounded card with its English title, Arabic caption and optional trailing label.
QWidget* journeyCard(const AppThemeColors& colors, const QString& title, const QString& arabic, const QString& trailing,
                     QVBoxLayout** body)
{
    // The card has no parent yet; it belongs to the caller until a layout takes it. The body
    // pointer must not be null: it receives the card's column, with the heading row already in it,
    // so whatever the caller adds lands below the heading.
    auto* card = new JourneyBox(colors.backgroundCard, 20);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 18);
    column->setSpacing(14);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(StyledText::label(title, AppTypography::_base(700, 16), colors.textPrimary));
    head->addWidget(StyledText::label(arabic, AppArabicTypography::_header(600, 16), colors.primary));
    head->addStretch();
    if (!trailing.isEmpty()) {
        QLabel* label = StyledText::label(trailing, AppTypography::_base(700, 10), colors.textTertiary);
        // The label's own font can't be changed in place, so a copy gets the spacing and is set
        // back.
        QFont font = label->font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        label->setFont(font);
        head->addWidget(label);
    }
    column->addLayout(head);
    *body = column;
    return card;
}

// One prayer of the Today card: a circle over its name.
class PrayerMark final : public QWidget {
public:
    PrayerMark(const AppThemeColors& colors, const QString& prayer, bool done)
        : _colors(colors)
        , _prayer(prayer)
        , _done(done)
    {
        setObjectName(QStringLiteral("todayMark_") + prayer);
        // The mark is painted by hand, so its state is put into words here for assistive tools.
        setAccessibleName(prayer + (done ? QStringLiteral(" marked") : QStringLiteral(" not marked")));
        // Enough for the drawing below: the name's box starts at 44 and is 18 high, ending at 62.
        setMinimumHeight(64);
    }
    bool isDone() const { return _done; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Centred across the cell and 2 pixels down, which leaves room for the half of the outline
        // that falls outside the circle. In a cell 60 wide it spans 11 to 49.
        const QRectF circle(width() / 2.0 - 19, 2, 38, 38);
        if (_done) {
            p.setPen(QPen(_colors.primary, 1.5));
            p.setBrush(_colors.primary);
            p.drawEllipse(circle);
            GlyphIcon::paint(p, circle.adjusted(10, 10, -10, -10), Glyph::named(QStringLiteral("check")), GlyphStyle::regular, Qt::white);
        } else {
            p.setPen(QPen(ColorUtils::withAlpha(_colors.primary, 0.30), 1.5));
            p.setBrush(ColorUtils::withAlpha(_colors.primary, 0.08));
            p.drawEllipse(circle);
        }
        p.setPen(_done ? _colors.primary : _colors.textSecondary);
        // A narrow cell at a large text size takes smaller type rather than cutting "Maghrib".
        QFont font = AppTypography::_base(600, 12).font();
        const double natural = QFontMetricsF(font).horizontalAdvance(_prayer);
        if (natural > width() && natural > 0) {
            // Aims one pixel short of the cell but never goes below three quarters of the normal
            // size. A name 50 wide in a 40-wide cell gives 39 / 50 = 0.78; in a 30-wide cell 0.58
            // is raised to 0.75.
            const double scale = std::max(0.75, (width() - 1) / natural);
            // pixelSize is -1 for a font sized in points, so each kind is scaled in its own unit.
            // Pixel sizes are whole numbers and are rounded down to keep the name within the
            // width: 12 × 0.78 = 9.36 becomes 9.
            if (font.pixelSize() > 0)
                font.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * scale))));
            else
                font.setPointSizeF(font.pointSizeF() * scale);
        }
        p.setFont(font);
        p.drawText(QRectF(0, 44, width(), 18), Qt::AlignCenter, _prayer);
    }

private:
    AppThemeColors _colors;
    QString _prayer;
    bool _done;
};

// Seven weekday bars, Monday first, each average ÷ 5 × 62 + 6 high, moving to new heights over 650 ms.
class WeekdayBars final : public QWidget {
public:
    // Starts at the heights in from and moves to those worked out from averages. The day in best,
    // 0 for Monday, is drawn in full colour; without a value all seven bars are pale.
    WeekdayBars(const AppThemeColors& colors, const std::array<double, 7>& averages, std::optional<int> best,
                const std::array<double, 7>& from)
        : _colors(colors)
        , _best(best)
        , _from(from)
    {
        setObjectName(QStringLiteral("weekdayBars"));
        // 96 for the bars, which stand on that line, and 20 for the letters under them.
        setFixedHeight(96 + 20);
        // An average of 0 still leaves a stub 6 high, 2.5 gives 37 and 5 gives 68, well within the
        // 96 available.
        for (int i = 0; i < 7; ++i)
            _to[i] = averages[i] / 5.0 * 62 + 6;
        _tween = new Tween(650, QEasingCurve::InOutCubic, this, [this] { update(); });
        // The tween is put at 0 before it is sent to 1, so the first paint shows the old heights.
        _tween->setImmediate(0);
        _tween->animateTo(1);
    }
    // Blends start and target by the tween's value: from 6 to 37, a value of 0.5 gives 21.5.
    double heightOf(int day) const { return _from[day] + (_to[day] - _from[day]) * _tween->value(); }
    // The heights as they stand at this moment, even halfway through a move, so that a replacement
    // widget can carry on from them without a jump.
    std::array<double, 7> heights() const
    {
        std::array<double, 7> now{};
        for (int i = 0; i < 7; ++i)
            now[i] = heightOf(i);
        return now;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        static const char* const letters[] = {"M", "T", "W", "T", "F", "S", "S"};
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double column = width() / 7.0;
        for (int i = 0; i < 7; ++i) {
            const bool strong = _best && *_best == i;
            const double h = heightOf(i);
            // The bar is 22 wide, centred in its column, and grows upwards from y = 96. In a
            // widget 350 wide the columns are 50, so Monday's bar starts at x = 14.
            const QRectF bar(i * column + column / 2 - 11, 96 - h, 22, h);
            Painting::roundedBox(p, bar, 6, strong ? _colors.primary : ColorUtils::withAlpha(_colors.primary, 0.30));
            p.setPen(strong ? _colors.primary : _colors.textTertiary);
            p.setFont(AppTypography::_base(700, 11).font());
            p.drawText(QRectF(i * column, 98, column, 18), Qt::AlignCenter, QString::fromLatin1(letters[i]));
        }
    }

private:
    AppThemeColors _colors;
    std::optional<int> _best;
    std::array<double, 7> _from;
    std::array<double, 7> _to{};
    Tween* _tween;
};

} // namespace

// Without haptics of its own the page falls back to the desktop ones. The body pages are created
// first and placed in the stack afterwards; the hero and the cards stay empty until _rebuild fills
// their layouts.
StreakDashboardScreen::StreakDashboardScreen(JourneySources sources, std::shared_ptr<Haptics> haptics, QWidget* parent)
    : QWidget(parent)
    , _haptics(haptics ? std::move(haptics) : Haptics::desktop())
{
    setObjectName(QStringLiteral("StreakDashboardScreen"));
    _viewModel = new StreakDashboardViewModel(std::move(sources), this);
    _hero = new JourneySky(QStringLiteral("اسْتِقَامَة"));
    _hero->setObjectName(QStringLiteral("journeyHero"));
    _heroLayout = new QVBoxLayout(_hero);
    // The four blocks stand in for the Today, Rhythm, Patterns and Achievements cards, with the
    // same gap of 14. With a top inset of 18 they start at 18, 182, 426 and 610.
    _shimmer = new ShimmerPlaceholder([](const QWidget* self) {
        const QMarginsF insets = centeredInsets(self, 18, 18, 18);
        const double w = self->width() - insets.left() - insets.right();
        QList<ShimmerPlaceholder::Block> blocks;
        double top = insets.top();
        for (double height : {150.0, 230.0, 170.0, 80.0}) {
            blocks.append({QRectF(insets.left(), top, w, height), 20});
            top += height + 14;
        }
        return blocks;
    }, 1500, QStringLiteral("Loading your journey"));
    _error = new QWidget;
    _error->setObjectName(QStringLiteral("journeyError"));
    _cards = new QWidget;
    _cardsLayout = new QVBoxLayout(_cards);
    _scroll = transparentScrollArea(_cards);
    _cardsPage = _scroll;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_hero);
    auto* body = new QWidget;
    _stack = new QStackedLayout(body);
    _stack->addWidget(_shimmer);
    _stack->addWidget(_error);
    _stack->addWidget(_cardsPage);
    // The stretch gives the body all the height the hero doesn't need.
    column->addWidget(body, 1);

    auto* errorColumn = new QVBoxLayout(_error);
    errorColumn->addStretch();
    auto* message = StyledText::label(QString::fromLatin1(StreakDashboardViewModel::loadErrorText), AppTypography::_base(600, 15),
                                      journeyColors(this).textSecondary, QStringLiteral("journeyErrorText"));
    message->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(message);
    // Goes straight to the view model, without the haptic tick that refresh gives.
    auto* retry = new AppButton(QStringLiteral("Try again"), [this] { detached(_viewModel->load(), QStringLiteral("journey load")); });
    retry->setVariant(AppButtonVariant::text);
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch();

    // Lets the page itself take the keyboard focus, so keyPressEvent works even when no child has
    // it.
    setFocusPolicy(Qt::StrongFocus);

    // Connected before the first load starts, so none of its changes are missed. The direct
    // _rebuild call below fills the hero and picks a body page without waiting for a signal.
    connect(_viewModel, &ChangeNotifier::changed, this, &StreakDashboardScreen::_rebuild);
    new ThemeBinding(this, [this] { _rebuild(); });
    _rebuild();
    detached(_viewModel->load(), QStringLiteral("journey load"));
    _viewModel->startAutomaticReloads();
}

QWidget* StreakDashboardScreen::currentBody() const { return _stack->currentWidget(); }

// Empty until the cards have been built once, because the cast of a null pointer gives null. The
// bar class is local to these sources, hence the cast from a plain widget.
QList<double> StreakDashboardScreen::weekdayBarHeights() const
{
    QList<double> heights;
    if (auto* bars = dynamic_cast<WeekdayBars*>(_patterns))
        for (double h : bars->heights())
            heights.append(h);
    return heights;
}

QCoro::Task<> StreakDashboardScreen::refresh()
{
    // The tick comes before the wait, so the user feels the key press at once and not when the
    // load ends.
    _haptics->lightImpact();
    co_await _viewModel->load();
}

// Takes over the route in both cases: it goes to the navigator or, when the page isn't inside one,
// is deleted. Callers must not use the pointer afterwards.
void StreakDashboardScreen::_push(Route* route)
{
    if (Navigator* navigator = Navigator::of(this))
        detached(navigator->push(route), route->name());
    else
        delete route;
}

void StreakDashboardScreen::openDhikr()
{
    // The counter joins the route table with its own work; until then it opens directly.
    const QString name = QStringLiteral("TasbihScreen");
    // Both ways give the route the same name, so whatever looks routes up by name sees no
    // difference.
    _push(PhoneRoutes::isBuilt(name) ? PhoneRoutes::route(name) : Route::page(new TasbihScreen, {name, {}}));
}

void StreakDashboardScreen::openAchievements() { _push(PhoneRoutes::route(QStringLiteral("AchievementsScreen"))); }

void StreakDashboardScreen::keyPressEvent(QKeyEvent* event)
{
    // Pull to refresh on a desktop: F5 or Ctrl+R, from anywhere on the page.
    if (!isPullToRefreshKey(event)) {
        // The base class ignores keys it doesn't use, which lets them travel on to the parent
        // widget.
        QWidget::keyPressEvent(event);
        return;
    }
    detached(refresh(), QStringLiteral("journey refresh"));
}

void StreakDashboardScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Fills the whole page, behind the hero and the body. The colour is read at each paint, so a
    // repaint is enough to follow the theme.
    p.fillRect(rect(), journeyColors(this).background);
}

void StreakDashboardScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The cards' side insets depend on the page width, so they are laid out again. While a load is
    // running or has failed this does nothing.
    _rebuildCards();
}

// Loading is asked before the error, so a view model that reports both shows the shimmer. The
// order of the calls doesn't tie the cards to the visible page: _rebuildCards makes the same two
// checks itself.
void StreakDashboardScreen::_rebuild()
{
    _rebuildHero();
    if (_viewModel->isLoading())
        _stack->setCurrentWidget(_shimmer);
    else if (_viewModel->hasLoadError())
        _stack->setCurrentWidget(_error);
    else
        _stack->setCurrentWidget(_cardsPage);
    _rebuildCards();
}

void StreakDashboardScreen::_rebuildHero()
{
    // The cast holds because the constructor creates _hero as a JourneySky. That widget and its
    // layout live as long as the page; only the sky's colours and the layout's contents are
    // replaced.
    static_cast<JourneySky*>(_hero)->setColors(StreakDashboardViewModel::skyColors(_viewModel->sky()));
    retireLayoutItems(_heroLayout);
    const QMarginsF insets = centeredInsets(this, 0, 20, 0);
    _heroLayout->setContentsMargins(int(insets.left()), 14, int(insets.right()), 22);
    _heroLayout->setSpacing(12);

    QHBoxLayout* topRow = nullptr;
    // journeyBackRow also hands out the row's layout, and the title goes in there with a stretch
    // so that it takes the rest of the width.
    QWidget* top = journeyBackRow(this, &topRow);
    topRow->addWidget(StyledText::label(QStringLiteral("Your Journey"), AppTypography::_base(700, 20), Qt::white), 1);
    _heroLayout->addWidget(top);

    if (_viewModel->isFrozenToday()) {
        auto* pill = new JourneyPill(QStringLiteral("PROTECTED · REST PERIOD"), Qt::white, QColor(255, 255, 255, 38),
                                     QStringLiteral("snowflake"));
        pill->setObjectName(QStringLiteral("journeyRestPill"));
        _heroLayout->addWidget(pill, 0, Qt::AlignLeft);
    }

    auto* line = new QWidget;
    auto* lineRow = new QHBoxLayout(line);
    lineRow->setContentsMargins(0, 0, 0, 0);
    lineRow->setSpacing(8);
    // Number, unit and flame have very different heights; aligning each to the bottom makes them
    // stand on one line.
    lineRow->addWidget(StyledText::label(QString::number(_viewModel->streakNumber()), AppTypography::_base(800, 56), Qt::white,
                                         QStringLiteral("journeyStreakNumber")), 0, Qt::AlignBottom);
    lineRow->addWidget(StyledText::label(_viewModel->streakUnit(), AppTypography::_base(600, 18), QColor(255, 255, 255, 210),
                                         QStringLiteral("journeyStreakUnit")), 0, Qt::AlignBottom);
    if (_viewModel->showsFlame()) {
        auto* flame = new JourneyImage(journeyImage(QStringLiteral("streak.png")), 34);
        flame->setObjectName(QStringLiteral("journeyFlame"));
        lineRow->addWidget(flame, 0, Qt::AlignBottom);
    }
    lineRow->addStretch();
    _heroLayout->addWidget(line);

    auto* panel = new JourneyBox(QColor(255, 255, 255, 26), 18, QColor(255, 255, 255, 30), 1);
    panel->setObjectName(QStringLiteral("journeyStats"));
    auto* stats = new QHBoxLayout(panel);
    stats->setContentsMargins(8, 12, 8, 12);
    stats->setSpacing(0);
    const QList<StreakDashboardViewModel::Stat> entries = _viewModel->heroStats();
    for (int i = 0; i < entries.size(); ++i) {
        // Dividers go between entries only, so three figures get two of them.
        if (i > 0) {
            auto* divider = new QWidget;
            divider->setFixedWidth(1);
            // A plain QWidget paints no background of its own; this makes it fill itself with the
            // palette's Window colour set below.
            divider->setAutoFillBackground(true);
            QPalette palette = divider->palette();
            palette.setColor(QPalette::Window, QColor(255, 255, 255, 40));
            divider->setPalette(palette);
            stats->addWidget(divider);
        }
        auto* entry = new QWidget;
        entry->setObjectName(QStringLiteral("journeyStat_") + entries[i].label);
        auto* column = new QVBoxLayout(entry);
        column->setSpacing(2);
        auto* icon = new GlyphIcon(Glyph::named(entries[i].glyph), 18);
        icon->setColor(QColor(255, 255, 255, 220));
        column->addWidget(icon, 0, Qt::AlignHCenter);
        auto* value = StyledText::label(entries[i].value, AppTypography::_base(700, 17), Qt::white, QStringLiteral("journeyStatValue"));
        value->setAlignment(Qt::AlignCenter);
        column->addWidget(value);
        auto* label = StyledText::label(entries[i].label, AppTypography::_base(500, 11), QColor(255, 255, 255, 180),
                                        QStringLiteral("journeyStatLabel"));
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
        // Equal stretch gives the figures equal widths, while each divider keeps its single pixel.
        stats->addWidget(entry, 1);
    }
    _heroLayout->addWidget(panel);
}

void StreakDashboardScreen::_rebuildCards()
{
    // The figures are read only after a load that succeeded. Until then the cards from the
    // previous build stay in place on their hidden page.
    if (_viewModel->isLoading() || _viewModel->hasLoadError())
        return;
    const AppThemeColors colors = journeyColors(this);
    const JourneyFigures& figures = _viewModel->figures();
    std::array<double, 7> previousBars{};
    // 6 is the height of a bar with an average of 0, so on the first build the bars grow from
    // their stubs. Later builds start from what the old bars show, which must be read before those
    // are retired just below.
    previousBars.fill(6);
    if (auto* bars = dynamic_cast<WeekdayBars*>(_patterns))
        previousBars = bars->heights();
    // Taken before the column is emptied, since the scroll range may shrink with it; put back at
    // the very end.
    const int scrolled = _scroll->verticalScrollBar()->value();
    retireLayoutItems(_cardsLayout);
    const QMarginsF insets = centeredInsets(this, 18, 18, 30);
    _cardsLayout->setContentsMargins(insets.toMargins());
    _cardsLayout->setSpacing(14);

    // Today
    QVBoxLayout* body = nullptr;
    QWidget* today = journeyCard(colors, QStringLiteral("Today"), QStringLiteral("اليَوْم"), {}, &body);
    today->setObjectName(QStringLiteral("journeyTodayCard"));
    auto* marks = new QHBoxLayout;
    for (const auto& [prayer, done] : _viewModel->todayMarks())
        marks->addWidget(new PrayerMark(colors, prayer, done), 1);
    body->addLayout(marks);
    if (_viewModel->showsDhikrRow()) {
        // Relies on showsDhikrRow being true only when there is progress to read and its total
        // isn't zero: the value is dereferenced and divided by without another check.
        const DailyDhikrProgress progress = *_viewModel->dhikrProgress();
        auto* row = new TapArea([this] { openDhikr(); });
        row->setObjectName(QStringLiteral("dhikrRow"));
        row->setAccessibleName(QStringLiteral("Dhikr"));
        auto* tint = new JourneyBox(ColorUtils::withAlpha(colors.primary, 0.06), 14);
        // The tinted box covers the whole tap area. Letting the mouse through it and its children
        // makes clicks anywhere on the row reach the TapArea.
        tint->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* frame = new QVBoxLayout(row);
        frame->setContentsMargins(0, 0, 0, 0);
        frame->addWidget(tint);
        auto* line = new QHBoxLayout(tint);
        line->setContentsMargins(12, 10, 12, 10);
        line->setSpacing(10);
        line->addWidget(new JourneyImage(journeyImage(QStringLiteral("dhikr.png"), colors.primary), 22));
        line->addWidget(StyledText::label(QStringLiteral("Dhikr"), AppTypography::_base(600, 14), colors.textPrimary));
        // Converted to double before dividing: 33 of 100 gives 0.33, where whole numbers would
        // give 0.
        line->addWidget(new JourneyBar(double(progress.done) / progress.total, colors.primary,
                                       ColorUtils::withAlpha(colors.primary, 0.12), 6), 1);
        line->addWidget(StyledText::label(QStringLiteral("%1/%2").arg(progress.done).arg(progress.total), AppTypography::_base(600, 13),
                                          colors.textSecondary, QStringLiteral("dhikrCount")));
        auto* chevron = new GlyphIcon(Glyph::named(QStringLiteral("caret-right")), 16);
        chevron->setColor(colors.textTertiary);
        line->addWidget(chevron);
        body->addWidget(row);
    }
    _cardsLayout->addWidget(today);

    // Rhythm
    QWidget* rhythm = journeyCard(colors, QStringLiteral("Rhythm"), QStringLiteral("إِيقَاع"), QStringLiteral("LAST 30 DAYS"), &body);
    rhythm->setObjectName(QStringLiteral("journeyRhythmCard"));
    const std::optional<QString> strongest = figures.strongestPrayer();
    // The names' column is as wide as the widest name in the boldest weight, at any text size.
    int nameWidth = 64;
    // At least 64 wide. A name measuring 70.3 is rounded up to 71 and given 2 spare pixels, making
    // 73. Measuring in the bold weight keeps the bars from shifting when another prayer becomes
    // the strongest.
    for (const auto& [prayer, count] : figures.prayerCounts)
        nameWidth = std::max(nameWidth, int(std::ceil(QFontMetricsF(AppTypography::_base(700, 13).font()).horizontalAdvance(prayer))) + 2);
    for (const auto& [prayer, count] : figures.prayerCounts) {
        const bool strong = strongest && *strongest == prayer;
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        auto* name = StyledText::label(prayer, AppTypography::_base(strong ? 700 : 500, 13),
                                       strong ? colors.primary : colors.textSecondary);
        name->setFixedWidth(nameWidth);
        line->addWidget(name);
        auto* bar = new JourneyBar(figures.prayerFraction(prayer), strong ? colors.primary : ColorUtils::withAlpha(colors.primary, 0.55),
                                   ColorUtils::withAlpha(colors.primary, 0.08), 8);
        bar->setObjectName(QStringLiteral("rhythmBar_") + prayer);
        line->addWidget(bar, 1);
        auto* number = StyledText::label(QString::number(count), AppTypography::_base(600, 13), colors.textPrimary,
                                         QStringLiteral("rhythmCount_") + prayer);
        // A fixed width makes all bars end at the same place, and right alignment lines up the
        // digits.
        number->setFixedWidth(28);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(number);
        body->addLayout(line);
    }
    // The sentence, like the rest line after it, is left out altogether when the figures have
    // none, so no empty row remains.
    if (const std::optional<QString> anchor = figures.anchorSentence()) {
        QLabel* sentence = StyledText::label(*anchor, AppTypography::_base(400, 13), colors.textSecondary, QStringLiteral("anchorSentence"), true);
        QFont font = sentence->font();
        font.setItalic(true);
        sentence->setFont(font);
        body->addWidget(sentence);
    }
    if (const std::optional<QString> rest = figures.restLine()) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        auto* leaf = new GlyphIcon(Glyph::named(QStringLiteral("leaf")), 16);
        // A fixed blue in every theme; this QColor constructor ignores the alpha byte and gives an
        // opaque colour.
        leaf->setColor(QColor(0xFF6FA8DC));
        line->addWidget(leaf);
        line->addWidget(StyledText::label(*rest, AppTypography::_base(500, 13), colors.textSecondary, QStringLiteral("restLine")), 1);
        body->addLayout(line);
    }
    _cardsLayout->addWidget(rhythm);

    // Patterns
    QWidget* patterns = journeyCard(colors, QStringLiteral("Patterns"), QStringLiteral("أَنْمَاط"), QStringLiteral("AVG / WEEKDAY"), &body);
    patterns->setObjectName(QStringLiteral("journeyPatternsCard"));
    // Without a pattern no day is singled out, and bestWeekday isn't asked at all.
    const std::optional<int> best = figures.hasWeekdayPattern() ? std::optional<int>(figures.bestWeekday()) : std::nullopt;
    // _patterns has to be renewed in each build, because the next one and weekdayBarHeights read
    // the heights through it and the old bars went with the retired cards.
    _patterns = new WeekdayBars(colors, figures.weekdayAverages, best, previousBars);
    body->addWidget(_patterns);
    if (const std::optional<QString> sentence = figures.strongestDaysSentence()) {
        QLabel* label = StyledText::label(*sentence, AppTypography::_base(400, 13), colors.textSecondary, QStringLiteral("strongestDays"), true);
        QFont font = label->font();
        font.setItalic(true);
        label->setFont(font);
        body->addWidget(label);
    }
    _cardsLayout->addWidget(patterns);

    // Achievements
    auto* achievements = new TapArea([this] { openAchievements(); });
    achievements->setObjectName(QStringLiteral("journeyAchievementsCard"));
    achievements->setAccessibleName(QStringLiteral("Achievements"));
    auto* achievementsFrame = new QVBoxLayout(achievements);
    achievementsFrame->setContentsMargins(0, 0, 0, 0);
    auto* achievementsBox = new JourneyBox(colors.backgroundCard, 20);
    // As with the dhikr row, the box fills the tap area and must let clicks through to it.
    achievementsBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    achievementsFrame->addWidget(achievementsBox);
    auto* line = new QHBoxLayout(achievementsBox);
    line->setContentsMargins(16, 14, 16, 14);
    line->setSpacing(12);
    auto* badge = new JourneyBox(ColorUtils::withAlpha(colors.primary, 0.10), 12);
    badge->setFixedSize(44, 44);
    auto* badgeLayout = new QVBoxLayout(badge);
    // Margins of 11 on each side of the 44-pixel badge leave exactly 22 for the medal.
    badgeLayout->setContentsMargins(11, 11, 11, 11);
    auto* medal = new GlyphIcon(Glyph::named(QStringLiteral("medal")), 22);
    medal->setColor(colors.primary);
    badgeLayout->addWidget(medal);
    line->addWidget(badge);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(StyledText::label(QStringLiteral("Achievements"), AppTypography::_base(700, 15), colors.textPrimary));
    const AchievementTally tally = _viewModel->achievements();
    texts->addWidget(StyledText::label(QStringLiteral("%1 of %2 unlocked").arg(tally.unlocked).arg(tally.total),
                                       AppTypography::_base(500, 13), colors.textSecondary, QStringLiteral("achievementsCount")));
    line->addLayout(texts, 1);
    auto* chevron = new GlyphIcon(Glyph::named(QStringLiteral("caret-right")), 18);
    chevron->setColor(colors.textTertiary);
    line->addWidget(chevron);
    _cardsLayout->addWidget(achievements);
    // Takes up spare height in a tall window, so the cards stay together at the top instead of
    // spreading out.
    _cardsLayout->addStretch();
    // Keeps the reader's place across a reload or a resize. The bar clamps the value to its range,
    // so a position that no longer exists ends at the nearest one that does.
    _scroll->verticalScrollBar()->setValue(scrolled);
}
