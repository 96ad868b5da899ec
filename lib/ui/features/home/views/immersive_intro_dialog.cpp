/*
 * Shows a one-time note introducing the sky home, once the home page has been in front for a short
 * delay. A zero-sized child of the home watches for its Show events and starts a delayed check
 * each time; the first check that finds the home in front opens the dialog. A flag limits the note
 * to one showing per run, and a stored preference, written when either button is pressed, keeps it
 * away in later runs. The dialog only reports button presses through callbacks, which close it by
 * popping the navigator.
 */
#include "ui/features/home/views/immersive_intro_dialog.h"

#include "app/phone_routes.h"
#include "engine/app_clock.h"
#include "engine/curve.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "engine/route.h"
#include "platform/preferences/preferences.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/motion.h"

#include <QGraphicsEffect>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>

// Draws its widget faded and scaled about the widget's centre.
class ImmersiveIntroDialog::GrowEffect final : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;
    // Both values are written by the dialog's _grow, which then calls update() to have them drawn.
    double scale = 1;
    double opacity = 1;

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset);
        const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
        painter->save();
        painter->setOpacity(opacity);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // Moving the centre to the origin and back keeps it fixed while scaling: with the centre
        // at x = 150 and scale 0.8, the left edge at 0 lands on 30.
        painter->translate(centre);
        painter->scale(scale, scale);
        painter->translate(-centre);
        painter->drawPixmap(offset, picture);
        painter->restore();
    }
};

namespace {

// Set when the note opens, not when a check is scheduled, so a check that finds another page in
// front leaves later ones free to try.
bool g_shownThisRun = false;

// Runs before the pop in both button callbacks. A failed write is swallowed so that the note can
// still be closed.
void storeSeen()
{
    try {
        Preferences::instance().setBool(QString::fromLatin1(ImmersiveIntroNotice::seenKey), true);
    } catch (const std::exception&) {
        // At worst the note shows again next run.
    }
}

QLabel* text(const QString& value, int size, int weight, const QColor& color)
{
    // Plain text keeps Qt from reading the value as markup. HexArgb below carries the colour's
    // alpha into the style sheet.
    auto* l = new QLabel(value);
    l->setTextFormat(Qt::PlainText);
    QFont f(AppFonts::inter);
    f.setPixelSize(size);
    f.setWeight(static_cast<QFont::Weight>(weight));
    l->setFont(f);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    l->setAccessibleName(value);
    return l;
}

// The home is the page in front: shown, and nothing but dialogs above its route.
bool homeInFront(QWidget* home, Navigator* navigator)
{
    Route* top = navigator->currentRoute();
    QWidget* page = top ? top->widget() : nullptr;
    // The home may be the route's own widget or sit deeper inside it, so both count.
    return home->isVisible() && page && (page == home || page->isAncestorOf(home));
}

void maybeShow(QPointer<QWidget> home)
{
    if (g_shownThisRun)
        return;
    try {
        if (Preferences::instance().getBool(QString::fromLatin1(ImmersiveIntroNotice::seenKey), false))
            return;
    } catch (const std::exception&) {
        // If the preference can't be read, the note stays hidden rather than risk repeating it.
        return;
    }
    AppClock::singleShot(ImmersiveIntroNotice::delayMs, home, [home] {
        // Several checks can be pending, since each Show starts one. The flag is tested again here
        // so that only the first to succeed opens the note.
        if (!home || g_shownThisRun)
            return;
        Navigator* navigator = Navigator::of(home, true);
        // Another page opened first (a launch route): the note waits until the home shows.
        if (!navigator || !homeInFront(home, navigator))
            return;
        g_shownThisRun = true;
        QPointer<Navigator> nav(navigator);
        auto* dialog = new ImmersiveIntroDialog(
            [nav] {
                storeSeen();
                if (nav)
                    nav->pop();
            },
            [nav] {
                storeSeen();
                if (!nav)
                    return;
                // The note is popped first, so that the settings page is pushed over the home and
                // going back returns there.
                nav->pop();
                detached(nav->push(PhoneRoutes::route(QStringLiteral("AppearanceSettingsScreen"))),
                         QStringLiteral("appearance settings"));
            },
            home);
        // 88% of the window's width: a window 400 wide gives 352. The width is fixed before the
        // height is asked for, because the wrapped labels make the height depend on it.
        const int width = static_cast<int>(home->window()->width() * 0.88);
        dialog->setFixedWidth(width);
        ModalOptions options;
        options.barrierDismissible = false;
        options.barrierLabel = QStringLiteral("Immersive Home");
        // heightForWidth gives −1 when the layout has no such dependency; the size hint is used
        // then.
        options.size = QSize(width, dialog->heightForWidth(width) > 0 ? dialog->heightForWidth(width) : dialog->sizeHint().height());
        detached(navigator->showDialog(dialog, options), QStringLiteral("immersive intro"));
    });
}

} // namespace

ImmersiveIntroNotice::ImmersiveIntroNotice(QWidget* home) : QWidget(home)
{
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The home's own Show events arrive through this filter. The direct call after it covers a
    // home that is already visible.
    home->installEventFilter(this);
    maybeShow(home);
}

bool ImmersiveIntroNotice::eventFilter(QObject* watched, QEvent* event)
{
    // Each time the home comes to the front again (a page over it closed) it may be the moment.
    if (event->type() == QEvent::Show && watched == parentWidget())
        maybeShow(parentWidget());
    // The event is passed on, so the home still handles its own Show.
    return QWidget::eventFilter(watched, event);
}

// Clears only the flag of this run; a stored "seen" preference still suppresses the note.
void ImmersiveIntroNotice::resetForTesting() { g_shownThisRun = false; }

// Both callbacks must be set, since they are called unchecked. `context` supplies the theme while
// the dialog has no parent of its own yet; without it the dialog looks itself up.
ImmersiveIntroDialog::ImmersiveIntroDialog(std::function<void()> onGotIt, std::function<void()> onOpenSettings,
                                           const QWidget* context, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ImmersiveIntroDialog"));
    const AppThemeColors colors = ThemeProvider::of(context ? context : this)->colors();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 26, 24, 18);
    v->setSpacing(12);
    v->addWidget(text(QStringLiteral("Meet Immersive Home"), 20, QFont::Bold, colors.textPrimary));
    v->addWidget(text(QStringLiteral("Home now shows the sky moving through your day. Prefer something quieter? "
                                     "Switch to Calm anytime in Settings → Appearance."),
                      14, QFont::Normal, colors.textSecondary));
    auto* gotIt = new QPushButton(QStringLiteral("Got it"));
    gotIt->setAccessibleName(gotIt->text());
    gotIt->setCursor(Qt::PointingHandCursor);
    gotIt->setMinimumHeight(44);
    gotIt->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 22px; "
                                        "font-weight: 600; font-size: 15px; }")
                             .arg(colors.primary.name()));
    connect(gotIt, &QPushButton::clicked, this, [onGotIt] { onGotIt(); });
    v->addWidget(gotIt);
    auto* settings = new QPushButton(QStringLiteral("Take me to Appearance settings"));
    settings->setAccessibleName(settings->text());
    settings->setCursor(Qt::PointingHandCursor);
    settings->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none; font-size: 14px; }")
                                .arg(colors.primary.name()));
    connect(settings, &QPushButton::clicked, this, [onOpenSettings] { onOpenSettings(); });
    v->addWidget(settings);
    _colors = colors.backgroundCard;
}

void ImmersiveIntroDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The entrance plays once, on the first show with motion enabled. With motion off, no effect
    // is installed and the dialog appears at full size.
    if (_entered || !Motion::enabled())
        return;
    _entered = true;
    _effect = new GrowEffect(this);
    setGraphicsEffect(_effect);
    _entrance = new QVariantAnimation(this);
    _entrance->setDuration(entranceMs);
    _entrance->setStartValue(0.0);
    _entrance->setEndValue(1.0);
    connect(_entrance, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { _grow(value.toDouble()); });
    connect(_entrance, &QAbstractAnimation::finished, this, [this] {
        _grow(1);
        // Nothing is left drawn through the effect once the dialog stands.
        setGraphicsEffect(nullptr);
        // The widget owns its effect, and removing it above deletes it, so the pointer must be
        // cleared before _grow can run again.
        _effect = nullptr;
    });
    // Puts the effect in its starting state, scale 0.8 and fully transparent, so the dialog
    // doesn't flash at full size before the first tick.
    _grow(0);
    _entrance->start(QAbstractAnimation::DeleteWhenStopped);
}

void ImmersiveIntroDialog::_grow(double t)
{
    const double eased = Curve::easeOutBack().transform(t);
    // The eased value can pass 1 before settling: 1.05 gives a scale of 1.01, a slight overshoot,
    // while the opacity is clamped to 1.
    _scale = 0.8 + 0.2 * eased;
    _opacity = std::clamp(eased, 0.0, 1.0);
    if (_effect) {
        _effect->scale = _scale;
        _effect->opacity = _opacity;
        _effect->update();
    }
}

void ImmersiveIntroDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The card colour taken from the theme at construction; a later theme change doesn't reach it.
    p.setBrush(_colors);
    p.drawRoundedRect(QRectF(rect()), 24, 24);
}
