/*
 * Shows the account row of a settings card: an avatar or neutral icon, a title over a shortened
 * subtitle, and the buttons that fit the sign-in state. AccountCardState::of turns the raw sign-in
 * data into texts, and setState stores the result and rebuilds the leading widget, labels and
 * buttons from it. Busy changes and new callbacks take a lighter path that keeps the buttons and
 * only replaces their press handlers. The subtitle is cut again whenever its label is resized,
 * since its width comes from the layout.
 */
#include "ui/features/desktop/widgets/account_card.h"

#include "platform/paths/app_paths.h"
#include "ui/core/theme/desktop_palette.h"
#include "ui/core/theme/desktop_type.h"
#include "ui/core/widgets/desktop_button.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/core/widgets/wrap_layout.h"
#include "ui/features/desktop/widgets/desktop_avatar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace {

// The neutral square shown without a profile.
class AccountPlaceholderIcon final : public QWidget {
public:
    explicit AccountPlaceholderIcon(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(AccountCard::placeholderSide, AccountCard::placeholderSide);
        new ThemeBinding(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const DesktopPalette palette = DesktopPalette::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Painting::roundedBox(p, QRectF(rect()), AccountCard::placeholderRadius, palette.fill);
        const double glyph = AccountCard::placeholderGlyphSize;
        // Centres the glyph: with a side of 38 and a glyph of 22 the margin is (38 - 22) / 2 = 8
        // on each edge.
        const QRectF glyphRect((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph);
        GlyphIcon::paint(p, glyphRect, Glyph::named(QStringLiteral("user-circle")), GlyphStyle::duotone,
            palette.text2);
    }
};

// The Google logo in its own colours, from its asset.
class GoogleLogoMark final : public QWidget {
public:
    // The SVG is parsed once here and the renderer is kept, so a repaint only draws it.
    GoogleLogoMark()
        : _renderer(AppPaths::assets() + QStringLiteral("/logo/google-logo.svg"))
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(sizeHint());
    }
    QSize sizeHint() const override { return {AccountCard::providerLogoSize, AccountCard::providerLogoSize}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        _renderer.render(&p, QRectF(rect()));
    }

private:
    QSvgRenderer _renderer;
};

} // namespace

AccountCardState AccountCardState::of(bool signedIn, const std::optional<DesktopProfile>& profile,
    const std::optional<QString>& email)
{
    // signInUnavailable is not touched here and stays empty unless the caller sets it.
    AccountCardState state;
    state.signedIn = signedIn;
    if (signedIn)
        state.profile = profile;
    // The title follows the kept profile, not signedIn: a profile passed in while signed out was
    // dropped above, and a signed-in user without one still gets the general greeting.
    state.title = state.profile ? state.profile->name : QStringLiteral("Make yourself at home");
    // An empty email counts as a missing one, so the signed-in subtitle is never blank.
    if (!signedIn)
        state.subtitle = QStringLiteral("Prayer times are always available without an account.");
    else if (email && !email->isEmpty())
        state.subtitle = *email;
    else
        state.subtitle = QStringLiteral("Your Velunor account");
    return state;
}

AccountCard::AccountCard(QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(actionsGap);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(leadingGap);
    // The slot keeps its place in the row while _rebuild swaps the widget inside it.
    _leadingSlot = new QWidget;
    auto* slotLayout = new QHBoxLayout(_leadingSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(_leadingSlot, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    _title = new QLabel;
    _title->setTextFormat(Qt::PlainText);
    _title->setObjectName(QStringLiteral("accountCardTitle"));
    _subtitle = new QLabel;
    _subtitle->setTextFormat(Qt::PlainText);
    _subtitle->setObjectName(QStringLiteral("accountCardSubtitle"));
    _subtitle->setWordWrap(true);
    // The label's final width is known only after layout, so its resize events drive the cutting
    // of the text.
    _subtitle->installEventFilter(this);
    // The layout gives the width and the text is cut to it, never the reverse.
    _subtitle->setMinimumWidth(1);
    texts->addWidget(_title);
    texts->addWidget(_subtitle);
    row->addLayout(texts, 1);
    column->addLayout(row);

    _actionsBox = new QWidget;
    _actionsLayout = new WrapLayout(_actionsBox, actionSpacing, actionSpacing);
    _actionsLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_actionsBox);

    new ThemeBinding(this, [this] { _rebuild(); });
    // Runs the first build, so leading() and actions() are filled before the constructor returns.
    setState(AccountCardState::of(false, std::nullopt, std::nullopt));
}

void AccountCard::setState(const AccountCardState& state)
{
    _state = state;
    _rebuild();
}

// Leaves the existing buttons in place and only changes what pressing them does.
void AccountCard::setBusy(bool busy)
{
    _busy = busy;
    _wireActions();
}

void AccountCard::setOnSignIn(std::function<void(SignInProvider)> onSignIn)
{
    _onSignIn = std::move(onSignIn);
    _wireActions();
}

void AccountCard::setOnSignOut(std::function<void()> onSignOut)
{
    _onSignOut = std::move(onSignOut);
    _wireActions();
}

// Replaces the leading widget and all buttons, so pointers obtained earlier from leading() or
// actions() are dead after this call.
void AccountCard::_rebuild()
{
    const DesktopPalette palette = DesktopPalette::of(this);
    // _leading is null before the first build, where delete does nothing; later the deleted widget
    // also leaves the slot's layout by itself.
    delete _leading;
    if (_state.profile)
        _leading = new DesktopAvatar(*_state.profile, avatarSize);
    else
        _leading = new AccountPlaceholderIcon;
    _leadingSlot->layout()->addWidget(_leading);

    // Styles go on before the text is measured, because both the elision and the height limit
    // below read the label's font.
    StyledText::apply(_title, DesktopType::sans(15, std::nullopt, 600), palette.text);
    _title->setText(_state.title);
    StyledText::apply(_subtitle, DesktopType::sans(12), palette.text2);
    _elideSubtitle();
    // The tooltip carries the full text, as the label may show a shortened one.
    _subtitle->setToolTip(_state.subtitle);
    const QFontMetrics metrics(_subtitle->font());
    // Room for two lines and 2 pixels more: a line spacing of 15 gives a limit of 32.
    _subtitle->setMaximumHeight(metrics.lineSpacing() * 2 + 2);

    for (DesktopButton* button : std::as_const(_actions))
        delete button;
    // The list must be emptied along with the deletions, or _wireActions would reach deleted
    // buttons.
    _actions.clear();
    if (_state.signedIn) {
        auto* signOut = new DesktopButton(QStringLiteral("Sign out"));
        signOut->setVariant(AppButtonVariant::text);
        signOut->setSize(AppButtonSize::small);
        _actions << signOut;
    } else {
        auto* google = new DesktopButton(QStringLiteral("Continue with Google"));
        google->setLeading(new GoogleLogoMark);
        auto* apple = new DesktopButton(QStringLiteral("Continue with Apple"));
        apple->setGlyph(Glyph::named(QStringLiteral("apple-logo")));
        for (DesktopButton* button : {google, apple}) {
            button->setVariant(AppButtonVariant::secondary);
            button->setSize(AppButtonSize::small);
            _actions << button;
        }
    }
    for (DesktopButton* button : std::as_const(_actions)) {
        button->setAccessibleName(button->label());
        // An empty reason gives an empty tooltip, which shows nothing.
        if (!_state.signedIn)
            button->setToolTip(_state.signInUnavailable);
        _actionsLayout->addWidget(button);
    }
    _actionsBox->setVisible(!_actions.isEmpty());
    // New buttons start without handlers, so the stored callbacks and the busy flag are applied
    // again.
    _wireActions();
}

bool AccountCard::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed; the base class result is returned so that the label still
    // handles its own resize.
    if (watched == _subtitle && event->type() == QEvent::Resize)
        _elideSubtitle();
    return QWidget::eventFilter(watched, event);
}

void AccountCard::_elideSubtitle()
{
    // At most two lines, the second ending in an ellipsis.
    const int width = _subtitle->contentsRect().width();
    const QString shown = StyledText::elidedLines(_state.subtitle, _subtitle->font(), width, 2);
    // Unchanged text is not set again: setText can invalidate the layout, resize the label and
    // lead back here.
    if (_subtitle->text() != shown)
        _subtitle->setText(shown);
}

// Buttons are recognised by their label, so the strings compared here must match those in _rebuild
// exactly.
void AccountCard::_wireActions()
{
    for (DesktopButton* button : std::as_const(_actions)) {
        std::function<void()> press;
        // A reason in signInUnavailable blocks only the sign-in buttons; being busy blocks signing
        // out too.
        if (!_busy && (_state.signedIn || _state.signInUnavailable.isEmpty())) {
            if (button->label() == QLatin1String("Sign out") && _onSignOut)
                press = _onSignOut;
            else if (button->label() == QLatin1String("Continue with Google") && _onSignIn)
                press = [this] { _onSignIn(SignInProvider::google); };
            else if (button->label() == QLatin1String("Continue with Apple") && _onSignIn)
                press = [this] { _onSignIn(SignInProvider::apple); };
        }
        // Set even when press is empty, which replaces the handler left from an earlier call.
        button->setOnPressed(std::move(press));
    }
}
