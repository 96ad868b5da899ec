#pragma once

#include "domain/models/sign_in_provider.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;
class SignInButton;

// The modal sheet that asks for a sign-in with the caller's message; both
// providers are offered on every platform.
class SignInSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb errorRed = 0xFFC62828;

    explicit SignInSheet(const QString& message, QWidget* parent = nullptr);

    // Opens the sheet over `context`'s navigator; true only when a browser
    // sign-in was started, false when cancelled or dismissed.
    static QCoro::Task<bool> show(QWidget* context, QString message);

    QCoro::Task<> signIn(SignInProvider provider);
    void cancel();

    const QString& message() const { return _message; }
    std::optional<SignInProvider> running() const { return _running; }
    SignInButton* appleButton() const { return _apple; }
    SignInButton* googleButton() const { return _google; }
    QWidget* cancelButton() const { return _cancel; }
    // The line that says this install cannot sign in; null when it can.
    QLabel* notSetUpLine() const { return _notSetUp; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _refresh();

    QString _message;
    std::optional<SignInProvider> _running;
    SignInButton* _apple;
    SignInButton* _google;
    QWidget* _cancel;
    QLabel* _notSetUp = nullptr;
};
