#include "ui/features/home/views/immersive_intro_dialog.h"

#include "app/phone_routes.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "platform/preferences/preferences.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_fonts.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

bool g_shownThisRun = false;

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

void maybeShow(QPointer<QWidget> home)
{
    if (g_shownThisRun)
        return;
    try {
        if (Preferences::instance().getBool(QString::fromLatin1(ImmersiveIntroNotice::seenKey), false))
            return;
    } catch (const std::exception&) {
        return;
    }
    AppClock::singleShot(ImmersiveIntroNotice::delayMs, home, [home] {
        if (!home || g_shownThisRun)
            return;
        Navigator* navigator = Navigator::of(home, true);
        if (!navigator)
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
                nav->pop();
                detached(nav->push(PhoneRoutes::route(QStringLiteral("AppearanceSettingsScreen"))),
                         QStringLiteral("appearance settings"));
            },
            home);
        const int width = static_cast<int>(home->window()->width() * 0.88);
        dialog->setFixedWidth(width);
        ModalOptions options;
        options.barrierDismissible = false;
        options.barrierLabel = QStringLiteral("Immersive Home");
        options.size = QSize(width, dialog->heightForWidth(width) > 0 ? dialog->heightForWidth(width) : dialog->sizeHint().height());
        detached(navigator->showDialog(dialog, options), QStringLiteral("immersive intro"));
    });
}

} // namespace

ImmersiveIntroNotice::ImmersiveIntroNotice(QWidget* home) : QWidget(home)
{
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    maybeShow(home);
}

void ImmersiveIntroNotice::resetForTesting() { g_shownThisRun = false; }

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

void ImmersiveIntroDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_colors);
    p.drawRoundedRect(QRectF(rect()), 24, 24);
}
