/*
 * Paints and runs the menu bar popover: a sky header with the countdown, one row per prayer, and a
 * footer with the date and two buttons. The child widgets hold no data source of their own; they
 * read one PopoverState that belongs to the view. refresh() fills that state from the sources and
 * the clock, then _redraw() repaints the header each time and the rest only when something visible
 * has changed. Showing the window sets the shared visibility and starts a one-second ticker that
 * calls refresh(); hiding it removes the ticker, so a closed popover does no periodic work.
 */
#include "host/menubar_popover_view.h"

#include "engine/app_clock.h"
#include "host/sky_scene.h"
#include "platform/preferences/preferences.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Layout of the popover, in logical pixels.
constexpr int kPopoverInset = 10;
// Header, rows and footer all derive their width from this, so changing the inset moves and
// resizes them together.
constexpr int kContentWidth = MenuBarPopoverView::width - 2 * kPopoverInset;
constexpr int kHeaderHeight = 164;
constexpr double kHeaderRadius = 10;
constexpr int kHeaderInsetSide = 18;
constexpr int kHeaderInsetBottom = 20;
constexpr int kRowsTopGap = 10;
constexpr int kRowHeight = 36;
constexpr int kRowGap = 2;
constexpr int kRowInset = 12;
constexpr int kRowPartGap = 10;
constexpr double kRowRadius = 8;
constexpr int kHairlineGap = 8;
constexpr int kHairlineInset = 8;
constexpr int kFooterGap = 10;
constexpr int kFooterInset = 8;
constexpr int kFooterPartGap = 8;
constexpr int kFooterHeight = 30;

// The header's own colours: they sit on the sky, not on the theme.
constexpr std::uint32_t kSubtitleOnLightSky = 0x173F6B;
constexpr std::uint32_t kProgressGold = 0xE3C07E;

// The painted sky (independent of the desktop's living sky).
constexpr std::array<double, 4> kSkyStopAt{0, 0.45, 0.78, 1};
// paintSky() restarts from this seed on each call, so another value gives another star layout, but
// one that is just as steady.
constexpr std::uint32_t kStarSeed = 11;
constexpr int kStarCount = 26;
constexpr std::array<std::array<double, 4>, 3> kSkyClouds{{
    {0.05, 0.80, 0.25, 0.16},
    {0.18, 0.70, 0.30, 0.18},
    {0.40, 0.76, 0.26, 0.15},
}};
constexpr double kCloudOpacity = 0.28;
constexpr double kHaloReach = 4.2;

QFont popoverFont(const QString& family, int pixelSize, int weight)
{
    // Sizes are in pixels, not points, so the text keeps its proportion to the fixed pixel layout
    // above.
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// The one slot shared by keepSystemFamily(), which writes through the reference, and
// systemFamily(), which reads it. It is empty until the first write.
QString& keptSystemFamily()
{
    static QString family;
    return family;
}

QFont systemFont(int pixelSize, int weight)
{
    return popoverFont(MenuBarPopoverView::systemFamily(), pixelSize, weight);
}

// Digits of equal width for the countdown and the times, where the face exists.
QFont tabularFont(int pixelSize, int weight)
{
    // Looked up once, on the first call, and kept for the life of the process. A font registered
    // after that is not noticed, so application fonts must be loaded before the popover first
    // paints.
    static const bool hasTabular = QFontDatabase::families().contains(QStringLiteral("Inter Tabular"));
    return hasTabular ? popoverFont(QStringLiteral("Inter Tabular"), pixelSize, weight) : systemFont(pixelSize, weight);
}

QFont arabicFont(int pixelSize)
{
    return popoverFont(QStringLiteral("Reem Kufi"), pixelSize, QFont::Bold);
}

// The advance is fractional; callers that turn it into whole pixels have to round up or the last
// glyph can be cut.
double textWidth(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }

void drawCheckmark(QPainter& p, const QRectF& slot, const QColor& color)
{
    // The tick is drawn with fixed offsets around the centre of the slot, so a larger slot moves
    // it but does not enlarge it.
    QPainterPath tick;
    const QPointF c = slot.center();
    tick.moveTo(c + QPointF(-4, 0.2));
    tick.lineTo(c + QPointF(-1.3, 3));
    tick.lineTo(c + QPointF(4.2, -3.2));
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

void drawMoonSymbol(QPainter& p, const QPointF& centre, double size, const QColor& color)
{
    // The crescent is a disc with a smaller circle cut out towards the upper right, so whatever
    // lies behind shows through the gap. For size 10 the disc has radius 5 and the cut has radius
    // 4.25, shifted by 2.75 right and 2.25 up.
    const double r = size / 2;
    QPainterPath disc;
    disc.addEllipse(centre, r, r);
    QPainterPath bite;
    bite.addEllipse(centre + QPointF(r * 0.55, -r * 0.45), r * 0.85, r * 0.85);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(disc.subtracted(bite));
}

void drawArrowUpRight(QPainter& p, const QPointF& centre, double size, const QColor& color)
{
    // The size is the side of the square the arrow fills: 7 gives 3.5 either way from the centre.
    // As y grows downwards, the shaft runs from bottom left to top right, and the polyline bends
    // at that same top right corner.
    const double h = size / 2;
    p.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(centre + QPointF(-h, h), centre + QPointF(h, -h));
    p.drawPolyline(QPolygonF({centre + QPointF(-h * 0.3, -h), centre + QPointF(h, -h), centre + QPointF(h, h * 0.3)}));
}

} // namespace

// The header: the painted sky under the next prayer, its countdown and the window's progress.
class PopoverSkyHeader final : public QWidget {
public:
    // Keeps a reference, not a copy, so each paint shows the state as of the view's latest
    // refresh. The state has to exist for as long as this widget can paint.
    PopoverSkyHeader(const PopoverState& state, QWidget* parent) : QWidget(parent), _state(state)
    {
        setFixedSize(kContentWidth, kHeaderHeight);
    }

    void sync()
    {
        // The accessible name carries the countdown, so it has to be rebuilt on each tick along
        // with the repaint.
        setAccessibleName(QStringLiteral("Time until ") + _state.prayerName() + QStringLiteral(": ") + _state.countdown());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The clip rounds the corners of the whole header, since the cached backdrop is a plain
        // rectangle.
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), kHeaderRadius, kHeaderRadius);
        p.setClipPath(clip);

        const SkyScene& sky = SkyScene::named(_state.scene());
        p.drawPixmap(0, 0, _backdrop(sky));
        _paintTexts(p, sky);
    }

private:
    // The sky changes only with the scene; the texts over it change every second.
    const QPixmap& _backdrop(const SkyScene& sky)
    {
        // The cache is good for one scene at one pixel ratio; moving the popover to a screen with
        // another ratio repaints it. Scenes are compared by address, which relies on
        // SkyScene::named() returning the same object for the same scene.
        const qreal ratio = devicePixelRatioF();
        if (_backdropScene == &sky && _backdropPixmap.devicePixelRatio() == ratio && !_backdropPixmap.isNull())
            return _backdropPixmap;
        // The pixmap is allocated in device pixels (a height of 164 at ratio 2 gives 328). Setting
        // its ratio before the painter opens lets all drawing below stay in logical pixels.
        _backdropPixmap = QPixmap(size() * ratio);
        _backdropPixmap.setDevicePixelRatio(ratio);
        QPainter p(&_backdropPixmap);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, 0, height());
        // The stop positions are indexed by the scene's own stops, so a scene may not have more
        // stops than kSkyStopAt has entries.
        for (std::size_t i = 0; i < sky.stops.size(); ++i)
            gradient.setColorAt(kSkyStopAt[i], popoverColor(sky.stops[i]));
        p.fillRect(rect(), gradient);
        MenuBarPopoverView::paintSky(p, QSizeF(size()), sky);
        _backdropScene = &sky;
        return _backdropPixmap;
    }

    void _paintTexts(QPainter& p, const SkyScene& sky)
    {
        const double left = kHeaderInsetSide;
        const double columnWidth = width() - 2 * kHeaderInsetSide;
        // y runs down the column: each text adds its font's height, so a change of face pushes the
        // lines below it rather than overlapping them.
        double y = kHeaderInsetSide;

        QFont eyebrow = systemFont(10, QFont::DemiBold);
        eyebrow.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
        const QString eyebrowText = _state.prayerName().isEmpty()
            ? QStringLiteral("VELUNOR")
            : QStringLiteral("NEXT · ") + _state.prayerName().toUpper();
        const QFont arabic = arabicFont(14);
        const std::optional<QString> arabicText = PopoverState::arabicName(_state.prayerName());
        // The line is as tall as the taller of the two faces, so the Latin and Arabic names share
        // one vertical centre and neither is clipped.
        const double eyebrowHeight = std::max(QFontMetricsF(eyebrow).height(),
            arabicText ? QFontMetricsF(arabic).height() : 0.0);
        p.setPen(popoverColor(0xFFFFFF, 0.8));
        p.setFont(eyebrow);
        p.drawText(QRectF(left, y, columnWidth, eyebrowHeight), Qt::AlignLeft | Qt::AlignVCenter, eyebrowText);
        if (arabicText) {
            p.setFont(arabic);
            const double x = left + textWidth(eyebrow, eyebrowText) + kRowPartGap;
            // The width is what remains up to the right end of the column: left + columnWidth - x.
            p.drawText(QRectF(x, y, columnWidth - x + left, eyebrowHeight), Qt::AlignLeft | Qt::AlignVCenter, *arabicText);
        }
        y += eyebrowHeight + 4;

        const QFont countdown = tabularFont(44, QFont::Light);
        const double countdownHeight = QFontMetricsF(countdown).height();
        p.setFont(countdown);
        p.setPen(Qt::white);
        p.drawText(QRectF(left, y, columnWidth, countdownHeight), Qt::AlignLeft | Qt::AlignVCenter, _state.countdown());
        y += countdownHeight;

        const QFont subtitle = systemFont(12, QFont::Normal);
        p.setFont(subtitle);
        // The subtitle sits lowest of the texts, over the part of the sky nearest the horizon, so
        // its colour follows that part: dark blue on a light horizon, white otherwise.
        p.setPen(sky.horizonIsLight() ? popoverColor(kSubtitleOnLightSky) : popoverColor(0xFFFFFF, 0.88));
        p.drawText(QRectF(left, y, columnWidth, QFontMetricsF(subtitle).height()), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(subtitle).elidedText(_state.subtitle(), Qt::ElideRight, columnWidth));

        // With no progress known, the track is left out as well, not drawn empty. With a value of
        // 0.25 the gold part covers a quarter of the track.
        if (const std::optional<double> progress = _state.progress()) {
            const QRectF track(left, height() - kHeaderInsetBottom - 3, columnWidth, 3);
            p.setPen(Qt::NoPen);
            p.setBrush(popoverColor(0xFFFFFF, 0.2));
            p.drawRoundedRect(track, 1.5, 1.5);
            p.setBrush(popoverColor(kProgressGold));
            p.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * *progress, track.height())), 1.5, 1.5);
        }
    }

    const PopoverState& _state;
    // Not owned; used only to compare addresses in _backdrop(). Null until the first paint, which
    // forces the first drawing.
    const SkyScene* _backdropScene = nullptr;
    QPixmap _backdropPixmap;
};

// One prayer: its state mark, names, the "Now" badge and its time.
class PopoverRowWidget final : public QWidget {
public:
    PopoverRowWidget(const PopoverState& state, QWidget* parent) : QWidget(parent), _state(state)
    {
        setFixedSize(kContentWidth, kRowHeight);
    }

    void setRow(const PopoverState::Row& row)
    {
        _row = row;
        // Indexed by the numeric value of RowState, so these words must stay in the order of its
        // enumerators; a new state needs an entry here too.
        static const std::array<const char*, 4> stateNames{"passed", "current", "next", "upcoming"};
        setAccessibleName(row.displayName + QStringLiteral(", ") + row.time + QStringLiteral(", ")
            + QLatin1String(stateNames[static_cast<int>(row.state)]));
        update();
    }
    const PopoverState::Row& row() const { return _row; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const RowState state = _row.state;
        const bool dark = _state.dark();
        const QColor text = _state.palette(QStringLiteral("text"));
        const QColor text3 = _state.palette(QStringLiteral("text3"));
        const QColor highlight = _state.palette(QStringLiteral("highlight"));

        // Moving the box in by half a pixel puts the one-pixel outline on whole pixels and keeps
        // the widget's edge from cutting it.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (state == RowState::current) {
            p.setPen(Qt::NoPen);
            p.setBrush(_state.active());
            p.drawRoundedRect(box, kRowRadius, kRowRadius);
        } else if (state == RowState::next) {
            QColor fill = highlight;
            fill.setAlphaF(0.10);
            p.setPen(QPen(highlight, 1));
            p.setBrush(fill);
            p.drawRoundedRect(box, kRowRadius, kRowRadius);
        }

        // A 16-pixel square centred in the row: (36 - 16) / 2 = 10 from the top. The marks differ
        // in size but share this slot, so the names start at the same x in each row.
        const QRectF slot(kRowInset, (height() - 16) / 2.0, 16, 16);
        _paintIndicator(p, slot, text3, highlight);

        const bool strong = state == RowState::current || state == RowState::next;
        const QColor nameColour = state == RowState::passed ? text3 : text;
        const QFont name = systemFont(13, strong ? QFont::DemiBold : QFont::Normal);
        double x = slot.right() + kRowPartGap;
        p.setFont(name);
        p.setPen(nameColour);
        // The rectangle is wider than the room left; only its left edge and its height matter,
        // because the name is neither wrapped nor elided.
        p.drawText(QRectF(x, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, _row.displayName);
        x += textWidth(name, _row.displayName) + kRowPartGap;
        if (_row.arabic) {
            const QFont arabic = arabicFont(14);
            p.setFont(arabic);
            p.setPen(state == RowState::next ? highlight : text3);
            p.drawText(QRectF(x, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, *_row.arabic);
        }

        const QFont time = tabularFont(13, strong ? QFont::DemiBold : QFont::Normal);
        const double timeWidth = textWidth(time, _row.time);
        // The right side is laid out from the edge inwards: the time first, then the badge to its
        // left, so times line up on the right whatever their width.
        const double timeLeft = width() - kRowInset - timeWidth;
        p.setFont(time);
        p.setPen(state == RowState::passed ? text3 : (state == RowState::next ? highlight : text));
        // The extra pixel leaves room for the fraction of a pixel in the measured width.
        p.drawText(QRectF(timeLeft, 0, timeWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, _row.time);

        if (state == RowState::current) {
            const QFont badge = systemFont(10, QFont::DemiBold);
            const QString now = QStringLiteral("Now");
            const double badgeHeight = QFontMetricsF(badge).height() + 4;
            const double badgeWidth = textWidth(badge, now) + 14;
            const QRectF pill(timeLeft - kRowPartGap - badgeWidth, (height() - badgeHeight) / 2, badgeWidth, badgeHeight);
            p.setPen(Qt::NoPen);
            p.setBrush(popoverColor(_state.positiveHex(), dark ? 0.16 : 0.12));
            p.drawRoundedRect(pill, badgeHeight / 2, badgeHeight / 2);
            p.setFont(badge);
            p.setPen(_state.positiveText());
            p.drawText(pill, Qt::AlignCenter, now);
        }
    }

private:
    void _paintIndicator(QPainter& p, const QRectF& slot, const QColor& text3, const QColor& highlight)
    {
        const QPointF c = slot.center();
        switch (_row.state) {
        case RowState::passed:
            drawCheckmark(p, slot, text3);
            break;
        case RowState::current:
            p.setPen(Qt::NoPen);
            p.setBrush(popoverColor(_state.positiveHex()));
            p.drawEllipse(c, 3.5, 3.5);
            break;
        case RowState::next:
            p.setPen(QPen(highlight, 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(c, 3.5, 3.5); // 9 across the outside of its 2-pixel line
            break;
        case RowState::upcoming: {
            QColor dot = text3;
            dot.setAlphaF(0.55);
            p.setPen(Qt::NoPen);
            p.setBrush(dot);
            p.drawEllipse(c, 2.5, 2.5);
            break;
        }
        }
    }

    const PopoverState& _state;
    // A blank upcoming row stands here until the first setRow(), so the widget can be painted
    // before it has data.
    PopoverState::Row _row{QString(), QString(), std::nullopt, QString(), RowState::upcoming};
};

// "Quit" (plain text) and "Open Velunor" (a filled capsule with an arrow).
class PopoverButton final : public QAbstractButton {
public:
    PopoverButton(const PopoverState& state, const QString& text, bool primary, QWidget* parent)
        : QAbstractButton(parent), _state(state), _primary(primary)
    {
        // The text has to be set before the resize below, because sizeHint() measures it.
        setText(text);
        setCursor(Qt::PointingHandCursor);
        // Without focus on the buttons, key presses stay with the popover, whose keyPressEvent()
        // handles Return.
        setFocusPolicy(Qt::NoFocus);
        resize(sizeHint());
    }

    QSize sizeHint() const override
    {
        const QFont font = _font();
        // The primary button adds a 5-pixel gap and a 10-pixel slot for the arrow. These figures
        // and the padding of 14 are repeated in paintEvent() and must change together.
        const double label = textWidth(font, text()) + (_primary ? 5 + 10 : 0);
        const double padX = _primary ? 14 : 0;
        return QSize(qCeil(label + 2 * padX), kFooterHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont font = _font();
        p.setFont(font);
        if (!_primary) {
            p.setPen(_state.palette(QStringLiteral("text2")));
            p.drawText(rect(), Qt::AlignCenter, text());
            return;
        }
        // The capsule is as tall as the text plus 14 and is centred in the button, so the
        // clickable area can be taller than what is painted.
        const double pillHeight = QFontMetricsF(font).height() + 14;
        const QRectF pill(0, (height() - pillHeight) / 2, width(), pillHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(_state.palette(QStringLiteral("highlight")));
        p.drawRoundedRect(pill, pillHeight / 2, pillHeight / 2);
        const QColor label = _state.palette(QStringLiteral("on_highlight"));
        p.setPen(label);
        const double textLeft = 14;
        p.drawText(QRectF(textLeft, pill.top(), width(), pill.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        // Past the text come the 5-pixel gap and half of the 10-pixel slot, which gives the centre
        // of the arrow.
        const double arrowX = textLeft + textWidth(font, text()) + 5 + 5;
        drawArrowUpRight(p, QPointF(arrowX, pill.center().y()), 7, label);
    }

private:
    QFont _font() const { return systemFont(12, _primary ? QFont::DemiBold : QFont::Medium); }

    const PopoverState& _state;
    bool _primary;
};

// The moon, the Hijri date and the two buttons.
class PopoverFooter final : public QWidget {
public:
    PopoverFooter(const PopoverState& state, QWidget* parent) : QWidget(parent), _state(state)
    {
        setFixedSize(kContentWidth - 2 * kFooterInset, kFooterHeight);
        quit = new PopoverButton(state, QStringLiteral("Quit"), false, this);
        quit->setToolTip(QStringLiteral("Quit Velunor"));
        quit->setAccessibleName(QStringLiteral("Quit"));
        open = new PopoverButton(state, QStringLiteral("Open Velunor"), true, this);
        open->setAccessibleName(QStringLiteral("Open Velunor"));
        // Placed from the right: "Open Velunor" ends at the footer's edge and "Quit" is measured
        // from it, so this move has to come first. The buttons are sized just once, so the system
        // family should be kept before the popover is built.
        open->move(width() - open->width(), 0);
        quit->move(open->x() - kFooterPartGap - quit->width(), 0);
    }

    // Used for both the painted text and the accessible name, so the two agree when there is no
    // Hijri date.
    QString dateText() const { return _state.hijri().isEmpty() ? QStringLiteral("Velunor") : _state.hijri(); }

    // Both buttons belong to the footer through Qt's parent link. They are public so that the view
    // can connect, click and repaint them.
    PopoverButton* quit;
    PopoverButton* open;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        drawMoonSymbol(p, QPointF(5, height() / 2.0), 10, _state.palette(QStringLiteral("highlight")));
        const QFont font = systemFont(11, QFont::Normal);
        p.setFont(font);
        p.setPen(_state.palette(QStringLiteral("text2")));
        const double left = 10 + kFooterPartGap;
        // The date gets the space between the moon and "Quit" less a gap on each side, and is
        // elided when longer, so it never runs under the button.
        const double room = quit->x() - kFooterPartGap - left;
        p.drawText(QRectF(left, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(font).elidedText(dateText(), Qt::ElideRight, room));
    }

private:
    const PopoverState& _state;
};

MenuBarPopoverView::MenuBarPopoverView(PopoverVisibility& visibility, Sources sources, Actions actions, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    , _visibility(visibility)
    , _sources(std::move(sources))
    , _actions(std::move(actions))
{
    setObjectName(QStringLiteral("velunorPopover"));
    setFixedSize(width, height);
    _header = new PopoverSkyHeader(_state, this);
    _header->move(kPopoverInset, kPopoverInset);
    int y = kPopoverInset + kHeaderHeight + kRowsTopGap;
    // One row widget is made per prayer name, and the number stays fixed afterwards; _redraw()
    // only fills them. The first row starts at 10 + 164 + 10 = 184.
    for (int i = 0; i < PopoverState::names().size(); ++i) {
        auto* row = new PopoverRowWidget(_state, this);
        row->move(kPopoverInset, y);
        _rows.push_back(row);
        y += kRowHeight + kRowGap;
    }
    // The loop leaves one row gap too many, which is taken back here. The footer thus starts 8 + 1
    // + 10 = 19 pixels below the last row, with the hairline's own pixel counted.
    y += kHairlineGap - kRowGap + 1 + kFooterGap;
    _footer = new PopoverFooter(_state, this);
    _footer->move(kPopoverInset + kFooterInset, y);
    connect(_footer->quit, &QAbstractButton::clicked, this, [this] {
        if (_actions.quit)
            _actions.quit();
    });
    // The popover closes first, so its ticker is gone and the visibility is off before the main
    // window opens. "Quit" leaves the popover as it is and only calls its action.
    connect(_footer->open, &QAbstractButton::clicked, this, [this] {
        close();
        if (_actions.openMainWindow)
            _actions.openMainWindow();
    });
    // The visibility object is shared, so a change made elsewhere also starts or stops the ticker.
    connect(&_visibility, &PopoverVisibility::visibilityChanged, this, [this] { updateTimer(); });
    // Fills the rows before the first show, which means the sources are already called during
    // construction and must be ready by then.
    refresh();
}

MenuBarPopoverView::~MenuBarPopoverView() = default;

// QFontInfo gives the family really in use, not the one asked for. Call this while the application
// font is still the system's; once the program has set its own, that one would be kept instead.
void MenuBarPopoverView::keepSystemFamily() { keptSystemFamily() = QFontInfo(QApplication::font()).family(); }

QString MenuBarPopoverView::systemFamily()
{
    const QString& kept = keptSystemFamily();
    return kept.isEmpty() ? QApplication::font().family() : kept;
}

void MenuBarPopoverView::refresh()
{
    // A missing source counts as a light system and theme mode 0. PopoverDR::open() is called anew
    // on each refresh, so the view itself holds nothing from the store between ticks.
    _state.setSystemDark(_sources.systemDark ? _sources.systemDark() : false);
    const qint64 themeMode = _sources.themeMode ? _sources.themeMode() : 0;
    _state.refresh(PopoverDR::open(_sources.storePath), themeMode, AppClock::now());
    _redraw();
}

void MenuBarPopoverView::updateTimer()
{
    // The old ticker goes first, so there is never more than one. That makes repeated calls
    // harmless, as on showing, when both the visibility signal and showEvent() can lead here.
    delete _timer;
    _timer = nullptr;
    if (!_visibility.isVisible())
        return;
    refresh();
    _timer = new ClockTicker(1000, this);
    connect(_timer, &ClockTicker::tick, this, &MenuBarPopoverView::refresh);
    _timer->start();
}

bool MenuBarPopoverView::timerActive() const { return _timer && _timer->isActive(); }

void MenuBarPopoverView::_redraw()
{
    _header->sync();
    // The countdown changes every second; the rest of the popover only when a prayer passes or the look changes.
    const std::vector<PopoverState::Row> rows = _state.rows();
    // A fingerprint of what the rows, footer and background show. Anything new they paint has to
    // be reflected here, or it stays stale until something else changes. A row going from next to
    // current, for example, changes its last digit from 2 to 1.
    QStringList look{_state.hijri(), QString::number(_state.positiveHex())};
    for (const char* role : {"text", "text2", "text3", "raised", "highlight", "on_highlight"})
        look << _state.palette(QString::fromLatin1(role)).name();
    for (const PopoverState::Row& row : rows)
        look << row.displayName + row.time + QString::number(static_cast<int>(row.state));
    if (look == _lastLook)
        return;
    _lastLook = look;
    // Bounded by both lists, so a shorter or longer set of rows never reads past either end;
    // widgets without a row keep what they had.
    for (std::size_t i = 0; i < rows.size() && i < _rows.size(); ++i)
        _rows[i]->setRow(rows[i]);
    _footer->setAccessibleName(_footer->dateText());
    update();
    _footer->update();
    _footer->quit->update();
    _footer->open->update();
}

void MenuBarPopoverView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), _state.palette(QStringLiteral("raised")));
    const int hairlineY = _footer->y() - kFooterGap - 1;
    p.fillRect(QRect(kPopoverInset + kHairlineInset, hairlineY, kContentWidth - 2 * kHairlineInset, 1), _state.hairline());
}

void MenuBarPopoverView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The content is brought up to date first. The visibility must then be set before
    // updateTimer(), which starts nothing while it is off.
    refresh();
    _visibility.setVisible(true);
    updateTimer();
}

void MenuBarPopoverView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    delete _timer;
    // Cleared because updateTimer() deletes this pointer again, possibly at once through the
    // signal sent by the next line.
    _timer = nullptr;
    _visibility.setVisible(false);
}

void MenuBarPopoverView::keyPressEvent(QKeyEvent* event)
{
    // "Open Velunor" is the default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Goes through click(), so the keyboard takes the same path as the mouse: close, then open
        // the main window.
        _footer->open->click();
        return;
    }
    // The base class closes a popup on Escape, so other keys have to be passed on.
    QWidget::keyPressEvent(event);
}

QPoint MenuBarPopoverView::position(const QRect& itemGeometry, const QPoint& pointer, const QRect& available,
    const QSize& size)
{
    // When the status item has no usable geometry, the pointer's position stands in for it as a
    // one-pixel anchor.
    const QRect anchor = itemGeometry.isValid() && !itemGeometry.isEmpty() ? itemGeometry : QRect(pointer, QSize(1, 1));
    constexpr int gap = 4;
    // A panel in the lower half of the screen opens the popover upwards.
    const bool below = anchor.center().y() < available.center().y();
    int x = anchor.center().x() - size.width() / 2;
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. An item at y 0 with
    // height 24 gives 23 + 1 + 4 = 28.
    int y = below ? anchor.bottom() + 1 + gap : anchor.top() - gap - size.height();
    // Keeps the popover on the screen. On a screen 1920 wide, a popover of width 340 centred on x
    // 1911 would start at 1741 and is moved back to 1580. The inner max keeps the upper limit from
    // falling below the lower one, which std::clamp does not allow; an oversized popover is pinned
    // to the left and top edges.
    x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - size.width()));
    y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - size.height()));
    return {x, y};
}

void MenuBarPopoverView::paintSky(QPainter& p, const QSizeF& size, const SkyScene& sky)
{
    const double w = size.width();
    const double h = size.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    if (sky.nightness > 0.01) {
        // A fixed linear congruential sequence keeps every redraw's stars in place.
        std::uint32_t s = kStarSeed;
        const auto draw = [&s] {
            // Unsigned arithmetic wraps at 32 bits, which the sequence depends on. From seed 11
            // the first state is 3548745448, whose bits 16 to 30 are 21381, so the first draw
            // gives about 0.65.
            s = s * 1103515245u + 12345u;
            return static_cast<double>((s >> 16) & 0x7FFF) / 32767.0;
        };
        for (int i = 0; i < kStarCount; ++i) {
            // Each star takes exactly four draws in this order: x, y, size and brightness. Adding,
            // dropping or swapping a draw moves every star after it.
            const double u1 = draw();
            const double u2 = draw();
            const double u3 = draw();
            const double u4 = draw();
            const double r = u3 + 0.6;
            p.setBrush(popoverColor(0xFFFFFF, std::clamp((u4 * 0.55 + 0.2) * sky.nightness, 0.0, 1.0)));
            // Stars keep to the upper 55% of the area and have radii from 0.6 to 1.6 pixels.
            p.drawEllipse(QRectF(u1 * w - r, u2 * 0.55 * h - r, 2 * r, 2 * r));
        }
    }
    // Clouds need a nightness of zero or less and stars more than 0.01, so a scene just above zero
    // has neither.
    if (sky.nightness <= 0) {
        for (const auto& cloud : kSkyClouds) {
            const QRectF box(cloud[0] * w, cloud[1] * h, cloud[2] * w, cloud[3] * h);
            // The gradient's radius is half the width of the box, so a puff fades out fully at its
            // left and right ends.
            QRadialGradient puff(box.center(), box.width() / 2);
            puff.setColorAt(0, popoverColor(0xFFFFFF, kCloudOpacity));
            puff.setColorAt(1, popoverColor(0xFFFFFF, 0));
            p.setBrush(puff);
            p.drawEllipse(box);
        }
    }

    // The floor of 0.8 on the next line keeps the orb in the right part of the sky, away from the
    // start of the texts: an orbX of 0.5 gives 0.68 and becomes 0.8, while 1 gives 0.86 and stays.
    // A larger orbY places it lower, with 0 at half height.
    const double fx = sky.orbY > 0.3 ? (sky.orbX + 1) * 0.04 + 0.56 : sky.orbX * 0.36 + 0.5;
    const QPointF centre(w * std::max(0.8, fx), h * (sky.orbY * 0.5 + 0.5));
    const double radius = std::min(0.12 * h, 46.0);

    QRadialGradient halo(centre, kHaloReach * radius);
    halo.setColorAt(0, popoverColor(sky.orb, sky.moon ? 0.22 : 0.5));
    halo.setColorAt(1, popoverColor(sky.orb, 0));
    p.setBrush(halo);
    p.drawEllipse(centre, kHaloReach * radius, kHaloReach * radius);

    QRadialGradient disc(centre, radius);
    disc.setColorAt(0, Qt::white);
    disc.setColorAt(1, popoverColor(sky.orb));
    p.setBrush(disc);
    p.drawEllipse(centre, radius, radius);

    if (sky.moon) {
        // Averages one colour channel of the first two sky stops. The shift picks the channel: 16
        // for red, 8 for green and 0 for blue.
        const auto mid = [&sky](int shift) {
            const double a = (sky.stops[0] >> shift) & 0xFF;
            const double b = (sky.stops[1] >> shift) & 0xFF;
            return (a + (b - a) * 0.5) / 255.0;
        };
        p.setBrush(QColor::fromRgbF(mid(16), mid(8), mid(0)));
        // The crescent comes from covering part of the disc with a circle in the sky's colour, not
        // from cutting it out, so it has to be painted last, over the halo and the disc.
        p.drawEllipse(centre + QPointF(0.42 * radius, -0.28 * radius), 0.86 * radius, 0.86 * radius);
    }
    p.restore();
}

qint64 MenuBarPopoverView::storedThemeMode()
{
    // A preference that cannot be read counts as 0, the same as one never set. Other exceptions
    // pass through to the caller.
    try {
        return Preferences::instance().getInt(QStringLiteral("theme_mode"), 0);
    } catch (const PreferenceError&) {
        return 0;
    }
}

bool MenuBarPopoverView::paletteIsDark()
{
    // Lightness runs from 0 to 255, so the split is at the middle: a window colour of #202020 has
    // 32 and counts as dark, #F0F0F0 has 240 and does not.
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}
