#pragma once

#include "domain/models/sign_in_provider.h"

#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class SignInButton;
class Tween;

// The phone-style welcome screen. It first reads how far onboarding has come
// and forwards anyone past the start; otherwise it offers "Continue with
// Google" and "Continue without an account" over the night sky.
class LoginScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb nightBlue = 0xFF0A0F2E;
    static constexpr QRgb errorRed = 0xFFC62828;

    explicit LoginScreen(QWidget* parent = nullptr);

    bool showsContent() const { return _content != nullptr; }
    bool isBusy() const { return _busy; }
    SignInButton* googleButton() const { return _google; }
    QWidget* guestButton() const { return _guest; }
    QLabel* termsLine() const { return _terms; }
    // The line under the sign-in pill when this install cannot sign in; null otherwise.
    QLabel* notSetUpLine() const { return _notSetUp; }

    QCoro::Task<> signIn(SignInProvider provider);
    void continueAsGuest();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> _checkLaunchStatus();
    void _showContent();
    void _setBusy(bool busy);

    QWidget* _content = nullptr;
    QWidget* _sky = nullptr;
    SignInButton* _google = nullptr;
    QWidget* _guest = nullptr;
    QLabel* _terms = nullptr;
    QLabel* _notSetUp = nullptr;
    Tween* _fadeIn;
    Tween* _calligraphy;
    bool _busy = false;
};
