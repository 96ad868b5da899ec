/*
 * Draws the Family Circle pages: the list of families, one family's dashboard with a card per
 * member, and the invite page. The list and the dashboard each own a view model whose changed
 * signal runs _rebuild, which replaces the old widgets with new ones made from the model's current
 * state. User actions are coroutines started through detached; those that use their widget after a
 * co_await hold a QPointer to it, because a page or card can be destroyed while they wait. Closing
 * a dashboard opened from the list reloads the list, so a rename or a departure shows there too.
 */
#include "ui/features/family/views/family_screens.h"

#include "app/service_locator.h"
#include "data/repositories/social_backend.h"
#include "data/services/contact_label_store.h"
#include "data/services/contact_picker.h"
#include "domain/models/prayer_names.h"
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
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/text_prompt.h"
#include "ui/features/buddy/view_models/buddy_view_model.h"
#include "ui/features/buddy/views/social_views.h"
#include "ui/features/contacts/views/contact_action_buttons.h"
#include "ui/features/family/view_models/family_view_model.h"
#include "utils/prayer_utils.h"

#include <QLabel>
#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A repository handed in wins; null falls back to the one registered in the service locator.
std::shared_ptr<FamilyRepository> familyRepositoryOr(std::shared_ptr<FamilyRepository> repository)
{
    return repository ? std::move(repository) : sl.get<FamilyRepository>();
}


// Both parameters are taken by value, so the coroutine frame keeps them alive during the await
// even if the calling closure is gone.
QCoro::Task<QString> familyInviteToken(std::shared_ptr<FamilyRepository> repository, QString familyId)
{
    const FamilyInvite invite = co_await repository->createInvite(familyId);
    co_return invite.token;
}

// Opens `page` above `from`; answers once it has closed.
QCoro::Task<> familyPushPage(QWidget* from, QWidget* page, QString name)
{
    Navigator* navigator = Navigator::of(from);
    if (!navigator) {
        // No route takes over the page here, so it would leak unless deleted.
        delete page;
        co_return;
    }
    Route* route = Route::page(page, {name, {}});
    co_await navigator->push(route);
}

// An icon button that opens a menu of entries; each entry runs `run`.
AppIconButton* familyMenuButton(const Glyph& glyph, const QString& tooltip, const QStringList& entries,
    std::function<void(const QString&)> run)
{
    // Created before the button because the button's tap handler captures it; the button becomes
    // its parent further down.
    auto* menu = new QMenu;
    for (const QString& entry : entries)
        menu->addAction(entry, [run, entry] { run(entry); });
    auto* opener = new AppIconButton(glyph, tooltip, [menu] { menu->popup(QCursor::pos()); });
    // Plain setParent would reset the window flags and turn the popup into an embedded child, so
    // the flags are passed along. As a child, the menu is destroyed with its button on each
    // rebuild.
    menu->setParent(opener, menu->windowFlags());
    return opener;
}

} // namespace

// Reads _repository to build _model, which works because the header declares _repository first and
// members are initialised in that order.
FamilyListScreen::FamilyListScreen(std::shared_ptr<FamilyRepository> repository, QWidget* parent)
    : QWidget(parent)
    , _repository(familyRepositoryOr(std::move(repository)))
    , _model(new FamilyListViewModel(_repository))
{
    setObjectName(QStringLiteral("FamilyListScreen"));
    // The model was made without a parent; this ties its lifetime to the screen.
    _model->setParent(this);
    auto* bodyWidget = new QWidget;
    _body = new QVBoxLayout(bodyWidget);
    _body->setContentsMargins(0, 0, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppScreen(QStringLiteral("Family Circle"), bodyWidget));
    // Connected before load() starts, so no change the load reports is missed.
    connect(_model, &ChangeNotifier::changed, this, [this] { _rebuild(); });
    // Gives the page content at once: the sign-in prompt when signed out, otherwise the loading
    // view, since the model starts out loading.
    _rebuild();
    detached(_model->load(), QStringLiteral("family list"));
    // A sign-in started from this page (its session arrives later) or a sign-out elsewhere.
    if (BackendClient::isInitialized()) {
        // The closure remembers the last known signed-in state and changes it, hence mutable. From
        // false, an arriving session gives true, so the list reloads; a further event with the
        // viewer still signed in compares equal and is ignored.
        BackendClient::instance().auth().onAuthStateChange(this, [this, signedIn = SocialBackend::viewerId().has_value()](
                                                                      const AuthState&) mutable {
            if (SocialBackend::viewerId().has_value() == signedIn)
                return;
            signedIn = !signedIn;
            // Switches the view at once after a sign-out or sign-in, without waiting for the load.
            _rebuild();
            detached(_model->load(), QStringLiteral("family list"));
        });
    }
}

void FamilyListScreen::_rebuild()
{
    retireLayoutItems(_body);
    const QList<Family> families = _model->families();
    // Tested before the loading flag, so a signed-out viewer gets the sign-in prompt instead of a
    // loading view.
    if (!SocialBackend::viewerId()) {
        _body->addWidget(SocialViews::signInRequired(QStringLiteral("Family Circle"),
            QStringLiteral("Sign in to create or join a Family Circle.")));
    } else if (_model->isLoading()) {
        _body->addWidget(new AppLoadingView);
    } else if (!families.isEmpty()) {
        QVBoxLayout* column = nullptr;
        QScrollArea* list = SocialViews::scrollingColumn(&column);
        for (const Family& family : families) {
            // Copied because the tap handler outlives both this loop and the local list.
            const QString id = family.id;
            auto* tile = new AppListTile(family.name, QStringLiteral("Created ") + SocialTexts::linkDate(family.createdAt),
                SocialViews::themedIcon(QStringLiteral("users-three"), &AppThemeColors::primary),
                SocialViews::themedIcon(QStringLiteral("caret-right"), &AppThemeColors::textTertiary),
                [this, id] { detached(openFamily(id), QStringLiteral("family dashboard")); });
            tile->setAccessibleName(family.name);
            auto* card = new AppCard(tile);
            card->setPadding(QMargins(8, 4, 8, 4));
            column->addWidget(card);
        }
        auto* another = new AppButton(QStringLiteral("Create Another Family"),
            [this] { detached(createFamily(), QStringLiteral("family creation")); });
        another->setVariant(AppButtonVariant::secondary);
        another->setFullWidth(true);
        column->addWidget(another);
        column->addStretch();
        _body->addWidget(list);
    } else {
        auto* create = new AppButton(QStringLiteral("Create a Family"),
            [this] { detached(createFamily(), QStringLiteral("family creation")); });
        _body->addWidget(new AppEmptyState(QStringLiteral("No family circle yet"),
            QStringLiteral("Create one and add the people you want to share prayer accountability with."),
            Glyph::named(QStringLiteral("users-three")), create));
    }
}

QCoro::Task<> FamilyListScreen::openFamily(QString familyId)
{
    QPointer<FamilyListScreen> self(this);
    // The two empty options mean no member is highlighted. Passing _repository keeps the list and
    // the dashboard on the same data source.
    QWidget* page = new FamilyDashboardScreen(familyId, std::nullopt, std::nullopt, _repository);
    const QString name = QStringLiteral("FamilyDashboardScreen");
    co_await familyPushPage(this, page, name);
    // The dashboard may have renamed, left or deleted the family, so the list is fetched again
    // once it closes.
    if (self)
        co_await _model->load();
}

QCoro::Task<> FamilyListScreen::createFamily()
{
    // Ignores repeat taps while a prompt or a creation is still running.
    if (_creating)
        co_return;
    _creating = true;
    QPointer<FamilyListScreen> self(this);
    const std::optional<QString> entered = co_await askForText(this, QStringLiteral("Name your family"), QString(),
        QStringLiteral("e.g. The Orvels"), QStringLiteral("Create"));
    // The screen has to be checked before _creating is touched, since the flag dies with it.
    if (!self)
        co_return;
    // A cancelled prompt gives no value and a name such as "   " trims to nothing; both end
    // quietly and release the guard.
    if (!entered || entered->trimmed().isEmpty()) {
        _creating = false;
        co_return;
    }
    // Trimming served just the blank check; the model receives the text as typed.
    const std::optional<QString> id = co_await _model->createFamily(*entered);
    if (!self)
        co_return;
    // Released before openFamily, which finishes only after the dashboard has closed; otherwise
    // the guard would stay set all that time.
    _creating = false;
    if (!id) {
        // The model returned no id but kept the exception, from which the sentence is chosen.
        SnackBar::show(this, familyCreateErrorText(_model->error()));
        co_return;
    }
    co_await openFamily(*id);
}

FamilyStatusRow::FamilyStatusRow(const QMap<QString, bool>& done, QDate today, QWidget* parent)
    : QWidget(parent)
    , _done(done)
{
    // Labels are built once, in dailyList order, so index i in _labels and in dailyList refers to
    // the same prayer. The date matters because Dhuhr is named differently on a Friday.
    for (const QString& prayer : PrayerNames::dailyList())
        _labels << PrayerUtils::getPrayerDisplayName(prayer, today);
    // Fits the painted content: icons span y 2 to 24 and labels y 28 to 46.
    setFixedHeight(48);
    setAttribute(Qt::WA_TranslucentBackground);
}

void FamilyStatusRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    // Dividing by 5.0 keeps fractions, so a width of 302 gives columns of 60.4 and no pixels are
    // lost at the right edge.
    const double column = width() / 5.0;
    p.setFont(AppTypography::labelSmall().font());
    for (int i = 0; i < 5; ++i) {
        // A prayer missing from the map counts as not done.
        const bool done = _done.value(PrayerNames::dailyList().at(i), false);
        // Centres a 22 px icon in its column. At width 300 a column is 60, so the second icon
        // starts at 60 + (60 - 22) / 2 = 79.
        const QRectF icon(i * column + (column - 22) / 2, 2, 22, 22);
        GlyphIcon::paint(p, icon, Glyph::named(done ? QStringLiteral("check-circle") : QStringLiteral("circle")),
            done ? GlyphStyle::fill : GlyphStyle::regular, done ? colors.primary : colors.textTertiary);
        p.setPen(colors.textSecondary);
        p.drawText(QRectF(i * column, 28, column, 18), Qt::AlignHCenter | Qt::AlignTop, _labels.at(i));
    }
}

// Copies what it needs from the model up front, so the model must not be null. The prayer is kept
// only for a highlighted card, which stops the other cards from naming it in their messages.
FamilyMemberCard::FamilyMemberCard(FamilyViewModel* model, FamilyMember member, bool isViewer, bool highlighted,
    std::optional<QString> highlightedPrayer, QWidget* parent)
    : QWidget(parent)
    , _model(model)
    , _familyId(model->familyId())
    , _member(std::move(member))
    , _isViewer(isViewer)
    , _viewerIsAdmin(model->isAdmin())
    , _highlighted(highlighted)
    , _highlightedPrayer(highlighted ? std::move(highlightedPrayer) : std::nullopt)
{
    setAccessibleName(QStringLiteral("Family member card"));
    _repository = model->repository();
    // Both reads share one try, so a failing nickname read also skips the phone. The card is still
    // built without them.
    try {
        _nickname = _repository->getMemberNickname(_familyId, _member.userId);
        _phone = _repository->getMemberPhone(_familyId, _member.userId);
    } catch (const std::exception&) {
        // Labels stay absent when the store cannot give them.
    }
    const bool admin = _member.role == FamilyRole::admin;
    QWidget* trailing = nullptr;
    // With no permitted action the card gets no menu button, and trailing stays null.
    const QStringList entries = menuEntries();
    if (!entries.isEmpty()) {
        trailing = familyMenuButton(Glyph::named(QStringLiteral("dots-three-vertical")), QStringLiteral("Member actions"),
            entries, [this](const QString& entry) { detached(runEntry(entry), QStringLiteral("family member action")); });
    }
    // Starts with empty texts; _refreshTexts fills them at the end, so the tile must exist before
    // that call.
    _tile = new AppListTile(QString(), QString(),
        SocialViews::themedIcon(admin ? QStringLiteral("shield-check") : QStringLiteral("user"), &AppThemeColors::primary), trailing,
        [this] { detached(rename(), QStringLiteral("family member rename")); });
    // Uses _member because the parameter was moved from in the initialiser list.
    _status = new FamilyStatusRow(model->todayStatus().value(_member.userId), AppClock::now().date());
    // Passed as functions so that the number and the text are worked out when asked for, after a
    // rename or a late display name may have changed them.
    auto* contacts = new ContactActionButtons([this] { return _phoneNumber(); }, [this] { return messageText(); });
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(_tile);
    column->addWidget(_status);
    column->addWidget(contacts);
    auto* card = new AppCard(content, AppCardVariant::surface);
    card->setPadding(QMargins(12, 8, 12, 12));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new HighlightFrame(card, _highlighted));
    // Shows the names known now; the display name arrives later and triggers a second refresh.
    _refreshTexts();
    detached(_loadDisplayName(), QStringLiteral("family display name"));
}

QString FamilyMemberCard::shownName() const
{
    // The last argument is the fallback wording, which differs on the viewer's own card.
    return SocialTexts::shownName(_nickname, _displayName,
        _isViewer ? QStringLiteral("You") : QStringLiteral("Family member"));
}

QString FamilyMemberCard::messageText() const
{
    // The date is read on each call, so a card left open past midnight uses the new day, while its
    // status row keeps the labels it was built with.
    return SocialTexts::messageText(_nickname, _displayName, _highlightedPrayer, AppClock::now().date());
}

// The texts double as the keys runEntry compares against, so rewording one here means changing it
// there as well.
QStringList FamilyMemberCard::menuEntries() const
{
    const FamilyMemberActions actions = FamilyMemberActions::of(_viewerIsAdmin, _member.role, _isViewer);
    QStringList entries;
    if (actions.makeAdmin)
        entries << QStringLiteral("Make Admin");
    if (actions.removeAdmin)
        entries << QStringLiteral("Remove Admin");
    if (actions.remove)
        entries << QStringLiteral("Remove from Family");
    return entries;
}

void FamilyMemberCard::_refreshTexts()
{
    _tile->titleLabel()->setText(shownName());
    _tile->subtitleLabel()->setText(_member.role == FamilyRole::admin ? QStringLiteral("Admin \u00B7 tap to rename")
                                                                     : QStringLiteral("Member \u00B7 tap to rename"));
}

QCoro::Task<> FamilyMemberCard::_loadDisplayName()
{
    QPointer<FamilyMemberCard> self(this);
    // A local owner keeps the repository alive for the call even if the card is destroyed while
    // waiting.
    std::shared_ptr<FamilyRepository> repository = _repository;
    const std::optional<QString> name = co_await repository->getDisplayName(_member.userId);
    if (!self)
        co_return;
    _displayName = name;
    _refreshTexts();
}

QCoro::Task<std::optional<QString>> FamilyMemberCard::_phoneNumber()
{
    QPointer<FamilyMemberCard> self(this);
    // Copied so that a picked number can be stored without reaching into the card.
    const QString userId = _member.userId;
    const std::optional<QString> number = co_await phoneNumberOnDemand(_phone,
        [userId](const QString& picked) { ContactLabelStore::setPhone(userId, picked); });
    // Remembers the number for the next call when the card still exists. The caller gets it either
    // way, because the return uses a local.
    if (self && number)
        _phone = number;
    co_return number;
}

QCoro::Task<> FamilyMemberCard::rename()
{
    QPointer<FamilyMemberCard> self(this);
    const QString title = QStringLiteral("Name this member");
    const QString hint = QStringLiteral("e.g. Dad");
    const std::optional<QString> entered = co_await SocialViews::askNickname(this, title, _nickname, hint);
    // No value means the prompt was cancelled, which differs from an empty text: that one clears
    // the nickname.
    if (!entered || !self)
        co_return;
    ContactLabelStore::setNickname(_member.userId, *entered);
    // Typing "Dad" sets the nickname; an empty text leaves none, so the tile goes back to the
    // other names shownName can use.
    _nickname = entered->isEmpty() ? std::nullopt : entered;
    _refreshTexts();
}

QCoro::Task<> FamilyMemberCard::runEntry(QString entry)
{
    // Checks the entry against the viewer's rights again and requires a live model, because
    // callers may pass any text.
    if (_busy || !menuEntries().contains(entry) || !_model)
        co_return;
    _busy = true;
    QPointer<FamilyMemberCard> self(this);
    // Model and window are held apart from the card: a model change during the action makes the
    // dashboard replace its cards, this one included.
    QPointer<FamilyViewModel> model = _model;
    QPointer<QWidget> context(window());
    const QString userId = _member.userId;
    bool done = true;
    if (entry == QLatin1String("Remove from Family")) {
        // Unlike shownName, this falls back to "this member", which reads properly inside the
        // question.
        const QString name = SocialTexts::shownName(_nickname, _displayName, QStringLiteral("this member"));
        const bool confirmed = co_await AppDialog::confirm(this, QStringLiteral("Remove ") + name + QStringLiteral("?"),
            QStringLiteral("They'll lose access to this family. This can't be undone - they'd need a new invite to "
                           "rejoin."),
            QStringLiteral("Remove"), QStringLiteral("Cancel"), true);
        // The dialog can outlast the card or the model, so both are checked before the removal
        // goes ahead.
        if (!self || !model)
            co_return;
        if (!confirmed) {
            _busy = false;
            co_return;
        }
        done = co_await model->removeMember(userId);
    } else if (entry == QLatin1String("Make Admin")) {
        done = co_await model->promoteMember(userId);
    } else {
        // The entry was checked against the menu above, so "Remove Admin" is the one left.
        done = co_await model->demoteAdmin(userId);
    }
    // The message goes to the window because the card may already have been replaced; the reason
    // comes from the error the model kept.
    if (!done && model && context)
        SnackBar::show(context, friendlyFamilyError(model->error()));
    if (self)
        _busy = false;
}

FamilyDashboardScreen::FamilyDashboardScreen(QString familyId, std::optional<QString> highlightUserId,
    std::optional<QString> prayerName, std::shared_ptr<FamilyRepository> repository, QWidget* parent)
    : QWidget(parent)
    , _repository(familyRepositoryOr(std::move(repository)))
    , _model(new FamilyViewModel(std::move(familyId), _repository))
    , _highlightUserId(std::move(highlightUserId))
    , _prayerName(std::move(prayerName))
{
    setObjectName(QStringLiteral("FamilyDashboardScreen"));
    // Makes the screen the owner of the model, which the cards hold weakly.
    _model->setParent(this);
    auto* bodyWidget = new QWidget;
    _body = new QVBoxLayout(bodyWidget);
    _body->setContentsMargins(0, 0, 0, 0);
    // This container lives as long as the screen; rebuilds swap just the buttons inside it.
    _actions = new QWidget;
    auto* actionRow = new QHBoxLayout(_actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    auto* screen = new AppScreen(QStringLiteral("Family"), bodyWidget, {_actions});
    // Borrowed from the AppScreen so that _rebuild can change the heading once the family's name
    // is known.
    _title = screen->titleLabel();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
    connect(_model, &ChangeNotifier::changed, this, [this] { _rebuild(); });
    _rebuild();
    detached(_model->load(), QStringLiteral("family dashboard"));
}

QString FamilyDashboardScreen::title() const
{
    // "Family" stands in until the model has a family.
    return _model->family() ? _model->family()->name : QStringLiteral("Family");
}

bool FamilyDashboardScreen::showsInvite() const { return _model->isAdmin(); }

QStringList FamilyDashboardScreen::menuEntries() const
{
    QStringList entries;
    // Renaming and deleting are for admins; leaving is offered to everyone, even while the page is
    // still loading.
    if (_model->isAdmin())
        entries << QStringLiteral("Rename Family") << QStringLiteral("Delete Family");
    entries << QStringLiteral("Leave Family");
    return entries;
}

QList<FamilyMemberCard*> FamilyDashboardScreen::cards() const
{
    QList<FamilyMemberCard*> out;
    for (const QPointer<FamilyMemberCard>& card : _cards) {
        // Skips cards destroyed since the last rebuild, whose pointers have become null.
        if (card)
            out << card;
    }
    return out;
}

void FamilyDashboardScreen::_rebuild()
{
    // Title and buttons are refreshed before the loading check, so they follow the model even when
    // the body shows just the loading view.
    _title->setText(title());
    // The cast holds because the constructor gives _actions a QHBoxLayout; another layout type
    // there would break it.
    auto* actionRow = static_cast<QHBoxLayout*>(_actions->layout());
    retireLayoutItems(actionRow);
    if (showsInvite()) {
        actionRow->addWidget(new AppIconButton(Glyph::named(QStringLiteral("user-plus")), QStringLiteral("Invite"),
            [this] { detached(invite(), QStringLiteral("family invite")); }));
    }
    actionRow->addWidget(familyMenuButton(Glyph::named(QStringLiteral("dots-three-vertical")),
        QStringLiteral("Family actions"), menuEntries(),
        [this](const QString& entry) { detached(runEntry(entry), QStringLiteral("family action")); }));

    retireLayoutItems(_body);
    _cards.clear();
    if (_model->isLoading()) {
        _body->addWidget(new AppLoadingView);
        return;
    }
    QVBoxLayout* column = nullptr;
    QScrollArea* list = SocialViews::scrollingColumn(&column);
    const std::optional<QString> viewer = SocialBackend::viewerId();
    FamilyMemberCard* highlighted = nullptr;
    for (const FamilyMember& member : _model->members()) {
        // An empty option equals no id, so without a requested highlight this is false for each
        // member. The viewer comparison below works the same way.
        const bool isHighlighted = _highlightUserId == member.userId;
        // Each card is offered the prayer name; those not highlighted drop it.
        auto* card = new FamilyMemberCard(_model, member, viewer == member.userId, isHighlighted, _prayerName);
        if (isHighlighted)
            highlighted = card;
        _cards << card;
        column->addWidget(card);
    }
    column->addStretch();
    _body->addWidget(list);
    // Scrolls once per screen, so later reloads do not pull the reader back. If the member is not
    // in the list yet, the flag stays unset and a later rebuild can still scroll.
    if (!_highlightDone && highlighted) {
        _highlightDone = true;
        // Waits for the event loop because the new cards have no final positions yet. With the
        // list as context the timer is dropped if a rebuild destroys it first.
        QTimer::singleShot(0, list, [area = QPointer<QScrollArea>(list), card = QPointer<FamilyMemberCard>(highlighted)] {
            SocialViews::scrollToCard(area, card);
        });
    }
}

QCoro::Task<> FamilyDashboardScreen::invite()
{
    // With a limit of 5, four members still allow an invite and five do not. The figures in the
    // message are fixed text, so they must change along with maxMembers.
    if (_model->isFull()) {
        SnackBar::show(this, QStringLiteral("Family is full (5/5 members)."));
        co_return;
    }
    QPointer<FamilyDashboardScreen> self(this);
    QWidget* page = FamilyInviteScreen::create(_model->familyId(), _repository);
    const QString name = QStringLiteral("FamilyInviteScreen");
    co_await familyPushPage(this, page, name);
    // Someone may have joined while the code was on screen, so the members are fetched again.
    if (self)
        co_await _model->load();
}

QCoro::Task<> FamilyDashboardScreen::runEntry(QString entry)
{
    // One action at a time: the flag also covers the time a prompt or confirmation is open. The
    // entry must still be in the menu for the viewer's current role.
    if (_busy || !menuEntries().contains(entry))
        co_return;
    _busy = true;
    QPointer<FamilyDashboardScreen> self(this);
    if (entry == QLatin1String("Rename Family"))
        co_await _renameFamily();
    else
        co_await _leaveOrDelete(entry == QLatin1String("Delete Family"));
    if (self)
        _busy = false;
}

QCoro::Task<> FamilyDashboardScreen::_renameFamily()
{
    QPointer<FamilyDashboardScreen> self(this);
    // Pre-fills the prompt with the present name, or with nothing when no family is loaded.
    const QString current = _model->family() ? _model->family()->name : QString();
    const std::optional<QString> entered = co_await askForText(this, QStringLiteral("Rename family"), current,
        QString(), QStringLiteral("Save"));
    // Cancelling and entering blanks both leave the name alone.
    if (!self || !entered || entered->trimmed().isEmpty())
        co_return;
    const bool renamed = co_await _model->rename(*entered);
    if (!self)
        co_return;
    // Reloading brings the new name into the model, from where _rebuild puts it in the heading.
    if (renamed)
        co_await _model->load();
    else
        SnackBar::show(this, friendlyFamilyError(_model->error()));
}

QCoro::Task<> FamilyDashboardScreen::_leaveOrDelete(bool deleting)
{
    QPointer<FamilyDashboardScreen> self(this);
    const bool confirmed = co_await AppDialog::confirm(this,
        deleting ? QStringLiteral("Delete this family?") : QStringLiteral("Leave this family?"),
        deleting ? QStringLiteral("Everyone will lose access. This can't be undone.")
                 : QStringLiteral("You'll stop sharing prayer status with them. You'd need a new invite to rejoin."),
        deleting ? QStringLiteral("Delete") : QStringLiteral("Leave"), QStringLiteral("Cancel"), true);
    // The screen can vanish while the dialog is open, and the calls below need its model.
    if (!self || !confirmed)
        co_return;
    bool done = false;
    if (deleting)
        done = co_await _model->deleteFamily();
    else
        done = co_await _model->leaveFamily();
    if (!self)
        co_return;
    // On failure the dashboard stays open so the user can read the reason and try again.
    if (!done) {
        SnackBar::show(this, friendlyFamilyError(_model->error()));
        co_return;
    }
    // The viewer no longer belongs to this family, so the page closes. That also resumes
    // FamilyListScreen::openFamily, if it opened this page, and the list reloads.
    if (Navigator* navigator = Navigator::of(this))
        navigator->pop();
}

// Returns the screen without a parent; the caller must push it or delete it.
InviteCodeScreen* FamilyInviteScreen::create(QString familyId, std::shared_ptr<FamilyRepository> repository)
{
    repository = familyRepositoryOr(std::move(repository));
    InviteCodeScreen::Texts texts {
        QStringLiteral("Invite to Family"),
        QStringLiteral("Generate a code to share with the person you want to add to your family. They'll be able to "
                       "see everyone's prayer status and get gentle nudges together."),
        QStringLiteral("Share this code with the family member you want to add. It expires in 7 days."),
        &SocialTexts::familyShareMessage,
    };
    // The closure holds its own copies of the repository and id, so it keeps working after this
    // function returns; each run asks for a new invite.
    auto* screen = new InviteCodeScreen(std::move(texts),
        [repository, familyId] { return familyInviteToken(repository, familyId); });
    screen->setObjectName(QStringLiteral("FamilyInviteScreen"));
    return screen;
}
