/*
 * Builds the widgets that account-bound pages share: plain-text labels, a scrolling column, the
 * signed-out placeholder, the rename prompt, a highlight border and the invite page. The free
 * functions keep no state between calls; the widgets they build are left for the caller to place.
 * InviteCodeScreen works from two members, the token and the busy flag: generate() changes them
 * around the awaited generator, and _rebuild() clears the column and draws it again from them. An
 * empty token means the page before a code exists, and a filled one brings the view with "Share"
 * and "Copy Code".
 */
#include "ui/features/buddy/views/social_views.h"

#include "data/repositories/social_backend.h"
#include "data/services/auth_service.h"
#include "platform/backend/backend_client.h"
#include "data/services/share_sheet.h"
#include "engine/guarded_zone.h"
#include "providers/theme_provider.h"
#include "screens/place_screen_kit.h"
#include "ui/core/theme/desktop_palette.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_card.h"
#include "ui/core/widgets/app_empty_state.h"
#include "ui/core/widgets/app_screen.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/max_width_body.h"
#include "ui/core/widgets/not_set_up_notice.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/text_prompt.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/accounts/view_models/account_flow.h"
#include "ui/features/accounts/views/sign_in_sheet.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace SocialViews {

QLabel* text(const QString& value, const TextStyle& style, const QColor& color, bool wrap)
{
    QLabel* label = StyledText::label(value, style, color, QString(), wrap);
    // A QLabel guesses its format by default, so a user's title containing "<b>" would be drawn as
    // markup. Plain text shows the characters as typed.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Hands back two things: the area to place on the page and, through `column`, the layout that
// takes the rows. `column` is written without a check, so it must not be null.
QScrollArea* scrollingColumn(QVBoxLayout** column)
{
    auto* area = new QScrollArea;
    PlaceScreenKit::styleScrollArea(area, DesktopPalette::of(area));
    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    *column = new QVBoxLayout(content);
    (*column)->setContentsMargins(20, 16, 20, 24);
    (*column)->setSpacing(12);
    area->setWidget(new MaxWidthBody(content));
    // area->widget() is the MaxWidthBody set one line above, and setWidget() turns on background
    // filling for it. Both it and the content inside must be translucent for the area's own
    // background to show.
    area->widget()->setAttribute(Qt::WA_TranslucentBackground);
    return area;
}

QWidget* signInRequired(const QString& feature, const QString& reason)
{
    // The backend is checked before the sign-in set-up, in the same order as
    // accountBlockedReason(), so a page and its controls give the same reason.
    if (!BackendClient::isInitialized())
        return new NotSetUpNotice(NotSetUp::sentence(feature));
    auto* signIn = new AppButton(QStringLiteral("Sign In"));
    signIn->setIcon(Glyph::named(QStringLiteral("sign-in")));
    if (AuthService::isSetUp()) {
        signIn->setOnPressed([signIn, reason] {
            // The inner lambda captures nothing and gets its values as parameters. Parameters are
            // copied into the coroutine's frame, while captures would live in the temporary
            // closure and be gone after the first wait. The QPointer covers a button that is
            // destroyed before the sheet opens.
            detached(
                [](QPointer<AppButton> button, QString message) -> QCoro::Task<> {
                    if (button)
                        co_await SignInSheet::show(button, message);
                }(QPointer<AppButton>(signIn), reason),
                QStringLiteral("sign-in sheet"));
        });
    } else {
        // No press handler is set on this path, so the tooltip is what explains the button.
        signIn->setToolTip(AccountFlow::signInNotSetUpText());
    }
    return new AppEmptyState(QStringLiteral("Sign in required"), reason, Glyph::named(QStringLiteral("lock")), signIn);
}

QString accountBlockedReason(const QString& feature, const QString& signedOutReason)
{
    if (!BackendClient::isInitialized())
        return NotSetUp::sentence(feature);
    // Empty means the viewer may act; callers test the text itself and need no second flag.
    return SocialBackend::viewerId() ? QString() : signedOutReason;
}

void scrollToCard(QScrollArea* area, QWidget* card)
{
    if (!area || !card)
        return;
    // Measured from the top of the scrolled content, not from the visible part, so the result does
    // not depend on where the bar stands now. The card must be inside area->widget() for mapTo()
    // to work.
    const int cardTop = card->mapTo(area->widget(), QPoint(0, 0)).y();
    QScrollBar* bar = area->verticalScrollBar();
    // With a viewport 600 high, a card at 900 gives 900 - 60 = 840. A card at 30 gives -30, which
    // the clamp raises to the bar's minimum; cards near the end stop at its maximum.
    const int target = std::clamp(cardTop - area->viewport()->height() / 10, bar->minimum(), bar->maximum());
    // Without a start value the animation begins at the bar's current position. The bar is its
    // parent and it deletes itself when stopped, so nobody has to keep the pointer.
    auto* animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(400);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

GlyphIcon* themedIcon(const QString& glyph, QColor AppThemeColors::*role, double size)
{
    auto* icon = new GlyphIcon(Glyph::named(glyph), size);
    // `role` is a pointer to a member, so each run looks the colour up in the theme of that
    // moment. The line after the binding sets the colour directly, so the icon has one from the
    // start.
    new ThemeBinding(icon, [icon, role] { icon->setColor(ThemeProvider::of(icon)->colors().*role); });
    icon->setColor(ThemeProvider::of(icon)->colors().*role);
    return icon;
}

// The texts are taken by value because the coroutine can outlive the caller's own strings. Nothing
// after the wait touches `context`.
QCoro::Task<std::optional<QString>> askNickname(QWidget* context, QString title, std::optional<QString> current,
    QString hint)
{
    const QString initial = current.value_or(QString());
    const QString save = QStringLiteral("Save");
    const std::optional<QString> entered = co_await askForText(context, title, initial, hint, save);
    if (!entered)
        co_return std::nullopt;
    // Entering "  " gives an empty string, which is a different answer from the none of a
    // cancelled dialog. Callers must keep the two apart.
    co_return entered->trimmed();
}

} // namespace SocialViews

HighlightFrame::HighlightFrame(QWidget* child, bool highlighted, QWidget* parent)
    : QWidget(parent)
    , _highlighted(highlighted)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    // A child paints over its parent, so the two pixels of the border have to be kept free.
    // Without a highlight there is no border and no margin.
    layout->setContentsMargins(highlighted ? QMargins(2, 2, 2, 2) : QMargins());
    layout->addWidget(child);
}

void HighlightFrame::paintEvent(QPaintEvent*)
{
    if (!_highlighted)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ThemeProvider::of(this)->colors().primary, 2));
    p.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on its path, so the path is moved in by 1. In a frame 100 wide
    // it runs from 1 to 99 and the stroke covers 0 to 2 and 98 to 100, with nothing cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
}

InviteCodeScreen::InviteCodeScreen(Texts texts, Generator generate, QWidget* parent)
    : QWidget(parent)
    , _texts(std::move(texts))
    , _generator(std::move(generate))
{
    auto* body = new QWidget;
    _column = new QVBoxLayout(body);
    _column->setContentsMargins(24, 16, 24, 24);
    _column->setSpacing(16);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppScreen(_texts.title, new MaxWidthBody(body)));
    new ThemeBinding(this, [this] { _rebuild(); });
    // The first draw. It needs _column and _texts, so both are in place before this point.
    _rebuild();
}

void InviteCodeScreen::_rebuild()
{
    retireLayoutItems(_column);
    // The old button goes away with the cleared column, so its pointer is dropped first.
    // generateButton() therefore returns null once a code is shown.
    _generate = nullptr;
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    if (_token.isEmpty()) {
        _column->addWidget(SocialViews::text(_texts.before, AppTypography::bodyMedium(), colors.textSecondary));
        _generate = new AppButton(QStringLiteral("Generate Invite"),
            [this] { detached(generate(), QStringLiteral("invite generation")); });
        _generate->setFullWidth(true);
        // The button is new after each rebuild, so its loading look has to be taken from _busy
        // again.
        _generate->setLoading(_busy);
        _column->addWidget(_generate);
    } else {
        _column->addWidget(SocialViews::text(_texts.after, AppTypography::bodyMedium(), colors.textSecondary));
        TextStyle tokenStyle = AppTypography::headlineSmall();
        tokenStyle.family = AppFonts::interTabular;
        // Not wrapped, so the code stays on one line; the interaction flag below is needed because
        // a label's text cannot be selected by default.
        auto* token = SocialViews::text(_token, tokenStyle, colors.textPrimary, false);
        token->setObjectName(QStringLiteral("inviteToken"));
        token->setAlignment(Qt::AlignCenter);
        token->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* card = new AppCard(token);
        card->setPadding(QMargins(20, 20, 20, 20));
        _column->addWidget(card);
        auto* shareButton = new AppButton(QStringLiteral("Share"), [this] { share(); });
        shareButton->setFullWidth(true);
        shareButton->setIcon(Glyph::named(QStringLiteral("share-network")));
        auto* copyButton = new AppButton(QStringLiteral("Copy Code"), [this] { copyCode(); });
        copyButton->setVariant(AppButtonVariant::secondary);
        copyButton->setFullWidth(true);
        copyButton->setIcon(Glyph::named(QStringLiteral("copy")));
        _column->addWidget(shareButton);
        _column->addWidget(copyButton);
    }
    _column->addStretch();
}

QCoro::Task<> InviteCodeScreen::generate()
{
    if (_busy)
        co_return;
    // The page can be closed while the generator runs. The pointer turns null then, and it is
    // checked before any member is touched.
    QPointer<InviteCodeScreen> self(this);
    _busy = true;
    // Swaps the pressed button for one that shows loading; _busy must be set before this.
    _rebuild();
    bool failed = false;
    QString token;
    try {
        QString made = co_await _generator();
        token = made;
    } catch (const std::exception&) {
        // The failure is only noted here. Showing it needs the page, which is known to exist only
        // after the check below.
        failed = true;
    }
    if (!self)
        co_return;
    _busy = false;
    // A failure leaves _token as it was, so on a first try the "Generate Invite" button comes back
    // and the user can press it again.
    if (failed)
        SnackBar::show(this, QString::fromLatin1(SocialBackend::genericFailure));
    else
        _token = token;
    _rebuild();
}

void InviteCodeScreen::share()
{
    // The message appears only when share() returns true; on false the page shows nothing.
    if (ShareSheet::instance().share(_texts.shareMessage(_token)))
        SnackBar::show(this, QStringLiteral("Invite copied - paste it to share"));
}

void InviteCodeScreen::copyCode()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(_token);
    SnackBar::show(this, QStringLiteral("Code copied"));
}
