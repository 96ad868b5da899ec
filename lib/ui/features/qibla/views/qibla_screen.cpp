/*
 * Draws the qibla page and keeps it in step with its view model. The model's changed signal leads
 * to _onModelChanged, which puts the loading, error or ready view on top, starts the blend between
 * compass and digital view, and refreshes the ready view. That refresh turns model values into
 * targets for tweens, and painting reads the tweens' present values alongside the model's angle.
 * The blend tween is shared between the screen and the ready view, so it has to exist before that
 * view is built. The look-up starts on show, once the signals are connected.
 */
#include "ui/features/qibla/views/qibla_screen.h"

#include "app/service_locator.h"
#include "data/repositories/permission_repository.h"
#include "data/services/crash_reporter.h"
#include "engine/guarded_zone.h"
#include "platform/paths/app_paths.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"

#include <QApplication>
#include <QEasingCurve>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QColor kQiblaGold = QColor::fromRgba(QiblaScreen::alignedGold);

AppThemeColors qiblaColors(const QWidget* widget) { return ThemeProvider::of(widget)->colors(); }

// The dial picture in one colour, rendered at `size` logical pixels.
QImage tintedQiblaDial(double size, const QColor& color, double devicePixelRatio)
{
    // Loaded once, on the first call, and shared by later calls; the asset path is read at that
    // moment and not again.
    static QSvgRenderer renderer(AppPaths::assets() + QStringLiteral("/images/compass.svg"));
    // The picture is made in device pixels: size 200 at a ratio of 1.5 gives 300. The lower bound
    // of 1 keeps a zero or negative size from giving a null image, on which no painter can start.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, pixels, pixels));
    // SourceIn keeps the alpha of the drawn picture and takes the colour from the fill, so the
    // SVG's own colours are lost and a translucent colour makes the dial fainter.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), color);
    p.end();
    // Set after painting: with a ratio of 2 already in place the painter would work in logical
    // units, and the dial, drawn at the pixel size, would come out twice too large.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

// Renders the dial anew on each call, at the pixel ratio of the device being painted on. A value
// of 0.25 turns becomes 90 degrees.
void drawQiblaDial(QPainter& p, const QPointF& centre, double size, const QColor& color, double turns)
{
    const QImage dial = tintedQiblaDial(size, color, p.device()->devicePixelRatioF());
    p.save();
    p.translate(centre);
    p.rotate(turns * 360); // clockwise on screen for positive turns
    p.drawImage(QRectF(-size / 2, -size / 2, size, size), dial);
    p.restore();
}

// A turn about the horizontal axis through `centre`, seen under a perspective.
QTransform qiblaTiltTransform(const QPointF& centre, double degrees)
{
    // QTransform applies the call written last to a point first: the centre is moved to the
    // origin, turned there and moved back. Without the two moves the picture would swing about the
    // top edge of the widget.
    QTransform tilt;
    tilt.translate(centre.x(), centre.y());
    tilt.rotate(degrees, Qt::XAxis);
    tilt.translate(-centre.x(), -centre.y());
    return tilt;
}

class QiblaLoadingView final : public QWidget {
public:
    QiblaLoadingView()
    {
        _pulse = new Tween(2400, QEasingCurve::Linear, this, [this] { update(); });
        _rotate = new Tween(12000, QEasingCurve::Linear, this, [this] { update(); });
        setAccessibleName(QStringLiteral("Finding your location"));
    }

protected:
    void showEvent(QShowEvent*) override
    {
        // The loops run while the view is visible. The stacked layout hides it when another view
        // comes on top, and that stops the repaints.
        _pulse->repeat(0, 1, false);
        _rotate->repeat(0, 1, false);
    }
    void hideEvent(QHideEvent*) override
    {
        _pulse->stop();
        _rotate->stop();
    }
    void paintEvent(QPaintEvent*) override
    {
        const AppThemeColors colors = qiblaColors(this);
        const bool dark = ThemeProvider::of(this)->isDarkMode();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The dial area, gaps and text rows add up to 330 and are centred as one block. In a view
        // 530 high the block starts at 100 and the dial centre lies 110 further down, at 210.
        const double blockHeight = 220 + 24 + 28 + 22 + 36;
        const QPointF centre(width() / 2.0, (height() - blockHeight) / 2.0 + 110);
        drawQiblaDial(p, centre, 200, ColorUtils::withAlpha(colors.primary, dark ? 0.06 : 0.04), _rotate->value());
        const double cycle = _pulse->value();
        for (int ring = 0; ring < 3; ++ring) {
            // The rings start a third of a cycle apart; the last has its end cut from 1.33 to 1
            // and so grows faster. At cycle 0.5 the first is at 0.5 / 0.67 = 0.75, the second at
            // 0.17 / 0.67 = 0.25 and the third still at 0.
            const double begin = 0.33 * ring;
            const double end = std::min(1.0, 0.67 + 0.33 * ring);
            const double local = std::clamp((cycle - begin) / (end - begin), 0.0, 1.0);
            const double eased = QEasingCurve(QEasingCurve::OutQuad).valueForProgress(local);
            // Grows from 16 to 80 while the stroke fades to nothing. A waiting ring of radius 16
            // lies under the disc of radius 36 painted later, and a finished one is transparent,
            // so the loop restarts without a visible jump.
            const double radius = 80 * (0.2 + 0.8 * eased);
            p.setPen(QPen(ColorUtils::withAlpha(colors.primary, 0.7 * (1 - eased)), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(centre, radius, radius);
        }
        p.setPen(Qt::NoPen);
        for (int glow = 3; glow > 0; --glow) {
            p.setBrush(ColorUtils::withAlpha(colors.primary, 0.08));
            p.drawEllipse(centre, 36 + glow * 5, 36 + glow * 5);
        }
        p.setBrush(colors.primary);
        p.drawEllipse(centre, 36, 36);
        GlyphIcon::paint(p, QRectF(centre.x() - 16, centre.y() - 16, 32, 32), Glyph::named(QStringLiteral("mosque")),
                         GlyphStyle::fill, Qt::white);

        double y = centre.y() + 110 + 24;
        p.setPen(colors.textPrimary);
        p.setFont(AppTypography::_base(600, 18).font());
        p.drawText(QRectF(0, y, width(), 26), Qt::AlignCenter, QStringLiteral("Finding your location"));
        y += 28;
        p.setPen(colors.textSecondary);
        p.setFont(AppTypography::_base(400, 14).font());
        p.drawText(QRectF(0, y, width(), 20), Qt::AlignCenter, QStringLiteral("Detecting direction to Qibla..."));
        y += 26;
        QFont amiri(AppFonts::amiri);
        amiri.setPixelSize(20);
        p.setFont(amiri);
        p.setPen(ColorUtils::withAlpha(colors.primary, 0.5));
        p.drawText(QRectF(0, y, width(), 34), Qt::AlignCenter, QStringLiteral("بِسْمِ ٱللَّهِ"));
    }

private:
    Tween* _pulse;
    Tween* _rotate;
};

// Shown in the failed phase. The card is a plain widget painted from outside through an event
// filter, so its labels and button stay ordinary children in a layout.
class QiblaErrorView final : public QWidget {
public:
    explicit QiblaErrorView(QiblaViewModel* model)
    {
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(24, 24, 24, 24);
        outer->addStretch();
        _card = new QWidget;
        _card->setObjectName(QStringLiteral("qiblaErrorCard"));
        _card->setMaximumWidth(420);
        auto* column = new QVBoxLayout(_card);
        // The large top margin leaves room for the painted circle, which is centred at 56 with
        // radius 34 and so ends at 90.
        column->setContentsMargins(24, 104, 24, 24);
        column->setSpacing(10);
        _title = new QLabel(QStringLiteral("Location Access Required"));
        _title->setTextFormat(Qt::PlainText);
        _title->setAlignment(Qt::AlignCenter);
        _message = new QLabel(QStringLiteral("Please enable location services to use the Qibla compass."));
        _message->setTextFormat(Qt::PlainText);
        _message->setAlignment(Qt::AlignCenter);
        _message->setWordWrap(true);
        column->addWidget(_title);
        column->addWidget(_message);
        // Offered only where the desktop has location settings to open.
        if (model->canOpenLocationSettings()) {
            auto* settings = new AppButton(QStringLiteral("Open Settings"), [model] { model->openLocationSettings(); });
            settings->setVariant(AppButtonVariant::text);
            settings->setIcon(Glyph::named(QStringLiteral("gear")));
            column->addWidget(settings, 0, Qt::AlignHCenter);
        }
        outer->addWidget(_card, 0, Qt::AlignHCenter);
        outer->addStretch();
        _card->installEventFilter(this);
        new ThemeBinding(this, [this] { _applyTheme(); });
        _applyTheme();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter runs before the card handles its own paint event. Returning false lets the
        // event go on, and the child widgets are painted afterwards on top of the box.
        if (watched == _card && event->type() == QEvent::Paint) {
            const AppThemeColors colors = qiblaColors(this);
            QPainter p(_card);
            p.setRenderHint(QPainter::Antialiasing);
            Painting::roundedBox(p, QRectF(_card->rect()).adjusted(1, 1, -1, -1), 20, colors.backgroundCard);
            const QPointF centre(_card->width() / 2.0, 56);
            p.setPen(Qt::NoPen);
            p.setBrush(ColorUtils::withAlpha(colors.error, 0.12));
            p.drawEllipse(centre, 34, 34);
            GlyphIcon::paint(p, QRectF(centre.x() - 18, centre.y() - 18, 36, 36), Glyph::named(QStringLiteral("gps-slash")),
                             GlyphStyle::regular, colors.error);
        }
        return false;
    }

private:
    void _applyTheme()
    {
        const AppThemeColors colors = qiblaColors(this);
        StyledText::apply(_title, AppTypography::_base(700, 18), colors.textPrimary);
        StyledText::apply(_message, AppTypography::_base(400, 14), colors.textSecondary);
    }
    QWidget* _card;
    QLabel* _title;
    QLabel* _message;
};

} // namespace

// The compass and digital views with the compass header and the bottom info.
class QiblaReadyView final : public QWidget {
public:
    // The model and the transition are borrowed from the screen, which creates both. The four
    // tweens made here just call update, so an animation step leads to a repaint that reads their
    // values.
    QiblaReadyView(QiblaViewModel* model, Tween* transition)
        : _model(model)
        , _transition(transition)
    {
        _ring = new ColorTween(400, this, [this] { update(); });
        _dialTint = new ColorTween(300, this, [this] { update(); });
        _turn = new Tween(300, QEasingCurve::OutCubic, this, [this] { update(); });
        _pill = new Tween(350, QEasingCurve::Linear, this, [this] { update(); });
        setAccessibleName(QStringLiteral("Qibla compass"));
    }

    // Turns the model's state into tween targets. As long as there is no angle _shown stays false,
    // so the first reading sets everything at once and later ones are animated.
    void refresh()
    {
        const AppThemeColors colors = qiblaColors(this);
        const std::optional<double> angle = _model->relativeAngle();
        const bool aligned = angle && QiblaViewModel::_isPointingToQibla(*angle);
        const QColor ring = aligned ? kQiblaGold : colors.primary;
        const QColor tint = aligned ? kQiblaGold : ColorUtils::withAlpha(colors.textSecondary, 0.5);
        const bool first = !_shown;
        if (first) {
            _ring->setImmediate(ring);
            _dialTint->setImmediate(tint);
            _pill->setImmediate(aligned ? 1 : 0);
        } else {
            // Compared with the target and not the present value: a refresh during an animation
            // would otherwise see the half-way colour and start it again.
            if (_ring->target() != ring)
                _ring->animateTo(ring);
            if (_dialTint->target() != tint)
                _dialTint->animateTo(tint);
            if (_pill->target() != (aligned ? 1 : 0))
                _pill->animateTo(aligned ? 1 : 0);
        }
        const double turns = angle.value_or(0) / 360;
        if (first || turns != _toTurns) {
            // The drawn position has to be read before _toTurns and _turn change, as it depends on
            // both. If the dial is at 0.15 on its way from 0.10 to 0.20 and the new target is
            // 0.30, it goes on from 0.15 without a jump.
            _fromTurns = first ? turns : currentTurns();
            _toTurns = turns;
            _turn->setImmediate(0);
            if (first)
                _turn->setImmediate(1);
            else
                _turn->animateTo(1);
        }
        _shown = angle.has_value();
        update();
    }

    double currentTurns() const { return _fromTurns + (_toTurns - _fromTurns) * _turn->value(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const std::optional<double> angle = _model->relativeAngle();
        if (!angle)
            return;
        const AppThemeColors colors = qiblaColors(this);
        const bool aligned = QiblaViewModel::_isPointingToQibla(*angle);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);

        // Height kept free at the bottom: 92 for the offset card, 28 more for the note without a
        // compass and 30 more for the source line. With both extras it is 150, and the views above
        // shrink by that much.
        const double infoHeight = (_model->hasCompass() ? 92 : 120) + (_model->positionSourceText().isEmpty() ? 0 : 30);
        const QRectF views(0, 0, width(), height() - infoHeight);
        _paintCompassHeader(p, colors, views.width());
        const QRectF below(0, 96, views.width(), views.height() - 96);
        const double t = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(_transition->value());
        // At either end of the blend just one view is painted. At t = 0.5 both have opacity 0.5,
        // with the compass tilted by 36 degrees and the digital view by -30.
        if (t < 1) {
            p.save();
            p.setOpacity(1 - t);
            p.setTransform(qiblaTiltTransform(below.center(), 72 * t), true);
            _paintCompassView(p, colors, below, aligned);
            p.restore();
        }
        if (t > 0) {
            p.save();
            p.setOpacity(t);
            p.setTransform(qiblaTiltTransform(below.center(), -60 * (1 - t)), true);
            _paintDigitalView(p, colors, below, *angle, aligned);
            p.restore();
        }
        _paintBottomInfo(p, colors, QRectF(20, height() - infoHeight + 8, width() - 40, infoHeight - 16), *angle, aligned);
    }

private:
    void _paintCompassHeader(QPainter& p, const AppThemeColors& colors, double width) const
    {
        const double heading = _model->currentHeading();
        const QString point = QiblaViewModel::_getCardinalDirection(heading);
        const QString text = QiblaViewModel::headingText(heading);
        const QFont font = AppTypography::_base(300, 40).font();
        p.setFont(font);
        const QFontMetricsF metrics(font);
        const double textWidth = metrics.horizontalAdvance(text);
        const bool north = point == QLatin1String("N");
        double x = (width - textWidth) / 2;
        // The pointer takes the space from x - 18 to x - 8, so the text moves 8 to the right to
        // keep the pair near the middle: at width 400 and text width 100 the text starts at 158
        // and the pair spans 140 to 258.
        if (north) {
            x += 8;
            QPainterPath pointer;
            pointer.moveTo(x - 18, 26);
            pointer.lineTo(x - 8, 34);
            pointer.lineTo(x - 18, 42);
            pointer.closeSubpath();
            p.fillPath(pointer, colors.error);
        }
        p.setPen(north ? colors.error : colors.textPrimary);
        p.drawText(QRectF(x, 8, textWidth + 2, 52), Qt::AlignLeft | Qt::AlignVCenter, text);
        GlyphIcon::paint(p, QRectF(width / 2 - 12, 62, 24, 24), Glyph::named(QStringLiteral("caret-up")),
                         GlyphStyle::regular, colors.textSecondary);
    }

    void _paintCompassView(QPainter& p, const AppThemeColors& colors, const QRectF& area, bool aligned) const
    {
        // The smaller bound wins: an area of 360 by 400 allows 306 by width and 340 by height, so
        // the dial is 306 and the circle around it 324.36 across.
        const double dial = std::min(area.width() * 0.85, area.height() - 60);
        const double circle = dial * 1.06;
        const QPointF centre(area.center().x(), area.top() + circle / 2 + 8);
        QRadialGradient glow(centre, circle / 2);
        const QColor ring = _ring->value();
        glow.setColorAt(0, ColorUtils::withAlpha(ring, 0.10));
        glow.setColorAt(1, ColorUtils::withAlpha(ring, 0.0));
        p.setPen(QPen(ColorUtils::withAlpha(ring, 0.6), 1.5));
        p.setBrush(glow);
        p.drawEllipse(centre, circle / 2, circle / 2);
        drawQiblaDial(p, centre, dial, _dialTint->value(), currentTurns());
        p.setPen(Qt::NoPen);
        p.setBrush(aligned ? kQiblaGold : colors.primary);
        p.drawEllipse(centre, 8, 8);
        // Tests the tween and not aligned, so the pill is still drawn while it fades out after
        // alignment is lost.
        if (_pill->value() > 0) {
            p.save();
            // setOpacity replaces the present value, so the opacity of the view's own blend is
            // multiplied in: 0.5 for the view and 0.4 for the pill give 0.2. Otherwise the pill
            // would stay strong while the compass fades.
            p.setOpacity(p.opacity() * _pill->value());
            const QFont font = AppTypography::_base(600, 14).font();
            const double pillWidth = QFontMetricsF(font).horizontalAdvance(QStringLiteral("Facing the Kaaba")) + 32;
            const QRectF pill(centre.x() - pillWidth / 2, centre.y() + circle / 2 + 10, pillWidth, 34);
            Painting::roundedBox(p, pill, 17, kQiblaGold);
            p.setFont(font);
            p.setPen(QColor(0xFF1B1B1B));
            p.drawText(pill, Qt::AlignCenter, QStringLiteral("Facing the Kaaba"));
            p.restore();
        }
    }

    void _paintDigitalView(QPainter& p, const AppThemeColors& colors, const QRectF& area, double angle,
                           bool aligned) const
    {
        const QRectF card(area.center().x() - 150, area.top() + 16, 300, 64);
        Painting::roundedBox(p, card, 16, colors.backgroundCard, aligned ? kQiblaGold : QColor(), aligned ? 2 : 0);
        const QColor content = aligned ? kQiblaGold : colors.textSecondary;
        GlyphIcon::paint(p, QRectF(card.left() + 18, card.center().y() - 12, 24, 24),
                         Glyph::named(aligned ? QStringLiteral("check-circle") : QStringLiteral("mosque")),
                         GlyphStyle::fill, content);
        p.setFont(AppTypography::_base(600, 15).font());
        p.setPen(content);
        p.drawText(card.adjusted(54, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   aligned ? QStringLiteral("Facing Qibla") : QStringLiteral("Point device toward Qibla"));
        const QPointF arrowCentre(area.center().x(), card.bottom() + 80);
        // The arrow takes the model's angle directly and so follows a reading without the easing
        // of the dial. Save and restore keep the rotation off the label painted below.
        p.save();
        p.translate(arrowCentre);
        // The glyph points up and to the right; turned so that it points up at angle 0.
        p.rotate(angle - 45);
        GlyphIcon::paint(p, QRectF(-24, -24, 48, 48), Glyph::named(QStringLiteral("navigation-arrow")), GlyphStyle::fill,
                         aligned ? kQiblaGold : colors.primary);
        p.restore();
        p.setPen(colors.textSecondary);
        p.setFont(AppTypography::_base(500, 14).font());
        p.drawText(QRectF(area.left(), arrowCentre.y() + 34, area.width(), 22), Qt::AlignCenter, QStringLiteral("Qibla"));
    }

    void _paintBottomInfo(QPainter& p, const AppThemeColors& colors, const QRectF& area, double angle, bool aligned) const
    {
        const QRectF card(area.center().x() - 110, area.top(), 220, 68);
        Painting::roundedBox(p, card, 16, colors.backgroundCard, aligned ? kQiblaGold : QColor(), aligned ? 2 : 0);
        QFont label = AppTypography::_base(400, 13).font();
        label.setItalic(true);
        p.setFont(label);
        p.setPen(colors.textSecondary);
        p.drawText(QRectF(card.left(), card.top() + 8, card.width(), 20), Qt::AlignCenter, QStringLiteral("Offset"));
        p.setFont(AppTypography::_base(700, 22).font());
        p.setPen(aligned ? kQiblaGold : colors.textPrimary);
        // offsetText normalises the angle itself, so the raw value can be passed: 350 is shown as
        // -10.0°.
        p.drawText(QRectF(card.left(), card.top() + 28, card.width(), 32), Qt::AlignCenter,
                   QiblaViewModel::offsetText(angle));
        if (!_model->hasCompass()) {
            // The note fills 74 to 114 of the area and the source line takes the last 20. With
            // both present the area is 150 - 16 = 134 high, so the source line starts at 114, just
            // below the note.
            p.setFont(AppTypography::_base(400, 12.5).font());
            p.setPen(colors.textTertiary);
            p.drawText(QRectF(area.left(), card.bottom() + 6, area.width(), 40), Qt::AlignCenter | Qt::TextWordWrap,
                       QStringLiteral("No compass on this device: the dial shows the qibla from north (%1)")
                           .arg(QString::number(_model->qiblaBearing(), 'f', 1) + QStringLiteral("°")));
        }
        if (const QString source = _model->positionSourceText(); !source.isEmpty()) {
            p.setFont(AppTypography::_base(500, 12.5).font());
            p.setPen(colors.textSecondary);
            const QFontMetricsF metrics(p.font());
            p.drawText(QRectF(area.left(), area.bottom() - 20, area.width(), 20), Qt::AlignCenter,
                       metrics.elidedText(source, Qt::ElideMiddle, area.width()));
        }
    }

    QiblaViewModel* _model;
    Tween* _transition;
    ColorTween* _ring;
    ColorTween* _dialTint;
    Tween* _turn;
    Tween* _pill;
    double _fromTurns = 0;
    double _toTurns = 0;
    bool _shown = false;
};

QiblaScreen::QiblaScreen(QiblaViewModel::Platform platform, QWidget* parent)
    : QWidget(parent)
    , _viewModel(new QiblaViewModel(std::move(platform), this))
{
    setObjectName(QStringLiteral("QiblaScreen"));
    _header = new AppHeaderBand(QStringLiteral("Qibla"), QStringLiteral("Toward the Kaaba"),
                                {QColor(0xFF0D1B4C), QColor(0xFF2A2A7A), QColor(0xFF5B3A8E)});
    _header->setWatermark(QStringLiteral("قِبْلَة"));
    // The callback reaches _ready through this when it runs, so the tween can be made before the
    // view. The reverse order is not possible, as the view's constructor takes the tween.
    _transition = new Tween(400, QEasingCurve::Linear, this, [this] { _ready->update(); });
    _loading = new QiblaLoadingView;
    _error = new QiblaErrorView(_viewModel);
    _ready = new QiblaReadyView(_viewModel, _transition);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_header);
    auto* body = new QWidget;
    _stack = new QStackedLayout(body);
    _stack->addWidget(_loading);
    _stack->addWidget(_error);
    _stack->addWidget(_ready);
    column->addWidget(body, 1);
    connect(_viewModel, &ChangeNotifier::changed, this, &QiblaScreen::_onModelChanged);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { _viewModel->setAppActive(state == Qt::ApplicationActive); });
    // The ready view holds colours as tween targets, so a theme change has to pass through
    // refresh; a repaint alone would keep the old ones.
    new ThemeBinding(this, [this] { _ready->refresh(); });
}

// Defined here because the header merely declares QiblaReadyView, and the conversion to QWidget
// needs the complete class.
QWidget* QiblaScreen::readyView() const { return _ready; }

double QiblaScreen::transitionValue() const { return _transition->value(); }

QWidget* QiblaScreen::currentView() const { return _stack->currentWidget(); }

void QiblaScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!_backChecked) {
        _backChecked = true;
        _header->showBackWhenPoppable(this);
    }
    _viewModel->start();
}

void QiblaScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), qiblaColors(this).background);
}

void QiblaScreen::_onModelChanged()
{
    switch (_viewModel->phase()) {
    case QiblaViewModel::Phase::loading:
        _stack->setCurrentWidget(_loading);
        break;
    case QiblaViewModel::Phase::failed:
        _stack->setCurrentWidget(_error);
        break;
    case QiblaViewModel::Phase::ready:
        _stack->setCurrentWidget(_ready);
        break;
    }
    const bool digital = _viewModel->prefersDigitalView();
    // The target tells where a running blend is headed, so repeated changes do not restart it.
    // With the bound at 45 degrees, a tilt of 44 sends the target to 1 and a tilt of 45 sends it
    // back to 0.
    if (digital && _transition->target() < 1)
        _transition->animateTo(1);
    else if (!digital && _transition->target() > 0)
        _transition->animateTo(0);
    _ready->refresh();
}
