#pragma once

#include "domain/models/sign_in_provider.h"
#include "ui/features/desktop/view_models/desktop_profile.h"

#include <QWidget>

#include <functional>
#include <optional>

class DesktopButton;
class QLabel;
class QVBoxLayout;
class WrapLayout;

// What the account card shows; every decision is here, testable without a widget.
struct AccountCardState {
    bool signedIn = false;
    std::optional<DesktopProfile> profile;
    QString title;
    QString subtitle;
    // Signed out on an install that cannot sign in: the buttons stay, disabled, with
    // this reason as their tooltip and the subtitle.
    QString signInUnavailable;

    bool operator==(const AccountCardState&) const = default;

    // `profile` and `email` matter only when signed in.
    static AccountCardState of(bool signedIn, const std::optional<DesktopProfile>& profile,
        const std::optional<QString>& email);
};

// The content of the Account group's card (the group draws the card): avatar
// or neutral icon, name over subtitle, and the sign-in buttons (signed out) or
// "Sign out" (signed in).
class AccountCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr int avatarSize = 44;
    static constexpr int placeholderSide = 38;
    static constexpr double placeholderRadius = 12;
    static constexpr double placeholderGlyphSize = 22;
    static constexpr int leadingGap = 14;
    static constexpr int actionsGap = 16;
    static constexpr int actionSpacing = 8;
    static constexpr int providerLogoSize = 16;

    explicit AccountCard(QWidget* parent = nullptr);

    void setState(const AccountCardState& state);
    // While busy every action is off.
    void setBusy(bool busy);
    void setOnSignIn(std::function<void(SignInProvider)> onSignIn);
    void setOnSignOut(std::function<void()> onSignOut);

    const AccountCardState& state() const { return _state; }
    QList<DesktopButton*> actions() const { return _actions; }
    QWidget* leading() const { return _leading; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _rebuild();
    void _elideSubtitle();
    void _wireActions();

    AccountCardState _state;
    bool _busy = false;
    std::function<void(SignInProvider)> _onSignIn;
    std::function<void()> _onSignOut;
    QWidget* _leadingSlot;
    QWidget* _leading = nullptr;
    QLabel* _title;
    QLabel* _subtitle;
    QWidget* _actionsBox;
    WrapLayout* _actionsLayout;
    QList<DesktopButton*> _actions;
};
