/*
 * Decides whether a days-since-install milestone is due and, if so, shows a dialog for it.
 * Constructing the celebration widget starts a coroutine that reads the day count, compares the
 * milestone reached with the last acknowledged one in the preferences, waits, and then opens the
 * dialog on the navigator. A process-wide flag limits this to one dialog per run, while the stored
 * number carries the acknowledgement over to later runs. Both dialog buttons store that number
 * before they close anything. The dialog lays out its card by hand, so that one tween can drive
 * scale and opacity together.
 */
#include "ui/features/journey/views/milestone_celebration.h"

#include "app/phone_routes.h"
#include "app/service_locator.h"
#include "data/repositories/activity_tracker_repository.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "platform/preferences/preferences.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/journey/view_models/milestones.h"

#include <QDebug>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Shared by all instances and not persisted. It is set just before a dialog is built, so a check
// that ends earlier leaves it clear and a later instance can try again.
bool g_milestoneShownThisRun = false;

// The top of the card: the tier's sky, its stars, caption, the count and "DAYS WITH VELUNOR".
class MilestoneSkyBand final : public QWidget {
public:
    MilestoneSkyBand(int days, const Milestones::MilestoneTier& tier)
        : _days(days)
        , _tier(tier)
    {
        setObjectName(QStringLiteral("milestoneSky"));
        setFixedHeight(200);
        setAccessibleName(QStringLiteral("%1 days with Velunor").arg(days));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath band;
        // The path runs 24 pixels past the bottom and is clipped to the widget, so the lower
        // corners are cut off: at a height of 200 they begin exactly where the clip ends. The top
        // stays round and the bottom meets the card's body in a straight edge.
        band.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 24), 24, 24);
        p.setClipRect(rect());
        QLinearGradient sky(0, 0, 0, height());
        sky.setColorAt(0, _tier.sky[0]);
        sky.setColorAt(0.5, _tier.sky[1]);
        sky.setColorAt(1, _tier.sky[2]);
        p.fillPath(band, sky);
        p.setPen(Qt::NoPen);
        for (const Milestones::Star& star : Milestones::stars(size())) {
            QColor white(Qt::white);
            white.setAlphaF(star.opacity);
            p.setBrush(white);
            p.drawEllipse(star.centre, star.radius, star.radius);
        }
        p.setPen(QColor(255, 255, 255, 220));
        p.setFont(AppArabicTypography::_header(600, 20).font());
        p.drawText(QRectF(0, 24, width(), 40), Qt::AlignCenter, _tier.arabic);
        p.setPen(Qt::white);
        p.setFont(AppTypography::_base(900, 56).font());
        p.drawText(QRectF(0, 62, width(), 76), Qt::AlignCenter, QString::number(_days));
        QFont caption = AppTypography::_base(700, 11).font();
        caption.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
        p.setFont(caption);
        p.setPen(QColor(255, 255, 255, 200));
        p.drawText(QRectF(0, 142, width(), 24), Qt::AlignCenter, QStringLiteral("DAYS WITH VELUNOR"));
    }

private:
    int _days;
    Milestones::MilestoneTier _tier;
};

// The card's background. Its radius of 24 matches the sky band's top corners, so change both
// together; the colour is read at each paint and so follows the current theme.
class MilestoneCardSurface final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Painting::roundedBox(p, QRectF(rect()), 24, ThemeProvider::of(this)->colors().backgroundCard);
    }
};

// "Remember us in your duas": a plain text button in the tertiary colour.
class MilestoneTextAction final : public TapArea {
public:
    MilestoneTextAction(const QString& text, std::function<void()> onTap)
        : TapArea(std::move(onTap))
        , _text(text)
    {
        setAccessibleName(text);
        setFixedHeight(40);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(ThemeProvider::of(this)->colors().textTertiary);
        p.setFont(AppTypography::_base(600, 14).font());
        p.drawText(rect(), Qt::AlignCenter, _text);
    }

private:
    QString _text;
};

} // namespace

// An empty function falls back to the activity repository, which is looked up when the function
// runs. The check starts last, once the members are set, because a QCoro task runs at once up to
// its first suspension. The widget lets mouse events through to what lies beneath it.
MilestoneCelebration::MilestoneCelebration(DaysSinceInstall daysSinceInstall, QWidget* parent)
    : QWidget(parent)
    , _daysSinceInstall(daysSinceInstall ? std::move(daysSinceInstall) : DaysSinceInstall([] { return sl.get<ActivityTrackerRepository>()->getDaysSinceInstall(); }))
{
    setObjectName(QStringLiteral("MilestoneCelebration"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    detached(_maybeCelebrate(), QStringLiteral("milestone check"));
}

bool MilestoneCelebration::shownThisRun() { return g_milestoneShownThisRun; }

// Clears the run flag alone; an acknowledgement stored in the preferences still suppresses its
// milestone.
void MilestoneCelebration::resetForTesting() { g_milestoneShownThisRun = false; }

QCoro::Task<> MilestoneCelebration::_maybeCelebrate()
{
    if (g_milestoneShownThisRun)
        co_return;
    // The widget may be destroyed while the coroutine is suspended. The guarded pointer detects
    // that afterwards, and the local copy keeps the function alive for the whole call.
    const QPointer<MilestoneCelebration> self(this);
    const DaysSinceInstall daysSinceInstall = _daysSinceInstall;
    int days = 0;
    int milestone = 0;
    try {
        days = co_await daysSinceInstall();
        const std::optional<int> reached = Milestones::milestoneForDays(days);
        if (!reached)
            co_return;
        milestone = *reached;
        // The preference holds the last acknowledged milestone, with 0 for none. If 30 is stored,
        // a milestone of 30 or lower ends here and a higher one goes on.
        if (Preferences::instance().getInt(QString::fromLatin1(Milestones::dismissedKey), 0) >= milestone)
            co_return;
        co_await AppClock::delay(Milestones::delayMs);
    } catch (...) {
        // A failed read shows nothing; the next run checks again.
        co_return;
    }
    // Checked again after the waits: the widget may be gone, or another instance may have shown
    // its dialog meanwhile. No member may be touched before this line.
    if (!self || g_milestoneShownThisRun)
        co_return;
    Navigator* navigator = Navigator::of(this, true);
    if (!navigator)
        co_return;
    g_milestoneShownThisRun = true;

    const QPointer<Navigator> root(navigator);
    // Returns whether the milestone was stored; the buttons close the dialog only on true.
    auto acknowledge = [milestone]() {
        try {
            Preferences::instance().setInt(QString::fromLatin1(Milestones::dismissedKey), milestone);
            return true;
        } catch (const std::exception& error) {
            // The dialog stays open so the choice can be made again.
            qWarning().noquote() << "Milestone: could not store the acknowledgement:" << error.what();
            return false;
        }
    };
    auto* dialog = new MilestoneDialog(days, milestone, navigator->width() * 0.86,
        [root, acknowledge] {
            if (!acknowledge() || !root)
                return;
            // The dialog is popped before the donation page is pushed, since popping afterwards
            // would remove the new page instead.
            root->pop();
            detached(root->push(PhoneRoutes::route(QStringLiteral("DonateScreen"))), QStringLiteral("donation page"));
        },
        [root, acknowledge] {
            if (acknowledge() && root)
                root->pop();
        });
    ModalOptions options;
    options.barrierColor = QColor(0, 0, 0, qRound(255 * 0.6));
    // Dismissing through the barrier runs neither callback, so nothing is stored and the milestone
    // can come up again in a later run.
    options.barrierDismissible = true;
    options.barrierLabel = QStringLiteral("Milestone");
    auto shown = navigator->showDialog(dialog, options);
    // The entrance starts once the dialog has been handed to the navigator; the coroutine then
    // waits for the dialog's result.
    dialog->enter();
    co_await std::move(shown);
}

MilestoneDialog::MilestoneDialog(int days, int milestone, double width, std::function<void()> onSupport,
                                 std::function<void()> onRemember, QWidget* parent)
    : QWidget(parent)
    , _days(days)
    , _milestone(milestone)
{
    setObjectName(QStringLiteral("milestoneDialog"));
    setFixedWidth(qRound(width));
    const Milestones::MilestoneTier& tier = Milestones::tierFor(milestone);
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    _card = new MilestoneCardSurface;
    _card->setParent(this);
    auto* column = new QVBoxLayout(_card);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(12);
    column->addWidget(new MilestoneSkyBand(days, tier));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(22, 6, 22, 0);
    body->setSpacing(12);
    auto* title = StyledText::label(tier.title, AppTypography::headlineSmall(), colors.textPrimary, QStringLiteral("milestoneTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    body->addWidget(title);
    auto* thanks = StyledText::label(
        QStringLiteral("Every prayer you kept brought you here. May Allah accept it and keep you steadfast."),
        AppTypography::bodyMedium(), colors.textSecondary, QStringLiteral("milestoneThanks"), true);
    thanks->setAlignment(Qt::AlignCenter);
    body->addWidget(thanks);
    auto* support = new AppButton(QStringLiteral("Support Development"), std::move(onSupport));
    support->setFullWidth(true);
    body->addSpacing(4);
    body->addWidget(support);
    body->addWidget(new MilestoneTextAction(QStringLiteral("Remember us in your duas"), std::move(onRemember)));
    column->addLayout(body);
    _entrance = new Tween(Milestones::transitionMs, QEasingCurve::OutBack, this, [this] { _place(); });
    // Rests at the end state, so a dialog on which enter() is not called still appears at full
    // size.
    _entrance->setImmediate(1);
    auto* fade = new QGraphicsOpacityEffect(_card);
    fade->setOpacity(1);
    // The effect stays off while the card is at rest, because an active one makes Qt render the
    // card through an offscreen pixmap.
    fade->setEnabled(false);
    _card->setGraphicsEffect(fade);
}

// The card is not in a layout of the dialog, so its height is asked for here. The wrapped texts
// make that height depend on the width, which the constructor has fixed.
QSize MilestoneDialog::sizeHint() const
{
    QLayout* layout = _card->layout();
    const int height = layout->hasHeightForWidth() ? layout->heightForWidth(width()) : layout->sizeHint().height();
    return {width(), height};
}

// Rewinds to 0 before animating to 1, as the tween already rests at 1 and would otherwise have no
// distance to cover.
void MilestoneDialog::enter()
{
    _entrance->setImmediate(0);
    _entrance->animateTo(1);
}

void MilestoneDialog::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _place();
}

void MilestoneDialog::_place()
{
    // Grows from 0.82 of its size (the curve overshoots a little) while it fades in.
    const double progress = _entrance->value();
    const double scale = 0.82 + 0.18 * progress;
    const QSizeF size = QSizeF(this->size()) * scale;
    // Centres the scaled card: in a dialog 300 wide, progress 0 gives a card 246 wide, 27 from the
    // left. Layout runs on the scaled size, so the contents are rearranged, not shrunk.
    _card->setGeometry(QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size).toRect());
    if (auto* fade = static_cast<QGraphicsOpacityEffect*>(_card->graphicsEffect())) {
        // The overshoot takes progress above 1, for instance 1.1 for a scale of 1.018, so opacity
        // is clamped while the size is not. The null check covers a call made before the
        // constructor has attached the effect.
        fade->setOpacity(qBound(0.0, progress, 1.0));
        fade->setEnabled(progress < 1.0);
    }
}
