/*
 * Forwards the user id lookup and the sign-out to two replaceable functions, which fall back to
 * the backend client when none are given.
 */
#include "data/services/windows_account_service.h"

#include "platform/backend/backend_auth.h"
#include "platform/backend/backend_client.h"

WindowsAccountService::WindowsAccountService(CurrentUserId currentUserId, AuthSignOut authSignOut)
    : _currentUserId(currentUserId ? std::move(currentUserId) : CurrentUserId(&WindowsAccountService::backendUserId))
    , _authSignOut(authSignOut ? std::move(authSignOut) : AuthSignOut(&WindowsAccountService::backendSignOut))
{
}

QCoro::Task<> WindowsAccountService::signOut()
{
    co_await _authSignOut();
}

std::optional<QString> WindowsAccountService::backendUserId()
{
    // Checked before instance() is used, so without an initialized backend the answer is the same
    // as for nobody signed in.
    if (!BackendClient::isInitialized())
        return std::nullopt;
    const auto user = BackendClient::instance().auth().currentUser();
    if (!user)
        return std::nullopt;
    return user->id;
}

QCoro::Task<> WindowsAccountService::backendSignOut()
{
    co_await BackendClient::instance().auth().signOut();
}
