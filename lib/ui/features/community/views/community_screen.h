/*
 * Declares the page, thread and sheet through which feature requests and feedback pass.
 * CommunityScreen holds the loaded requests as shared pointers and hands the same objects to
 * threads and edit sheets, so a change made through one holder is seen by the others. Sheet and
 * thread reach back through callbacks given at construction and do not name the page. Slow
 * operations are coroutines, and plain flags beside them record what is still running, so state
 * can be read at any time without waiting.
 */
#pragma once

#include "data/repositories/community_repository.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// Pointers to these types are all this header needs, so forward declarations are enough; code that
// calls their members must include the full headers.
class AppButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QVBoxLayout;

using SharedFeatureRequest = std::shared_ptr<FeatureRequest>;

// The sheet in which a request is written or edited; it hands its texts to
// the caller's action and closes when that succeeds.
class AddRequestSheet final : public QWidget {
    Q_OBJECT
public:
    using SubmitAction = std::function<QCoro::Task<>(QString title, QString description)>;

    AddRequestSheet(SubmitAction onSubmit, std::optional<QString> initialTitle = std::nullopt,
        std::optional<QString> initialDescription = std::nullopt, QWidget* parent = nullptr);

    bool isEditing() const { return _editing; }
    bool isSubmitting() const { return _submitting; }
    QLineEdit* titleField() const { return _title; }
    QPlainTextEdit* descriptionField() const { return _description; }
    // A member coroutine keeps the this pointer but does not keep the widget alive, so its body
    // must check that the sheet still exists after an await before it touches a field.
    QCoro::Task<> submit();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Held by value, so the callable lives as long as the sheet; anything it captures by reference
    // or pointer must last that long too.
    SubmitAction _onSubmit;
    bool _editing;
    bool _submitting = false;
    // These pointers have no initial value, unlike the flag above, so the constructor has to set
    // them before an accessor is used.
    QLineEdit* _title;
    QPlainTextEdit* _description;
    AppButton* _button;
};

// One request with its thread; the requester can answer.
class RequestThreadScreen final : public QWidget {
    Q_OBJECT
public:
    RequestThreadScreen(SharedFeatureRequest request, bool isMine, std::function<QCoro::Task<>()> onEdit,
        QWidget* parent = nullptr);

    bool hasComposer() const { return _composer != nullptr; }
    QPlainTextEdit* composer() const { return _composer; }
    bool isSending() const { return _sending; }
    // Author lines of the replies as shown, oldest first.
    QStringList authorLines() const;
    QCoro::Task<> send();
    QCoro::Task<> edit();
    // Reads the whole thread when the list brought only its latest replies.
    QCoro::Task<> loadThread();

private:
    // Pointers to widgets inside the column should not be kept across a call that rebuilds it.
    void _rebuild();

    SharedFeatureRequest _request;
    bool _isMine;
    std::function<QCoro::Task<>()> _onEdit;
    bool _sending = false;
    bool _loadingThread = false;
    QVBoxLayout* _column;
    // Null is a valid state and means that this viewer has no reply box; hasComposer() tests
    // exactly this, so callers check it before using composer().
    QPlainTextEdit* _composer = nullptr;
    AppButton* _send = nullptr;
    QStringList _authorLines;
};

// The community page: feature requests with votes and threads, and feedback.
class CommunityScreen final : public QWidget {
    Q_OBJECT
public:
    explicit CommunityScreen(int initialTab = 0, std::shared_ptr<CommunityRepository> repository = nullptr,
        QWidget* parent = nullptr);
    ~CommunityScreen() override;

    int currentTab() const { return _tab; }
    void setTab(int tab);
    // Tab 0 is the one that offers the request button, so reordering the tabs means changing this
    // test as well.
    bool showsRequestButton() const { return _tab == 0; }
    bool isLoading() const { return _loading; }
    bool loadFailed() const { return _loadFailed; }
    // The backend was never set up here: neither list nor form is offered.
    bool isNotSetUp() const { return _notSetUp; }
    // Returns a reference to the live list, so copy it before awaiting anything that may reload
    // the requests.
    const QList<SharedFeatureRequest>& requests() const { return _requests; }
    bool isVoting(const QString& id) const { return _voting.contains(id); }
    bool isMine(const FeatureRequest& request) const;
    int rating() const { return _rating; }
    void setRating(int rating);
    QPlainTextEdit* feedbackField() const { return _feedbackField; }
    bool feedbackSent() const { return _feedbackSent; }
    std::optional<QString> limitMessage() const { return _limitMessage; }

    QCoro::Task<> loadRequests();
    // The pointer is taken by value so that the coroutine frame owns a share: the request stays
    // alive across an await even if the list is replaced meanwhile.
    QCoro::Task<> toggleVote(SharedFeatureRequest request);
    QCoro::Task<> deleteRequest(SharedFeatureRequest request);
    QCoro::Task<> submitFeedback();
    QCoro::Task<> showAddRequestSheet();
    QCoro::Task<> showEditRequestSheet(SharedFeatureRequest request);
    QCoro::Task<> openThread(SharedFeatureRequest request);
    void submitAnother();
    void openStoreListing();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> _checkFeedbackLimit();
    void _rebuildRequests();
    void _rebuildFeedback();
    QWidget* _requestCard(const SharedFeatureRequest& request);

    std::shared_ptr<CommunityRepository> _repository;
    int _tab;
    int _rating = 0;
    bool _submittingFeedback = false;
    bool _feedbackSent = false;
    std::optional<QString> _limitMessage;
    QList<SharedFeatureRequest> _requests;
    // Starts true, so a screen that has not yet called loadRequests() reports loading and not an
    // empty list.
    bool _loading = true;
    bool _loadFailed = false;
    bool _notSetUp = false;
    // Votes under way are tracked by request id, not by one flag, so a vote on one request does
    // not mark the others as busy.
    QSet<QString> _voting;
    QSet<QString> _deleting;
    QStackedWidget* _pages;
    QVBoxLayout* _requestsColumn;
    QVBoxLayout* _feedbackColumn;
    QPlainTextEdit* _feedbackField;
    QList<AppButton*> _tabButtons;
    AppButton* _requestButton;
};
