#pragma once

#include "data/repositories/family_repository.h"
#include "engine/change_notifier.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>

// The sentence for a failed family action.
QString friendlyFamilyError(std::exception_ptr error);
// The sentence for a failed creation: the one-admin-family rule, else the generic one.
QString familyCreateErrorText(std::exception_ptr error);

// The family list screen's families.
class FamilyListViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    explicit FamilyListViewModel(std::shared_ptr<FamilyRepository> repository = nullptr);

    bool isLoading() const { return _loading; }
    QList<Family> families() const { return _families; }
    std::exception_ptr error() const { return _error; }

    QCoro::Task<> load();
    // The new family's id, or none (the error is kept).
    QCoro::Task<std::optional<QString>> createFamily(QString name);

private:
    std::shared_ptr<FamilyRepository> _repository;
    bool _loading = true;
    QList<Family> _families;
    std::exception_ptr _error;
};

// What the viewer may do to one member's card.
struct FamilyMemberActions {
    bool makeAdmin = false;
    bool removeAdmin = false;
    bool remove = false;
    bool any() const { return makeAdmin || removeAdmin || remove; }

    static FamilyMemberActions of(bool viewerIsAdmin, FamilyRole memberRole, bool memberIsViewer);
};

// One family's dashboard: the family, its active members and their day.
class FamilyViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr int maxMembers = 5;

    FamilyViewModel(QString familyId, std::shared_ptr<FamilyRepository> repository = nullptr);

    const QString& familyId() const { return _familyId; }
    const std::shared_ptr<FamilyRepository>& repository() const { return _repository; }
    bool isLoading() const { return _loading; }
    const std::optional<Family>& family() const { return _family; }
    QList<FamilyMember> members() const { return _members; }
    const FamilyTodayStatus& todayStatus() const { return _todayStatus; }
    std::exception_ptr error() const { return _error; }
    bool isAdmin() const;
    bool isFull() const { return _members.size() > maxMembers - 1; }

    QCoro::Task<> load();
    QCoro::Task<bool> rename(QString name);
    QCoro::Task<bool> leaveFamily();
    QCoro::Task<bool> deleteFamily();
    QCoro::Task<bool> removeMember(QString userId);
    QCoro::Task<bool> promoteMember(QString userId);
    QCoro::Task<bool> demoteAdmin(QString userId);

private:
    // Clears the last error and awaits one started action; a member action
    // reloads after success.
    QCoro::Task<bool> _act(QCoro::Task<> action, bool reload);

    std::shared_ptr<FamilyRepository> _repository;
    QString _familyId;
    bool _loading = true;
    std::optional<Family> _family;
    QList<FamilyMember> _members;
    FamilyTodayStatus _todayStatus;
    std::exception_ptr _error;
};
