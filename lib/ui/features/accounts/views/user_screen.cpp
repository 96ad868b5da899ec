/*
 * Shows the signed-in account or a guest view, and carries out renaming, sign-out and account
 * deletion against the backend. _loadAccount reads the current user, the founding flag and the
 * avatar into members; _rebuild then discards the contents of the header and the list and makes
 * them again from those members, so new state has to be followed by a call to it. The longer
 * operations are coroutines that may resume after the page is gone, which is why they test a
 * QPointer before touching members. Auth state changes run _loadAccount again, and a finished
 * sign-out or deletion replaces the navigation with the login screen.
 */
#include "ui/features/accounts/views/user_screen.h"

#include "app/phone_routes.h"
#include "data/services/app_log.h"
#include "data/services/auth_service.h"
#include "data/services/network_image_cache.h"
#include "data/services/user_profile_service.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "platform/backend/backend_client.h"
#include "platform/box_store/box_store.h"
#include "platform/connectivity/connectivity.h"
#include "platform/preferences/preferences.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/max_width_body.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/shared_animated_views.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/text_prompt.h"
#include "ui/core/widgets/toast_service.h"
#include "ui/features/accounts/view_models/account_flow.h"
#include "ui/features/accounts/views/tap_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// One shared set of hooks, made on first use, so it exists whatever the initialisation order of
// other statics. The reference is writable: setHooks and resetHooksForTesting assign through it.
UserScreen::Hooks& userScreenHooks()
{
    static UserScreen::Hooks hooks;
    return hooks;
}

// A set hook replaces the backend call entirely. _deleteEverything awaits this and catches what it
// throws, so a failure here does not stop a deletion.
QCoro::Task<> callDeleteAllMyData()
{
    if (userScreenHooks().deleteAllMyData) {
        co_await userScreenHooks().deleteAllMyData();
        co_return;
    }
    co_await BackendClient::instance().rpc(QStringLiteral("delete_my_buddy_family_data"));
}

// Copies the new name into the profiles row whose id is userId; with a hook set, the id is not
// used. Both strings are taken by value because saveName starts this detached and may finish
// first, which would leave references dangling.
QCoro::Task<> callSyncOwnDisplayName(QString name, QString userId)
{
    if (userScreenHooks().syncOwnDisplayName) {
        co_await userScreenHooks().syncOwnDisplayName(name);
        co_return;
    }
    nlohmann::json values = nlohmann::json::object();
    values["display_name"] = name.toStdString();
    co_await BackendClient::instance()
        .from(QStringLiteral("profiles"))
        .update(std::move(values))
        .eq(QStringLiteral("id"), userId)
        .execute();
}

// The label has no parent yet; the layout it is added to provides one, and _rebuild later deletes
// it directly or together with its row.
QLabel* userText(const QString& text, const TextStyle& style, const QColor& color)
{
    auto* label = new QLabel(text);
    StyledText::apply(label, style, color);
    return label;
}

// The circle of radius 42 in a white ring: the picture, or a person icon.
class ProfileAvatarCircle final : public QWidget {
public:
    // Keeps only the pointer and reads the image at each paint, so the owner must keep the image
    // alive as long as this widget. UserScreen passes its own _avatar; while that is null, the
    // person icon is drawn.
    explicit ProfileAvatarCircle(const QImage* image)
        : _image(image)
    {
        // 92 less the 4 pixel ring on both sides leaves an inner circle 84 across, which is the
        // radius of 42.
        setFixedSize(92, 92);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(rect());
        const QRectF inner = QRectF(rect()).adjusted(4, 4, -4, -4);
        QPainterPath clip;
        clip.addEllipse(inner);
        p.fillPath(clip, QColor(255, 255, 255, 40));
        p.fillPath(clip, QColor(0xFF232A63));
        if (!_image->isNull()) {
            p.setClipPath(clip);
            // Scaled to cover the circle, not to fit inside it: a 200 x 100 picture becomes 168 x
            // 84 for the 84 x 84 box, and centring puts 42 pixels on either side outside the clip.
            // Fitting would leave bare strips above and below.
            const QSize scaled = _image->size().scaled(inner.size().toSize(), Qt::KeepAspectRatioByExpanding);
            p.drawImage(QRectF(inner.center() - QPointF(scaled.width() / 2.0, scaled.height() / 2.0), scaled), *_image);
        } else {
            GlyphIcon::paint(p, inner.adjusted(20, 20, -20, -20), Glyph::named(QStringLiteral("user")),
                GlyphStyle::fill, Qt::white);
        }
    }

private:
    const QImage* _image;
};

// The small pencil after the name, which opens the name editor.
class ProfilePencilButton final : public TapArea {
public:
    explicit ProfilePencilButton(std::function<void()> onTap)
        : TapArea(std::move(onTap))
    {
        setAccessibleName(QStringLiteral("Edit your name"));
        setFixedSize(24, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The glyph is inset by 3 pixels, but the whole 24 x 24 square answers the tap.
        GlyphIcon::paint(p, QRectF(3, 3, 18, 18), Glyph::named(QStringLiteral("pencil-simple")), GlyphStyle::regular,
            ColorUtils::withAlpha(Qt::white, 0.85));
    }
};

// The gradient band with rounded bottom corners and the faint watermark.
class ProfileHeaderBand final : public QWidget {
public:
    ProfileHeaderBand() { setAttribute(Qt::WA_TranslucentBackground); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(0xFF0A0F2E));
        gradient.setColorAt(0.5, QColor(0xFF232A63));
        gradient.setColorAt(1, QColor(0xFF6E4A86));
        QPainterPath band;
        const QRectF box(rect());
        // The box starts 28 pixels above the widget, as much as the corner radius, so the upper
        // rounded corners fall outside and only the lower two show.
        band.addRoundedRect(box.adjusted(0, -28, 0, 0), 28, 28);
        p.fillPath(band, gradient);
        p.setClipPath(band);
        QFont font = AppArabicTypography::_header(700, 96).font();
        p.setFont(font);
        p.setPen(QColor(255, 255, 255, qRound(255 * 0.07)));
        // The text box reaches 40 pixels past the right edge (340 wide from width - 300) and
        // starts 30 above the top, so the watermark can run off the band; the clip set above cuts
        // it along the rounded corners.
        p.drawText(QRectF(width() - 300, -30, 340, 160), Qt::AlignRight | Qt::AlignTop,
            QStringLiteral("حِسَاب"));
    }
};

// A row of the page's list: icon box, title over subtitle, chevron or spinner.
class AccountSettingsTile final : public TapArea {
public:
    // A busy tile hands TapArea an empty action, so it takes no taps and shows no hand cursor
    // while its spinner is painted. The flag is fixed for the tile's life: a change of state needs
    // a new tile, which _rebuild makes.
    AccountSettingsTile(const AppThemeColors& colors, const QString& icon, const QString& title,
        const QString& subtitle, bool destructive, bool busy, std::function<void()> onTap)
        : TapArea(busy ? std::function<void()>() : std::move(onTap))
        , _colors(colors)
        , _icon(icon)
        , _title(title)
        , _subtitle(subtitle)
        , _destructive(destructive)
        , _busy(busy)
    {
        setAccessibleName(title);
        setFixedHeight(74);
    }

    bool isBusy() const { return _busy; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QColor accent = _destructive ? _colors.error : _colors.primary;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Painting::roundedBox(p, QRectF(rect()), 18, _colors.backgroundCard);
        const QRectF iconBox(16, (height() - 42) / 2.0, 42, 42);
        Painting::roundedBox(p, iconBox, 13, ColorUtils::withAlpha(accent, 0.1));
        GlyphIcon::paint(p, iconBox.adjusted(10.5, 10.5, -10.5, -10.5), Glyph::named(_icon), GlyphStyle::regular, accent);
        // The text starts at 16 + 42 + 14 = 72, and the 52 taken off at the end keep it clear of
        // the trailing icon: in a tile 400 wide it gets 276 and ends at 348, 16 before the icon at
        // 364.
        const double textLeft = iconBox.right() + 14;
        const double textWidth = width() - textLeft - 52;
        p.setFont(AppTypography::_base(600, 15).font());
        p.setPen(_destructive ? _colors.error : _colors.textPrimary);
        p.drawText(QRectF(textLeft, 15, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter, _title);
        // The same font must measure and draw the subtitle, or the ellipsis would not fall at the
        // edge of the text box.
        const QFont subtitleFont = AppTypography::_base(400, 12.5).font();
        p.setFont(subtitleFont);
        p.setPen(_colors.textSecondary);
        p.drawText(QRectF(textLeft, 38, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(subtitleFont).elidedText(_subtitle, Qt::ElideRight, int(textWidth)));
        const QRectF trailing(width() - 36, (height() - 20) / 2.0, 20, 20);
        if (_busy)
            Painting::spinner(p, trailing, _colors.error, 2, 0.25);
        else
            GlyphIcon::paint(p, trailing, Glyph::named(QStringLiteral("caret-right")), GlyphStyle::regular,
                _colors.textTertiary);
    }

private:
    AppThemeColors _colors;
    QString _icon;
    QString _title;
    QString _subtitle;
    bool _destructive;
    bool _busy;
};

// "Signed In" / "Guest Mode".
class ProfileStatusChip final : public QWidget {
public:
    ProfileStatusChip(const QString& icon, const QString& text)
        : _icon(icon)
        , _text(text)
    {
        setAccessibleName(text);
        const QFontMetrics metrics(AppTypography::_base(600, 12).font());
        // The 44 extra pixels are 32 before the text, where the icon sits, and 12 after it. A text
        // 60 wide gives a chip of 104 and, in paintEvent, a text box of 66, so 6 pixels are spare.
        // This only holds while both places use the same font.
        setFixedSize(metrics.horizontalAdvance(text) + 44, 28);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Painting::roundedBox(p, QRectF(rect()), 14, QColor(255, 255, 255, 38), QColor(255, 255, 255, 60), 1);
        GlyphIcon::paint(p, QRectF(12, 7, 14, 14), Glyph::named(_icon), GlyphStyle::fill, Qt::white);
        p.setFont(AppTypography::_base(600, 12).font());
        p.setPen(Qt::white);
        p.drawText(QRectF(32, 0, width() - 38, height()), Qt::AlignVCenter | Qt::AlignLeft, _text);
    }

private:
    QString _icon;
    QString _text;
};

} // namespace

// A deletion clears the boxes named here and no others; preferences are wiped separately. A new
// box with account data has to be added to be cleared with the rest.
const QStringList UserScreen::deletedBoxes = {QStringLiteral("prayer_data"), QStringLiteral("achievements"),
    QStringLiteral("activity_tracker"), QStringLiteral("prayer_history")};

// Replaces both hooks at once: a member left empty in the argument falls back to its backend call,
// even if it was set before.
void UserScreen::setHooks(Hooks hooks) { userScreenHooks() = std::move(hooks); }

void UserScreen::resetHooksForTesting() { userScreenHooks() = Hooks {}; }

UserScreen::UserScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("UserScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _header = new ProfileHeaderBand;
    // _rebuild casts the band's layout back to a QVBoxLayout without a check, so this kind of
    // layout must be in place before the first call.
    new QVBoxLayout(_header);
    column->addWidget(_header);
    _list = new QWidget;
    _listLayout = new QVBoxLayout(_list);
    column->addWidget(_list, 1);
    // Drawn straight away as a guest page, because _loadAccount has to wait for an answer before
    // it fills the members.
    _rebuild();
    detached(_loadAccount(), QStringLiteral("account page load"));
    if (BackendClient::isInitialized()) {
        _subscription = BackendClient::instance().auth().onAuthStateChange(this, [this](const AuthState& state) {
            // A sign-out elsewhere leaves the page as a guest.
            if (state.event == AuthChangeEvent::signedOut)
                _user.reset();
            // _loadAccount assigns _user only when somebody is signed in and does not clear it
            // otherwise, so the reset above has to come first.
            detached(_loadAccount(), QStringLiteral("account page reload"));
        });
    }
}

// If the backend was not initialised, the connection is still empty; disconnect then returns false
// and changes nothing.
UserScreen::~UserScreen() { disconnect(_subscription); }

QCoro::Task<> UserScreen::_loadAccount()
{
    QPointer<UserScreen> self(this);
    std::optional<AuthUser> user;
    if (BackendClient::isInitialized())
        user = BackendClient::instance().auth().currentUser();
    const bool founding = co_await UserProfileService::isFoundingMember();
    if (!self)
        co_return;
    if (user) {
        _user = user;
        _displayName = AccountFlow::displayName(user->userMetadata);
        const std::optional<QString> avatar = AccountFlow::avatarUrl(user->userMetadata);
        // An unchanged address keeps the picture already held, so repeated auth events do not
        // fetch it again. For a new address the old picture is dropped and the person icon shows
        // until _loadAvatar finishes. _avatarUrl must be set before that call, which compares
        // against it.
        if (avatar != _avatarUrl) {
            _avatarUrl = avatar;
            _avatar = QImage();
            if (_avatarUrl)
                detached(_loadAvatar(QUrl(*_avatarUrl)), QStringLiteral("account avatar"));
        }
    }
    _foundingMember = founding;
    _rebuild();
}

QCoro::Task<> UserScreen::_loadAvatar(QUrl url)
{
    QPointer<UserScreen> self(this);
    const std::optional<QImage> image = co_await NetworkImageCache::instance().load(url);
    // The address may have changed during the load: if A is still loading when B becomes current,
    // the late A is dropped instead of covering B. A load without a result leaves the person icon
    // in place.
    if (!self || !image || _avatarUrl != url.toString())
        co_return;
    _avatar = *image;
    _rebuild();
}

// saveName compares an entry with this text too, so the fallback counts as the current name while
// none is known.
QString UserScreen::shownName() const { return _displayName.value_or(QStringLiteral("Guest User")); }

QString UserScreen::emailLine() const
{
    if (_user && _user->email)
        return *_user->email;
    return QStringLiteral("Sign in to sync your data");
}

QString UserScreen::statusChip() const { return _user ? QStringLiteral("Signed In") : QStringLiteral("Guest Mode"); }

bool UserScreen::hasDangerZone() const { return _user.has_value(); }

// Remakes everything inside the band and the list from the members. No pointer to a widget made
// here may be kept across a call, since the next one deletes it.
void UserScreen::_rebuild()
{
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    // The header's children are made anew; the band itself stays.
    auto* headerLayout = static_cast<QVBoxLayout*>(_header->layout());
    // takeAt hands over the item, but a layout does not own its widgets, so both are deleted. A
    // stretch has no widget, and deleting the null pointer does nothing.
    while (QLayoutItem* item = headerLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    headerLayout->setContentsMargins(20, 16, 20, 24);
    headerLayout->setSpacing(8);

    // Rows are widgets with a layout of their own. If a bare nested layout were added instead, the
    // loop above would delete it and leave its labels behind as children of the band.
    auto* top = new QWidget;
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->addWidget(AppHeaderBand::backButton([this] {
        // Looked up at the moment of the tap; with no navigator, or no page to return to, the
        // button does nothing.
        if (Navigator* navigator = Navigator::of(this); navigator && navigator->canPop())
            navigator->pop();
    }));
    topRow->addWidget(userText(QStringLiteral("Profile"), AppTypography::_base(600, 18), Qt::white));
    topRow->addStretch();
    headerLayout->addWidget(top);

    auto* avatar = new ProfileAvatarCircle(&_avatar);
    headerLayout->addWidget(avatar, 0, Qt::AlignHCenter);

    auto* nameRow = new QWidget;
    auto* nameLayout = new QHBoxLayout(nameRow);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    nameLayout->setSpacing(6);
    nameLayout->addStretch();
    auto* name = userText(shownName(), AppTypography::_base(700, 22), Qt::white);
    name->setObjectName(QStringLiteral("profileName"));
    nameLayout->addWidget(name);
    // Renaming updates the signed-in account, so a guest gets no pencil.
    if (_user) {
        nameLayout->addWidget(new ProfilePencilButton([this] { detached(editName(), QStringLiteral("name editor")); }));
    }
    nameLayout->addStretch();
    headerLayout->addWidget(nameRow);
    if (_foundingMember)
        headerLayout->addWidget(new FoundingMemberBadge(10, false), 0, Qt::AlignHCenter);
    auto* email = userText(emailLine(), AppTypography::_base(400, 14), QColor(255, 255, 255, 200));
    email->setObjectName(QStringLiteral("profileEmail"));
    headerLayout->addWidget(email, 0, Qt::AlignHCenter);
    headerLayout->addWidget(new ProfileStatusChip(_user ? QStringLiteral("seal-check") : QStringLiteral("user"),
                                statusChip()),
        0, Qt::AlignHCenter);

    while (QLayoutItem* item = _listLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QMarginsF insets = centeredInsets(this);
    _listLayout->setContentsMargins(insets.toMargins());
    _listLayout->setSpacing(12);
    // The same condition as hasDangerZone(); the two must agree. For a guest the list stays empty
    // apart from the stretch.
    if (_user) {
        auto* label = new QWidget;
        auto* labelRow = new QHBoxLayout(label);
        labelRow->setContentsMargins(0, 0, 0, 0);
        labelRow->setSpacing(8);
        labelRow->addWidget(userText(QStringLiteral("Danger Zone"), AppTypography::_base(600, 16), colors.textPrimary));
        labelRow->addWidget(userText(QStringLiteral("تحذير"), AppArabicTypography::_header(600, 14),
            ColorUtils::withAlpha(colors.textTertiary, 0.8)));
        labelRow->addStretch();
        _listLayout->addWidget(label);
        // The tile copies _signingOut, so signOut has to rebuild after each change of the flag to
        // switch between chevron and spinner. The delete tile depends on _deleting in the same
        // way.
        _listLayout->addWidget(new AccountSettingsTile(colors, QStringLiteral("sign-out"), QStringLiteral("Sign Out"),
            QStringLiteral("Sign out from your account"), true, _signingOut,
            [this] { detached(signOut(), QStringLiteral("account sign-out")); }));
        _listLayout->addWidget(new AccountSettingsTile(colors, QStringLiteral("trash"), QStringLiteral("Delete Account"),
            QStringLiteral("Permanently delete your account and data"), true, _deleting,
            [this] { detached(deleteAccount(), QStringLiteral("account deletion")); }));
    }
    _listLayout->addStretch();
    update();
}

QCoro::Task<> UserScreen::editName()
{
    QPointer<UserScreen> self(this);
    // The prompt starts with the known name or with nothing, not with shownName(), so the guest
    // text does not end up in the field to be erased.
    const std::optional<QString> entered = co_await askForText(this, QStringLiteral("Edit your name"),
        _displayName.value_or(QString()), QStringLiteral("Your name"), QStringLiteral("Save"));
    if (!entered || !self)
        co_return;
    co_await saveName(*entered);
}

// Checks the entry, stores it as full_name in the account and only then changes the page. A
// refused update throws to the handler, so the old name stays on screen and a toast explains why.
// An empty entry gets a toast too, an unchanged one ends silently.
QCoro::Task<> UserScreen::saveName(QString entered)
{
    QPointer<UserScreen> self(this);
    const QColor error = ThemeProvider::of(this)->colors().error;
    const AccountFlow::NameEdit edit = AccountFlow::nameEdit(entered, shownName());
    if (edit == AccountFlow::NameEdit::empty) {
        ToastService::show(this, QStringLiteral("Name can't be empty."), error);
        co_return;
    }
    if (edit == AccountFlow::NameEdit::unchanged)
        co_return;
    const QString name = entered.trimmed();
    try {
        nlohmann::json data = {{"full_name", name.toStdString()}};
        const AuthUser updated = co_await BackendClient::instance().auth().updateUser(std::move(data));
        // Not awaited: the account already holds the new name, so the page need not wait for the
        // copy in profiles. The id comes from the answer to updateUser, as _user may have been
        // reset during the wait.
        detached(callSyncOwnDisplayName(name, updated.id), QStringLiteral("display name copy"));
        if (self) {
            _displayName = name;
            _rebuild();
        }
    } catch (...) {
        if (self)
            ToastService::show(this, QStringLiteral("Could not update your name. Please try again."), error);
    }
}

QCoro::Task<> UserScreen::signOut()
{
    // The flag goes up before the first wait, so a second call made while the request is running
    // ends here.
    if (_signingOut)
        co_return;
    QPointer<UserScreen> self(this);
    _signingOut = true;
    _rebuild();
    try {
        const QList<ConnectionKind> kinds = co_await Connectivity::instance().checkConnectivity();
        // Thrown inside the try so that being offline takes the same route as a failed request:
        // the handler shows a message and the flag is cleared afterwards.
        if (kinds.contains(ConnectionKind::none))
            throw AccountError(AuthService::noConnectionMessage);
        co_await BackendClient::instance().auth().signOut();
        if (self)
            PhoneRoutes::replaceAll(this, AccountScreens::login);
    } catch (...) {
        if (self)
            SnackBar::show(this, AccountFlow::signOutFailureMessage(GuardedZone::describe(std::current_exception())));
    }
    // Reached after success and failure alike, so a page that is still there gets its tile back.
    // self is tested anew because the page may have gone during the request.
    if (self) {
        _signingOut = false;
        _rebuild();
    }
}

// Asks twice, checks that the same account is still signed in, then runs _deleteEverything.
// _deleting goes up only after both questions, so the spinner covers the work and not the dialogs.
QCoro::Task<> UserScreen::deleteAccount()
{
    if (_deleting)
        co_return;
    QPointer<UserScreen> self(this);
    // Reads the session afresh on each call and captures nothing of the page, so the answers from
    // before and after the dialogs can be compared.
    const auto signedInUserId = [] {
        std::optional<AuthUser> user;
        if (BackendClient::isInitialized())
            user = BackendClient::instance().auth().currentUser();
        return user ? std::optional<QString>(user->id) : std::nullopt;
    };
    // Empty when nobody is signed in, in which case the comparison after the dialogs is skipped.
    const std::optional<QString> askedBy = signedInUserId();
    const bool first = co_await AppDialog::confirm(this, QStringLiteral("Delete Account?"),
        QStringLiteral("This will permanently delete your account and all associated data including prayer history, "
                       "streaks, achievements, buddy links and family memberships. This action cannot be undone."),
        QStringLiteral("Delete"), QStringLiteral("Cancel"), true);
    if (!first || !self)
        co_return;
    const bool second = co_await AppDialog::confirm(this, QStringLiteral("Are you absolutely sure?"),
        QStringLiteral("All your data will be permanently removed. You will need to create a new account to use the "
                       "app again."),
        QStringLiteral("Delete Forever"), QStringLiteral("Keep Account"), true);
    if (!second || !self)
        co_return;
    // The session may have ended while the dialogs were open: without it no
    // request can be filed, so nothing local is deleted either.
    if (askedBy && signedInUserId() != askedBy) {
        // Covers two cases: an ended session gives an empty id, and a switch from account A to B
        // gives a different one. Without the stop, the second would delete B on the strength of
        // A's answers.
        SnackBar::show(this, QString::fromLatin1(deleteSignedOutMessage), ThemeProvider::of(this)->colors().error);
        co_return;
    }
    _deleting = true;
    _rebuild();
    try {
        co_await _deleteEverything();
        if (self)
            PhoneRoutes::replaceAll(this, AccountScreens::login);
    } catch (...) {
        if (self)
            SnackBar::show(this,
                QStringLiteral("Failed to delete account: ") + GuardedZone::describe(std::current_exception()),
                ThemeProvider::of(this)->colors().error);
    }
    if (self) {
        _deleting = false;
        _rebuild();
    }
}

// The order matters. Being offline throws before anything has changed; the request and the
// clean-up need the session, so sign-out comes last; local data goes in between. Of the class it
// uses static members only, so it needs no guard pointer across its waits.
QCoro::Task<> UserScreen::_deleteEverything()
{
    const QList<ConnectionKind> kinds = co_await Connectivity::instance().checkConnectivity();
    if (kinds.contains(ConnectionKind::none))
        throw AccountError(deleteOfflineMessage);
    std::optional<AuthUser> user;
    if (BackendClient::isInitialized())
        user = BackendClient::instance().auth().currentUser();
    if (user) {
        // Without the filed request the account would never be removed: a
        // refused insert stops here, before anything local is deleted.
        nlohmann::json row = AccountFlow::deletionRequest(*user, AppClock::now());
        co_await BackendClient::instance().from(QStringLiteral("deletion_requests")).insert(std::move(row)).execute();
        try {
            // A failure is only logged: the request is already filed, and stopping here would
            // leave the local data in place.
            co_await callDeleteAllMyData();
        } catch (...) {
            consolePrint(QStringLiteral("Buddy/Family cleanup during account deletion failed: ")
                + GuardedZone::describe(std::current_exception()));
        }
    }
    // Reached only when the request was accepted or nobody is signed in.
    Preferences::instance().clear();
    for (const QString& name : deletedBoxes) {
        try {
            // Each box has its own try, so one that fails is logged and those after it are still
            // cleared.
            BoxStore::instance().box(name).clear();
        } catch (...) {
            consolePrint(QStringLiteral("Box %1 not cleared: ").arg(name) + GuardedZone::describe(std::current_exception()));
        }
    }
    if (BackendClient::isInitialized())
        co_await BackendClient::instance().auth().signOut();
}

void UserScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The background colour is read at each paint, whereas the tiles keep the copy handed to them
    // by the last _rebuild.
    p.fillRect(rect(), ThemeProvider::of(this)->colors().background);
}
