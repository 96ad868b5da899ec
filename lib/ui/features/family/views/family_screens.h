/*
 * Declares the widgets of the family pages and a factory for the invite page. FamilyListScreen
 * opens a FamilyDashboardScreen, which fills itself with FamilyMemberCards, each holding a
 * FamilyStatusRow. One FamilyRepository is passed down from page to page, and the dashboard also
 * hands its view model to the cards, so an action on a card changes the state the dashboard draws
 * from.
 */
#pragma once

#include "data/repositories/family_repository.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class FamilyListViewModel;
class FamilyViewModel;
class InviteCodeScreen;
class QScrollArea;
class QVBoxLayout;

// The families the user belongs to; creates a new one.
class FamilyListScreen final : public QWidget {
    Q_OBJECT
public:
    explicit FamilyListScreen(std::shared_ptr<FamilyRepository> repository = nullptr, QWidget* parent = nullptr);

    FamilyListViewModel* viewModel() const { return _model; }
    // Asks for a name; a blank one does nothing.
    QCoro::Task<> createFamily();
    // Completes after the dashboard has closed and, if this screen still exists, the list has
    // reloaded.
    QCoro::Task<> openFamily(QString familyId);

private:
    void _rebuild();

    std::shared_ptr<FamilyRepository> _repository;
    FamilyListViewModel* _model;
    QVBoxLayout* _body;
    // Set from the name prompt until the creation ends, so a second tap opens no second prompt.
    bool _creating = false;
};

// Today's five prayers of one member.
class FamilyStatusRow final : public QWidget {
    Q_OBJECT
public:
    FamilyStatusRow(const QMap<QString, bool>& done, QDate today, QWidget* parent = nullptr);
    // The five labels in order ("Jummah" for Dhuhr on a Friday).
    const QStringList& labels() const { return _labels; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Keyed by the names in PrayerNames::dailyList.
    QMap<QString, bool> _done;
    QStringList _labels;
};

// One member's card on the dashboard.
class FamilyMemberCard final : public QWidget {
    Q_OBJECT
public:
    // `model` must not be null, as the constructor reads from it.
    FamilyMemberCard(FamilyViewModel* model, FamilyMember member, bool isViewer, bool highlighted,
        std::optional<QString> highlightedPrayer, QWidget* parent = nullptr);

    const FamilyMember& member() const { return _member; }
    bool isHighlighted() const { return _highlighted; }
    QString shownName() const;
    QString messageText() const;
    // The menu entries the viewer may use, in order.
    QStringList menuEntries() const;
    FamilyStatusRow* statusRow() const { return _status; }

    QCoro::Task<> rename();
    QCoro::Task<> runEntry(QString entry);

private:
    QCoro::Task<> _loadDisplayName();
    QCoro::Task<std::optional<QString>> _phoneNumber();
    void _refreshTexts();

    // Owned by the dashboard, hence a weak pointer that runEntry tests before use.
    QPointer<FamilyViewModel> _model;
    std::shared_ptr<FamilyRepository> _repository;
    QString _familyId;
    FamilyMember _member;
    bool _isViewer;
    // Taken once at construction; a changed role shows when the dashboard builds new cards.
    bool _viewerIsAdmin;
    bool _highlighted;
    std::optional<QString> _highlightedPrayer;
    std::optional<QString> _nickname;
    // Empty until _loadDisplayName finishes.
    std::optional<QString> _displayName;
    std::optional<QString> _phone;
    bool _busy = false;
    class AppListTile* _tile;
    FamilyStatusRow* _status;
};

// One family: its members with today's prayers, and the admin actions.
class FamilyDashboardScreen final : public QWidget {
    Q_OBJECT
public:
    // `highlightUserId` picks the card to mark and scroll to; `prayerName` goes into that card's
    // message.
    FamilyDashboardScreen(QString familyId, std::optional<QString> highlightUserId = std::nullopt,
        std::optional<QString> prayerName = std::nullopt, std::shared_ptr<FamilyRepository> repository = nullptr,
        QWidget* parent = nullptr);

    FamilyViewModel* viewModel() const { return _model; }
    QString title() const;
    // The app bar menu's entries, in order.
    QStringList menuEntries() const;
    bool showsInvite() const;
    QList<FamilyMemberCard*> cards() const;

    QCoro::Task<> invite();
    QCoro::Task<> runEntry(QString entry);

private:
    void _rebuild();
    QCoro::Task<> _renameFamily();
    QCoro::Task<> _leaveOrDelete(bool deleting);

    std::shared_ptr<FamilyRepository> _repository;
    FamilyViewModel* _model;
    std::optional<QString> _highlightUserId;
    std::optional<QString> _prayerName;
    bool _highlightDone = false;
    bool _busy = false;
    class QLabel* _title;
    QWidget* _actions;
    QVBoxLayout* _body;
    // The cards of the latest rebuild; the widget tree owns them.
    QList<QPointer<FamilyMemberCard>> _cards;
};

// Holds just the factory; the page itself is an InviteCodeScreen set up with family texts and a
// family token source.
class FamilyInviteScreen {
public:
    static InviteCodeScreen* create(QString familyId, std::shared_ptr<FamilyRepository> repository = nullptr);
};
