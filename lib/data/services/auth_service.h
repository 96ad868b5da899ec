#pragma once

#include "domain/models/sign_in_provider.h"

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <stdexcept>

// An account operation refused before it reached the backend; what() is the
// sentence shown to the user.
class AccountError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sign-in with Google or Apple through the hosted backend's OAuth flow in the
// external browser. A true answer only means the browser opened: the session
// arrives later as the backend client's `signedIn` event.
class AuthService {
public:
    static constexpr const char* noConnectionMessage = "No internet connection. Please check your network.";
    // The configuration key of the product web site's address.
    static constexpr const char* siteUrlKey = "SITE_URL";

    // Whether this install was given what a sign-in needs: the backend's keys and
    // the web site's https address.
    static bool isSetUp();

    // Refuses with a not-configured BackendException when isSetUp() is false,
    // with noConnectionMessage when the connectivity service reports "none";
    // otherwise answers whether the browser opened.
    static QCoro::Task<bool> signIn(SignInProvider provider);
    static QCoro::Task<bool> _signInWithBrowser(QString providerName);

    // The web site's "/signed-in" page, where the backend sends the browser.
    static QUrl redirectAddress();

    // A link the host handed over (the browser's return to the app); answers
    // whether it completed a sign-in this program started.
    static QCoro::Task<bool> handleLink(QUrl link);
};
