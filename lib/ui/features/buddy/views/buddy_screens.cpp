/*
 * Shows the user's buddies as cards, with pages for creating an invite code and for accepting one.
 * The list screen redraws from its view model's notifications; cards read and store nicknames and
 * phone numbers through the repository themselves, while a removal goes through a callback to the
 * view model, which then reloads. Returning from the invite or accept page reloads the list too.
 * Button presses start coroutines through detached, and these check a QPointer after waiting,
 * since the widget may have been destroyed meanwhile.
 */
#include "ui/features/buddy/views/buddy_screens.h"

#include "app/service_locator.h"
#include "data/repositories/social_backend.h"
#include "data/services/contact_picker.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "engine/route.h"
#include "platform/backend/backend_client.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_card.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/app_empty_state.h"
#include "ui/core/widgets/app_icon_button.h"
#include "ui/core/widgets/app_list_tile.h"
#include "ui/core/widgets/app_screen.h"
#include "ui/core/widgets/max_width_body.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/text_prompt.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/buddy/view_models/buddy_view_model.h"
#include "ui/features/buddy/views/social_views.h"
#include "ui/features/contacts/views/contact_action_buttons.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

std::shared_ptr<BuddyRepository> buddyRepositoryOr(std::shared_ptr<BuddyRepository> repository)
{
    return repository ? std::move(repository) : sl.get<BuddyRepository>();
}

// Coroutines take their inputs by value: a capturing lambda's captures die with
// the std::function that holds it, which may go while the call is suspended.
QCoro::Task<> buddyRevoke(QPointer<BuddyViewModel> model, QString linkId)
{
    // The model can be gone before the call starts; once running, revokeLink guards itself in the
    // same way.
    if (model)
        co_await model->revokeLink(linkId);
}

QCoro::Task<QString> buddyInviteToken(std::shared_ptr<BuddyRepository> repository)
{
    const BuddyInvite invite = co_await repository->createInvite();
    co_return invite.token;
}

} // namespace

// The repository must not be null, since the body reads from it at once. The prayer is kept only
// on the highlighted card; the others get the general reminder as their message.
BuddyLinkCard::BuddyLinkCard(BuddyLink link, std::shared_ptr<BuddyRepository> repository, RemoveAction remove,
    bool highlighted, std::optional<QString> highlightedPrayer, QWidget* parent)
    : QWidget(parent)
    , _link(std::move(link))
    , _repository(std::move(repository))
    , _remove(std::move(remove))
    , _highlighted(highlighted)
    , _highlightedPrayer(highlighted ? std::move(highlightedPrayer) : std::nullopt)
{
    setAccessibleName(QStringLiteral("Buddy card"));
    try {
        // Read one after the other: if the phone number throws, the nickname already read is kept.
        _nickname = _repository->getNickname(_link);
        _phone = _repository->getPhoneNumber(_link);
    } catch (const std::exception&) {
        // Labels stay absent when the store cannot give them.
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Written as this->remove() because the constructor's parameter of the same name hides the
    // method.
    auto* removeButton = new AppIconButton(Glyph::named(QStringLiteral("link-break")), QStringLiteral("Remove buddy"),
        [this] { detached(this->remove(), QStringLiteral("buddy removal")); });
    _tile = new AppListTile(QString(), QString(), SocialViews::themedIcon(QStringLiteral("handshake"), &AppThemeColors::primary),
        removeButton, [this] { detached(rename(), QStringLiteral("buddy rename")); });
    column->addWidget(_tile);
    // The buttons get callbacks and not values, so a rename, a display name that arrives later or
    // a newly picked number is used without rebuilding them.
    _contacts = new ContactActionButtons([this] { return phoneNumber(); }, [this] { return messageText(); });
    column->addWidget(_contacts);
    auto* card = new AppCard(content, AppCardVariant::surface);
    card->setPadding(QMargins(12, 8, 12, 12));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new HighlightFrame(card, _highlighted));
    // Needs the tile created above. It shows the nickname or "Buddy" at once; the display name
    // follows when its request finishes and refreshes the texts again.
    _refreshTexts();
    detached(_loadDisplayName(), QStringLiteral("buddy display name"));
}

QString BuddyLinkCard::shownName() const { return SocialTexts::shownName(_nickname, _displayName, QStringLiteral("Buddy")); }

QString BuddyLinkCard::messageText() const
{
    return SocialTexts::messageText(_nickname, _displayName, _highlightedPrayer, AppClock::now().date());
}

void BuddyLinkCard::_refreshTexts()
{
    _tile->titleLabel()->setText(shownName());
    _tile->subtitleLabel()->setText(
        QStringLiteral("Linked ") + SocialTexts::linkDate(_link.createdAt) + QStringLiteral(" \u00B7 tap to rename"));
}

QCoro::Task<> BuddyLinkCard::_loadDisplayName()
{
    QPointer<BuddyLinkCard> self(this);
    std::shared_ptr<BuddyRepository> repository = _repository;
    const std::optional<QString> name = co_await repository->getBuddyDisplayName(_link);
    if (!self)
        co_return;
    // A nickname still wins in shownName, so on a renamed card this changes nothing visible. If
    // the request throws, this is not reached and the earlier label stays.
    _displayName = name;
    _refreshTexts();
}

QCoro::Task<std::optional<QString>> BuddyLinkCard::phoneNumber()
{
    QPointer<BuddyLinkCard> self(this);
    std::shared_ptr<BuddyRepository> repository = _repository;
    // The callback holds its own copies of the link and repository, so a picked number can still
    // be stored if the card is destroyed while the user is choosing.
    const BuddyLink link = _link;
    const std::optional<QString> number = co_await phoneNumberOnDemand(_phone, [repository, link](const QString& picked) {
        repository->setPhoneNumber(link, picked);
    });
    // Remembered for the next call, which passes it in as the known number. A result without a
    // number leaves the old value alone.
    if (self && number)
        _phone = number;
    co_return number;
}

QCoro::Task<> BuddyLinkCard::rename()
{
    QPointer<BuddyLinkCard> self(this);
    const QString title = QStringLiteral("Name this buddy");
    const QString hint = QStringLiteral("e.g. Tamrel");
    const std::optional<QString> entered = co_await SocialViews::askNickname(this, title, _nickname, hint);
    // No value changes nothing, whereas an empty string is a real answer that clears the nickname.
    if (!entered || !self)
        co_return;
    // Stored before it is shown, so a failing store leaves the old label. An empty entry is stored
    // as "" but held as no value, and the card falls back to the display name.
    _repository->setNickname(_link, *entered);
    _nickname = entered->isEmpty() ? std::nullopt : entered;
    _refreshTexts();
}

QCoro::Task<> BuddyLinkCard::remove()
{
    // Stops a second press from opening another dialog or sending another request while one is
    // pending. Each later exit with the card still alive must reset the flag, or the button would
    // stay dead.
    if (_removing)
        co_return;
    _removing = true;
    QPointer<BuddyLinkCard> self(this);
    const bool confirmed = co_await AppDialog::confirm(this, QStringLiteral("Remove this buddy?"),
        QStringLiteral("You'll stop sharing prayer nudges with each other. This can't be undone - you'd need a new "
                       "invite to reconnect."),
        QStringLiteral("Remove"), QStringLiteral("Cancel"), true);
    if (!self)
        co_return;
    if (!confirmed || !_remove) {
        _removing = false;
        co_return;
    }
    // Taken before the wait: a rebuild meanwhile unparents the card, and window() would then
    // return the card itself, or the card may be destroyed altogether.
    QPointer<QWidget> context(window());
    try {
        co_await _remove(_link.id);
    } catch (const std::exception&) {
        // A failed removal would otherwise escape as a fatal error; the list stays as it was.
        if (context)
            SnackBar::show(context, QString::fromLatin1(SocialBackend::genericFailure));
    }
    // After a successful removal the reload has usually scheduled this card for deletion, so it
    // may no longer exist here.
    if (self)
        _removing = false;
}

// The repository is resolved once, so the view model, the cards and the pages opened from here
// share the same one.
BuddyScreen::BuddyScreen(std::optional<QString> highlightLinkId, std::optional<QString> prayerName,
    std::shared_ptr<BuddyRepository> repository, QWidget* parent)
    : QWidget(parent)
    , _repository(buddyRepositoryOr(std::move(repository)))
    , _model(new BuddyViewModel(_repository))
    , _highlightLinkId(std::move(highlightLinkId))
    , _prayerName(std::move(prayerName))
{
    setObjectName(QStringLiteral("BuddyScreen"));
    _model->setParent(this);
    auto* bodyWidget = new QWidget;
    _body = new QVBoxLayout(bodyWidget);
    _body->setContentsMargins(0, 0, 0, 0);
    _enterCode = new AppIconButton(Glyph::named(QStringLiteral("qr-code")), QStringLiteral("Enter an invite code"),
        [this] { detached(openAccept(), QStringLiteral("buddy accept page")); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppScreen(QStringLiteral("Spiritual Buddy"), bodyWidget, {_enterCode}));
    // Connected before the load starts, because the notification at its end is what replaces the
    // loading view.
    connect(_model, &ChangeNotifier::changed, this, [this] { _rebuild(); });
    _rebuild();
    detached(_model->load(), QStringLiteral("buddy list"));
    // A sign-in started from this page (its session arrives later) or a sign-out elsewhere.
    if (BackendClient::isInitialized()) {
        // The lambda remembers whether someone was signed in and ignores events that leave this
        // unchanged. Starting from false, a session that arrives flips it to true, redraws and
        // reloads; further events with the user still signed in do nothing.
        BackendClient::instance().auth().onAuthStateChange(this, [this, signedIn = SocialBackend::viewerId().has_value()](
                                                                      const AuthState&) mutable {
            if (SocialBackend::viewerId().has_value() == signedIn)
                return;
            signedIn = !signedIn;
            _rebuild();
            detached(_model->load(), QStringLiteral("buddy list"));
        });
    }
}

BuddyScreen::~BuddyScreen()
{
    // Cards taken out of the list by a rebuild have no parent to delete them.
    for (const QPointer<BuddyLinkCard>& card : std::as_const(_cards)) {
        // Cards with a parent are deleted by that parent, so only the loose ones are deleted here.
        // A card already destroyed reads as null through its QPointer.
        if (card && !card->parent())
            delete card.data();
    }
}

// Follows the order of the view model's links, since the hash has none, and skips a link whose
// card has not been built yet.
QList<BuddyLinkCard*> BuddyScreen::cards() const
{
    QList<BuddyLinkCard*> out;
    for (const BuddyLink& link : _model->links()) {
        if (BuddyLinkCard* card = _cards.value(link.id))
            out << card;
    }
    return out;
}

void BuddyScreen::_rebuild()
{
    // Cards outlive a rebuild so that their labels load once.
    for (const QPointer<BuddyLinkCard>& card : std::as_const(_cards)) {
        if (card)
            card->setParent(nullptr);
    }
    // Must come after the cards are unparented: cards still inside the old list would share its
    // fate.
    retireLayoutItems(_body);
    // Stays null unless the list of cards is built below, so it does not point at a retired scroll
    // area.
    _list = nullptr;
    const QList<BuddyLink> links = _model->links();
    const bool signedIn = SocialBackend::viewerId().has_value();
    _enterCode->setVisible(signedIn);
    // The order of the cases matters: a signed-out user gets the sign-in page even while a load is
    // running, and a reload shows the loading view although the old links are still held. In both
    // cases the cards wait in the hash without a parent.
    if (!signedIn) {
        _body->addWidget(SocialViews::signInRequired(QStringLiteral("Spiritual Buddy"),
            QStringLiteral("Sign in to link a Spiritual Buddy.")));
    } else if (_model->isLoading()) {
        _body->addWidget(new AppLoadingView);
    } else if (!links.isEmpty()) {
        QVBoxLayout* column = nullptr;
        _list = SocialViews::scrollingColumn(&column);
        // Collects the cards of the current links. With cards A and B and links B and C, B is
        // reused, C is created and A is deleted.
        QHash<QString, QPointer<BuddyLinkCard>> kept;
        for (const BuddyLink& link : links) {
            BuddyLinkCard* card = _cards.value(link.id);
            if (!card) {
                // False for each link when no highlight was requested, as an empty optional equals
                // no string.
                const bool highlighted = _highlightLinkId == link.id;
                card = new BuddyLinkCard(link, _repository,
                    [model = QPointer<BuddyViewModel>(_model)](QString id) { return buddyRevoke(model, id); },
                    highlighted, _prayerName);
            }
            kept.insert(link.id, card);
            column->addWidget(card);
        }
        // Deleted later and not at once, because this rebuild can run inside the card's own
        // removal: its callback revokes the link, which reloads and notifies this screen.
        for (auto it = _cards.begin(); it != _cards.end(); ++it) {
            if (!kept.contains(it.key()) && it.value())
                it.value()->deleteLater();
        }
        _cards = kept;
        auto* another = new AppButton(QStringLiteral("Invite Another Buddy"),
            [this] { detached(openInvite(), QStringLiteral("buddy invite page")); });
        another->setVariant(AppButtonVariant::secondary);
        another->setFullWidth(true);
        column->addWidget(another);
        column->addStretch();
        _body->addWidget(_list);
        // Scrolls once, at the first rebuild that holds the highlighted card, so that later
        // reloads do not pull the user back to it.
        if (!_highlightDone && _highlightLinkId && _cards.contains(*_highlightLinkId)) {
            _highlightDone = true;
            // Waits for the event loop, because the new column has not been laid out yet. With the
            // list as context, the timer is dropped if another rebuild destroys that list first.
            QTimer::singleShot(0, _list, [area = QPointer<QScrollArea>(_list), card = _cards.value(*_highlightLinkId)] {
                SocialViews::scrollToCard(area, card);
            });
        }
    } else {
        auto* invite = new AppButton(QStringLiteral("Invite a Buddy"),
            [this] { detached(openInvite(), QStringLiteral("buddy invite page")); });
        _body->addWidget(new AppEmptyState(QStringLiteral("No buddy yet"),
            QStringLiteral("Link with someone you trust to share gentle prayer nudges with each other."),
            Glyph::named(QStringLiteral("handshake")), invite));
    }
}

// Takes over the page: without a navigator to show it, the page is deleted here, as nothing else
// owns it.
QCoro::Task<> BuddyScreen::_openAndReload(QWidget* page, QString name)
{
    QPointer<BuddyScreen> self(this);
    Navigator* navigator = Navigator::of(this);
    if (!navigator) {
        delete page;
        co_return;
    }
    Route* route = Route::page(page, {name, {}});
    co_await navigator->push(route);
    // Reloads whenever the push finishes, whatever happened on the page, so a newly accepted link
    // appears in the list.
    if (self)
        co_await _model->load();
}

QCoro::Task<> BuddyScreen::openInvite()
{
    QWidget* page = BuddyInviteScreen::create(_repository);
    const QString name = QStringLiteral("BuddyInviteScreen");
    co_await _openAndReload(page, name);
}

QCoro::Task<> BuddyScreen::openAccept()
{
    QWidget* page = new BuddyAcceptScreen(_repository);
    const QString name = QStringLiteral("BuddyAcceptScreen");
    co_await _openAndReload(page, name);
}

InviteCodeScreen* BuddyInviteScreen::create(std::shared_ptr<BuddyRepository> repository)
{
    // Resolved here so that the callback below holds a real repository. Each code request copies
    // that pointer into its own coroutine, which keeps it valid if the screen closes first.
    repository = buddyRepositoryOr(std::move(repository));
    InviteCodeScreen::Texts texts {
        QStringLiteral("Invite a Buddy"),
        QStringLiteral("Generate a code to share with the person you want as your Spiritual Buddy. You'll each get a "
                       "gentle nudge if the other hasn't logged a prayer as its time runs out."),
        QStringLiteral("Share this code with your buddy. It expires in 7 days."),
        &SocialTexts::buddyShareMessage,
    };
    auto* screen = new InviteCodeScreen(std::move(texts), [repository] { return buddyInviteToken(repository); });
    screen->setObjectName(QStringLiteral("BuddyInviteScreen"));
    return screen;
}

BuddyAcceptScreen::BuddyAcceptScreen(std::shared_ptr<BuddyRepository> repository, QWidget* parent)
    : QWidget(parent)
    , _repository(buddyRepositoryOr(std::move(repository)))
{
    setObjectName(QStringLiteral("BuddyAcceptScreen"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(16);
    auto* intro = SocialViews::text(QStringLiteral("Enter the code your buddy shared with you."),
        AppTypography::bodyMedium(), QColor());
    column->addWidget(intro);
    _field = new QLineEdit;
    _field->setPlaceholderText(QStringLiteral("Invite code"));
    _field->setAccessibleName(QStringLiteral("Invite code"));
    _field->setMinimumHeight(48);
    // The intro is created with an invalid color and gets its real one here. The function is also
    // called directly once, so the page has its colors from the start.
    const auto applyTheme = [this, intro] {
        const AppThemeColors colors = ThemeProvider::of(this)->colors();
        StyledText::apply(intro, AppTypography::bodyMedium(), colors.textSecondary);
        _field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 12px; padding: 0 12px; "
                                             "color: %2; background: transparent; }")
                                  .arg(colors.textTertiary.name(), colors.textPrimary.name()));
    };
    new ThemeBinding(this, applyTheme);
    applyTheme();
    connect(_field, &QLineEdit::returnPressed, this, [this] { detached(accept(), QStringLiteral("buddy accept")); });
    column->addWidget(_field);
    _accept = new AppButton(QStringLiteral("Accept Invite"));
    _accept->setFullWidth(true);
    column->addWidget(_accept);
    _blocked = SocialViews::text(QString(), AppTypography::bodySmall(), QColor());
    _blocked->setObjectName(QStringLiteral("acceptBlocked"));
    _blocked->setAlignment(Qt::AlignHCenter);
    const auto applyBlockedTheme = [this] {
        StyledText::apply(_blocked, AppTypography::bodySmall(), ThemeProvider::of(this)->colors().textSecondary);
    };
    new ThemeBinding(_blocked, applyBlockedTheme);
    applyBlockedTheme();
    column->addWidget(_blocked);
    column->addStretch();
    connect(_field, &QLineEdit::textChanged, this, [this] { _refreshAccept(); });
    // Comes after the button and the blocked line exist, since it sets both, and gives the still
    // empty field its initial disabled button.
    _refreshAccept();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppScreen(QStringLiteral("Enter Invite Code"), new MaxWidthBody(body)));
}

namespace {

QString buddyAccountBlockedReason()
{
    return SocialViews::accountBlockedReason(QStringLiteral("Spiritual Buddy"), QStringLiteral("Sign in to accept an invite."));
}

} // namespace

// An empty result means the invite can be accepted. Account reasons come before the empty field,
// and a code of only spaces counts as empty.
QString BuddyAcceptScreen::blockedReason() const
{
    const QString account = buddyAccountBlockedReason();
    if (!account.isEmpty())
        return account;
    return _field->text().trimmed().isEmpty() ? QStringLiteral("Enter the code your buddy shared.") : QString();
}

void BuddyAcceptScreen::_refreshAccept()
{
    const QString blocked = blockedReason();
    // An empty function is what disables the button. This runs again at each text change, so the
    // first typed character enables it unless the account is blocked.
    _accept->setOnPressed(blocked.isEmpty() ? std::function<void()>([this] { detached(accept(), QStringLiteral("buddy accept")); })
                                            : std::function<void()>());
    // The tooltip carries either reason, while the line below the button shows only the account's.
    _accept->setToolTip(blocked);
    // The account gets a line of its own; an empty field speaks for itself.
    const QString account = buddyAccountBlockedReason();
    _blocked->setText(account);
    _blocked->setVisible(!account.isEmpty());
}

void BuddyAcceptScreen::_setBusy(bool busy)
{
    // The flag is needed besides the loading look of the button, because Enter in the field calls
    // accept without going through the button.
    _busy = busy;
    _accept->setLoading(busy);
}

QCoro::Task<> BuddyAcceptScreen::accept()
{
    const QString code = _field->text().trimmed();
    // Returns silently for an empty code or while a request runs. The code is therefore not empty
    // below, and blockedReason can only report the account.
    if (code.isEmpty() || _busy)
        co_return;
    // Enter in the field reaches here even while the button is disabled: say why, once.
    if (const QString blocked = blockedReason(); !blocked.isEmpty()) {
        SnackBar::show(this, blocked);
        co_return;
    }
    QPointer<BuddyAcceptScreen> self(this);
    std::shared_ptr<BuddyRepository> repository = _repository;
    _setBusy(true);
    // Kept beyond the catch, so that one check of the page covers both outcomes before any widget
    // is touched.
    std::exception_ptr failure;
    try {
        // The name goes first: if syncing it fails, the code is not submitted. After acceptance
        // the throttle is cleared before the schedule sync starts; that sync is not awaited, so it
        // neither delays closing the page nor counts as a failed acceptance.
        co_await repository->syncOwnDisplayName();
        co_await repository->acceptInvite(code);
        repository->clearScheduleSyncThrottle();
        detached(repository->syncPrayerSchedule(), QStringLiteral("buddy schedule"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // The page stays open with the code still in the field, and clearing the busy flag allows
        // another try.
        SnackBar::show(this, SocialTexts::acceptErrorText(failure));
        _setBusy(false);
        co_return;
    }
    _setBusy(false);
    // The message is shown on the navigator, because popping takes this page away. The pointer is
    // fetched before the pop, and nothing after it uses this page; without a navigator neither the
    // pop nor the message happens.
    QPointer<QWidget> overlayContext(Navigator::of(this));
    if (Navigator* navigator = Navigator::of(this))
        navigator->pop();
    if (overlayContext)
        SnackBar::show(overlayContext, QStringLiteral("You're linked! Welcome to your Spiritual Buddy."));
}
