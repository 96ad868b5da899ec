/*
 * Draws the phone home and turns taps, keys and clicks into calls on HomeViewModel. The model's
 * change signal leads to _onModelChanged, which picks the loading, error or content page, compares
 * a key of the page's structure with the one last built, and rebuilds the widgets if they differ;
 * the ticking texts are refreshed either way. The content is layered: a live sky or a calm band, a
 * faint word, the scrolling hero and sheet, and floating controls. The chosen day is an offset
 * from today into the model's two day lists. Coroutines that come back to the screen hold it in a
 * QPointer.
 */
#include "ui/features/home/views/home_screen_v2.h"

#include "screens/city_selection_screen.h"

#include <QPointer>

#include "app/phone_routes.h"
#include "data/services/navigation_service.h"
#include "data/services/refresh_service.h"
#include "engine/app_clock.h"
#include "engine/curve.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "engine/route.h"
#include "platform/paths/app_paths.h"
#include "providers/app_mode_provider.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/animated_switcher.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/page_keys.h"
#include "ui/core/widgets/page_route.h"
#include "ui/core/widgets/toast_service.h"
#include "ui/features/desktop/widgets/sky_layer.h"
#include "ui/features/home/home_variant.h"
#include "ui/features/home/views/home_ayahs.h"
#include "ui/features/home/views/immersive_intro_dialog.h"
#include "ui/features/journey/views/milestone_celebration.h"
#include "utils/app_formatters.h"
#include "utils/day_key.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace {

using namespace std::chrono;

// Amber stands for a window about to close and for a marking that succeeded with a warning; it
// also tints the glyph that replaces a missing streak picture.
const QColor amber(0xFFF57F17);
const QColor red(0xFFC62828);
// The blue of rest days in the heat map and the timeline. restGlyphColor starts from it and moves
// to darker blues when the card behind is too light.
const QColor restBlue(0xFF9BC7F5);
constexpr int contentMaxWidth = 680;
// The sky and the calm band reach this far below the hero, so the sheet's rounded top corners, 28
// pixels in radius, have colour behind them and not the bare page.
constexpr int sheetOverlap = 48;

// QEasingCurve takes a custom curve as a plain function pointer, so what is passed here cannot be
// a lambda with captures or a bound member.
QEasingCurve emphasizedCurve()
{
    QEasingCurve curve;
    curve.setCustomType(&Curve::emphasized);
    return curve;
}

// The colours come back by value, so widgets built with them keep the old palette when the theme
// changes. The theme connection in the constructor therefore clears _builtKey, which makes the
// content page build again.
AppThemeColors colorsOf(const QWidget* widget) { return ThemeProvider::of(widget)->colors(); }

// Style sheets read eight hex digits with the alpha first, which is what HexArgb writes: white
// with alpha 0x80 becomes #80ffffff. The plain name() would drop the alpha and turn the tinted
// backgrounds solid.
QString css(const QColor& c) { return c.name(QColor::HexArgb); }

// Sizes are pixels, not points. setPixelSize takes whole numbers, so a fraction is rounded to the
// nearest one, 13.5 to 14, instead of being cut off.
QFont homeFont(double size, int weight = QFont::Normal, const QString& family = AppFonts::inter)
{
    QFont f(family);
    f.setPixelSize(static_cast<int>(std::lround(size)));
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

// Makes a label with its text, colour and accessible name in step. Code that changes the text
// later must set the accessible name too, as _updateTick does. Without a parent, the label belongs
// to nobody until a layout takes it in.
QLabel* label(const QString& text, const QFont& f, const QColor& color, QWidget* parent = nullptr)
{
    auto* l = new QLabel(parent);
    // QLabel guesses the format by default. With plain text fixed, a city name, a note or a
    // message that holds angle brackets is shown as written and not read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(color)));
    l->setAccessibleName(text);
    return l;
}

// Gives the large faint word behind the hero. The index is the enum's number, so the order must
// follow HomeSkyState.
QString arabicForSky(HomeSkyState state)
{
    static const char* names[] = {"الفجر", "الظهر", "العصر", "المغرب", "العشاء"};
    return QString::fromUtf8(names[static_cast<int>(state)]);
}

// Looks names up as the home displays them, so it knows Jummah and Sunrise as well as the five
// prayers. arabicForSky cannot serve here, because the next event may be sunrise, which has no sky
// state.
QString arabicForDisplayName(const QString& name)
{
    static const QMap<QString, QString> table{
        {QStringLiteral("Fajr"), QStringLiteral("الفجر")},   {QStringLiteral("Sunrise"), QStringLiteral("الشروق")},
        {QStringLiteral("Dhuhr"), QStringLiteral("الظهر")},  {QStringLiteral("Jummah"), QStringLiteral("الجمعة")},
        {QStringLiteral("Asr"), QStringLiteral("العصر")},    {QStringLiteral("Maghrib"), QStringLiteral("المغرب")},
        {QStringLiteral("Isha"), QStringLiteral("العشاء")},
    };
    // A name that is not in the table gives an empty string, which leaves the Arabic label blank.
    return table.value(name);
}

// The texts are the keys that HomeSky::sceneOf hands to skySceneFor, so they must stay names that
// function knows; they are not free wording.
QString skyName(HomeSkyState state)
{
    static const char* names[] = {"Fajr", "Dhuhr", "Asr", "Maghrib", "Isha"};
    return QString::fromLatin1(names[static_cast<int>(state)]);
}

// The pattern "h" counts 1 to 12 only when AP is in the format; without it Qt uses 0 to 23. A time
// of 17:05 is therefore "5:05 PM" in the hero and "17:05" in the timeline. The English locale
// keeps the AM and PM texts the same whatever the system language is.
QString clockText(const QDateTime& time, bool withPeriod)
{
    const QLocale english(QLocale::English);
    return english.toString(time.time(), withPeriod ? QStringLiteral("h:mm AP") : QStringLiteral("h:mm"));
}

QIcon glyphIcon(const QString& name, const QColor& color)
{
    return QIcon(QPixmap::fromImage(GlyphIcon::tinted(Glyph::named(name), GlyphStyle::regular, 18, color, 2)));
}

QLabel* glyphLabel(const QString& name, const QColor& color, double size, QWidget* parent = nullptr)
{
    auto* l = new QLabel(parent);
    QPixmap pixmap = QPixmap::fromImage(GlyphIcon::tinted(Glyph::named(name), GlyphStyle::regular, size, color, 2));
    // With a ratio of 2 the pixmap counts for half its pixel width and height, so the extra detail
    // shows on dense displays while the label keeps its nominal size.
    pixmap.setDevicePixelRatio(2);
    l->setPixmap(pixmap);
    l->setFixedSize(static_cast<int>(size), static_cast<int>(size));
    l->setStyleSheet(QStringLiteral("background: transparent;"));
    return l;
}

// An image asset of the home (assets/icons/<name>.png), tinted when `tint` is
// valid, or a glyph when the file is missing.
QLabel* assetIcon(const QString& asset, const QString& fallbackGlyph, const QColor& fallbackColor, int size,
                  const QColor& tint = QColor())
{
    QPixmap pixmap(AppPaths::assets() + QStringLiteral("/icons/") + asset);
    // A missing or unreadable file gives a null pixmap, and the glyph takes its place in the
    // fallback colour; the tint is not used then.
    if (pixmap.isNull())
        return glyphLabel(fallbackGlyph, fallbackColor, size);
    // SourceIn keeps the picture's own transparency and replaces its colours, so the shape is
    // filled with the tint and clear areas stay clear. Callers that pass no tint, such as the
    // streak icon, keep the picture's colours. The painter's block ends before the pixmap is
    // scaled below.
    if (tint.isValid()) {
        QPainter p(&pixmap);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(pixmap.rect(), tint);
    }
    auto* l = new QLabel;
    // Scaled to twice the shown size, 48 pixels for a 24 pixel icon, and then fitted into the
    // label, so it stays sharp on dense displays. The label stretches its content to a square, so
    // an asset has to be square to keep its proportions.
    l->setPixmap(pixmap.scaled(size * 2, size * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    l->setScaledContents(true);
    l->setFixedSize(size, size);
    l->setStyleSheet(QStringLiteral("background: transparent;"));
    return l;
}

// A painted rounded card.
class Card : public QWidget {
public:
    Card(const QColor& fill, double radius, QWidget* parent = nullptr) : QWidget(parent), _fill(fill), _radius(radius) {}
    // When set, it paints the card in place of the plain fill; colour and radius from the
    // constructor are then not used. It gets a painter with antialiasing on and the inset
    // rectangle. It runs at each paint, long after the builder returned, so it must capture by
    // value.
    std::function<void(QPainter&, const QRectF&)> background;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inside the widget, so a one pixel border drawn along this rectangle falls
        // within the edge and is not clipped.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (background) {
            background(p, r);
            return;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(_fill);
        p.drawRoundedRect(r, _radius, _radius);
    }

private:
    QColor _fill;
    double _radius;
};

// A widget that runs `onTap` on a click.
class Tappable : public QWidget {
public:
    using QWidget::QWidget;
    // May stay empty: the pill of the hero is a Tappable on ordinary days as well, and simply does
    // nothing then.
    std::function<void()> onTap;

protected:
    // The action runs on release and only inside the widget, so sliding off before letting go
    // calls the tap off. Text and icon labels on top ignore mouse events, so a release over them
    // arrives here as well.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (onTap && rect().contains(event->position().toPoint()))
            onTap();
    }
};

// The accessible name is the text at creation. A transparent fill gives a flat text button, as on
// the error page. The button has no parent until a layout takes it.
QPushButton* pillButton(const QString& text, const QColor& fill, const QColor& ink)
{
    auto* b = new QPushButton(text);
    b->setFont(homeFont(13, QFont::DemiBold));
    b->setCursor(Qt::PointingHandCursor);
    b->setAccessibleName(text);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 14px; "
                                    "padding: 5px 12px; }")
                         .arg(css(fill), css(ink)));
    return b;
}

// The heat map of sixteen weeks, Monday at the top, the current week at the right.
class HeatMap final : public QWidget {
public:
    // The counts and rest days are copied in, so the map is a snapshot. It does not follow the
    // model; a later mark shows when _rebuild makes a new one.
    HeatMap(QDate today, QMap<QString, int> counts, QSet<QString> restDays, AppThemeColors colors)
        : _today(today), _counts(std::move(counts)), _rest(std::move(restDays)), _colors(std::move(colors))
    {
        // The smallest grid that fits: seven cells of 8 and six gaps of 3, 74 pixels in all.
        setMinimumHeight(7 * 8 + 6 * 3);
        setAccessibleName(QStringLiteral("Heat map"));
    }
    // The 45 is fifteen gaps of 3 between sixteen columns. A width of 200 gives 155 / 16, about
    // 9.7 per cell; at 360 the result would be 19.7 and is held at 13. Below 173 pixels the cells
    // stay at 8 and the grid becomes wider than the widget.
    double cellSize() const { return std::clamp((width() - 45.0) / 16.0, 8.0, 13.0); }
    // Repeats the formula of cellSize for a width the layout is only trying out, so the two must
    // change together. For 360 pixels it gives 7 × 13 + 18 = 109.
    int heightForWidth(int w) const override
    {
        const double s = std::clamp((w - 45.0) / 16.0, 8.0, 13.0);
        return static_cast<int>(std::ceil(7 * s + 6 * 3));
    }
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override { return {360, heightForWidth(360)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = cellSize();
        const double gridWidth = 16 * s + 15 * 3;
        // Cells stop growing at 13, so a wide card has room left over, and the grid is centred in
        // it: 360 pixels less a grid of 253 leaves 53.5 on either side.
        const double left = (width() - gridWidth) / 2;
        // Monday of the week fifteen weeks before the current one.
        const QDate start = _today.addDays(-(_today.dayOfWeek() - 1) - 105);
        // Columns are weeks and rows are weekdays from Monday. If today is a Wednesday, the start
        // lies 2 + 105 days back, and column 15, row 2 is start + 107, which is today again.
        for (int i = 0; i < 16; ++i) {
            for (int j = 0; j < 7; ++j) {
                const QDate date = start.addDays(7 * i + j);
                const QRectF cell(left + i * (s + 3), j * (s + 3), s, s);
                // The key must have the same form as the keys in the model's counts and rest days;
                // with another form the lookups would find nothing and the map would look empty.
                const QString key = dayKey(date);
                p.setPen(Qt::NoPen);
                // The order of the tests decides the look: days still to come are only outlined, a
                // rest day keeps its blue even if prayers were counted on it, and a count above
                // zero comes after both.
                if (date > _today) {
                    p.setBrush(Qt::NoBrush);
                    p.setPen(QPen(ColorUtils::withAlpha(_colors.textTertiary, 0.12), 1));
                } else if (_rest.contains(key)) {
                    p.setBrush(ColorUtils::withAlpha(restBlue, 0.45));
                } else if (const int n = _counts.value(key, 0); n > 0) {
                    // The tint grows with the count from a visible minimum: one prayer gives 0.2 ×
                    // 0.7 + 0.15 = 0.29, five give 0.85. The minimum sets one prayer clearly apart
                    // from an empty day at 0.06.
                    p.setBrush(ColorUtils::withAlpha(_colors.primary, n / 5.0 * 0.7 + 0.15));
                } else {
                    p.setBrush(ColorUtils::withAlpha(_colors.primary, 0.06));
                }
                p.drawRoundedRect(cell, 3, 3);
                // A second pass with no brush, so the outline of today lies over whatever fill the
                // cell got above.
                if (date == _today) {
                    p.setBrush(Qt::NoBrush);
                    p.setPen(QPen(_colors.primary, 1.2));
                    p.drawRoundedRect(cell, 3, 3);
                }
            }
        }
    }

private:
    QDate _today;
    QMap<QString, int> _counts;
    QSet<QString> _rest;
    AppThemeColors _colors;
};

// The order is relied on twice: entryStateName indexes its texts by it, and _buildDayCard turns
// the position in its own list of names back into a state. A change here has to be made in both.
enum class EntryState { done, rest, missed, current, upcoming };

// Gives the text form that entryStateOf returns, which _buildDayCard reads back into the enum.
QString entryStateName(EntryState state)
{
    static const char* names[] = {"done", "rest", "missed", "current", "upcoming"};
    return QString::fromLatin1(names[static_cast<int>(state)]);
}

// The timeline of one day: six columns (sunrise after Fajr), a track with the
// day's progress, a dot and a label block per column; prayers with a tap target
// are tappable.
class DayTimeline final : public QWidget {
public:
    // What one column shows. An entry for sunrise keeps the default state and is drawn with its
    // own dot and muted text. A column whose onTap is empty does not react to taps.
    struct Entry {
        QString name;
        QString time;
        EntryState state = EntryState::upcoming;
        QColor accent;
        bool sunrise = false;
        std::function<void()> onTap;
    };

    // The progress column counts the drawn columns, sunrise included, so it is not a prayer index;
    // −1 leaves the track without progress.
    DayTimeline(QList<Entry> entries, int progressColumn, AppThemeColors colors)
        : _entries(std::move(entries)), _progressColumn(progressColumn), _colors(std::move(colors))
    {
        setFixedHeight(78);
        setAccessibleName(QStringLiteral("Day timeline"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double w = width();
        // The width is split in six whatever the number of entries, one column for each of the
        // five prayers and one for sunrise. mouseReleaseEvent uses the same division, so both must
        // change together.
        const double c = w / 6;
        const double dotY = 16;
        p.setPen(QPen(ColorUtils::withAlpha(_colors.primary, 0.18), 2));
        p.drawLine(QPointF(c / 2, dotY), QPointF(w - c / 2, dotY));
        // The coloured track runs from the centre of the first column to the centre of the
        // progress column. At 360 pixels a column is 60 wide, so column 3 gives x = 210 and a line
        // from 30 to 210. Column 0 gives a line without length.
        if (_progressColumn >= 0) {
            const double x = std::clamp((_progressColumn + 0.5) * c, 0.0, w);
            p.setPen(QPen(_colors.primary, 2));
            p.drawLine(QPointF(c / 2, dotY), QPointF(c / 2 + std::max(0.0, x - c / 2), dotY));
        }
        for (int i = 0; i < _entries.size(); ++i) {
            const Entry& e = _entries[i];
            const QPointF centre((i + 0.5) * c, dotY);
            const double r = e.state == EntryState::current ? 9 : 7.5;
            if (e.sunrise) {
                p.setPen(Qt::NoPen);
                p.setBrush(ColorUtils::withAlpha(_colors.textTertiary, 0.2));
                p.drawEllipse(centre, r, r);
                GlyphIcon::paint(p, QRectF(centre.x() - 5, centre.y() - 5, 10, 10), Glyph::named(QStringLiteral("sun")),
                                 GlyphStyle::regular, _colors.textSecondary);
            } else {
                // Hollow dots are filled with the card's colour, not left empty, so the track
                // drawn earlier does not run through them.
                QColor fill = _colors.backgroundCard;
                QColor ring;
                switch (e.state) {
                case EntryState::done:
                case EntryState::current:
                    fill = e.accent;
                    ring = e.accent;
                    break;
                case EntryState::rest:
                    ring = ColorUtils::withAlpha(restBlue, 0.55);
                    break;
                case EntryState::missed:
                    ring = ColorUtils::withAlpha(_colors.textTertiary, 0.55);
                    break;
                case EntryState::upcoming:
                    ring = ColorUtils::withAlpha(_colors.primary, 0.3);
                    break;
                }
                // The halo is painted before the ring and the fill so that it shows only around
                // the dot. With a radius of 9 + 5 it ends at y = 30, just above the label block,
                // which begins at 32.
                if (e.state == EntryState::current) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(ColorUtils::withAlpha(e.accent, 0.25));
                    p.drawEllipse(centre, r + 5, r + 5);
                }
                p.setPen(QPen(ring, 2));
                p.setBrush(fill);
                p.drawEllipse(centre, r, r);
                if (e.state == EntryState::done)
                    GlyphIcon::paint(p, QRectF(centre.x() - 6, centre.y() - 6, 12, 12),
                                     Glyph::named(QStringLiteral("check")), GlyphStyle::regular, Qt::white);
                if (e.state == EntryState::rest)
                    GlyphIcon::paint(p, QRectF(centre.x() - 5, centre.y() - 5, 10, 10),
                                     Glyph::named(QStringLiteral("leaf")), GlyphStyle::regular, restBlue);
            }
            QColor nameColor = _colors.textTertiary;
            QColor timeColor = _colors.textSecondary;
            if (!e.sunrise) {
                switch (e.state) {
                case EntryState::current:
                    nameColor = timeColor = e.accent;
                    break;
                case EntryState::upcoming:
                    nameColor = _colors.textSecondary;
                    timeColor = _colors.textPrimary;
                    break;
                case EntryState::done:
                    timeColor = _colors.textPrimary;
                    break;
                // Rest and missed keep the muted colours set above.
                default:
                    break;
                }
            }
            const QRectF block(i * c + 2, 32, c - 4, 42);
            if (e.state == EntryState::current && !e.sunrise) {
                p.setPen(Qt::NoPen);
                p.setBrush(ColorUtils::withAlpha(e.accent, 0.1));
                p.drawRoundedRect(block, 8, 8);
            }
            // The spacing is set on the font before it is measured, so the shortened name below
            // accounts for it. A name too wide for its column ends in an ellipsis and does not run
            // into the next one.
            QFont nameFont = homeFont(11, QFont::Medium);
            nameFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
            p.setFont(nameFont);
            p.setPen(nameColor);
            p.drawText(QRectF(block.left(), block.top() + 4, block.width(), 16), Qt::AlignHCenter,
                       QFontMetrics(nameFont).elidedText(e.name, Qt::ElideRight, static_cast<int>(block.width())));
            p.setFont(homeFont(14, QFont::Bold));
            p.setPen(timeColor);
            p.drawText(QRectF(block.left(), block.top() + 20, block.width(), 20), Qt::AlignHCenter, e.time);
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The whole height of a column is the target, not just the dot. At 360 pixels a release at
        // x = 130 falls in column 2. A release past the last entry, or on a column without an
        // action, does nothing.
        const int column = static_cast<int>(event->position().x() / (width() / 6.0));
        if (column >= 0 && column < _entries.size() && _entries[column].onTap)
            _entries[column].onTap();
    }

private:
    QList<Entry> _entries;
    int _progressColumn;
    AppThemeColors _colors;
};

// The quiet band of the calm presentation.
class CalmLayer final : public QWidget {
public:
    using QWidget::QWidget;
    void setColors(const std::array<QColor, 3>& colors)
    {
        // _updateSky calls this at each step of the sky's animation and after rebuilds, often with
        // the same colours; leaving early saves a repaint.
        if (colors == _colors)
            return;
        _colors = colors;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The gradient runs straight down, and its last colour is the page background from
        // calmColors, so the band melts into the page at its lower edge.
        QLinearGradient g(QPointF(width() / 2.0, 0), QPointF(width() / 2.0, height()));
        g.setColorAt(0, _colors[0]);
        g.setColorAt(0.6, _colors[1]);
        g.setColorAt(1, _colors[2]);
        p.fillRect(rect(), g);
    }

private:
    std::array<QColor, 3> _colors;
};

// The sheet's background: the theme's background with rounded top corners.
class Sheet final : public QWidget {
public:
    explicit Sheet(QColor fill) : _fill(std::move(fill)) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The rounded rectangle is extended 40 pixels past the bottom. The lower corners, 28 in
        // radius, then fall outside the widget, and only the upper ones look round.
        path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 40), 28, 28);
        p.fillPath(path, _fill);
    }

private:
    QColor _fill;
};

// Keeps content readable on wide windows. The content has a stretch of 100 against none at the
// sides, so it takes the full width up to 680 pixels; beyond that the rest is shared by the
// margins, 110 on each side at 900. The returned holder owns the content.
QWidget* centred(QWidget* content)
{
    auto* holder = new QWidget;
    holder->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    content->setMaximumWidth(contentMaxWidth);
    row->addWidget(content, 100);
    row->addStretch();
    return holder;
}

} // namespace

// ---------------------------------------------------------------- sky

namespace HomeSky {

const SkyScene& sceneOf(HomeSkyState state) { return skySceneFor(skyName(state)); }

// Blends two scenes, with t = 0 giving the first and t = 1 the second. It starts as a copy of the
// second, so a field not mixed below is taken from there. Both scenes need the same number of
// stops.
SkyScene lerp(const SkyScene& a, const SkyScene& b, double t)
{
    SkyScene s = b;
    for (size_t i = 0; i < s.stops.size(); ++i)
        s.stops[i] = ColorUtils::lerp(a.stops[i], b.stops[i], t);
    s.orb = ColorUtils::lerp(a.orb, b.orb, t);
    s.arcPosition = a.arcPosition + (b.arcPosition - a.arcPosition) * t;
    s.nightness = a.nightness + (b.nightness - a.nightness) * t;
    s.orbX = a.orbX + (b.orbX - a.orbX) * t;
    s.orbY = a.orbY + (b.orbY - a.orbY) * t;
    // A yes or no cannot be mixed, so the orb changes between sun and moon halfway through.
    s.moon = t >= 0.5 ? b.moon : a.moon;
    return s;
}

// The gentler sky of a rest day: the stops move 35 percent towards a muted violet, the orb goes
// halfway to a pale one, and a nightness of 1 drops to 0.7. It works on a copy, so the shared
// scene is left as it is.
SkyScene soften(const SkyScene& scene)
{
    SkyScene s = scene;
    for (QColor& stop : s.stops)
        stop = ColorUtils::lerp(stop, QColor(0xFF8E7FA3), 0.35);
    s.orb = ColorUtils::lerp(s.orb, QColor(0xFFEDE6F2), 0.5);
    s.nightness *= 0.7;
    return s;
}

// Derives the calm band from the same scene as the live sky, so both presentations follow the time
// of day. The second and fourth stops are mixed most of the way into the background, 72 and 85
// percent, which leaves a light tint.
std::array<QColor, 3> calmColors(const SkyScene& scene, const QColor& background)
{
    return {ColorUtils::lerp(scene.stops[1], background, 0.72), ColorUtils::lerp(scene.stops[3], background, 0.85),
            background};
}

} // namespace HomeSky

// The characters are icons only in the Material Icons Round face, so a label that shows one must
// use that font, as _buildInsightsCard does.
QChar homeTrendGlyph(int trend)
{
    // trending_up, trending_down, trending_flat
    return QChar(trend > 0 ? 0xE8E5 : trend < 0 ? 0xE8E3 : 0xE8E4);
}

// Whole seconds, with the fraction cut off and not rounded: 61,999 ms counts as 61 seconds.
QString homeCountdownText(std::chrono::milliseconds duration)
{
    return AppFormatters::countdown(duration_cast<seconds>(duration).count());
}

// ---------------------------------------------------------------- screen

HomeScreenV2::HomeScreenV2(HomeViewModel::Collaborators collaborators, QWidget* parent)
    : QWidget(parent), _vm(new HomeViewModel(std::move(collaborators), this)), _fromScene(HomeSky::sceneOf(HomeSkyState::dhuhr))
{
    setObjectName(QStringLiteral("HomeScreenV2"));
    setAttribute(Qt::WA_StyledBackground);
    // The days turn with the keys the window gives every page, even after a click inside.
    (*new PageKeys(this))
        .on(Qt::Key_Left, [this] { swipe(-1); })
        .on(Qt::Key_PageUp, [this] { swipe(-1); })
        .on(Qt::Key_Right, [this] { swipe(1); })
        .on(Qt::Key_PageDown, [this] { swipe(1); });
    _stack = new QStackedLayout(this);
    _stack->setStackingMode(QStackedLayout::StackOne);

    // The loading and error pages are made once here and stay for the life of the screen. _rebuild
    // replaces only what is inside the content page.
    _loadingView = new QWidget;
    auto* loadingLayout = new QVBoxLayout(_loadingView);
    auto* spinner = label(QStringLiteral("Loading…"), homeFont(14), colorsOf(this).primary);
    spinner->setAlignment(Qt::AlignCenter);
    spinner->setAccessibleName(QStringLiteral("Loading"));
    loadingLayout->addWidget(spinner);
    _stack->addWidget(_loadingView);

    _errorView = new QWidget;
    auto* errorLayout = new QVBoxLayout(_errorView);
    errorLayout->addStretch();
    auto* cloud = glyphLabel(QStringLiteral("link-break"), colorsOf(this).textTertiary, 40);
    errorLayout->addWidget(cloud, 0, Qt::AlignHCenter);
    _errorText = label(QString(), homeFont(14), colorsOf(this).textSecondary);
    _errorText->setAlignment(Qt::AlignCenter);
    _errorText->setWordWrap(true);
    errorLayout->addWidget(_errorText);
    auto* retry = pillButton(QStringLiteral("Retry"), Qt::transparent, colorsOf(this).primary);
    connect(retry, &QPushButton::clicked, this, [this] { detached(_vm->load(), QStringLiteral("home retry")); });
    errorLayout->addWidget(retry, 0, Qt::AlignHCenter);
    // Whatever failed, the place itself may be the cause: it can always be changed from here.
    auto* changePlace = pillButton(QStringLiteral("Change place"), Qt::transparent, colorsOf(this).primary);
    changePlace->setObjectName(QStringLiteral("homeChangePlace"));
    connect(changePlace, &QPushButton::clicked, this, [this] {
        const QPointer<HomeScreenV2> self(this);
        // The pointer is a parameter of the coroutine and not a capture. The lambda is a temporary
        // that is gone after the statement, and its captures with it, while parameters are kept in
        // the coroutine's frame until it ends.
        detached([](QPointer<HomeScreenV2> home) -> QCoro::Task<> {
            QCoro::Task<bool> choosing = showCitySelectionDialog(home);
            const bool changed = co_await choosing;
            // The screen may have been destroyed while the dialog was open, so it is tested before
            // use. Without a changed place the error page stays as it was and nothing is loaded.
            if (home && changed) {
                QCoro::Task<> reloading = home->_vm->load();
                co_await reloading;
            }
        }(self), QStringLiteral("home change place"));
    });
    errorLayout->addWidget(changePlace, 0, Qt::AlignHCenter);
    errorLayout->addStretch();
    _stack->addWidget(_errorView);

    _contentView = new QWidget;
    _stack->addWidget(_contentView);
    _sky = new SkyLayer(HomeSky::sceneOf(HomeSkyState::dhuhr), _contentView);
    _calm = new CalmLayer(_contentView);
    _watermark = new QLabel(_contentView);
    _watermark->setAttribute(Qt::WA_TransparentForMouseEvents);
    _scroll = new QScrollArea(_contentView);
    _scroll->setObjectName(QStringLiteral("homeScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both the viewport and the page inside it are made transparent; either one, if filled, would
    // cover the sky that lies behind the scroll area.
    _scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } "
                                          "QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Scrolling has to lay out the layers again because the floating controls are outside the
    // scrolled page and must be moved by hand as the sheet rises.
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &HomeScreenV2::_layoutLayers);

    _skyTween = new Tween(650, emphasizedCurve(), this, [this] { _updateSky(); });
    // The tween starts as finished. At 1 the blend shows the current state's scene alone, so the
    // Dhuhr scene put in _fromScene at construction has no effect until the sky first changes.
    _skyTween->setImmediate(1);

    connect(_vm, &ChangeNotifier::changed, this, &HomeScreenV2::_onModelChanged);
    if (auto* theme = ThemeProvider::of(this))
        connect(theme, &ChangeNotifier::changed, this, [this] {
            // Colours are not in the structure key, so a new theme alone would look like no
            // change. An empty key forces the rebuild.
            _builtKey.clear();
            _onModelChanged();
        });
    connect(&HomeVariant::instance(), &HomeVariant::presentationChanged, this, &HomeScreenV2::_syncPresentation);
    connect(RefreshService::instance().getRefreshStream(QString::fromLatin1(RefreshTopics::home)),
            &RefreshStream::refreshRequested, this, [this] { detached(_vm->load(), QStringLiteral("home refresh")); });
    QPointer<HomeScreenV2> self(this);
    // The stored presentation is read asynchronously, so the page may first appear with the
    // default. _syncPresentation then rebuilds it if the loaded value differs, provided the screen
    // still exists.
    detached([](QPointer<HomeScreenV2> screen) -> QCoro::Task<> {
        co_await HomeVariant::load();
        if (screen)
            screen->_syncPresentation();
    }(self),
             QStringLiteral("home presentation"));
    new MilestoneCelebration({}, this);
    new ImmersiveIntroNotice(this);
    // Called before the first load so the stack shows the right page at once: the model begins
    // with isLoading set, which selects the loading view.
    _onModelChanged();
    detached(_vm->load(), QStringLiteral("home load"));
}

// The model is a child object and outlives this body by a little, until the base class deletes its
// children. Disposing it here lets loads that are still running see that they are no longer
// current.
HomeScreenV2::~HomeScreenV2()
{
    appRouteObserver().unsubscribe(this);
    _vm->dispose();
}

// Loads again when the page above this one has closed, since the place or the marks may have
// changed there. The route subscription made in showEvent brings the call.
void HomeScreenV2::didPopNext() { detached(_vm->load(), QStringLiteral("home reload")); }

void HomeScreenV2::pullToRefresh() { detached(_vm->load(), QStringLiteral("home refresh")); }

void HomeScreenV2::swipe(int direction)
{
    // Without loaded days the offsets have nothing to point at. Otherwise the sign alone counts,
    // so a call moves by one day, and setSelectedOffset stops it at the ends.
    if (_vm->isLoading || _vm->days.isEmpty())
        return;
    setSelectedOffset(_selectedOffset + (direction > 0 ? 1 : -1));
}

// With seven past days loaded the lowest offset is −7; with none it is 0, today.
int HomeScreenV2::lowestOffset() const { return -static_cast<int>(_vm->pastDays.size()); }
// At most eight days can be chosen, today included: nine loaded days give min(9, 8) − 1 = 7.
// _buildDateStrip uses the same limit, and the two must agree. An empty list gives −1.
int HomeScreenV2::highestOffset() const { return std::min(static_cast<int>(_vm->days.size()), 8) - 1; }

void HomeScreenV2::setSelectedOffset(int offset)
{
    // std::clamp needs its upper bound to be no lower than its lower one. With both lists empty
    // the bounds would be 0 and −1, so the upper one is raised to the lower.
    const int clamped = std::clamp(offset, lowestOffset(), std::max(lowestOffset(), highestOffset()));
    if (clamped == _selectedOffset)
        return;
    _selectedOffset = clamped;
    _builtKey.clear();
    _onModelChanged();
}

// Negative offsets count back from the end of pastDays, which holds the oldest day first: with
// seven days, −1 is index 6 and −7 is index 0. An offset outside the lists gives null. The pointer
// leads into the model's lists, so it must not be kept across a load.
const HomeDay* HomeScreenV2::_dayAt(int offset) const
{
    if (offset < 0) {
        const int index = offset + static_cast<int>(_vm->pastDays.size());
        return index >= 0 ? &_vm->pastDays[index] : nullptr;
    }
    return offset < _vm->days.size() ? &_vm->days[offset] : nullptr;
}

void HomeScreenV2::_syncPresentation()
{
    const bool immersive = HomeVariant::presentation() == QLatin1String(HomeVariant::immersive);
    // Called both by the change signal and after the stored value is read, so a call that brings
    // nothing new must not cost a rebuild.
    if (immersive == _immersive)
        return;
    _immersive = immersive;
    _builtKey.clear();
    _onModelChanged();
}

void HomeScreenV2::showEvent(QShowEvent* event)
{
    // Done at show time because the enclosing route is found through the parents, and in the
    // constructor the screen may not have been placed in its page yet.
    _subscribeRoute();
    QWidget::showEvent(event);
}

void HomeScreenV2::_subscribeRoute() { followEnclosingPageRoute(this, this, _route); }

// Depends on the window's height, not on this widget's. A window of 800 gives 352 in the immersive
// form and 330 in the calm one, whose 320 is below its minimum; at 1000 the limits of 400 and 380
// apply.
int HomeScreenV2::_heroHeight() const
{
    const int screen = window() ? window()->height() : height();
    if (_immersive)
        return std::min(400, static_cast<int>(0.44 * screen));
    return std::clamp(static_cast<int>(0.4 * screen), 330, 380);
}

// Everything but the countdown, the pill texts and the iqamah line: when it is
// unchanged a tick only updates those labels.
QString HomeScreenV2::_structureKey() const
{
    const HomeViewModel& vm = *_vm;
    // What the build methods read and what can change has to be represented here, or the page
    // keeps an old value. Today's date is included so that the verse and the heat map turn at
    // midnight. Of the iqamah countdown only its presence counts; the remaining time would force a
    // rebuild on each tick.
    QString key;
    QTextStream out(&key);
    out << vm.isLoading << '|' << vm.error.value_or(QString()) << '|' << vm.city << '|' << vm.country << '|'
        << vm.timetableNote.value_or(QString()) << '|'
        << vm.currentStreak << '|' << vm.longestStreak << '|' << vm.currentIndex << vm.currentWindowOpen << '|'
        << static_cast<int>(vm.skyState) << '|' << vm.isTodayInCycle << '|' << vm.windowClosingSoon() << '|'
        << _selectedOffset << '|' << _immersive << '|' << vm.hasInsights() << '|' << AppClock::now().date().toJulianDay()
        << '|' << _heroHeight() << '|' << vm.nextIsSunrise << '|' << bool(vm.iqamahCountdown()) << '|'
        << vm.dailyCounts.size() << '|' << vm.cycleDays.size() << '|' << qRound(vm.completion30() * 1000) << '|'
        << vm.weeklyTrend();
    // Both lists are covered, so a mark set on a past day changes the key just as one set today
    // does, and so do moved prayer times.
    for (const QList<HomeDay>* list : {&vm.days, &vm.pastDays}) {
        for (const HomeDay& day : *list) {
            out << '/' << day.date.toMSecsSinceEpoch() << day.hijri;
            for (const HomePrayerSlot& slot : day.prayerSlots)
                out << slot.adhanTime.toMSecsSinceEpoch() << slot.completed;
        }
    }
    return key;
}

// The one place that decides what is on screen. Besides the model's signal, the theme, the
// presentation, a new day and a resize lead here, usually after clearing _builtKey.
void HomeScreenV2::_onModelChanged()
{
    const HomeViewModel& vm = *_vm;
    if (vm.isLoading) {
        _stack->setCurrentWidget(_loadingView);
        // With the key cleared, the content is built afresh when the load ends, even if the loaded
        // data equals the old.
        _builtKey.clear();
        return;
    }
    // The error page appears only when there is no day to show. If a load fails while days are
    // still there, the content stays.
    if (vm.days.isEmpty()) {
        const QString text = vm.error.value_or(QStringLiteral("Could not load prayer times"));
        _errorText->setText(text);
        _errorText->setAccessibleName(text);
        _stack->setCurrentWidget(_errorView);
        _builtKey.clear();
        return;
    }
    // A reload may bring fewer days than the one shown.
    _selectedOffset = std::clamp(_selectedOffset, lowestOffset(), std::max(lowestOffset(), highestOffset()));
    const QString key = _structureKey();
    // The key is stored before the rebuild, so a nested call with the same state finds it equal
    // and does not start a second one.
    if (key != _builtKey) {
        _builtKey = key;
        _rebuild();
    }
    _stack->setCurrentWidget(_contentView);
    // Needed after a rebuild as well as on a tick, because the hero's labels are created without
    // text.
    _updateTick();
}

// Brings the app's mode in line with today's rest state: cycle mode on a rest day, standard when
// such a day is over. The first test leaves early when both already agree.
void HomeScreenV2::_followRestDay()
{
    AppModeProvider& modes = AppModeProvider::instance();
    const bool rest = _vm->isTodayInCycle;
    if (rest == (modes.mode() == AppMode::cycle))
        return;
    QPointer<HomeScreenV2> self(this);
    // Put off to the next turn of the event loop, so the mode changes after the running _rebuild
    // is done. By then the screen may be gone or the mode may have been changed elsewhere, so both
    // are looked at again.
    QTimer::singleShot(0, this, [self, rest] {
        if (!self)
            return;
        AppModeProvider& provider = AppModeProvider::instance();
        if (rest && provider.mode() != AppMode::cycle)
            detached(provider.setMode(AppMode::cycle), QStringLiteral("app mode"));
        else if (!rest && provider.mode() == AppMode::cycle)
            detached(provider.setMode(AppMode::standard), QStringLiteral("app mode"));
    });
}

void HomeScreenV2::_rebuild()
{
    ++_contentBuilds;
    const AppThemeColors colors = colorsOf(this);
    _followRestDay();
    // A changed window starts the fade from the plain scene of the previous state. The fade runs
    // from 0 to 1, and _updateSky mixes the two scenes by its value.
    if (_vm->skyState != _lastSkyState) {
        _fromScene = HomeSky::sceneOf(_lastSkyState);
        _lastSkyState = _vm->skyState;
        _skyTween->setImmediate(0);
        _skyTween->animateTo(1);
    }
    _sky->setVisible(_immersive);
    _calm->setVisible(!_immersive);

    // Text lies on the coloured sky in the immersive form and on a pale band in the calm one,
    // hence white or the theme's text colour. _buildHero makes the same choice.
    const QColor ink = _immersive ? QColor(Qt::white) : colors.textPrimary;
    _watermark->setText(arabicForSky(_vm->skyState));
    _watermark->setFont(homeFont(120, QFont::Bold, AppFonts::amiri));
    _watermark->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(ColorUtils::withAlpha(ink, 0.07))));
    // The label is placed by hand in _layoutLayers, which needs its real width to align it to the
    // right.
    _watermark->adjustSize();

    // Pictures of the day card and the ayah, when the new content shows another day or window.
    const QString ayahKey = QStringLiteral("%1|%2").arg(static_cast<int>(_vm->skyState)).arg(_vm->isTodayInCycle);
    // A switcher that is not on screen has nothing worth fading from, so no picture is taken of
    // it.
    const auto shown = [](const QPointer<AnimatedSwitcher>& switcher) { return switcher && switcher->isVisible(); };
    // The pictures must be taken here, while the old widgets still exist; they are deleted further
    // down. They wait in members until the build methods hand them to the new switchers. An empty
    // pixmap means that the content is the same or was not visible.
    _dayBefore = shown(_daySwitch) && _dayShown != _selectedOffset ? _daySwitch->grab() : QPixmap();
    _ayahBefore = shown(_ayahSwitch) && _ayahShown != ayahKey ? _ayahSwitch->grab() : QPixmap();
    _dayShown = _selectedOffset;
    _ayahShown = ayahKey;

    // The scroll area and the date strip get new contents below, so both positions are read first
    // and put back afterwards. The value −1 says that no strip has been built yet.
    const int scrollValue = _scroll->verticalScrollBar()->value();
    const int stripValue = _dateStrip ? _dateStrip->horizontalScrollBar()->value() : -1;
    _scrollBody = new QWidget;
    _scrollBody->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* column = new QVBoxLayout(_scrollBody);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_buildHero());
    column->addWidget(_buildSheet());
    // takeWidget gives up the area's ownership, so the old page must be deleted here. The new page
    // is complete by now, and the label members already point into it, not into the page that
    // goes.
    delete _scroll->takeWidget();
    _scroll->setWidget(_scrollBody);
    _scroll->verticalScrollBar()->setValue(scrollValue);
    // _dateStrip is the new strip at this point; _buildDateStrip has replaced the pointer.
    if (stripValue >= 0)
        _dateStrip->horizontalScrollBar()->setValue(stripValue);

    // The controls are children of the content view and not of the scrolled page, so deleting the
    // page does not remove them.
    delete _controls;
    _controls = _buildControls();
    _controls->setParent(_contentView);
    // A widget added to a parent that is already visible stays hidden until it is shown.
    _controls->show();
    _updateSky();
    _layoutLayers();
}

// The layers overlap, which a layout manager would not allow, so they are placed by hand after a
// rebuild, a resize and a scroll.
void HomeScreenV2::_layoutLayers()
{
    const int h = _heroHeight();
    _sky->setGeometry(0, 0, _contentView->width(), h + sheetOverlap);
    _calm->setGeometry(0, 0, _contentView->width(), h + sheetOverlap);
    _watermark->move(_contentView->width() - _watermark->width() - 8, 24);
    _scroll->setGeometry(_contentView->rect());
    // The order of the raises is the stacking order: the word above the sky or the band, the
    // scroll area above the word, and the controls on top, where they can be clicked.
    _watermark->raise();
    _scroll->raise();
    if (_controls) {
        _controls->adjustSize();
        // They float over the hero only: the rising sheet pushes them up, never slides under them.
        const int sheetTop = _heroHeight() - _scroll->verticalScrollBar()->value();
        // The controls rest 16 pixels from the top until the sheet comes near. With a hero of 352
        // and controls 36 high, a scroll of 320 puts the sheet at 32, so they move to 32 − 36 − 8
        // = −12 and slide out at the top.
        _controls->move(_contentView->width() - _controls->width() - 16, std::min(16, sheetTop - _controls->height() - 8));
        _controls->raise();
    }
}

void HomeScreenV2::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The stack may not have resized the content view yet, above all while another page is
    // showing. Its size is set directly, because _layoutLayers measures from it.
    _contentView->resize(size());
    _layoutLayers();
    // The hero's height is in the key, so a window height that changes it brings a rebuild, while
    // a change of width alone only moves the layers. An empty key means that no content is built,
    // so there is nothing to compare.
    if (!_builtKey.isEmpty() && _structureKey() != _builtKey)
        _onModelChanged();
}

// Computes the scene shown now and passes it to the visible background. It runs on the steps of
// the fade, after a rebuild and when the sun has moved far enough.
void HomeScreenV2::_updateSky()
{
    const double t = _skyTween->value();
    SkyScene scene = HomeSky::lerp(_fromScene, HomeSky::sceneOf(_vm->skyState), t);
    // The live sky puts the orb where the sun stands now; the position mixed from the two scenes
    // is replaced.
    if (_immersive)
        scene.arcPosition = _vm->sunProgress;
    if (_vm->isTodayInCycle)
        scene = HomeSky::soften(scene);
    // Only the visible background is updated, so a change of presentation relies on the rebuild,
    // which ends by calling this. The cast holds because the constructor makes _calm a CalmLayer.
    if (_immersive)
        _sky->setScene(scene);
    else
        static_cast<CalmLayer*>(_calm)->setColors(HomeSky::calmColors(scene, colorsOf(this).background));
}

// Refreshes what changes between rebuilds: the next prayer, the countdown, the pill, the iqamah
// line and the sun. It adds no widgets, so it is cheap enough to run on each change of the model.
void HomeScreenV2::_updateTick()
{
    const HomeViewModel& vm = *_vm;
    const QString display = vm.nextPrayerDisplay();
    // A tick label is held at its text's size, so a new text of the same size
    // repaints the label alone instead of laying the page out again.
    const auto setText = [](QLabel* l, const QString& text) {
        if (!l || l->text() == text)
            return;
        // The size is fixed before the text changes because Qt does not pass a new size hint on to
        // the layout when a widget's minimum and maximum sizes are equal. The second call then
        // takes up the size of the new text.
        l->setFixedSize(l->sizeHint());
        l->setText(text);
        l->setAccessibleName(text);
        l->setFixedSize(l->sizeHint());
    };
    setText(_nextName, display);
    setText(_nextArabic, arabicForDisplayName(display));
    // Without a known next time the label shows dashes and keeps its place in the row.
    setText(_nextTime, vm.nextPrayerTime ? clockText(*vm.nextPrayerTime, true) : QStringLiteral("--:--"));
    setText(_countdown, homeCountdownText(vm.countdown));
    // Sunrise is a common word inside this sentence, so it is written small; prayer names keep
    // their capital.
    setText(_until, QStringLiteral("until ") + (display == QLatin1String("Sunrise") ? QStringLiteral("sunrise") : display));
    // On a rest day the pill keeps the fixed text that _buildHero gave it.
    if (!vm.isTodayInCycle)
        setText(_pill, vm.nextIsSunrise ? QStringLiteral("FAJR WINDOW") : QStringLiteral("NEXT PRAYER"));
    if (_iqamah) {
        const auto iqamah = vm.iqamahCountdown();
        // The line disappears when no iqamah is to come in the open window. Its presence is part
        // of the structure key too, so the page is normally rebuilt at that moment.
        _iqamah->setVisible(bool(iqamah));
        if (iqamah) {
            // Minutes are not split into hours, and seconds are padded to two digits: 754 seconds
            // read 12:34, 65 seconds read 1:05.
            const qint64 s = duration_cast<seconds>(iqamah->remaining).count();
            setText(_iqamah, QStringLiteral("%1 iqamah in %2:%3").arg(iqamah->name).arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0')));
        }
    }
    // The sun moves a pixel every half minute or so: the sky, the largest
    // layer, is repainted only when its orb would be drawn elsewhere.
    if (_immersive && _sky && !_skyTween->isRunning()) {
        // Compares where the orb was last drawn with where it belongs now, in pixels on the arc.
        // During a fade this is skipped, since the steps of the fade redraw the sky with the
        // newest position anyway.
        const QPointF drawn = SkyLayer::arcPoint(_sky->size(), std::clamp(_sky->scene().arcPosition, 0.0, 1.0));
        const QPointF due = SkyLayer::arcPoint(_sky->size(), std::clamp(vm.sunProgress, 0.0, 1.0));
        if ((due - drawn).manhattanLength() >= 0.5)
            _updateSky();
    }
}

// Takes the first blue, from light to dark, that reaches a contrast ratio of 3 against the card,
// so the snowflake stays visible on light and dark themes. If none reaches it, the last and
// darkest is used.
QColor HomeScreenV2::restGlyphColor(const AppThemeColors& colors)
{
    static const QColor blues[] = {restBlue, QColor(0xFF6FA8DC), QColor(0xFF3D7AB8), QColor(0xFF2A5C8F)};
    for (const QColor& blue : blues)
        if (ColorUtils::contrast(blue, colors.backgroundCard) >= 3.0)
            return blue;
    return blues[std::size(blues) - 1];
}

// Builds the upper part of the page. The labels that tick are created empty and kept in members
// for _updateTick to fill, so the pointers are replaced at each build and refer to the newest
// hero.
QWidget* HomeScreenV2::_buildHero()
{
    // Tick labels keep a fixed size (see _updateTick): placed where a stretched label's text would be.
    constexpr Qt::Alignment tickAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    const AppThemeColors colors = colorsOf(this);
    const QColor ink = _immersive ? QColor(Qt::white) : colors.textPrimary;
    auto* hero = new QWidget;
    hero->setFixedHeight(_heroHeight());
    hero->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(24, 20, 24, 24);
    v->setSpacing(4);

    auto* place = new Tappable;
    place->setCursor(Qt::PointingHandCursor);
    place->onTap = [this] { _open(QStringLiteral("HijriCalendarScreen")); };
    auto* placeRow = new QHBoxLayout(place);
    // The wide right margin keeps the row clear of the floating streak and settings controls,
    // which lie over the same corner.
    placeRow->setContentsMargins(0, 0, 120, 0);
    placeRow->addWidget(glyphLabel(QStringLiteral("map-pin"), ink, 16));
    // first() needs at least one day; _onModelChanged shows the error page before it gets to a
    // rebuild when there is none.
    auto* placeText = label(_vm->city + QStringLiteral("  ·  ") + _vm->days.first().hijri, homeFont(14, QFont::Medium), ink);
    placeText->setObjectName(QStringLiteral("homePlace"));
    // A label asks for the width of its whole text by default. The small minimum lets a long place
    // name be cut on a narrow window instead of widening the page.
    placeText->setMinimumWidth(40);
    placeRow->addWidget(placeText, 1);
    placeRow->addWidget(glyphLabel(QStringLiteral("caret-right"), ink, 14));
    v->addWidget(place);
    v->addStretch();

    const bool rest = _vm->isTodayInCycle;
    auto* pillBox = new Tappable;
    auto* pillRow = new QHBoxLayout(pillBox);
    pillRow->setContentsMargins(10, 4, 10, 4);
    // On a rest day the pill becomes a link to the cycle screen, with a leaf and a fixed text. On
    // other days it has no action, and its text comes from _updateTick.
    if (rest) {
        pillRow->addWidget(glyphLabel(QStringLiteral("leaf"), ink, 12));
        pillBox->setCursor(Qt::PointingHandCursor);
        pillBox->onTap = [this] { _open(QStringLiteral("CycleManagementScreen")); };
    }
    _pill = label(rest ? QStringLiteral("REST & REMEMBRANCE") : QString(), homeFont(11, QFont::Bold), ink);
    pillRow->addWidget(_pill, 0, tickAlignment);
    pillBox->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(css(ColorUtils::withAlpha(ink, 0.14))));
    pillBox->setAttribute(Qt::WA_StyledBackground);
    v->addWidget(pillBox, 0, Qt::AlignLeft);

    auto* nameRow = new QHBoxLayout;
    _nextName = label(QString(), homeFont(30, QFont::DemiBold), ink);
    _nextArabic = label(QString(), homeFont(24, QFont::Normal, AppFonts::amiri), ink);
    _nextTime = label(QString(), homeFont(26, QFont::Bold), ink);
    nameRow->addWidget(_nextName, 0, tickAlignment);
    nameRow->addSpacing(12);
    nameRow->addWidget(_nextArabic, 0, tickAlignment);
    nameRow->addStretch();
    nameRow->addWidget(_nextTime, 0, tickAlignment);
    v->addLayout(nameRow);

    // Digits of equal width keep the label the same size while the seconds run, so most ticks
    // repaint this label and leave the layout alone.
    _countdown = label(QString(), homeFont(56, QFont::Bold, AppFonts::interTabular), ink);
    _countdown->setObjectName(QStringLiteral("homeCountdown"));
    v->addWidget(_countdown, 0, tickAlignment);
    _until = label(QString(), homeFont(15), ColorUtils::withAlpha(ink, 0.85));
    v->addWidget(_until, 0, tickAlignment);
    _iqamah = label(QString(), homeFont(13, QFont::DemiBold, AppFonts::interTabular), ink);
    _iqamah->setObjectName(QStringLiteral("homeIqamah"));
    // A new style sheet replaces the one set by label(), so the text colour has to be given again
    // here.
    _iqamah->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 11px; padding: 3px 10px;")
                               .arg(css(ink), css(ColorUtils::withAlpha(ink, 0.14))));
    v->addWidget(_iqamah, 0, Qt::AlignLeft);
    if (_immersive) {
        // The caption follows the sky state: it speaks of the moon in the Isha window and of the
        // sun in the others.
        const bool night = _vm->skyState == HomeSkyState::isha;
        auto* caption = new QHBoxLayout;
        caption->addWidget(glyphLabel(night ? QStringLiteral("moon") : QStringLiteral("sun"), ColorUtils::withAlpha(ink, 0.6), 12));
        caption->addWidget(label((night ? QStringLiteral("Live sky · the real moon over ") : QStringLiteral("Live sky · the real sun over "))
                                     + _vm->city,
                                 homeFont(11), ColorUtils::withAlpha(ink, 0.6)),
                           1);
        v->addLayout(caption);
    }
    auto* outer = new QVBoxLayout(hero);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(centred(inner));
    return hero;
}

// The box is returned without a parent; _rebuild places it over the scroll area, and _layoutLayers
// moves it.
QWidget* HomeScreenV2::_buildControls()
{
    const AppThemeColors colors = colorsOf(this);
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Shared by both controls so they look alike. The chip uses it as it is; for the settings
    // button it is put inside a QPushButton rule.
    const QString frosted = QStringLiteral("background: %1; border-radius: 18px;").arg(css(ColorUtils::withAlpha(colors.backgroundCard, 0.7)));

    auto* chip = new Tappable;
    chip->setAttribute(Qt::WA_StyledBackground);
    chip->setStyleSheet(frosted);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setAccessibleName(QStringLiteral("Streak"));
    chip->onTap = [this] { _open(QStringLiteral("StreakDashboardScreen")); };
    auto* chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(10, 6, 12, 6);
    // On a rest day a snowflake replaces the streak picture. Its blue is chosen against the card
    // colour, as the chip's background is that colour at 70 percent.
    QLabel* streakGlyph = _vm->isTodayInCycle ? glyphLabel(QStringLiteral("snowflake"), restGlyphColor(colors), 16)
                                              : assetIcon(QStringLiteral("streak.png"), QStringLiteral("sparkle"), amber, 16);
    streakGlyph->setObjectName(QStringLiteral("streakChipGlyph"));
    chipRow->addWidget(streakGlyph);
    chipRow->addWidget(label(QString::number(_vm->currentStreak), homeFont(14, QFont::Bold), colors.textPrimary));
    row->addWidget(chip);

    auto* settings = new QPushButton;
    settings->setIcon(glyphIcon(QStringLiteral("gear"), colors.textPrimary));
    settings->setFixedSize(36, 36);
    settings->setCursor(Qt::PointingHandCursor);
    settings->setAccessibleName(QStringLiteral("Settings"));
    settings->setStyleSheet(QStringLiteral("QPushButton { %1 border: none; }").arg(frosted));
    connect(settings, &QPushButton::clicked, this, [this] { _open(QStringLiteral("SettingsScreen")); });
    row->addWidget(settings);
    return box;
}

// Builds the lower part, from the times to the insights. Three pieces depend on the model: the
// timetable note, the apartment card for Sri Lanka and the insights once there is enough to say.
QWidget* HomeScreenV2::_buildSheet()
{
    const AppThemeColors colors = colorsOf(this);
    auto* sheet = new Sheet(colors.background);
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(20, 22, 20, 28);
    v->setSpacing(16);
    v->addWidget(_buildTimesHeader());
    if (_vm->timetableNote) {
        // Sri Lanka days calculated here: the times are not the official ones, and the home says so.
        QLabel* note = label(*_vm->timetableNote, homeFont(13), colors.textSecondary);
        note->setObjectName(QStringLiteral("homeTimetableNote"));
        note->setWordWrap(true);
        v->addWidget(note);
    }
    v->addWidget(_buildDateStrip());
    _daySwitch = new AnimatedSwitcher(_buildDayCard(), dayCardSwitchMs, 0.06);
    // The new switcher begins with the picture of the card it replaces, taken in _rebuild before
    // the old widgets went. The exchange empties the member, so the picture serves one build only.
    _daySwitch->switchFrom(std::exchange(_dayBefore, QPixmap()));
    v->addWidget(_daySwitch);
    v->addWidget(_buildQuickActions());
    v->addWidget(_buildAyahCard());
    // The model's country must be spelled exactly like this for the card to appear.
    if (_vm->country == QLatin1String("Sri Lanka"))
        v->addWidget(_buildApartmentCard());
    v->addWidget(_buildJourneyCard());
    if (_vm->hasInsights())
        v->addWidget(_buildInsightsCard());
    auto* outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(centred(inner));
    return sheet;
}

QWidget* HomeScreenV2::_buildTimesHeader()
{
    const AppThemeColors colors = colorsOf(this);
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label(QStringLiteral("Prayer times"), homeFont(20, QFont::Bold), colors.textPrimary));
    row->addStretch();
    auto* calendar = new QPushButton;
    calendar->setIcon(glyphIcon(QStringLiteral("calendar"), colors.primary));
    calendar->setFixedSize(36, 36);
    calendar->setAccessibleName(QStringLiteral("Prayer calendar"));
    calendar->setCursor(Qt::PointingHandCursor);
    calendar->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 18px; }")
                                .arg(css(ColorUtils::withAlpha(colors.primary, 0.1))));
    connect(calendar, &QPushButton::clicked, this, [this] { _open(QStringLiteral("PrayerCalendarScreen")); });
    row->addWidget(calendar);
    return box;
}

// Shows one button for each day that can be chosen, the past days first. The strip is made anew in
// each rebuild, which is why the chosen button needs no update of its own.
QWidget* HomeScreenV2::_buildDateStrip()
{
    const AppThemeColors colors = colorsOf(this);
    const int past = static_cast<int>(_vm->pastDays.size());
    // The same limit of eight as in highestOffset, so no button leads to a day that cannot be
    // selected.
    const int ahead = std::min(static_cast<int>(_vm->days.size()), 8);
    auto* strip = new QScrollArea;
    strip->setFrameShape(QFrame::NoFrame);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setFixedHeight(70);
    strip->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const QLocale english(QLocale::English);
    for (int i = 0; i < past + ahead; ++i) {
        // With seven past days, i = 0 is offset −7 and i = 7 is today. The loop stays within both
        // lists, so _dayAt does not return null here.
        const int offset = i - past;
        const HomeDay* day = _dayAt(offset);
        const bool selected = offset == _selectedOffset;
        auto* item = new QPushButton;
        item->setFixedSize(52, 64);
        item->setCursor(Qt::PointingHandCursor);
        const QString weekday = english.toString(day->date.date(), QStringLiteral("ddd")).toUpper();
        // A third line with a dot marks today, so it can be told apart when another day is
        // selected.
        item->setText(weekday + u'\n' + QString::number(day->date.date().day()) + (offset == 0 ? QStringLiteral("\n•") : QString()));
        item->setAccessibleName(weekday + u' ' + QString::number(day->date.date().day()));
        item->setFont(homeFont(12, QFont::DemiBold));
        item->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 16px; }")
                                .arg(css(selected ? colors.primary : colors.backgroundCard),
                                     css(selected ? QColor(Qt::white) : colors.textPrimary)));
        connect(item, &QPushButton::clicked, this, [this, offset] { setSelectedOffset(offset); });
        row->addWidget(item);
    }
    row->addStretch();
    strip->setWidget(body);
    strip->setWidgetResizable(true);
    _dateStrip = strip;
    // Only the first strip is moved to its starting place. After that _rebuild restores the
    // position the user left it in.
    if (!_dateStripPositioned) {
        _dateStripPositioned = true;
        if (past > 0) {
            QPointer<QScrollArea> guard(strip);
            // The scroll bar has no range until the strip has been laid out, so the move waits for
            // the event loop. The strip may be replaced before then, hence the guard.
            QTimer::singleShot(0, this, [guard, past] {
                if (!guard)
                    return;
                QScrollBar* bar = guard->horizontalScrollBar();
                // A step is 52 pixels of button and 8 of gap. With seven past days the value is 6
                // × 60 = 360, which puts yesterday at the left edge and today beside it, unless
                // the bar ends sooner.
                bar->setValue(std::clamp((past - 1) * 60, 0, bar->maximum()));
            });
        }
    }
    return strip;
}

// Gives the state of one prayer on the selected day as a text. The order of the tests matters: a
// completed prayer stays done on a rest day, and rest comes before missed. An index outside the
// day gives an empty string.
QString HomeScreenV2::entryStateOf(int index) const
{
    const HomeDay* day = _dayAt(_selectedOffset);
    if (!day || index < 0 || index >= day->prayerSlots.size())
        return {};
    const HomeViewModel& vm = *_vm;
    const HomePrayerSlot& slot = day->prayerSlots[index];
    // Stays in force for days ahead, and for the prayers of today whose time has not come.
    EntryState state = EntryState::upcoming;
    if (slot.completed)
        state = EntryState::done;
    else if (vm.isTodayInCycle)
        state = EntryState::rest;
    else if (_selectedOffset < 0)
        state = EntryState::missed;
    else if (_selectedOffset == 0) {
        // With Asr current, index 2, an open window gives missed for unmarked prayers 0 and 1,
        // current for 2 and upcoming for 3 and 4. If the window has closed, 2 is missed too. A
        // current index of −1 leaves the five prayers upcoming.
        if (index == vm.currentIndex)
            state = vm.currentWindowOpen ? EntryState::current : EntryState::missed;
        else if (index < vm.currentIndex)
            state = EntryState::missed;
    }
    return entryStateName(state);
}

// Builds the card of the selected day: title, Hijri date, one action or hint, and the timeline.
// The timeline gets its tap actions here, so the rules for which prayer can be tapped are in this
// method.
QWidget* HomeScreenV2::_buildDayCard()
{
    const AppThemeColors colors = colorsOf(this);
    const HomeViewModel& vm = *_vm;
    // The pointer is not null because _onModelChanged has held the offset within the loaded days
    // and does not rebuild without any.
    const HomeDay& day = *_dayAt(_selectedOffset);
    const bool isToday = _selectedOffset == 0;
    const bool isPast = _selectedOffset < 0;
    // The place in pastDays, of use only when the day is past: offset −1 with seven days is 6.
    const int pastIndex = _selectedOffset + static_cast<int>(vm.pastDays.size());

    auto* card = new Card(colors.backgroundCard, 22);
    card->setObjectName(QStringLiteral("homeDayCard"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(18, 16, 18, 14);
    v->setSpacing(12);
    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    QString title;
    switch (_selectedOffset) {
    case 0:
        title = QStringLiteral("Today");
        break;
    case 1:
        title = QStringLiteral("Tomorrow");
        break;
    case -1:
        title = QStringLiteral("Yesterday");
        break;
    default:
        title = QLocale(QLocale::English).toString(day.date.date(), QStringLiteral("dddd, d MMM"));
    }
    titles->addWidget(label(title, homeFont(17, QFont::Bold), colors.textPrimary));
    // Beside the "Mark" pill at large text sizes the date wraps rather than losing its year.
    QLabel* hijri = label(day.hijri, homeFont(12), colors.textTertiary);
    hijri->setWordWrap(true);
    titles->addWidget(hijri);
    head->addLayout(titles, 1);

    // The pill is for the one prayer that can be marked on time: today's current one, unmarked,
    // with its window open, and not on a rest day. The index is tested before it is used, since −1
    // stands for no current prayer.
    const bool markButton = isToday && !vm.isTodayInCycle && vm.currentIndex >= 0 && vm.currentWindowOpen
        && !day.prayerSlots[vm.currentIndex].completed;
    if (markButton) {
        // Copied, so a click marks the prayer named on the pill even if the model has moved on to
        // the next one.
        const int index = vm.currentIndex;
        auto* mark = pillButton(QStringLiteral("Mark ") + day.prayerSlots[index].displayName,
                                vm.windowClosingSoon() ? amber : colors.primary, Qt::white);
        mark->setIcon(glyphIcon(QStringLiteral("check"), Qt::white));
        connect(mark, &QPushButton::clicked, this, [this, index] { _mark(index); });
        head->addWidget(mark, 0, Qt::AlignTop);
    } else if (isPast && vm.isPastMarkable(pastIndex)) {
        auto* hint = pillButton(QStringLiteral("Tap to fix history"), ColorUtils::withAlpha(colors.primary, 0.08), colors.textSecondary);
        hint->setIcon(glyphIcon(QStringLiteral("clock-countdown"), colors.textSecondary));
        // This pill is only a hint and has no click handler; the columns of the timeline take the
        // taps. It is kept out of the keyboard's focus order for that reason.
        hint->setFocusPolicy(Qt::NoFocus);
        head->addWidget(hint, 0, Qt::AlignTop);
    } else {
        head->addWidget(label(QStringLiteral("٥ صلوات"), homeFont(16, QFont::Normal, AppFonts::amiri), colors.textTertiary), 0,
                        Qt::AlignTop);
    }
    v->addLayout(head);

    QList<DayTimeline::Entry> entries;
    for (int i = 0; i < day.prayerSlots.size(); ++i) {
        const HomePrayerSlot& slot = day.prayerSlots[i];
        DayTimeline::Entry entry;
        entry.name = slot.displayName;
        entry.time = clockText(slot.adhanTime, false);
        const QString state = entryStateOf(i);
        // The list repeats the order of EntryState, so the position found is the state. The index
        // i is valid here, so entryStateOf does not return the empty text, which would not be
        // found.
        static const QStringList names{"done", "rest", "missed", "current", "upcoming"};
        entry.state = static_cast<EntryState>(names.indexOf(state));
        const bool closingSoon = isToday && i == vm.currentIndex && vm.windowClosingSoon();
        entry.accent = entry.state == EntryState::current && closingSoon ? amber : colors.primary;
        // The prayers of a past day can be tapped unless the day was a rest day.
        if (isPast) {
            if (!vm.cycleDays.contains(dayKey(day.date.date())))
                entry.onTap = [this, pastIndex, i] { _markPast(pastIndex, i); };
        } else if (!vm.isTodayInCycle && isToday && i <= vm.currentIndex) {
            // Today takes taps up to and including the current prayer, the completed ones too,
            // since a tap also takes a mark back. Later prayers and days ahead get no action.
            entry.onTap = [this, i] { _mark(i); };
        }
        entries.append(entry);
        // Sunrise goes in right after Fajr. With the five prayers this makes the six columns that
        // DayTimeline divides its width into.
        if (i == 0) {
            DayTimeline::Entry sunrise;
            sunrise.name = QStringLiteral("Sunrise");
            sunrise.time = clockText(day.sunrise, false);
            sunrise.sunrise = true;
            entries.append(sunrise);
        }
    }
    // Turns a prayer index into a column. Sunrise takes column 1, so the prayers after Fajr move
    // on by one: Fajr stays at 0, Dhuhr goes from 1 to 2 and Isha from 4 to 5.
    int progressColumn = -1;
    if (isToday && vm.currentIndex >= 0)
        progressColumn = vm.currentIndex == 0 ? 0 : vm.currentIndex + 1;
    v->addWidget(new DayTimeline(entries, progressColumn, colors));
    return card;
}

QWidget* HomeScreenV2::_buildQuickActions()
{
    const AppThemeColors colors = colorsOf(this);
    // The asset is a file in the icons folder, the glyph stands in when the file is missing, and
    // the route is the text handed to PhoneRoutes.
    struct Action {
        const char* label;
        const char* asset;
        const char* glyph;
        const char* route;
    };
    static const Action actions[] = {
        {"Qibla", "qibla.png", "compass", "QiblaScreen"},
        {"Feelings", "emotion.png", "heart", "feelings"},
        {"Dhikr", "dhikr.png", "hand-heart", "tasbih"},
        {"Library", "dua.png", "book-open", "library"},
        {"More", "explore.png", "squares-four", "MoreScreen"},
    };
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    for (const Action& action : actions) {
        auto* item = new Tappable;
        item->setCursor(Qt::PointingHandCursor);
        item->setAccessibleName(QString::fromLatin1(action.label));
        // Made into a string of its own so that the tap action can keep it by value after the loop
        // has ended.
        const QString route = QString::fromLatin1(action.route);
        item->onTap = [this, route] { _open(route); };
        auto* col = new QVBoxLayout(item);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(6);
        auto* circle = new QWidget;
        circle->setFixedSize(52, 52);
        circle->setAttribute(Qt::WA_StyledBackground);
        circle->setStyleSheet(QStringLiteral("background: %1; border-radius: 26px;").arg(css(ColorUtils::withAlpha(colors.primary, 0.1))));
        auto* iconRow = new QVBoxLayout(circle);
        // Margins of 14 in a circle of 52 leave exactly the 24 pixels of the icon.
        iconRow->setContentsMargins(14, 14, 14, 14);
        iconRow->addWidget(assetIcon(QString::fromLatin1(action.asset), QString::fromLatin1(action.glyph), colors.primary, 24,
                                     colors.primary));
        col->addWidget(circle, 0, Qt::AlignHCenter);
        auto* text = label(QString::fromLatin1(action.label), homeFont(12, QFont::Medium), colors.textSecondary);
        text->setAlignment(Qt::AlignHCenter);
        col->addWidget(text);
        row->addWidget(item, 1);
    }
    return box;
}

QWidget* HomeScreenV2::_buildAyahCard()
{
    const AppThemeColors colors = colorsOf(this);
    const bool rest = _vm->isTodayInCycle;
    // Read from the same clock as the date in _structureKey, so the rebuild at midnight picks the
    // verse of the new day.
    const QDate today = AppClock::now().date();
    const WindowAyah& ayah = rest ? todaysRestAyah(today) : todaysWindowAyah(_vm->skyState, today);
    auto* card = new Card(Qt::transparent, 24);
    card->setObjectName(QStringLiteral("homeAyahCard"));
    // A copy for the painting function below, which runs long after this method and its colours
    // are gone.
    const QColor primary = colors.primary;
    card->background = [primary](QPainter& p, const QRectF& r) {
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, ColorUtils::withAlpha(primary, 0.1));
        g.setColorAt(1, ColorUtils::withAlpha(primary, 0.03));
        p.setBrush(g);
        p.setPen(QPen(ColorUtils::withAlpha(primary, 0.14), 1));
        p.drawRoundedRect(r, 24, 24);
    };
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(20, 18, 20, 20);
    v->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->addWidget(glyphLabel(QStringLiteral("book-open"), primary, 14));
    QFont headFont = homeFont(11, QFont::Bold);
    headFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    head->addWidget(label(windowAyahLabel(_vm->skyState, rest), headFont, primary), 1);
    v->addLayout(head);
    v->addSpacing(18);
    // The verse, keyed by window and rest state: a change of either cross-fades it.
    auto* verse = new QWidget;
    verse->setObjectName(QStringLiteral("homeAyahVerse"));
    // From here v means the layout inside the verse, while outer keeps the card's own. The verse
    // is a widget of its own so that the fade covers it alone and the heading above stays still.
    auto* outer = v;
    v = new QVBoxLayout(verse);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* arabic = label(ayah.arabic, homeFont(24, QFont::Normal, AppFonts::tanzilHafs), colors.textPrimary);
    arabic->setObjectName(QStringLiteral("homeAyahArabic"));
    arabic->setWordWrap(true);
    arabic->setAlignment(Qt::AlignCenter);
    arabic->setLayoutDirection(Qt::RightToLeft);
    v->addWidget(arabic);
    v->addSpacing(14);
    QFont italic = homeFont(14);
    italic.setItalic(true);
    auto* translation = label(ayah.translation, italic, colors.textSecondary);
    translation->setWordWrap(true);
    translation->setAlignment(Qt::AlignCenter);
    v->addWidget(translation);
    v->addSpacing(10);
    QFont refFont = homeFont(11);
    refFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    auto* reference = label(ayah.reference, refFont, colors.textTertiary);
    reference->setObjectName(QStringLiteral("homeAyahReference"));
    reference->setAlignment(Qt::AlignCenter);
    v->addWidget(reference);
    // Placed inside the verse's widget, so the note comes and goes with the same fade.
    if (rest) {
        v->addSpacing(14);
        QFont small = homeFont(12);
        small.setItalic(true);
        auto* note = label(QStringLiteral("Dhikr stays fully open when salah doesn't."), small, colors.textSecondary);
        note->setAlignment(Qt::AlignCenter);
        v->addWidget(note);
    }
    _ayahSwitch = new AnimatedSwitcher(verse, ayahFadeMs);
    // The first picture is the verse that was showing before, and it is used up here just like the
    // one of the day card.
    _ayahSwitch->switchFrom(std::exchange(_ayahBefore, QPixmap()));
    outer->addWidget(_ayahSwitch);
    return card;
}

// A fixed table for reading. Nothing here changes the prayer times shown elsewhere on the home.
QWidget* HomeScreenV2::_buildApartmentCard()
{
    const AppThemeColors colors = colorsOf(this);
    auto* card = new Card(colors.backgroundCard, 22);
    card->setObjectName(QStringLiteral("homeApartmentCard"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(18, 16, 18, 16);
    v->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->addWidget(glyphLabel(QStringLiteral("columns"), colors.primary, 20));
    auto* titles = new QVBoxLayout;
    titles->addWidget(label(QStringLiteral("Prayer Time Adjustment"), homeFont(15, QFont::Bold), colors.textPrimary));
    titles->addWidget(label(QStringLiteral("For apartments - ACJU guidance"), homeFont(12), colors.textTertiary));
    head->addLayout(titles, 1);
    v->addLayout(head);
    auto* text = label(QStringLiteral("Higher floors see sunrise and sunset a little earlier - these offsets correct for that."),
                       homeFont(13), colors.textSecondary);
    text->setWordWrap(true);
    v->addWidget(text);
    // The four offsets stand in the order of the prayers array below, and the loop pairs them by
    // index, so a column added to one must be added to the other.
    struct Band {
        const char* stories;
        const char* height;
        const char* offsets[4];
    };
    static const Band bands[] = {{"6–35 stories", "24–140m", {"−1", "−1", "+1", "+1"}},
                                 {"35–87 stories", "140–350m", {"−2", "−2", "+2", "+2"}}};
    static const char* prayers[] = {"Fajr", "Sunrise", "Maghrib", "Isha"};
    for (const Band& band : bands) {
        auto* panel = new Card(ColorUtils::withAlpha(colors.primary, 0.05), 14);
        auto* pv = new QVBoxLayout(panel);
        pv->setContentsMargins(12, 10, 12, 10);
        pv->addWidget(label(QString::fromUtf8(band.stories) + QStringLiteral("  ·  ") + QString::fromUtf8(band.height),
                            homeFont(13, QFont::Bold), colors.textPrimary));
        auto* chips = new QHBoxLayout;
        for (int i = 0; i < 4; ++i) {
            // The offsets hold a typographic minus and not the ASCII hyphen, so they must be read
            // as UTF-8; the prayer names are plain ASCII.
            auto* chip = label(QString::fromLatin1(prayers[i]) + u' ' + QString::fromUtf8(band.offsets[i]), homeFont(12, QFont::Bold),
                               colors.primary);
            chips->addWidget(chip);
        }
        chips->addStretch();
        pv->addLayout(chips);
        v->addWidget(panel);
    }
    QFont note = homeFont(11);
    note.setItalic(true);
    v->addWidget(label(QStringLiteral("* Adjustments in minutes based on building height (ACJU)"), note, colors.textTertiary));
    return card;
}

QWidget* HomeScreenV2::_buildJourneyCard()
{
    const AppThemeColors colors = colorsOf(this);
    const HomeViewModel& vm = *_vm;
    auto* card = new Card(colors.backgroundCard, 22);
    card->setObjectName(QStringLiteral("homeJourneyCard"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(18, 16, 18, 16);
    v->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->addWidget(label(QStringLiteral("Your journey"), homeFont(16, QFont::Bold), colors.textPrimary), 1);
    auto* details = pillButton(QStringLiteral("Details"), ColorUtils::withAlpha(colors.primary, 0.1), colors.primary);
    // Right-to-left layout puts the arrow after the word, where a button would otherwise place its
    // icon first.
    details->setLayoutDirection(Qt::RightToLeft);
    details->setIcon(glyphIcon(QStringLiteral("caret-right"), colors.primary));
    connect(details, &QPushButton::clicked, this, [this] { _open(QStringLiteral("StreakDashboardScreen")); });
    head->addWidget(details);
    v->addLayout(head);
    v->addWidget(new HeatMap(AppClock::now().date(), vm.dailyCounts, vm.cycleDays, colors));

    auto* legend = new QHBoxLayout;
    legend->addStretch();
    legend->addWidget(label(QStringLiteral("Less"), homeFont(10), colors.textTertiary));
    // The ends match the heat map: 0.06 is an empty day and 0.85 a day with five prayers. The
    // shades between are evenly spread and do not stand for exact counts.
    for (double alpha : {0.06, 0.25, 0.45, 0.65, 0.85}) {
        auto* square = new QWidget;
        square->setFixedSize(9, 9);
        square->setAttribute(Qt::WA_StyledBackground);
        square->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(css(ColorUtils::withAlpha(colors.primary, alpha))));
        legend->addWidget(square);
    }
    legend->addWidget(label(QStringLiteral("More"), homeFont(10), colors.textTertiary));
    v->addLayout(legend);

    auto* figures = new QHBoxLayout;
    // Adds one figure with its icon and caption to the row. Capturing by reference is fine here
    // because it is called only before this method returns. The icon passed in becomes part of the
    // layout.
    const auto stat = [&](QLabel* icon, const QString& value, const QString& caption) {
        auto* col = new QVBoxLayout;
        auto* top = new QHBoxLayout;
        top->addStretch();
        top->addWidget(icon);
        top->addWidget(label(value, homeFont(17, QFont::Bold), colors.textPrimary));
        top->addStretch();
        col->addLayout(top);
        auto* l = label(caption, homeFont(11), colors.textTertiary);
        l->setAlignment(Qt::AlignHCenter);
        col->addWidget(l);
        figures->addLayout(col, 1);
    };
    const auto divider = [&] {
        auto* line = new QWidget;
        line->setFixedSize(1, 30);
        line->setAttribute(Qt::WA_StyledBackground);
        line->setStyleSheet(QStringLiteral("background: %1;").arg(css(ColorUtils::withAlpha(colors.textTertiary, 0.2))));
        figures->addWidget(line);
    };
    stat(vm.isTodayInCycle ? glyphLabel(QStringLiteral("snowflake"), restBlue, 16)
                           : assetIcon(QStringLiteral("streak.png"), QStringLiteral("sparkle"), amber, 16),
         QString::number(vm.currentStreak), QStringLiteral("Current"));
    divider();
    stat(glyphLabel(QStringLiteral("trophy"), colors.primary, 16), QString::number(vm.longestStreak), QStringLiteral("Best"));
    divider();
    // completion30 is a share, turned into a rounded percentage: 0.876 shows as 88%.
    stat(glyphLabel(QStringLiteral("chart-donut"), colors.primary, 16),
         QString::number(static_cast<int>(std::round(vm.completion30() * 100))) + u'%', QStringLiteral("30 days"));
    v->addLayout(figures);
    return card;
}

// Called only when the model has insights, so the names it asks for below are expected to be
// filled in.
QWidget* HomeScreenV2::_buildInsightsCard()
{
    const AppThemeColors colors = colorsOf(this);
    const HomeViewModel& vm = *_vm;
    auto* card = new Card(colors.backgroundCard, 22);
    card->setObjectName(QStringLiteral("homeInsightsCard"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(18, 16, 18, 16);
    v->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->addWidget(glyphLabel(QStringLiteral("lightbulb"), colors.primary, 18));
    head->addWidget(label(QStringLiteral("Insights"), homeFont(16, QFont::Bold), colors.textPrimary), 1);
    v->addLayout(head);
    // Read once and used for the icon, the sentence and the accessible name, so the three agree.
    const int trend = vm.weeklyTrend();
    struct Row {
        QString glyph;
        QString caption;
        QString sentence;
        // The glyph is a Material Icons Round character rather than a named icon.
        bool material = false;
    };
    // The texts of the model are put into fixed sentences, so their form matters: bestWeekday()
    // comes before "are" and has to be a plural such as "Fridays".
    const QList<Row> rows{
        {QStringLiteral("medal"), QStringLiteral("Most kept"), vm.strongestPrayer() + QStringLiteral(" is your most consistent prayer")},
        {QStringLiteral("leaf"), QStringLiteral("Gentle focus"), vm.weakestPrayer() + QStringLiteral(" could use a little attention")},
        {QStringLiteral("calendar-check"), QStringLiteral("Best day"), vm.bestWeekday() + QStringLiteral(" are your strongest")},
        {QString(homeTrendGlyph(trend)),
         QStringLiteral("This week"),
         trend > 0   ? QStringLiteral("You're praying more than last week")
         : trend < 0 ? QStringLiteral("A little quieter than last week")
                     : QStringLiteral("Steady with last week"),
         true},
    };
    for (const Row& r : rows) {
        auto* line = new QHBoxLayout;
        auto* tile = new QWidget;
        tile->setFixedSize(34, 34);
        tile->setAttribute(Qt::WA_StyledBackground);
        tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(css(ColorUtils::withAlpha(colors.primary, 0.08))));
        auto* tileRow = new QVBoxLayout(tile);
        tileRow->setContentsMargins(8, 8, 8, 8);
        // The trend icon is a character in an icon font, while the others are named glyphs drawn
        // as pictures.
        if (r.material) {
            QFont face(AppFonts::materialIconsRound);
            face.setPixelSize(18);
            auto* glyph = label(r.glyph, face, colors.primary);
            glyph->setObjectName(QStringLiteral("homeTrendGlyph"));
            // label() has set the accessible name to the icon character, which a screen reader
            // cannot speak, so words replace it.
            glyph->setAccessibleName(trend > 0 ? QStringLiteral("Trending up")
                                     : trend < 0 ? QStringLiteral("Trending down") : QStringLiteral("Steady"));
            glyph->setFixedSize(18, 18);
            glyph->setAlignment(Qt::AlignCenter);
            tileRow->addWidget(glyph);
        } else {
            tileRow->addWidget(glyphLabel(r.glyph, colors.primary, 18));
        }
        line->addWidget(tile);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QFont caps = homeFont(10, QFont::Bold);
        caps.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        texts->addWidget(label(r.caption.toUpper(), caps, colors.textTertiary));
        auto* sentence = label(r.sentence, homeFont(14, QFont::Medium), colors.textPrimary);
        sentence->setWordWrap(true);
        texts->addWidget(sentence);
        line->addLayout(texts, 1);
        v->addLayout(line);
    }
    return card;
}

// ---------------------------------------------------------------- actions

void HomeScreenV2::_open(const QString& route) { PhoneRoutes::push(this, route); }

// A result without a message shows nothing; that is the answer to a second tap while the first is
// still running. Failure is tested before the warning, so an unsuccessful marking is red whatever
// its warning flag says.
void HomeScreenV2::_showResult(const MarkResult& result)
{
    if (result.message.isEmpty())
        return;
    const AppThemeColors colors = colorsOf(this);
    if (!result.success)
        ToastService::show(this, result.message, red, glyphIcon(QStringLiteral("warning-circle"), Qt::white));
    else if (result.warning)
        ToastService::show(this, result.message, amber, glyphIcon(QStringLiteral("warning-circle"), Qt::white));
    else
        ToastService::show(this, result.message, colors.primary, glyphIcon(QStringLiteral("check-circle"), Qt::white));
}

// Sends the tap to the model and shows its answer. The page itself is not touched here; it follows
// the model's change signal.
void HomeScreenV2::_mark(int slotIndex)
{
    QPointer<HomeScreenV2> self(this);
    // The screen, the model and the index are passed as parameters so they live in the coroutine's
    // frame; captures of this temporary lambda would not survive the wait.
    detached([](QPointer<HomeScreenV2> screen, HomeViewModel* vm, int index) -> QCoro::Task<> {
        QPointer<HomeViewModel> model(vm);
        const MarkResult result = co_await vm->toggleMark(index);
        // The user may have left the home while the marking ran, so both objects are checked
        // before a toast is shown on the screen.
        if (screen && model)
            screen->_showResult(result);
    }(self, _vm, slotIndex),
             QStringLiteral("home mark"));
}

// The same flow for a past day. pastIndex is a place in the model's pastDays and not an offset
// from today, so it must come from the page built for the current list.
void HomeScreenV2::_markPast(int pastIndex, int slotIndex)
{
    QPointer<HomeScreenV2> self(this);
    detached([](QPointer<HomeScreenV2> screen, HomeViewModel* vm, int past, int index) -> QCoro::Task<> {
        QPointer<HomeViewModel> model(vm);
        const MarkResult result = co_await vm->togglePastMark(past, index);
        if (screen && model)
            screen->_showResult(result);
    }(self, _vm, pastIndex, slotIndex),
             QStringLiteral("home mark"));
}
