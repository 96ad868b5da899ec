#pragma once

#include "data/repositories/buddy_repository.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class AppButton;
class BuddyViewModel;
class ContactActionButtons;
class InviteCodeScreen;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

// One buddy's card: name, link date, rename, remove, call and message.
class BuddyLinkCard final : public QWidget {
    Q_OBJECT
public:
    using RemoveAction = std::function<QCoro::Task<>(QString linkId)>;

    BuddyLinkCard(BuddyLink link, std::shared_ptr<BuddyRepository> repository, RemoveAction remove, bool highlighted,
        std::optional<QString> highlightedPrayer, QWidget* parent = nullptr);

    const BuddyLink& link() const { return _link; }
    bool isHighlighted() const { return _highlighted; }
    QString shownName() const;
    QString messageText() const;
    ContactActionButtons* contactButtons() const { return _contacts; }

    QCoro::Task<> rename();
    // Asks first; a second press while one runs is ignored.
    QCoro::Task<> remove();
    QCoro::Task<std::optional<QString>> phoneNumber();

private:
    QCoro::Task<> _loadDisplayName();
    void _refreshTexts();

    BuddyLink _link;
    std::shared_ptr<BuddyRepository> _repository;
    RemoveAction _remove;
    bool _highlighted;
    std::optional<QString> _highlightedPrayer;
    std::optional<QString> _nickname;
    std::optional<QString> _displayName;
    std::optional<QString> _phone;
    bool _removing = false;
    class AppListTile* _tile;
    ContactActionButtons* _contacts;
};

// The list of the user's buddies.
class BuddyScreen final : public QWidget {
    Q_OBJECT
public:
    explicit BuddyScreen(std::optional<QString> highlightLinkId = std::nullopt,
        std::optional<QString> prayerName = std::nullopt, std::shared_ptr<BuddyRepository> repository = nullptr,
        QWidget* parent = nullptr);
    ~BuddyScreen() override;

    BuddyViewModel* viewModel() const { return _model; }
    QList<BuddyLinkCard*> cards() const;
    BuddyLinkCard* cardFor(const QString& linkId) const { return _cards.value(linkId); }
    QScrollArea* list() const { return _list; }
    // The header's "Enter an invite code"; offered only to a signed-in user.
    QWidget* enterCodeAction() const { return _enterCode; }

    // Opens a page and loads again when it closes while this screen is shown.
    QCoro::Task<> openInvite();
    QCoro::Task<> openAccept();

private:
    void _rebuild();
    QCoro::Task<> _openAndReload(QWidget* page, QString name);

    std::shared_ptr<BuddyRepository> _repository;
    BuddyViewModel* _model;
    std::optional<QString> _highlightLinkId;
    std::optional<QString> _prayerName;
    bool _highlightDone = false;
    QHash<QString, QPointer<BuddyLinkCard>> _cards;
    QVBoxLayout* _body;
    QScrollArea* _list = nullptr;
    QWidget* _enterCode;
};

// Creates a code to share with a future buddy.
class BuddyInviteScreen {
public:
    static InviteCodeScreen* create(std::shared_ptr<BuddyRepository> repository = nullptr);
};

// Takes a code someone shared and links the two users.
class BuddyAcceptScreen final : public QWidget {
    Q_OBJECT
public:
    explicit BuddyAcceptScreen(std::shared_ptr<BuddyRepository> repository = nullptr, QWidget* parent = nullptr);

    QLineEdit* codeField() const { return _field; }
    AppButton* acceptButton() const { return _accept; }
    bool isBusy() const { return _busy; }
    // Why "Accept Invite" cannot act now (no account, no code); empty when it can.
    QString blockedReason() const;

    // Ignored when the code is blank or an acceptance is running; says why
    // when nobody is signed in.
    QCoro::Task<> accept();

private:
    void _setBusy(bool busy);
    void _refreshAccept();

    std::shared_ptr<BuddyRepository> _repository;
    QLineEdit* _field;
    AppButton* _accept;
    QLabel* _blocked;
    bool _busy = false;
};
