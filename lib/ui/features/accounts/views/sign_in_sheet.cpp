/*
 * Asks for a sign-in on a bottom sheet and hands the outcome to the caller as a bool. show()
 * places the sheet on the navigator and waits; signIn() closes it with true once the service
 * reports success, and cancel() closes it with false. _running names the provider in progress, and
 * _refresh turns it into spinners and button actions, so it has to run after a change that leaves
 * the sheet open.
 */
#include "ui/features/accounts/views/sign_in_sheet.h"

#include "data/services/auth_service.h"
#include "ui/core/widgets/toast_service.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/theme/text_style.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/accounts/view_models/account_flow.h"
#include "ui/features/accounts/views/sign_in_button.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr double kSheetRadius = 24;

// The open lock in a tinted circle.
class SheetLockBadge final : public QWidget {
public:
    explicit SheetLockBadge(QColor tint)
        : _tint(std::move(tint))
    {
        setFixedSize(64, 64);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ColorUtils::withAlpha(_tint, 0.12));
        p.drawEllipse(rect());
        // A 28 px glyph in the 64 px circle leaves 18 px on each side.
        GlyphIcon::paint(p, QRectF(18, 18, 28, 28), Glyph::named(QStringLiteral("lock-open")), GlyphStyle::regular, _tint);
    }

private:
    QColor _tint;
};

} // namespace

SignInSheet::SignInSheet(const QString& message, QWidget* parent)
    : QWidget(parent)
    , _message(message)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Read from the parent once, for the badge and the Google button. The handle and the texts get
    // their colours from applyTheme instead, which can run again.
    const AppThemeColors colors = ThemeProvider::of(parent)->colors();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 12, 24, 24);
    column->setSpacing(14);

    auto* handle = new QWidget;
    handle->setFixedSize(40, 4);
    column->addWidget(handle, 0, Qt::AlignHCenter);
    column->addWidget(new SheetLockBadge(colors.primary), 0, Qt::AlignHCenter);

    auto* title = new QLabel(QStringLiteral("Sign In Required"));
    title->setObjectName(QStringLiteral("signInSheetTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* text = new QLabel(message);
    text->setObjectName(QStringLiteral("signInSheetMessage"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(6);

    // Black with a shadow, while the Google button below is white and relies on a thin border to
    // stand out from the card.
    _apple = new SignInButton(QStringLiteral("Sign in with Apple"), Glyph::named(QStringLiteral("apple-logo")),
        {QColor(0xFF000000), Qt::white, std::nullopt, 14, 54, true});
    const QColor border = ColorUtils::withAlpha(colors.primary, 0.3);
    _google = new SignInButton(QStringLiteral("Sign in with Google"), Glyph::named(QStringLiteral("google-logo")),
        {Qt::white, colors.primary, border, 14, 54, false});
    column->addWidget(_apple);
    column->addWidget(_google);
    // Both buttons are disabled, not just left without an action, because _refresh assigns actions
    // whether or not sign-in is set up; press() then refuses them.
    if (!AuthService::isSetUp()) {
        const QString reason = AccountFlow::signInNotSetUpText();
        for (SignInButton* button : {_apple, _google}) {
            button->setEnabled(false);
            button->setToolTip(reason);
        }
        // The invalid colour is a placeholder: applyTheme sets the real one before the constructor
        // ends.
        _notSetUp = StyledText::label(reason, TextStyle::of(AppFonts::inter, 13, 500), QColor(),
            QStringLiteral("signInNotSetUp"), true);
        _notSetUp->setAlignment(Qt::AlignCenter);
        column->addWidget(_notSetUp);
    }

    auto* cancel = new AppButton(QStringLiteral("Cancel"));
    cancel->setVariant(AppButtonVariant::text);
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    // Kept as a plain QWidget, but _refresh casts it back to AppButton without a check, so it has
    // to remain one.
    _cancel = cancel;
    column->addWidget(cancel, 0, Qt::AlignHCenter);
    // The sheet follows the look of the page it covers, light or dark.
    const auto applyTheme = [this, handle, title, text] {
        const AppThemeColors themed = ThemeProvider::of(this)->colors();
        // HexArgb writes the alpha into the style sheet; the default colour name would drop it and
        // draw the handle at full strength.
        handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;")
                                  .arg(ColorUtils::withAlpha(themed.textTertiary, 0.5).name(QColor::HexArgb)));
        StyledText::apply(title, TextStyle::of(AppFonts::inter, 20, 700), themed.textPrimary);
        StyledText::apply(text, TextStyle::of(AppFonts::inter, 14, 400), themed.textSecondary);
        if (_notSetUp)
            StyledText::apply(_notSetUp, TextStyle::of(AppFonts::inter, 13, 500), themed.textSecondary);
    };
    new ThemeBinding(this, applyTheme);
    // Called by hand for the first colours, after _notSetUp has been decided, so that its line is
    // styled too.
    applyTheme();
    // Comes last, as it uses the two provider buttons and the cancel button.
    _refresh();
}

// The message is taken by value, so the coroutine owns its copy while the sheet is open. Without a
// navigator the answer is false at once.
QCoro::Task<bool> SignInSheet::show(QWidget* context, QString message)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return false;
    auto* sheet = new SignInSheet(message, navigator);
    ModalOptions options;
    options.fullHeight = false;
    const QVariant result = co_await navigator->showBottomSheet(sheet, options);
    // Besides the value, the type has to be bool: a sheet closed without a result gives an invalid
    // QVariant, which counts as not signed in.
    co_return result.typeId() == QMetaType::Bool && result.toBool();
}

// Derives the whole button state from _running. With Apple in progress, its button spins, the
// Google one keeps its icon, and neither they nor Cancel have an action. With _running empty, both
// comparisons are false and the actions return.
void SignInSheet::_refresh()
{
    const bool idle = !_running;
    _apple->setLoading(_running == SignInProvider::apple);
    _google->setLoading(_running == SignInProvider::google);
    _apple->setOnPressed(idle ? std::function<void()>([this] {
        detached(signIn(SignInProvider::apple), QStringLiteral("sheet sign-in"));
    })
                              : std::function<void()>());
    _google->setOnPressed(idle ? std::function<void()>([this] {
        detached(signIn(SignInProvider::google), QStringLiteral("sheet sign-in"));
    })
                               : std::function<void()>());
    auto* cancel = static_cast<AppButton*>(_cancel);
    cancel->setOnPressed(idle ? std::function<void()>([this] { this->cancel(); }) : std::function<void()>());
}

void SignInSheet::cancel()
{
    // A running sign-in holds the sheet open, so its result cannot arrive after a cancel made
    // here.
    if (_running)
        return;
    // The value given to pop is what show() is waiting for.
    if (Navigator* navigator = Navigator::of(this))
        navigator->pop(false);
}

QCoro::Task<> SignInSheet::signIn(SignInProvider provider)
{
    if (_running)
        co_return;
    QPointer<SignInSheet> self(this);
    // Set before the first wait, so a second call meanwhile returns at the test above.
    _running = provider;
    _refresh();
    try {
        const bool opened = co_await AuthService::signIn(provider);
        if (opened && self) {
            // Cleared before the pop, so the sheet no longer counts as running while it closes.
            // The early return skips _refresh, since the buttons are no longer needed.
            _running.reset();
            if (Navigator* navigator = Navigator::of(this))
                navigator->pop(true);
            co_return;
        }
    } catch (...) {
        if (self)
            ToastService::show(this, AccountFlow::sheetFailureMessage(std::current_exception()), QColor::fromRgba(errorRed));
    }
    // Reached when the sign-in did not open or threw: the sheet stays up and its buttons become
    // active again for another try.
    if (self) {
        _running.reset();
        _refresh();
    }
}

void SignInSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    const QRectF box(rect());
    // The shape extends 24 px below the widget, which clips it, so only the top corners look
    // round. On a 300 px high sheet the lower curves would begin at y = 300, just out of view.
    panel.addRoundedRect(box.adjusted(0, 0, 0, kSheetRadius), kSheetRadius, kSheetRadius);
    p.fillPath(panel, ThemeProvider::of(this)->colors().backgroundCard);
}
