/*
 * Builds the tasbih counter page and keeps it in step with a `TasbihCounterState`. Clicks, swipes
 * and keys on the body, like the chips, mode buttons and thumbnails, call the state. The state's
 * `changed` signal then runs `_refresh`, which reads the state afresh and hands plain values to
 * the small painted widgets through their `show` or `setPainter` methods. Those widgets store what
 * they were last given and hold no counting logic. Loading, the dhikr selector, the target dialog
 * and the management page run as coroutines, which check that the page still exists after an await
 * before they touch it. The constructor must build the parts before the first `_refresh` and the
 * first load, since both use them.
 */
#include "ui/features/tasbih/views/tasbih_screen.h"

#include "app/service_locator.h"
#include "data/repositories/tasbih_repository.h"
#include "data/services/app_log.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/text_prompt.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/tasbih/view_models/tasbih_view_model.h"
#include "ui/features/tasbih/views/bead_string_painter.h"
#include "ui/features/tasbih/views/dhikr_selector_sheet.h"
#include "ui/features/tasbih/views/tasbih_kit.h"
#include "ui/features/tasbih/views/tasbih_management_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cmath>
#include <deque>

namespace {

// Looks the theme up on each call instead of caching it, so a paint or refresh after a theme
// change picks up the new colours.
AppThemeColors tasbihColors(const QWidget* widget) { return ThemeProvider::of(widget)->colors(); }

// A round chip of the header: a white glyph on faint white, or on gold while active.
class TasbihHeaderChip final : public TapArea {
public:
    TasbihHeaderChip(std::function<void()> onTap)
        : TapArea(std::move(onTap))
    {
        setFixedSize(40, 40);
    }
    // Glyph, tooltip and active state are replaced together, so a toggle chip cannot show one
    // state and describe another. The tooltip doubles as the accessible name because the chip
    // paints no text of its own.
    void show(const QString& glyph, const QString& tooltip, bool active)
    {
        _glyph = glyph;
        _active = active;
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        update();
    }
    bool isActiveChip() const { return _active; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_active ? TasbihKit::activeGold : ColorUtils::withAlpha(Qt::white, 0.18));
        p.drawEllipse(QRectF(rect()));
        // The 20 px glyph sits 10 px in from each edge of the 40 px chip, which centres it.
        GlyphIcon::paint(p, QRectF(10, 10, 20, 20), Glyph::named(_glyph), GlyphStyle::regular, Qt::white);
    }

private:
    QString _glyph;
    bool _active = false;
};

// A small rounded label: the loop chip, the selector's progress chip.
class TasbihPill final : public QWidget {
public:
    // The pill sizes itself to its text: 14 px of room at each side and 6 px above and below. A
    // text 50 px wide in a font 16 px high gives a pill of 78 by 28. Measuring with the stored
    // font keeps the size true to what `paintEvent` draws, so a longer text such as "Loop 10"
    // after "Loop 9" widens it.
    void show(const QString& text, const QColor& fill, const QColor& ink, const TextStyle& style)
    {
        _text = text;
        _fill = fill;
        _ink = ink;
        _font = style.font();
        setAccessibleName(text);
        const QFontMetrics metrics(_font);
        setFixedSize(metrics.horizontalAdvance(text) + 28, metrics.height() + 12);
        update();
    }
    QString text() const { return _text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A corner radius of half the height makes the ends full half circles at whatever size
        // `show` has set.
        Painting::roundedBox(p, QRectF(rect()), height() / 2.0, _fill);
        p.setPen(_ink);
        p.setFont(_font);
        p.drawText(rect(), Qt::AlignCenter, _text);
    }

private:
    QString _text;
    QColor _fill;
    QColor _ink;
    QFont _font;
};

// The count and " / target" on one baseline, scaled about its centre by the
// pulse. A click on the target part is the row's own; elsewhere it counts.
class TasbihCountRow final : public QWidget {
public:
    explicit TasbihCountRow(std::function<void()> onTarget)
        : _onTarget(std::move(onTarget))
    {
        setObjectName(QStringLiteral("tasbihCountRow"));
        setMinimumHeight(84);
    }
    void show(const QString& count, qint64 target, double scale, const AppThemeColors& colors)
    {
        _count = count;
        _target = QStringLiteral(" / ") + QString::number(target);
        _scale = scale;
        _colors = colors;
        setAccessibleName(_count + _target);
        update();
    }
    // Repeats the layout of `paintEvent` at scale 1, so the clickable part stays put while the
    // pulse enlarges the drawing. In a row 400 px wide with a count of 60 px and a target of 40
    // px, the pair starts at 150 and the target part covers 210 to 250, over the full height. A
    // change to the text layout has to be made in both methods.
    QRectF targetRect() const
    {
        const QFontMetricsF big(countFont());
        const QFontMetricsF small(targetFont());
        const double total = big.horizontalAdvance(_count) + small.horizontalAdvance(_target);
        const double left = (width() - total) / 2 + big.horizontalAdvance(_count);
        return QRectF(left, 0, small.horizontalAdvance(_target), height());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Moving the origin to the centre, scaling and moving back keeps the midpoint fixed, so
        // the pulse grows evenly in all directions. In a row 400 px wide, scale 1.1 takes the x
        // position 0 to -20 and 400 to 420.
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(_scale, _scale);
        p.translate(-width() / 2.0, -height() / 2.0);
        const QFontMetricsF big(countFont());
        const double total = big.horizontalAdvance(_count) + QFontMetricsF(targetFont()).horizontalAdvance(_target);
        // Half the capital height below the middle centres the large digits optically: in a row 84
        // px high with a capital height of 46, the baseline lies at 42 + 23 = 65. The smaller
        // target text uses the same baseline.
        const double baseline = height() / 2.0 + big.capHeight() / 2;
        double x = (width() - total) / 2;
        p.setFont(countFont());
        p.setPen(_colors.textPrimary);
        p.drawText(QPointF(x, baseline), _count);
        x += big.horizontalAdvance(_count);
        p.setFont(targetFont());
        p.setPen(_colors.textSecondary);
        p.drawText(QPointF(x, baseline), _target);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // An ignored press travels on to the parent, where `TasbihCounterBody` starts its tap or
        // swipe. A press on the target part stays accepted, so the body never sees it and opening
        // the dialog adds no count.
        if (!targetRect().contains(event->position()))
            event->ignore();
    }
    // Qt delivers the release to the widget that was under the press, so the row gets it first
    // even when the body handled the press. It has to ignore a release outside the target part, or
    // the body would never finish its gesture.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (targetRect().contains(event->position()) && _onTarget)
            _onTarget();
        else
            event->ignore();
    }

private:
    // Painting and hit testing both take their fonts from these two functions, so the drawn text
    // and the clickable area cannot drift apart through a font change.
    static QFont countFont() { return AppTypography::_base(700, 64).font(); }
    static QFont targetFont() { return AppTypography::_base(500, 24).font(); }

    std::function<void()> _onTarget;
    QString _count;
    QString _target;
    double _scale = 1;
    AppThemeColors _colors;
};

// The bead string; repaints only when the painter's driving inputs change.
class TasbihBeadView final : public QWidget {
public:
    TasbihBeadView()
    {
        setObjectName(QStringLiteral("tasbihBeads"));
        // Mouse events pass through to the counter body beneath, so a tap or swipe on the beads
        // counts like one on empty space.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setMinimumHeight(140);
    }
    void setPainter(const RealTasbihPainter& painter)
    {
        // The comparison needs the previous painter, so it has to come before the assignment. The
        // new painter is stored even when no repaint is due, which keeps `painter()` current.
        const bool repaint = painter.shouldRepaint(_painter);
        _painter = painter;
        if (repaint)
            update();
    }
    const RealTasbihPainter& painter() const { return _painter; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        _painter.paint(p, QSizeF(size()));
    }

private:
    RealTasbihPainter _painter;
};

// The plain counter: a disc in the primary colour holding a progress ring around a touch icon.
class TasbihSimpleView final : public QWidget {
public:
    TasbihSimpleView()
    {
        setObjectName(QStringLiteral("tasbihSimpleCounter"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setMinimumHeight(140);
    }
    void show(double progress, double scale, const QColor& primary)
    {
        _progress = progress;
        _scale = scale;
        _primary = primary;
        update();
    }
    double progress() const { return _progress; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The disc takes the smallest of 80% of the width, 90% of the height and 200 px, then the
        // pulse. In a view of 360 by 300 the candidates are 288, 270 and 200, so it is 200 px
        // across, or 220 at a pulse of 1.1. The pulse comes last and can therefore exceed the 200
        // px limit for a moment.
        const double diameter = std::min({width() * 0.8, height() * 0.9, 200.0}) * _scale;
        const QPointF centre(width() / 2.0, height() / 2.0);
        p.setPen(Qt::NoPen);
        p.setBrush(ColorUtils::withAlpha(_primary, 0.25));
        // The faint disc reaches 8 px past the solid one drawn next, which leaves a soft rim
        // around it.
        p.drawEllipse(centre, diameter / 2 + 8, diameter / 2 + 8);
        p.setBrush(_primary);
        p.drawEllipse(centre, diameter / 2, diameter / 2);
        const double ring = diameter / 2 - 14;
        const QRectF ringBox(centre.x() - ring, centre.y() - ring, 2 * ring, 2 * ring);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ColorUtils::withAlpha(Qt::white, 0.25), 6));
        p.drawEllipse(ringBox);
        // At zero the arc is left out, so its round cap leaves no mark on the empty ring.
        if (_progress > 0) {
            p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
            // Qt measures arcs in sixteenths of a degree, from three o'clock and
            // counter-clockwise. Starting at 90 * 16 puts the beginning at the top, and the
            // negative span runs clockwise: a progress of 0.25 gives -1440, a quarter turn from
            // twelve to three o'clock.
            p.drawArc(ringBox, 90 * 16, -int(std::round(_progress * 360 * 16)));
        }
        const double icon = diameter * 0.3;
        GlyphIcon::paint(p, QRectF(centre.x() - icon / 2, centre.y() - icon / 2, icon, icon), Glyph::named(QStringLiteral("hand-tap")),
                         GlyphStyle::fill, Qt::white);
    }

private:
    double _progress = 0;
    double _scale = 1;
    QColor _primary;
};

// The card naming the current dhikr; opens the selector.
class TasbihDhikrCard final : public TapArea {
public:
    explicit TasbihDhikrCard(std::function<void()> onTap)
        : TapArea(std::move(onTap))
    {
        setObjectName(QStringLiteral("tasbihDhikrCard"));
        setFixedHeight(72);
    }
    // The Arabic text may be empty; `paintEvent` then uses a one-line layout. The accessible name
    // carries just the dhikr's name.
    void show(const QString& name, const QString& arabic, const AppThemeColors& colors)
    {
        _name = name;
        _arabic = arabic;
        _colors = colors;
        setAccessibleName(name);
        update();
    }
    QString name() const { return _name; }
    QString arabic() const { return _arabic; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Painting::roundedBox(p, QRectF(rect()), 16, ColorUtils::withAlpha(_colors.primary, 0.08),
                             ColorUtils::withAlpha(_colors.primary, 0.2), 1);
        const QRectF iconBox(14, (height() - 40) / 2.0, 40, 40);
        Painting::roundedBox(p, iconBox, 12, ColorUtils::withAlpha(_colors.primary, 0.15));
        GlyphIcon::paint(p, iconBox.adjusted(10, 10, -10, -10), Glyph::named(QStringLiteral("sparkle")), GlyphStyle::fill,
                         _colors.primary);
        const double textLeft = 66;
        // The text starts 12 px after the icon box, which ends at 54, and leaves 40 px at the
        // right for the caret. A card 360 px wide has 360 - 66 - 40 = 254 px for text, and a
        // longer name is cut with an ellipsis.
        const double textWidth = width() - textLeft - 40;
        p.setPen(_colors.textPrimary);
        p.setFont(AppTypography::_base(600, 16).font());
        const QFontMetricsF nameMetrics(p.font());
        // Without Arabic text the name is centred in the card. With it the name moves up to 12,
        // making room for the second line, which takes 36 to 64 of the 72 px height.
        const double nameTop = _arabic.isEmpty() ? (height() - nameMetrics.height()) / 2 : 12;
        p.drawText(QRectF(textLeft, nameTop, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   nameMetrics.elidedText(_name, Qt::ElideRight, textWidth));
        if (!_arabic.isEmpty()) {
            p.setFont(TasbihKit::arabicTextFont(18));
            p.setPen(_colors.textSecondary);
            p.drawText(QRectF(textLeft, 36, textWidth, 28), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(p.font()).elidedText(_arabic, Qt::ElideLeft, textWidth));
        }
        GlyphIcon::paint(p, QRectF(width() - 32, (height() - 18) / 2.0, 18, 18), Glyph::named(QStringLiteral("caret-right")),
                         GlyphStyle::regular, _colors.textSecondary);
    }

private:
    QString _name;
    QString _arabic;
    AppThemeColors _colors;
};

// One segment of the mode switch.
class TasbihModeButton final : public TapArea {
public:
    TasbihModeButton(const QString& label, const QString& glyph, std::function<void()> onTap)
        : TapArea(std::move(onTap))
        , _label(label)
        , _glyph(glyph)
    {
        setAccessibleName(label);
        setFixedHeight(40);
    }
    void show(bool active, const AppThemeColors& colors)
    {
        _active = active;
        _colors = colors;
        update();
    }
    bool isActiveSegment() const { return _active; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (_active)
            Painting::roundedBox(p, QRectF(rect()).adjusted(2, 2, -2, -2), 10, _colors.primary);
        const QColor ink = _active ? QColor(Qt::white) : _colors.textSecondary;
        const QFont font = AppTypography::_base(600, 14).font();
        const double textWidth = QFontMetricsF(font).horizontalAdvance(_label);
        // Icon and label are centred as one group: 16 px of icon, 8 px of gap, then the text. With
        // a segment 160 px wide and a label of 56 px, the icon starts at 40 and the text at 64.
        const double left = (width() - textWidth - 24) / 2;
        GlyphIcon::paint(p, QRectF(left, (height() - 16) / 2.0, 16, 16), Glyph::named(_glyph), GlyphStyle::fill, ink);
        p.setFont(font);
        p.setPen(ink);
        // The 2 extra pixels keep rounding of the measured width from clipping the last letter.
        p.drawText(QRectF(left + 24, 0, textWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, _label);
    }

private:
    QString _label;
    QString _glyph;
    bool _active = false;
    AppThemeColors _colors;
};

// One round thumbnail of a bead style.
class TasbihStyleThumb final : public TapArea {
public:
    TasbihStyleThumb(const BeadStyle& style, std::function<void()> onTap)
        : TapArea(std::move(onTap))
        , _thumb{style.beadType.isEmpty() ? QStringLiteral("solid") : style.beadType, style.primary, style.secondary,
                 style.highlight}
    {
        setAccessibleName(style.name);
        setFixedSize(44, 44);
    }
    void show(bool selected, const QColor& ring)
    {
        _selected = selected;
        _ring = ring;
        update();
    }
    bool isSelected() const { return _selected; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (_selected) {
            p.setPen(QPen(_ring, 2.5));
            p.setBrush(Qt::NoBrush);
            // The inset of 1.5 px holds the 2.5 px pen inside the widget, because half of the
            // pen's width, 1.25 px, falls outside the outline.
            p.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
        }
        // The 32 px bead is centred in the 44 px thumb, (44 - 32) / 2 = 6, and the margin leaves
        // room for the selection ring.
        p.translate(6, 6);
        _thumb.paint(p, QSizeF(32, 32));
    }

private:
    BeadThumbnailPainter _thumb;
    bool _selected = false;
    QColor _ring;
};

// The whole counter body is one touch area: clicks, quick horizontal swipes
// and, while focused, Space, Enter, Left and Right count.
class TasbihCounterBody final : public QWidget {
public:
    explicit TasbihCounterBody(std::function<void()> onCount)
        : _onCount(std::move(onCount))
    {
        setObjectName(QStringLiteral("tasbihCounterBody"));
        setAccessibleName(QStringLiteral("Tap or swipe to count"));
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    // Starts a gesture, which a later release judges. Old samples are dropped first so that the
    // speed of an earlier drag cannot leak in. A quick second click arrives as a double click,
    // which QWidget forwards to this method by default, so fast tapping is counted too.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        setFocus(Qt::MouseFocusReason);
        _pressAt = event->position();
        _samples.clear();
        _samples.push_back({event->position(), event->timestamp()});
        _pressed = true;
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!_pressed)
            return;
        _samples.push_back({event->position(), event->timestamp()});
        // The speed at release is measured over the last 100 ms of the drag.
        while (_samples.size() > 2 && event->timestamp() - _samples.front().atMs > 100)
            _samples.pop_front();
    }
    // Ends the gesture and counts at most once for it. While `_pressed` is set there is at least
    // one sample, because the press stores one and trimming never empties the queue; `front()`
    // relies on that.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (!_pressed || event->button() != Qt::LeftButton)
            return;
        _pressed = false;
        const Sample& first = _samples.front();
        // The timestamps are unsigned, so they become doubles before the subtraction and an odd
        // order cannot wrap around to a huge number.
        const double seconds = (double(event->timestamp()) - double(first.atMs)) / 1000.0;
        // Speed in pixels per second, negative towards the left. From x = 100 at 1000 ms to x =
        // 160 at 1080 ms it is 60 / 0.08 = 750. With no time elapsed it is 0 instead of a division
        // by zero, and a tap still counts since it needs no speed.
        const double velocity = seconds > 0 ? (event->position().x() - first.at.x()) / seconds : 0;
        // The distance is taken from the press and the speed from the recent samples, so a long
        // drag is judged by its whole path but by how fast it ended.
        if (TasbihGesture::counts(event->position() - _pressAt, velocity))
            _onCount();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Left:
        case Qt::Key_Right:
            // Holding a key counts once. The repeats are still consumed here, so a held arrow key
            // does not go on to move the focus or scroll something else.
            if (!event->isAutoRepeat())
                _onCount();
            return;
        default:
            QWidget::keyPressEvent(event);
        }
    }

private:
    // One pointer position in the body's own coordinates with its event time in milliseconds.
    struct Sample {
        QPointF at;
        quint64 atMs;
    };
    std::function<void()> _onCount;
    QPointF _pressAt;
    std::deque<Sample> _samples;
    bool _pressed = false;
};

} // namespace

namespace TasbihGesture {

// Decides whether a finished drag is a count. Within `slop` on both axes it is a tap, whatever its
// speed. Beyond that it must be more horizontal than vertical and faster than `minSwipeSpeed`, in
// either direction. A delta of (60, 10) can therefore count if it is fast enough, while (10, 60)
// outside the slop cannot at any speed, nor can an exact diagonal.
bool counts(QPointF delta, double velocityX)
{
    if (std::abs(delta.x()) <= slop && std::abs(delta.y()) <= slop)
        return true; // a tap
    return std::abs(delta.x()) > std::abs(delta.y()) && std::abs(velocityX) > minSwipeSpeed;
}

} // namespace TasbihGesture

namespace {

} // namespace

// The parts of the counter body that change as the state changes.
struct TasbihScreen::Parts {
    // These are plain pointers because the widgets belong to their Qt parents through the layouts.
    // The constructor fills them before the first `_refresh`, which uses them without null checks.
    TasbihPill* loop = nullptr;
    TasbihCountRow* countRow = nullptr;
    QLabel* hint = nullptr;
    AppButton* advance = nullptr;
    TasbihBeadView* beads = nullptr;
    TasbihSimpleView* simple = nullptr;
    TasbihDhikrCard* dhikrCard = nullptr;
    TasbihModeButton* simpleMode = nullptr;
    TasbihModeButton* beadMode = nullptr;
    QWidget* styleStrip = nullptr;
    // Kept in the order of `beadStyles()`, so a position in this list is also the style index.
    QList<TasbihStyleThumb*> thumbs;
    QWidget* panel = nullptr;
};

namespace {

// The bottom panel's card.
class TasbihPanel final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppThemeColors colors = tasbihColors(this);
        QPainterPath card;
        // The card extends 24 px below the widget, where it is clipped, so just the top corners
        // look rounded. A panel 200 px high gets a card of 224 px whose lower curves begin at 200.
        card.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 24), 24, 24);
        p.fillPath(card, colors.backgroundCard);
    }
};

} // namespace

// Without a repository the one registered in the service locator is used. The order of the steps
// matters: the state needs the view model, the header needs the state to know about haptics, and
// signals are connected once the widgets exist.
TasbihScreen::TasbihScreen(std::shared_ptr<TasbihRepository> repository, TasbihCounterState::Services services,
                           QWidget* parent)
    : QWidget(parent)
    , _parts(std::make_unique<Parts>())
    , _repository(repository ? std::move(repository) : sl.get<TasbihRepository>())
{
    setObjectName(QStringLiteral("TasbihScreen"));
    _viewModel = new TasbihViewModel(_repository, this);
    _state = new TasbihCounterState(_viewModel, std::move(services), this);

    _header = new AppHeaderBand(QStringLiteral("Tasbih"), QString(), TasbihKit::headerGradient());
    _header->setWatermark(QStringLiteral("ذِكْر"));
    _header->setCompact(true);
    auto* manage = new TasbihHeaderChip([this] { detached(_openManagement(), QStringLiteral("tasbih management")); });
    manage->show(QStringLiteral("gear"), QStringLiteral("Manage Tasbihs"), false);
    auto* reset = new TasbihHeaderChip([this] { _state->_resetCount(); });
    reset->show(QStringLiteral("arrow-clockwise"), QStringLiteral("Reset"), false);
    // Without a vibration motor the haptic switch would change nothing anyone can feel.
    if (_state->hapticsAvailable()) {
        // Set in this branch alone, so elsewhere a null `_hapticChip` means that there is no
        // motor.
        _hapticChip = new TasbihHeaderChip([this] { _state->toggleHaptic(); });
        _header->setActions({_hapticChip, manage, reset});
    } else {
        _header->setActions({manage, reset});
    }

    // Parent of the counter widgets added below. Mouse events that a child ignores or lets through
    // bubble up to it, which is what makes the space around the text and beads count.
    _body = new TasbihCounterBody([this] { _state->_onAdd(); });
    Parts& parts = *_parts;
    auto* column = new QVBoxLayout(_body);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(8);
    parts.loop = new TasbihPill;
    parts.loop->setObjectName(QStringLiteral("tasbihLoop"));
    column->addWidget(parts.loop, 0, Qt::AlignHCenter);
    parts.countRow = new TasbihCountRow([this] { detached(_showTargetDialog(), QStringLiteral("tasbih target dialog")); });
    column->addWidget(parts.countRow);
    parts.hint = new QLabel;
    // Plain text keeps characters such as "<" in the hint from being read as markup.
    parts.hint->setTextFormat(Qt::PlainText);
    parts.hint->setObjectName(QStringLiteral("tasbihHint"));
    parts.hint->setAlignment(Qt::AlignCenter);
    column->addWidget(parts.hint);
    parts.advance = new AppButton(QString(), [this] { _state->_advanceToNextDhikr(); });
    parts.advance->setObjectName(QStringLiteral("tasbihAdvance"));
    parts.advance->setIcon(Glyph::named(QStringLiteral("check")));
    column->addWidget(parts.advance, 0, Qt::AlignHCenter);
    parts.beads = new TasbihBeadView;
    parts.simple = new TasbihSimpleView;
    // Both counters have stretch 1, but `_refresh` shows one at a time, so the visible one takes
    // all the spare height.
    column->addWidget(parts.beads, 1);
    column->addWidget(parts.simple, 1);

    parts.panel = new TasbihPanel;
    auto* panel = new QVBoxLayout(parts.panel);
    panel->setContentsMargins(20, 20, 20, 20);
    panel->setSpacing(14);
    parts.dhikrCard = new TasbihDhikrCard([this] { detached(_showDhikrSelector(), QStringLiteral("dhikr selector")); });
    panel->addWidget(parts.dhikrCard);
    auto* modes = new QHBoxLayout;
    modes->setSpacing(6);
    parts.simpleMode = new TasbihModeButton(QStringLiteral("Simple"), QStringLiteral("circle"), [this] { _state->setBeadMode(false); });
    parts.beadMode = new TasbihModeButton(QStringLiteral("Beads"), QStringLiteral("hand-tap"), [this] { _state->setBeadMode(true); });
    parts.simpleMode->setObjectName(QStringLiteral("tasbihModeSimple"));
    parts.beadMode->setObjectName(QStringLiteral("tasbihModeBeads"));
    modes->addWidget(parts.simpleMode, 1);
    modes->addWidget(parts.beadMode, 1);
    panel->addLayout(modes);
    parts.styleStrip = new QWidget;
    auto* strip = new QHBoxLayout(parts.styleStrip);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(10);
    strip->addStretch();
    for (int i = 0; i < beadStyles().size(); ++i) {
        // The index is captured by value, so each thumbnail keeps its own number after the loop
        // has moved on.
        auto* thumb = new TasbihStyleThumb(beadStyles()[i], [this, i] { _state->chooseBeadStyle(i); });
        thumb->setObjectName(QStringLiteral("tasbihStyle_") + QString::number(i));
        parts.thumbs.append(thumb);
        strip->addWidget(thumb);
    }
    strip->addStretch();
    panel->addWidget(parts.styleStrip);
    column->addWidget(parts.panel);

    _error = new QWidget;
    _error->setObjectName(QStringLiteral("tasbihLoadError"));
    auto* errorColumn = new QVBoxLayout(_error);
    errorColumn->setContentsMargins(24, 24, 24, 24);
    errorColumn->setSpacing(14);
    errorColumn->addStretch();
    auto* message = new QLabel(QStringLiteral("Could not load your dhikr."));
    message->setTextFormat(Qt::PlainText);
    message->setObjectName(QStringLiteral("tasbihLoadErrorMessage"));
    message->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(message);
    auto* retry = new AppButton(QStringLiteral("Try again"), [this] { detached(_loadTasbihs(), QStringLiteral("tasbih load")); });
    retry->setIcon(Glyph::named(QStringLiteral("arrow-clockwise")));
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch();

    _stack = new QStackedLayout;
    // A stacked layout shows the first page added to it, so the body is visible during the first
    // load and the error page appears if a load fails.
    _stack->addWidget(_body);
    _stack->addWidget(_error);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(_header);
    outer->addLayout(_stack, 1);

    connect(_state, &ChangeNotifier::changed, this, &TasbihScreen::_refresh);
    new ThemeBinding(this, [this] { _refresh(); });
    // Fills the widgets from the state's initial values before loading begins. A QCoro task starts
    // running as soon as it is called, so the load comes last, when the stack and body it works on
    // are in place.
    _refresh();
    detached(_loadTasbihs(), QStringLiteral("tasbih load"));
}

// Defined here, where `Parts` is complete, because a `unique_ptr` cannot destroy a type that is
// only declared.
TasbihScreen::~TasbihScreen() = default;

// Derived from the visible page instead of a separate flag, so the answer cannot disagree with
// what is shown.
bool TasbihScreen::isShowingError() const { return _stack->currentWidget() == _error; }

void TasbihScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs at the first show only, so showing the page again does not pull the focus back to the
    // body here.
    if (!_backChecked) {
        _backChecked = true;
        _header->showBackWhenPoppable(this);
        _body->setFocus(Qt::OtherFocusReason);
    }
}

void TasbihScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), tasbihColors(this).background);
}

// Loads through the state and picks the page to show. It serves the first load, the "Try again"
// button and the return from management, so a success after a failure also brings the body back.
// An exception is logged and shown as the error page, not passed on to the caller.
QCoro::Task<> TasbihScreen::_loadTasbihs()
{
    const QPointer<TasbihScreen> self(this);
    std::exception_ptr failure;
    try {
        co_await _state->_loadTasbihs();
    } catch (...) {
        failure = std::current_exception();
    }
    // The page may have been destroyed during the await. Members must not be touched before this
    // check, and a failure that arrives that late is dropped without a log entry.
    if (!self)
        co_return;
    if (failure)
        AppLog::w(QStringLiteral("Could not load the tasbih catalogue"), GuardedZone::describe(failure));
    _stack->setCurrentWidget(failure ? _error : _body);
    // With the focus on the body, the counting keys work straight after a load without a click
    // first.
    if (!failure)
        _body->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> TasbihScreen::_showDhikrSelector()
{
    const QPointer<TasbihScreen> self(this);
    // Awaited before the sheet is built, so the completed ids read below are those of this
    // refresh. The page is checked again afterwards, and without a navigator no sheet opens.
    co_await _viewModel->refreshTodayCompletedIds();
    if (!self)
        co_return;
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    co_await DhikrSelectorSheet::show(navigator, _state, _viewModel->todayCompletedIds());
}

QCoro::Task<> TasbihScreen::_showTargetDialog()
{
    const QPointer<TasbihScreen> self(this);
    const std::optional<QString> text = co_await askForText(this, QStringLiteral("Set Target"), QString::number(_state->target()),
                                                            QStringLiteral("Enter target count"), QStringLiteral("Set"), false);
    // No text means no answer, and the target stays as it was. A given text is passed on as typed,
    // leaving its interpretation to the state. Testing `self` first keeps `_state` from being read
    // on a destroyed page.
    if (self && text)
        _state->setTargetFromText(*text);
}

QCoro::Task<> TasbihScreen::_openManagement()
{
    const QPointer<TasbihScreen> self(this);
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    // The management page gets the same repository object, so both pages work on one catalogue.
    // The reload afterwards happens whether or not anything was changed there.
    co_await navigator->push(Route::page(new TasbihManagementScreen(_repository), {QStringLiteral("tasbih_management"), {}}));
    if (self)
        co_await _loadTasbihs();
}

// Rewrites all the parts from the current state and theme and keeps nothing between calls, so it
// may run at any moment after construction and as often as needed. It must not change the state
// itself, since a change signal raised from here would call it again.
void TasbihScreen::_refresh()
{
    const AppThemeColors colors = tasbihColors(this);
    Parts& parts = *_parts;
    const TasbihCounterState& state = *_state;

    if (_hapticChip)
        static_cast<TasbihHeaderChip*>(_hapticChip)
            ->show(state.haptic() ? QStringLiteral("vibrate") : QStringLiteral("device-mobile"),
                   state.haptic() ? QStringLiteral("Haptic On") : QStringLiteral("Haptic Off"), state.haptic());

    parts.loop->show(QStringLiteral("Loop ") + QString::number(state.loop()), ColorUtils::withAlpha(colors.primary, 0.12),
                     colors.primary, AppTypography::_base(600, 13));
    parts.countRow->show(state.countText(), state.target(), state.pulse(), colors);
    // The hint and the advance button exclude each other: below the target the hint shows, at the
    // target the button takes its place.
    const bool atTarget = state.isAtTarget();
    parts.hint->setVisible(!atTarget);
    parts.hint->setText(state.hintText());
    StyledText::apply(parts.hint, AppTypography::_base(400, 14), colors.textTertiary);
    parts.advance->setVisible(atTarget);
    parts.advance->setLabel(state.advanceLabel());

    parts.beads->setVisible(state.beadMode());
    parts.simple->setVisible(!state.beadMode());
    // The index is used without a range check, so the state has to keep it within `beadStyles()`.
    const BeadStyle& style = beadStyles()[state.beadStyleIndex()];
    QColor string = colors.textSecondary;
    // An alpha of 100 out of 255, about 39%, lets the string recede behind the beads.
    string.setAlpha(100);
    // A new painter is built on each refresh. That is cheap because `setPainter` compares it with
    // the last one and schedules a repaint only if needed. The values are matched by position, so
    // their order must follow the fields of `RealTasbihPainter`.
    parts.beads->setPainter(RealTasbihPainter{state.count(), state.beadProgress(), state.animating(), style.primary,
                                              style.secondary, style.highlight, string,
                                              style.beadType.isEmpty() ? QStringLiteral("solid") : style.beadType});
    parts.simple->show(state.ringProgress(), state.pulse(), colors.primary);

    const std::optional<TasbihItem> dhikr = state.currentDhikr();
    // With no current dhikr the title still comes from the state and the Arabic text is empty,
    // which gives the card its one-line layout.
    parts.dhikrCard->show(state.dhikrTitle(), dhikr ? dhikr->arabicText : QString(), colors);
    parts.simpleMode->show(!state.beadMode(), colors);
    parts.beadMode->show(state.beadMode(), colors);
    parts.styleStrip->setVisible(state.beadMode());
    for (int i = 0; i < parts.thumbs.size(); ++i)
        parts.thumbs[i]->show(i == state.beadStyleIndex(), colors.primary);
    // The panel is given no colours; it reads the theme while painting. Without this call a theme
    // change could leave its old background in place.
    parts.panel->update();
}
