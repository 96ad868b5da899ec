#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// The desktop's account service: the current user's id and sign-out, as two
// operations its builder may replace.
class WindowsAccountService {
public:
    using CurrentUserId = std::function<std::optional<QString>()>;
    using AuthSignOut = std::function<QCoro::Task<>()>;

    // Empty operations take the defaults: the backend client's current user
    // and its sign-out.
    explicit WindowsAccountService(CurrentUserId currentUserId = {}, AuthSignOut authSignOut = {});

    std::optional<QString> currentUserId() const { return _currentUserId(); }
    // A failure (the revocation included) reaches the caller.
    QCoro::Task<> signOut();

    static std::optional<QString> backendUserId();
    static QCoro::Task<> backendSignOut();

private:
    CurrentUserId _currentUserId;
    AuthSignOut _authSignOut;
};
