#pragma once

#include "platform/backend/backend_auth.h"

#include <QImage>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

// The phone-style account page: who is signed in, renaming, sign-out and
// account deletion.
class UserScreen final : public QWidget {
    Q_OBJECT
public:
    // The backend clean-up and name copy of the buddy and family data; the
    // defaults call the backend directly.
    struct Hooks {
        std::function<QCoro::Task<>()> deleteAllMyData;
        std::function<QCoro::Task<>(QString name)> syncOwnDisplayName;
    };
    static void setHooks(Hooks hooks);
    static void resetHooksForTesting();

    static constexpr const char* deleteOfflineMessage = "No internet connection. Cannot delete account securely.";
    static constexpr const char* deleteSignedOutMessage = "Sign in again to delete your account.";
    // The typed boxes a deletion clears, in this order.
    static const QStringList deletedBoxes;

    explicit UserScreen(QWidget* parent = nullptr);
    ~UserScreen() override;

    const std::optional<AuthUser>& user() const { return _user; }
    QString shownName() const;
    std::optional<QString> avatarAddress() const { return _avatarUrl; }
    QString emailLine() const;
    QString statusChip() const;
    bool isFoundingMember() const { return _foundingMember; }
    bool hasAvatarImage() const { return !_avatar.isNull(); }
    bool isSigningOut() const { return _signingOut; }
    bool isDeleting() const { return _deleting; }
    bool hasDangerZone() const;

    // Name editing after the dialog closed with `entered`.
    QCoro::Task<> saveName(QString entered);
    QCoro::Task<> editName();
    QCoro::Task<> signOut();
    QCoro::Task<> deleteAccount();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> _loadAccount();
    QCoro::Task<> _deleteEverything();
    void _rebuild();
    QCoro::Task<> _loadAvatar(QUrl url);

    std::optional<AuthUser> _user;
    std::optional<QString> _displayName;
    std::optional<QString> _avatarUrl;
    QImage _avatar;
    bool _foundingMember = false;
    bool _signingOut = false;
    bool _deleting = false;
    QMetaObject::Connection _subscription;
    QWidget* _header;
    QWidget* _list;
    QVBoxLayout* _listLayout;
};
