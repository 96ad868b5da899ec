/*
 * Paints the opening scene and hands over to the main screen when it is over. One animation drives
 * it: a new value repaints the ink layer, which reads that value back through revealValue() and
 * passes it to paintCalligraphy(). The animation's end, or a queued call when motion is off, leads
 * to _finish(), which stores the time and replaces the route. Sky and ink are sibling widgets of
 * the same size, so the ink has to stay on top.
 */
#include "screens/splash_screen.h"

#include "app/phone_routes.h"
#include "engine/app_clock.h"
#include "platform/paths/app_paths.h"
#include "platform/preferences/preferences.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/widgets/motion.h"
#include "ui/features/accounts/view_models/account_flow.h"
#include "ui/features/onboarding/views/widgets/onboarding_sky.h"

#include <QEasingCurve>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>
#include <QVariantAnimation>

#include <cmath>

namespace {

// Parsed on first use and then shared, so repainting during the reveal does not read the file
// again.
QSvgRenderer& basmala()
{
    static QSvgRenderer renderer(AppPaths::assets() + QStringLiteral("/images/bismi.svg"));
    return renderer;
}

// The calligraphy and the credit line, drawn over the sky.
class SplashInk final : public QWidget {
public:
    explicit SplashInk(SplashScreen* splash)
        : QWidget(splash)
        , _splash(splash)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SplashScreen::paintCalligraphy(painter, QPointF(width() / 2.0, height() / 2.0), width() * 0.8, _splash->revealValue());
        QFont credit = AppTypography::_base(300, 11).font();
        credit.setLetterSpacing(QFont::AbsoluteSpacing, 3);
        painter.setFont(credit);
        painter.setPen(QColor(255, 255, 255, 140));
        painter.drawText(QRectF(0, height() - 60, width(), 24), Qt::AlignCenter, QStringLiteral("A QUILLMARK PROJECT"));
    }

private:
    SplashScreen* _splash;
};

} // namespace

SplashScreen::SplashScreen(QWidget* parent)
    : QWidget(parent)
    , _sky(new OnboardingSky(0.0, this))
    , _reveal(new QVariantAnimation(this))
{
    setObjectName(AccountScreens::splash);
    _reveal->setDuration(revealMs);
    _reveal->setStartValue(0.0);
    _reveal->setEndValue(1.0);
    _reveal->setEasingCurve(QEasingCurve::InOutCubic);
    _ink = new SplashInk(this);
    connect(_reveal, &QVariantAnimation::valueChanged, _ink, [this] { _ink->update(); });
    connect(_reveal, &QVariantAnimation::finished, this, &SplashScreen::_finish);
    // Without motion the jump to the end waits for the event loop, so the route is not replaced
    // while this constructor is still running.
    if (Motion::enabled())
        _reveal->start();
    else
        QMetaObject::invokeMethod(this, [this] { _reveal->setCurrentTime(revealMs); _finish(); }, Qt::QueuedConnection);
}

double SplashScreen::revealValue() const { return _reveal->currentValue().toDouble(); }

void SplashScreen::_finish()
{
    // The animation's end and the queued call both lead here; the flag lets the route be replaced
    // once.
    if (std::exchange(_finished, true))
        return;
    Preferences::instance().setInt(QStringLiteral("last_splash_date"), AppClock::nowMs());
    PhoneRoutes::replace(this, AccountScreens::main, PhoneRoutes::Transition::zoomFade);
}

void SplashScreen::resizeEvent(QResizeEvent*)
{
    _sky->setGeometry(rect());
    _ink->setGeometry(rect());
    _ink->raise();
}

void SplashScreen::paintCalligraphy(QPainter& painter, const QPointF& centre, double width, double value)
{
    const QSizeF natural = basmala().defaultSize();
    // A drawing that failed to load has an empty size; leaving here also avoids dividing by a zero
    // width below.
    if (natural.isEmpty() || width <= 0)
        return;
    const QSizeF size(width, width * natural.height() / natural.width());
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Composed in an image of its own, because the composition modes below would otherwise act on
    // whatever the target already holds. At a pixel ratio of 2, a 320 by 80 drawing gets 640 by
    // 160 pixels.
    QImage image((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        basmala().render(&p, QRectF(QPointF(0, 0), size));
        // White at the drawing's own coverage.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
        // The mask runs from the right edge (0) to the left (1): written up to `value`, faint beyond.
        QLinearGradient mask(size.width(), 0, 0, 0);
        mask.setColorAt(0, Qt::white);
        // With a value of 0.25 and a width of 400, strokes are white from x = 400 to 300 and at
        // alpha 36 further left; the tiny step between the stops keeps that edge sharp.
        mask.setColorAt(std::clamp(value, 0.0, 1.0), Qt::white);
        mask.setColorAt(std::min(1.0, std::clamp(value, 0.0, 1.0) + 1e-6), QColor(255, 255, 255, 36));
        mask.setColorAt(1, QColor(255, 255, 255, 36));
        // Just the mask's alpha matters in this mode: it scales the coverage already drawn.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.fillRect(QRectF(QPointF(0, 0), size), mask);
    }
    painter.drawImage(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size), image);
}
