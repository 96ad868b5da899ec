/*
 * Backs the family screens: turns failures of family requests into sentences for the user, and
 * holds the list of families and the details of one family. Both view models follow the same path:
 * a method awaits the repository, stores the result or the exception in its fields, then notifies
 * listeners. The stored exception can be passed to the text functions at the top, which look up
 * its refusal identifier. Since the owner may destroy a view model while a request is pending, the
 * coroutines hold a QPointer to it and test that before touching members again.
 */
#include "ui/features/family/view_models/family_view_model.h"

#include "app/service_locator.h"
#include "data/repositories/social_backend.h"
#include "engine/guarded_zone.h"

#include <QHash>
#include <QPointer>

// An error without a refusal identifier, or with one absent from the table, gets the generic
// failure sentence. For example "family_full" gives the 5-member sentence, while a plain network
// exception would find no entry.
QString friendlyFamilyError(std::exception_ptr error)
{
    static const QHash<QString, QString> sentences = {
        {QStringLiteral("not_family_admin"), QStringLiteral("Only an admin can do that.")},
        {QStringLiteral("cannot_demote_last_admin"), QStringLiteral("This is the only admin - promote someone else first.")},
        {QStringLiteral("cannot_remove_last_admin"), QStringLiteral("This is the only admin - promote someone else first.")},
        {QStringLiteral("cannot_leave_as_last_admin"), QStringLiteral("Promote another admin before leaving.")},
        {QStringLiteral("not_family_member"), QStringLiteral("That member is no longer in this family.")},
        {QStringLiteral("use_leave_family_instead"), QStringLiteral("Use \"Leave Family\" to remove yourself.")},
        {QStringLiteral("family_full"), QStringLiteral("This family already has the maximum of 5 members.")},
        {QStringLiteral("target_already_family_admin"),
            QStringLiteral("They're already an admin of another family. Each person can be an admin of one family at a time.")},
        {QStringLiteral("too_many_attempts"), QString::fromLatin1(SocialBackend::tooManyAttempts)},
        {QStringLiteral("account_removed"), QString::fromLatin1(SocialBackend::accountRemoved)},
    };
    const std::optional<QString> id = SocialBackend::refusalIdentifier(error);
    return sentences.value(id.value_or(QString()), QString::fromLatin1(SocialBackend::genericFailure));
}

// Creation has its own table because its refusals concern the caller's account and the typed name.
// Identifiers listed only in friendlyFamilyError, such as "family_full", end in the generic
// sentence here.
QString familyCreateErrorText(std::exception_ptr error)
{
    static const QHash<QString, QString> sentences = {
        {QStringLiteral("already_family_admin"),
            QStringLiteral("You already run a Family Circle. Each account can be an admin of one family at a time.")},
        {QStringLiteral("family_name_required"), QStringLiteral("Please enter a family name.")},
        {QStringLiteral("family_name_too_long"), QStringLiteral("That name is too long. Keep it to 100 characters.")},
        {QStringLiteral("family_name_invalid"),
            QStringLiteral("That name has hidden characters or line breaks. Please remove them.")},
        {QStringLiteral("account_removed"), QString::fromLatin1(SocialBackend::accountRemoved)},
    };
    const std::optional<QString> id = SocialBackend::refusalIdentifier(error);
    return sentences.value(id.value_or(QString()), QString::fromLatin1(SocialBackend::genericFailure));
}

FamilyListViewModel::FamilyListViewModel(std::shared_ptr<FamilyRepository> repository)
    : _repository(repository ? std::move(repository) : sl.get<FamilyRepository>())
{
}

// On failure the previous families stay in place and only the error changes, so a failed refresh
// doesn't empty the list.
QCoro::Task<> FamilyListViewModel::load()
{
    QPointer<FamilyListViewModel> self(this);
    // The local shared_ptr keeps the repository alive across the suspension even if this view
    // model is destroyed meanwhile.
    std::shared_ptr<FamilyRepository> repository = _repository;
    _loading = true;
    _error = nullptr;
    notifyListeners();
    // Not awaited, so the families don't wait for the name sync and its outcome doesn't enter
    // _error.
    detached(repository->syncOwnDisplayName(), QStringLiteral("family display name"));
    std::exception_ptr failure;
    try {
        QList<Family> families = co_await repository->getMyFamilies();
        if (self)
            _families = std::move(families);
    } catch (...) {
        // Kept in a local first, because _error may be written only once self is known to be
        // alive.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    _error = failure;
    _loading = false;
    notifyListeners();
}

// Returns the new family's id, or nullopt on failure or if the view model was destroyed during the
// request. An id can come back with an error set: the family was created, but the load() that
// follows failed.
QCoro::Task<std::optional<QString>> FamilyListViewModel::createFamily(QString name)
{
    QPointer<FamilyListViewModel> self(this);
    std::shared_ptr<FamilyRepository> repository = _repository;
    _error = nullptr;
    std::exception_ptr failure;
    QString id;
    try {
        QString created = co_await repository->createFamily(name);
        id = created;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    if (failure) {
        _error = failure;
        notifyListeners();
        co_return std::nullopt;
    }
    co_await load();
    co_return id;
}

// An admin looking at another admin may demote or remove them; looking at their own row they get
// none of the three, since leaving is a separate action. A viewer who isn't an admin gets nothing.
FamilyMemberActions FamilyMemberActions::of(bool viewerIsAdmin, FamilyRole memberRole, bool memberIsViewer)
{
    FamilyMemberActions actions;
    actions.makeAdmin = viewerIsAdmin && memberRole != FamilyRole::admin;
    actions.removeAdmin = viewerIsAdmin && memberRole == FamilyRole::admin && !memberIsViewer;
    actions.remove = viewerIsAdmin && !memberIsViewer;
    return actions;
}

FamilyViewModel::FamilyViewModel(QString familyId, std::shared_ptr<FamilyRepository> repository)
    : _repository(repository ? std::move(repository) : sl.get<FamilyRepository>())
    , _familyId(std::move(familyId))
{
}

// Answers from the members last loaded, so it is false before load() has filled them and when
// there is no viewer id.
bool FamilyViewModel::isAdmin() const
{
    const std::optional<QString> me = SocialBackend::viewerId();
    if (!me)
        return false;
    for (const FamilyMember& member : _members) {
        if (member.userId == *me && member.role == FamilyRole::admin)
            return true;
    }
    return false;
}

// Three requests run in sequence, each stored as it arrives. If the members request fails, _family
// is already new while _members and _todayStatus keep their earlier values.
QCoro::Task<> FamilyViewModel::load()
{
    QPointer<FamilyViewModel> self(this);
    std::shared_ptr<FamilyRepository> repository = _repository;
    const QString familyId = _familyId;
    _loading = true;
    _error = nullptr;
    notifyListeners();
    detached(repository->syncOwnDisplayName(), QStringLiteral("family display name"));
    std::exception_ptr failure;
    try {
        std::optional<Family> family = co_await repository->getFamily(familyId);
        if (!self)
            co_return;
        _family = std::move(family);
        QList<FamilyMember> members = co_await repository->getFamilyMembers(familyId);
        if (!self)
            co_return;
        _members = std::move(members);
        // The status request needs the member ids, so it can't start before the members have
        // arrived.
        QStringList ids;
        for (const FamilyMember& member : _members)
            ids << member.userId;
        FamilyTodayStatus status = co_await repository->getTodayStatus(ids);
        if (!self)
            co_return;
        _todayStatus = std::move(status);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    _error = failure;
    _loading = false;
    notifyListeners();
}

// Shared path of the changes below. The result tells whether the action itself succeeded: with
// reload set, it is still true when the following load() fails, and that failure is then found in
// _error. Success without reload sends no notification.
QCoro::Task<bool> FamilyViewModel::_act(QCoro::Task<> action, bool reload)
{
    QPointer<FamilyViewModel> self(this);
    _error = nullptr;
    std::exception_ptr failure;
    try {
        co_await std::move(action);
    } catch (...) {
        failure = std::current_exception();
    }
    // With the view model gone there is nothing to update, but the caller still learns the
    // action's outcome.
    if (!self)
        co_return !failure;
    if (failure) {
        _error = failure;
        notifyListeners();
        co_return false;
    }
    if (reload)
        co_await load();
    co_return true;
}

// No reload follows, so _family keeps the old name until load() is called.
QCoro::Task<bool> FamilyViewModel::rename(QString name)
{
    return _act(_repository->renameFamily(_familyId, name), false);
}

// Doesn't reload, as the viewer no longer belongs to the family after success.
QCoro::Task<bool> FamilyViewModel::leaveFamily()
{
    return _act(_repository->leaveFamily(_familyId), false);
}

QCoro::Task<bool> FamilyViewModel::deleteFamily()
{
    return _act(_repository->deleteFamily(_familyId), false);
}

// Changes to members reload, so the member list, isAdmin() and today's status reflect the new
// state before the task completes.
QCoro::Task<bool> FamilyViewModel::removeMember(QString userId)
{
    return _act(_repository->removeMember(_familyId, userId), true);
}

QCoro::Task<bool> FamilyViewModel::promoteMember(QString userId)
{
    return _act(_repository->promoteMember(_familyId, userId), true);
}

QCoro::Task<bool> FamilyViewModel::demoteAdmin(QString userId)
{
    return _act(_repository->demoteAdmin(_familyId, userId), true);
}
