/*
 * Shows the community pages: a list of feature requests with votes, a feedback form with stars, a
 * sheet for writing or editing a request, and a thread page with its replies. Requests are shared
 * objects, so the list, the edit sheet and an open thread work on the same copy until a reload
 * replaces the list's objects. Changes are made to the members or the shared request first, and
 * then a rebuild clears the column and draws it anew. Work that waits runs in coroutines, which
 * keep a QPointer to their widget and check it before touching members again. A missing backend is
 * remembered in one flag that both tabs obey.
 */
#include "ui/features/community/views/community_screen.h"

#include "app/service_locator.h"
#include "data/repositories/social_backend.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "engine/route.h"
#include "platform/url_launcher/url_launcher.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_card.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/app_empty_state.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/app_icon_button.h"
#include "ui/core/widgets/app_list_tile.h"
#include "ui/core/widgets/app_screen.h"
#include "ui/core/widgets/max_width_body.h"
#include "ui/core/widgets/not_set_up_notice.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/buddy/views/social_views.h"
#include "ui/features/community/view_models/community_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString communityFieldStyle(const AppThemeColors& colors)
{
    // The border is there but transparent when the field has no focus, so gaining focus only
    // changes its colour and the text does not shift by a pixel.
    return QStringLiteral("QLineEdit, QPlainTextEdit { background: %1; color: %2; border: 1px solid transparent; "
                          "border-radius: 12px; padding: 8px 12px; } QLineEdit:focus, QPlainTextEdit:focus { "
                          "border: 1px solid %3; }")
        .arg(colors.background.name(), colors.textPrimary.name(), colors.primary.name());
}

// The add sheet awaits this. A refusal thrown by the repository passes through to
// AddRequestSheet::submit(), which shows it and keeps the sheet open. It is a free function so
// that its values sit in the coroutine's own frame and not in a closure owned by the sheet.
QCoro::Task<> communitySubmitNew(std::shared_ptr<CommunityRepository> repository, QPointer<CommunityScreen> screen,
    QString title, QString description)
{
    const FeatureRequestSubmission submission = co_await repository->submitFeatureRequest(title, description);
    // The request has already been sent at this point; without a screen only the message and the
    // reload are skipped.
    if (!screen)
        co_return;
    if (submission == FeatureRequestSubmission::HeldForReview)
        SnackBar::show(screen, QString::fromUtf8(CommunityTexts::heldRequestMessage));
    // The list is read again and not extended by hand, because a request held for review may not
    // be listed yet. loadRequests() handles its own read failures, so a failed reload does not
    // make the submission look failed.
    co_await screen->loadRequests();
}

QCoro::Task<> communitySubmitEdit(std::shared_ptr<CommunityRepository> repository, QPointer<CommunityScreen> screen,
    SharedFeatureRequest request, QString title, QString description)
{
    // The shared request is changed only after this succeeds. If it throws, the list and an open
    // thread keep the old text.
    co_await repository->editFeatureRequest(request->id, title, description);
    if (!screen)
        co_return;
    request->title = title.trimmed();
    request->description = description.trimmed();
    // Setting this brings up the "Edited" mark at the next redraw without reading the list again.
    request->editedAt = AppClock::now();
}

// The chip of a request's status.
QLabel* communityBadge(const QString& status, const AppThemeColors& colors)
{
    const CommunityTexts::Badge badge = CommunityTexts::statusBadge(status, colors);
    auto* label = SocialViews::text(badge.label, AppTypography::labelSmall().withWeight(600), badge.color, false);
    label->setObjectName(QStringLiteral("statusBadge"));
    // name() leaves out the alpha by default, which would turn the 10 percent tint into a solid
    // colour behind text of the same colour. HexArgb keeps it.
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 6px; padding: 2px 8px; }")
                             .arg(ColorUtils::withAlpha(badge.color, 0.1).name(QColor::HexArgb)));
    return label;
}

// A tap on a card outside its buttons opens the request's thread.
class CommunityCardTap final : public QObject {
public:
    // The card is made the parent, so the filter lives exactly as long as the card needs it and
    // callers can drop the pointer.
    CommunityCardTap(QWidget* card, std::function<void()> onTap)
        : QObject(card)
        , _onTap(std::move(onTap))
    {
        card->installEventFilter(this);
        card->setCursor(Qt::PointingHandCursor);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* widget = static_cast<QWidget*>(watched);
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The card keeps the mouse after a press, so a release can arrive with a position
            // outside it. Dragging off the card and letting go is therefore no tap. Releases that
            // a button inside has accepted do not travel up to the card.
            if (mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint()))
                _onTap();
        }
        // The event is passed on, not swallowed, so the card still handles it as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> _onTap;
};

// Takes its values as parameters, which are copied into the coroutine's frame. Were the lambda in
// openThread() itself a coroutine, its captures would belong to the thread page's _onEdit and
// vanish if that page closed during the wait.
QCoro::Task<> communityEditFromThread(QPointer<CommunityScreen> screen, SharedFeatureRequest request)
{
    if (screen)
        co_await screen->showEditRequestSheet(request);
}

} // namespace

// Whether an initial title is given, even an empty one, decides the mode: with it the sheet reads
// as an edit, without it as a new request. The mode changes only the wording; what is sent, and
// where, is up to `onSubmit`.
AddRequestSheet::AddRequestSheet(SubmitAction onSubmit, std::optional<QString> initialTitle,
    std::optional<QString> initialDescription, QWidget* parent)
    : QWidget(parent)
    , _onSubmit(std::move(onSubmit))
    , _editing(initialTitle.has_value())
{
    setObjectName(QStringLiteral("AddRequestSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 28, 24, 24);
    column->setSpacing(12);
    auto* heading = SocialViews::text(_editing ? QStringLiteral("Edit your request") : QStringLiteral("Request a Feature"),
        AppTypography::titleMedium(), QColor());
    heading->setObjectName(QStringLiteral("requestSheetTitle"));
    auto* under = SocialViews::text(_editing ? QStringLiteral("Change the title or add more detail.")
                                             : QStringLiteral("Tell us what would make Velunor better for you."),
        AppTypography::bodyMedium(), QColor());
    _title = new QLineEdit(initialTitle.value_or(QString()));
    _title->setPlaceholderText(QStringLiteral("Feature title (required)"));
    _title->setAccessibleName(QStringLiteral("Feature title"));
    _description = new QPlainTextEdit(initialDescription.value_or(QString()));
    _description->setPlaceholderText(QStringLiteral("Describe it a bit more (optional)"));
    _description->setAccessibleName(QStringLiteral("Description"));
    _description->setFixedHeight(5 * 20 + 16);
    // The coroutine is started detached because a press handler cannot wait for it; submit()
    // itself guards against a second press.
    _button = new AppButton(_editing ? QStringLiteral("Save changes") : QStringLiteral("Submit Request"),
        [this] { detached(submit(), QStringLiteral("request sheet")); });
    _button->setFullWidth(true);
    column->addWidget(heading);
    column->addWidget(under);
    column->addWidget(_title);
    column->addWidget(_description);
    column->addWidget(_button);
    const auto applyTheme = [this, heading, under] {
        const AppThemeColors colors = ThemeProvider::of(this)->colors();
        // The field style goes on the fields alone: on the sheet it would reach the labels too and
        // leave the title in the colours it had before the sheet knew its look.
        _title->setStyleSheet(communityFieldStyle(colors));
        _description->setStyleSheet(communityFieldStyle(colors));
        StyledText::apply(heading, AppTypography::titleMedium(), colors.textPrimary);
        StyledText::apply(under, AppTypography::bodyMedium(), colors.textSecondary);
    };
    new ThemeBinding(this, applyTheme);
    // The heading and the line under it were made with an invalid colour as a placeholder, so this
    // first run gives them their real one. It must come after all the widgets it styles.
    applyTheme();
}

void AddRequestSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    QPainterPath sheet;
    // The shape reaches 24 pixels below the widget, as far as the corner radius. The lower round
    // corners fall outside and are clipped, so only the top ones look round.
    sheet.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 24), 24, 24);
    p.fillPath(sheet, colors.backgroundCard);
    p.setPen(Qt::NoPen);
    p.setBrush(ColorUtils::withAlpha(colors.textTertiary, 0.4));
    // The small handle at the top: 40 wide and centred, so on a sheet 600 wide it runs from 280 to
    // 320.
    p.drawRoundedRect(QRectF(width() / 2.0 - 20, 10, 40, 4), 2, 2);
}

QCoro::Task<> AddRequestSheet::submit()
{
    // Ignores a second press while the first one is still being sent.
    if (_submitting)
        co_return;
    const QString title = _title->text().trimmed();
    // Checked before the sheet is marked as submitting, so returning here leaves it ready for
    // another try.
    if (title.isEmpty()) {
        SnackBar::show(this, QStringLiteral("Please enter a title"));
        co_return;
    }
    // The sheet can be dismissed while the request is on its way; nothing of it may be used after
    // the wait until this pointer has been checked.
    QPointer<AddRequestSheet> self(this);
    _submitting = true;
    _button->setLoading(true);
    std::optional<QString> failure;
    try {
        co_await _onSubmit(title, _description->toPlainText());
    } catch (const std::exception& error) {
        failure = CommunityTexts::failureMessage(error);
    }
    if (!self)
        co_return;
    // Both the flag and the button are reset before the message, and the typed text is still in
    // the fields, so the user can correct it and press again.
    if (failure) {
        _submitting = false;
        _button->setLoading(false);
        SnackBar::show(this, *failure);
        co_return;
    }
    // On success _submitting stays true and the button keeps loading, so nothing can be sent twice
    // while the sheet is closing.
    if (Navigator* navigator = Navigator::of(this))
        navigator->pop();
}

// Draws at once from the replies the request already carries and fetches the rest afterwards.
// `isMine` is fixed for the life of the page and decides whether the edit button and the reply box
// exist at all.
RequestThreadScreen::RequestThreadScreen(SharedFeatureRequest request, bool isMine,
    std::function<QCoro::Task<>()> onEdit, QWidget* parent)
    : QWidget(parent)
    , _request(std::move(request))
    , _isMine(isMine)
    , _onEdit(std::move(onEdit))
{
    setObjectName(QStringLiteral("RequestThreadScreen"));
    QList<QWidget*> actions;
    if (_isMine) {
        actions << new AppIconButton(Glyph::named(QStringLiteral("pencil-simple")), QStringLiteral("Edit your request"),
            [this] { detached(edit(), QStringLiteral("request edit")); });
    }
    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    // Fills in _column, which _rebuild() writes to, so this has to run before the rebuild at the
    // end.
    QScrollArea* list = SocialViews::scrollingColumn(&_column);
    bodyColumn->addWidget(list, 1);
    // On someone else's request no reply box is made, and send() returns at once when there is
    // none.
    if (_isMine) {
        auto* composerRow = new QWidget;
        auto* row = new QHBoxLayout(composerRow);
        row->setContentsMargins(16, 8, 16, 16);
        _composer = new QPlainTextEdit;
        _composer->setPlaceholderText(QStringLiteral("Reply to the Velunor team\u2026"));
        _composer->setAccessibleName(QStringLiteral("Reply"));
        _composer->setFixedHeight(48);
        connect(_composer, &QPlainTextEdit::textChanged, _composer, [this] {
            // Cuts a long paste to 2000 characters. setPlainText() fires this signal again, but
            // the text is then exactly 2000 long, so the second run does nothing and the loop
            // ends.
            if (_composer->toPlainText().size() > 2000) {
                QString text = _composer->toPlainText().left(2000);
                _composer->setPlainText(text);
                // setPlainText() puts the cursor at the start, which would make further typing
                // land before the text.
                _composer->moveCursor(QTextCursor::End);
            }
        });
        _send = new AppButton(QString(), [this] { detached(send(), QStringLiteral("request reply")); });
        _send->setIcon(Glyph::named(QStringLiteral("paper-plane-right")));
        _send->setToolTip(QStringLiteral("Send reply"));
        _send->setAccessibleName(QStringLiteral("Send reply"));
        row->addWidget(_composer, 1);
        row->addWidget(_send);
        bodyColumn->addWidget(composerRow);
        new ThemeBinding(_composer, [this] { _composer->setStyleSheet(communityFieldStyle(ThemeProvider::of(this)->colors())); });
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppScreen(QStringLiteral("Request"), body, actions));
    new ThemeBinding(this, [this] { _rebuild(); });
    _rebuild();
    // Only a request that came with part of its replies needs a second read. The page is already
    // drawn, so the user sees the known replies meanwhile.
    if (!_request->allRepliesLoaded())
        detached(loadThread(), QStringLiteral("request thread"));
}

QCoro::Task<> RequestThreadScreen::loadThread()
{
    if (_loadingThread)
        co_return;
    QPointer<RequestThreadScreen> self(this);
    // Own copies of both shared pointers keep the request and the repository alive through the
    // wait, even if the page is closed.
    SharedFeatureRequest request = _request;
    std::shared_ptr<CommunityRepository> repository = sl.get<CommunityRepository>();
    _loadingThread = true;
    // None means the read failed; an empty list is a valid answer, a request without replies. The
    // two lead to different paths below.
    std::optional<QList<FeatureRequestReply>> thread;
    try {
        QList<FeatureRequestReply> replies = co_await repository->getReplies(request->id);
        thread = std::move(replies);
    } catch (const std::exception&) {
    }
    if (!self)
        co_return;
    _loadingThread = false;
    if (!thread) {
        SnackBar::show(this, QStringLiteral("Could not load the earlier replies. Please try again."));
        // The replies already shown stay as they are, since the shared request has not been
        // touched yet.
        co_return;
    }
    // A reply sent meanwhile is in the thread read, or newer than all of it.
    for (const FeatureRequestReply& reply : std::as_const(request->replies)) {
        // The thread is taken as oldest first. If it ends at 10:05, an unknown reply from 10:06
        // was sent during the read and is added; an unknown one from 09:00 is left out, as adding
        // it at the end would break the order.
        const bool known = std::any_of(thread->begin(), thread->end(),
            [&reply](const FeatureRequestReply& r) { return r.id == reply.id; });
        // The empty test must come first, because last() may not be called on an empty list.
        if (!known && (thread->isEmpty() || reply.createdAt >= thread->last().createdAt))
            thread->append(reply);
    }
    // Written to the shared request, so the card in the list can use the full thread too.
    request->replies = std::move(*thread);
    // The count is never lowered here: with 4 counted and 2 read it stays 4, and with 2 counted
    // and 4 read it becomes 4.
    request->replyCount = std::max<int>(request->replyCount, request->replies.size());
    _rebuild();
}

QStringList RequestThreadScreen::authorLines() const { return _authorLines; }

void RequestThreadScreen::_rebuild()
{
    retireLayoutItems(_column);
    // Filled again together with the bubbles below; without clearing it, each redraw would add the
    // same authors once more.
    _authorLines.clear();
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    // Read once, so the ages on the page are all measured from the same moment.
    const QDateTime now = AppClock::now();

    auto* card = new QWidget;
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->addWidget(communityBadge(_request->status, colors));
    top->addStretch();
    top->addWidget(SocialViews::text(QStringLiteral("\u2191 ") + QString::number(_request->voteCount),
        AppTypography::labelMedium(), colors.textSecondary, false));
    cardColumn->addLayout(top);
    cardColumn->addWidget(SocialViews::text(_request->title, AppTypography::titleMedium(), colors.textPrimary));
    if (!_request->description.isEmpty()) {
        auto* description = SocialViews::text(_request->description, AppTypography::bodyMedium(), colors.textSecondary);
        description->setTextInteractionFlags(Qt::TextSelectableByMouse);
        cardColumn->addWidget(description);
    }
    // Puts the parts together as in "Your request · 3h ago · edited"; the last part appears only
    // after an edit.
    QString line = (_isMine ? QStringLiteral("Your request") : QStringLiteral("Requested")) + QStringLiteral(" \u00B7 ")
        + CommunityTexts::ago(_request->createdAt, now);
    if (_request->editedAt)
        line += QStringLiteral(" \u00B7 edited");
    auto* lineLabel = SocialViews::text(line, AppTypography::labelSmall(), colors.textTertiary);
    lineLabel->setObjectName(QStringLiteral("requestLine"));
    cardColumn->addWidget(lineLabel);
    auto* requestCard = new AppCard(card);
    _column->addWidget(requestCard);

    if (_request->replies.isEmpty()) {
        // The promise of an answer is made only to the person who asked; others get the short
        // sentence.
        auto* none = SocialViews::text(_isMine ? QStringLiteral("No replies yet. The Velunor team reads every request, "
                                                                "and their reply will appear here.")
                                               : QStringLiteral("No replies yet."),
            AppTypography::bodyMedium(), colors.textTertiary);
        none->setAlignment(Qt::AlignCenter);
        _column->addWidget(none);
    }
    for (const FeatureRequestReply& reply : _request->replies) {
        const bool team = reply.fromTeam();
        // A reply that is not from the team is taken to be from the person who made the request,
        // so it reads "You" on the viewer's own request. A team reply without a name falls back to
        // the general one.
        const QString author = team ? reply.authorName.value_or(QStringLiteral("Velunor team"))
                                    : (_isMine ? QStringLiteral("You") : QStringLiteral("The person who asked"));
        _authorLines << author;
        auto* bubble = new QWidget;
        bubble->setMaximumWidth(520);
        bubble->setAttribute(Qt::WA_StyledBackground);
        bubble->setStyleSheet(team ? QStringLiteral("background: %1; border: 1px solid %2; border-radius: 14px;")
                                         .arg(ColorUtils::withAlpha(colors.primary, 0.1).name(QColor::HexArgb),
                                             ColorUtils::withAlpha(colors.primary, 0.25).name(QColor::HexArgb))
                                   : QStringLiteral("background: %1; border-radius: 14px;").arg(colors.backgroundCard.name()));
        auto* bubbleColumn = new QVBoxLayout(bubble);
        bubbleColumn->setContentsMargins(14, 10, 14, 10);
        auto* authorRow = new QHBoxLayout;
        auto* authorLabel = SocialViews::text((team ? QStringLiteral("\u2713 ") : QString()) + author,
            AppTypography::labelMedium().withWeight(600), team ? colors.primary : colors.textPrimary, false);
        // The bubble's style has no selector, so its border and background would also reach the
        // labels inside. Each label has to switch them off again.
        authorLabel->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
        authorRow->addWidget(authorLabel);
        auto* age = SocialViews::text(CommunityTexts::ago(reply.createdAt, now), AppTypography::labelSmall(),
            colors.textTertiary, false);
        age->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
        authorRow->addWidget(age);
        authorRow->addStretch();
        bubbleColumn->addLayout(authorRow);
        auto* text = SocialViews::text(reply.body, AppTypography::bodyMedium(), colors.textPrimary);
        text->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        bubbleColumn->addWidget(text);
        // The side of the stretch sets the side of the bubble: team replies have it after them and
        // sit on the left, the asker's have it before them and sit on the right.
        auto* row = new QHBoxLayout;
        if (!team)
            row->addStretch();
        row->addWidget(bubble);
        if (team)
            row->addStretch();
        auto* holder = new QWidget;
        holder->setLayout(row);
        row->setContentsMargins(0, 0, 0, 0);
        _column->addWidget(holder);
    }
    // Takes up the spare height, so a short thread stays at the top and is not spread over the
    // page.
    _column->addStretch();
}

QCoro::Task<> RequestThreadScreen::edit()
{
    if (!_onEdit)
        co_return;
    QPointer<RequestThreadScreen> self(this);
    // Comes back when the edit is over. The edit is written into the same shared request that this
    // page holds, so a redraw is enough to show it. After a cancelled edit the redraw changes
    // nothing but the ages.
    co_await _onEdit();
    if (self)
        _rebuild();
}

QCoro::Task<> RequestThreadScreen::send()
{
    // Covers both a page without a reply box and a second press during a send.
    if (!_composer || _sending)
        co_return;
    const QString body = _composer->toPlainText().trimmed();
    if (body.isEmpty())
        co_return;
    QPointer<RequestThreadScreen> self(this);
    SharedFeatureRequest request = _request;
    std::shared_ptr<CommunityRepository> repository = sl.get<CommunityRepository>();
    // Set after the blank check, so a blank reply leaves the button usable.
    _sending = true;
    _send->setLoading(true);
    std::optional<FeatureRequestReply> sent;
    std::optional<QString> failure;
    try {
        FeatureRequestReply reply = co_await repository->replyToFeatureRequest(request->id, body);
        sent = reply;
    } catch (const std::exception& error) {
        // For a failure without a known sentence this stays none, and the message below then
        // speaks of the reply and not in general terms.
        failure = CommunityTexts::refusalSentence(error);
    }
    if (!self)
        co_return;
    if (sent) {
        request->replies.append(*sent);
        // Keeps the count right when not all replies are loaded: with 3 counted and 1 loaded, the
        // list grows to 2 but the count becomes 4.
        request->replyCount = std::max<int>(request->replyCount + 1, request->replies.size());
        // The box is emptied only on success; after a failure the text stays for another try.
        _composer->clear();
        _rebuild();
    } else {
        SnackBar::show(this, failure.value_or(QStringLiteral("Could not send your reply. Please try again.")));
    }
    _sending = false;
    _send->setLoading(false);
}

// A null `repository` is replaced by the registered one. The widgets are built first, then the tab
// is set and both columns are drawn, and the two reads start last, because loadRequests() already
// redraws its column before its first wait.
CommunityScreen::CommunityScreen(int initialTab, std::shared_ptr<CommunityRepository> repository, QWidget* parent)
    : QWidget(parent)
    , _repository(repository ? std::move(repository) : sl.get<CommunityRepository>())
    , _tab(CommunityTexts::clampTab(initialTab))
{
    setObjectName(QStringLiteral("CommunityScreen"));
    auto* header = new AppHeaderBand(QStringLiteral("Community"), QStringLiteral("Your voice shapes Velunor"),
        {QColor(0xFF4A2C8A), QColor(0xFF7E57C2)});
    header->setWatermark(QStringLiteral("أُمَّة"));
    header->setLeading(new AppIconButton(Glyph::named(QStringLiteral("arrow-left")), QStringLiteral("Back"),
        [this] {
            if (Navigator* navigator = Navigator::of(this))
                navigator->pop();
        },
        Qt::white));
    auto* tabs = new QWidget;
    auto* tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(16, 4, 16, 4);
    // The button's index is also the page's index in _pages: 0 for requests, 1 for feedback. The
    // pages must be added in the same order.
    for (int i = 0; i < 2; ++i) {
        auto* button = new AppButton(i == 0 ? QStringLiteral("Requests") : QStringLiteral("Feedback"), [this, i] { setTab(i); });
        button->setFullWidth(true);
        _tabButtons << button;
        tabRow->addWidget(button, 1);
    }
    _pages = new QStackedWidget;
    QVBoxLayout* requestsColumn = nullptr;
    QScrollArea* requests = SocialViews::scrollingColumn(&requestsColumn);
    _requestsColumn = requestsColumn;
    QVBoxLayout* feedbackColumn = nullptr;
    QScrollArea* feedback = SocialViews::scrollingColumn(&feedbackColumn);
    _feedbackColumn = feedbackColumn;
    _pages->addWidget(requests);
    _pages->addWidget(feedback);
    // Made without a parent on purpose: _rebuildFeedback() takes it out of the form and puts it
    // back, so the typed text survives each redraw.
    _feedbackField = new QPlainTextEdit;
    _feedbackField->setPlaceholderText(QStringLiteral("What do you think? Any bugs or improvements? (optional)"));
    _feedbackField->setAccessibleName(QStringLiteral("Feedback message"));
    _feedbackField->setFixedHeight(5 * 20 + 16);
    connect(_feedbackField, &QPlainTextEdit::textChanged, _feedbackField, [this] {
        // Holds the text at 500 characters. The change made here triggers the signal once more,
        // but the length is then 500 and the check fails, so it stops there.
        if (_feedbackField->toPlainText().size() > 500) {
            _feedbackField->setPlainText(_feedbackField->toPlainText().left(500));
            _feedbackField->moveCursor(QTextCursor::End);
        }
    });
    _requestButton = new AppButton(QStringLiteral("Request"), [this] { detached(showAddRequestSheet(), QStringLiteral("request sheet")); });
    _requestButton->setIcon(Glyph::named(QStringLiteral("plus")));
    auto* requestRow = new QHBoxLayout;
    requestRow->setContentsMargins(16, 8, 16, 16);
    requestRow->addStretch();
    requestRow->addWidget(_requestButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(tabs);
    layout->addWidget(_pages, 1);
    layout->addLayout(requestRow);
    // The rebuilds read the colours while drawing, so redrawing both columns is how they follow
    // the theme. The message field is not recreated and needs its style set by hand.
    new ThemeBinding(this, [this] {
        _feedbackField->setStyleSheet(communityFieldStyle(ThemeProvider::of(this)->colors()));
        _rebuildRequests();
        _rebuildFeedback();
    });
    // Uses _pages, the tab buttons and the request button, so all of them must exist by now.
    setTab(_tab);
    _rebuildRequests();
    _rebuildFeedback();
    detached(loadRequests(), QStringLiteral("community requests"));
    detached(_checkFeedbackLimit(), QStringLiteral("feedback limit"));
}

CommunityScreen::~CommunityScreen()
{
    // While the thank-you text or the set-up notice is shown, the field has no parent, and Qt
    // would not delete it along with the screen. With a parent it is deleted as a child, and
    // deleting it here as well would be wrong.
    if (!_feedbackField->parent())
        delete _feedbackField;
}

void CommunityScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeProvider::of(this)->colors().background);
}

void CommunityScreen::setTab(int tab)
{
    _tab = CommunityTexts::clampTab(tab);
    _pages->setCurrentIndex(_tab);
    for (int i = 0; i < _tabButtons.size(); ++i)
        _tabButtons[i]->setVariant(i == _tab ? AppButtonVariant::primary : AppButtonVariant::text);
    // Requests can be added only from the first tab and only with a backend. _rebuildRequests()
    // repeats this line because the flag can change without a tab change.
    _requestButton->setVisible(_tab == 0 && !_notSetUp);
}

bool CommunityScreen::isMine(const FeatureRequest& request) const
{
    const std::optional<QString> me = SocialBackend::viewerId();
    // A signed-out viewer has no id, so no request counts as theirs and the edit and delete
    // buttons are left out.
    return me && *me == request.userId;
}

void CommunityScreen::setRating(int rating)
{
    // 0 is allowed and means that no star is chosen. The form is redrawn, since the star colours
    // are set when the stars are made.
    _rating = std::clamp(rating, 0, 5);
    _rebuildFeedback();
}

QWidget* CommunityScreen::_requestCard(const SharedFeatureRequest& request)
{
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(SocialViews::text(request->title, AppTypography::titleMedium(), colors.textPrimary));
    if (!request->description.isEmpty())
        column->addWidget(SocialViews::text(request->description, AppTypography::bodyMedium(), colors.textSecondary));
    if (request->editedAt)
        column->addWidget(SocialViews::text(QStringLiteral("Edited"), AppTypography::labelSmall(), colors.textTertiary));
    auto* row = new QHBoxLayout;
    // The list leaves out the chip for "pending"; the thread page shows it for each status.
    if (request->status != QLatin1String("pending"))
        row->addWidget(communityBadge(request->status, colors));
    const QString replies = CommunityTexts::repliesLabel(*request);
    if (!replies.isEmpty()) {
        auto* label = SocialViews::text(replies, AppTypography::labelSmall(),
            request->teamReplied() ? colors.primary : colors.textSecondary, false);
        label->setObjectName(QStringLiteral("repliesLabel"));
        row->addWidget(label);
    }
    row->addStretch();
    if (isMine(*request)) {
        // The handlers hold the shared request itself, so a press still has a valid object even if
        // a reload has replaced the list in the meantime.
        row->addWidget(new AppIconButton(Glyph::named(QStringLiteral("pencil-simple")), QStringLiteral("Edit"),
            [this, request] { detached(showEditRequestSheet(request), QStringLiteral("request edit")); }));
        row->addWidget(new AppIconButton(Glyph::named(QStringLiteral("trash")), QStringLiteral("Delete"),
            [this, request] { detached(deleteRequest(request), QStringLiteral("request delete")); }, colors.error));
    }
    // While a vote for this request is running the button gets an empty handler and the loading
    // look. toggleVote() has the same guard for calls from elsewhere.
    auto* vote = new AppButton(QString::number(request->voteCount),
        isVoting(request->id) ? std::function<void()>() : [this, request] { detached(toggleVote(request), QStringLiteral("vote")); });
    vote->setObjectName(QStringLiteral("voteButton"));
    vote->setVariant(request->voted ? AppButtonVariant::primary : AppButtonVariant::secondary);
    vote->setSize(AppButtonSize::small);
    vote->setIcon(Glyph::named(QStringLiteral("arrow-up")));
    vote->setLoading(isVoting(request->id));
    row->addWidget(vote);
    column->addLayout(row);
    auto* card = new AppCard(content, request->voted ? AppCardVariant::outlined : AppCardVariant::surface);
    card->setPadding(QMargins(16, 14, 16, 12));
    card->setAccessibleName(request->title);
    new CommunityCardTap(card, [this, request] { detached(openThread(request), QStringLiteral("request thread")); });
    return card;
}

void CommunityScreen::_rebuildRequests()
{
    retireLayoutItems(_requestsColumn);
    _requestButton->setVisible(_tab == 0 && !_notSetUp);
    // The order of these cases matters. A missing backend also sets _loadFailed, so it must be
    // tested first, or the user would be offered a "Try again" that cannot help. Loading comes
    // before failure, so a retry shows progress at once.
    if (_notSetUp) {
        _requestsColumn->addWidget(new NotSetUpNotice(CommunityTexts::notSetUpText()));
    } else if (_loading) {
        _requestsColumn->addWidget(new AppLoadingView);
    } else if (_loadFailed) {
        auto* retry = new AppButton(QStringLiteral("Try again"), [this] { detached(loadRequests(), QStringLiteral("community requests")); });
        retry->setVariant(AppButtonVariant::secondary);
        _requestsColumn->addWidget(new AppEmptyState(QStringLiteral("Could not load requests"), QString(),
            Glyph::named(QStringLiteral("wifi-slash")), retry));
    } else if (_requests.isEmpty()) {
        _requestsColumn->addWidget(new AppEmptyState(QStringLiteral("No requests yet"),
            QStringLiteral("Be the first to suggest a feature!"), Glyph::named(QStringLiteral("lightbulb"))));
    } else {
        for (const SharedFeatureRequest& request : _requests)
            _requestsColumn->addWidget(_requestCard(request));
    }
    _requestsColumn->addStretch();
}

void CommunityScreen::_rebuildFeedback()
{
    // The message field outlives the rebuilds: its text stays while the form is redrawn.
    _feedbackColumn->removeWidget(_feedbackField);
    // Without a parent the field disappears from the page, which is needed on the paths below that
    // return early. Adding it to the column again gives it a parent, and the destructor handles
    // the case where that does not happen.
    _feedbackField->setParent(nullptr);
    retireLayoutItems(_feedbackColumn);
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    const QColor gold(0xFFE3C666);
    // Nothing here can be sent without the backend: the form is not offered.
    if (_notSetUp) {
        _feedbackColumn->addWidget(new NotSetUpNotice(CommunityTexts::notSetUpText()));
        return;
    }
    // One view serves two cases: feedback just sent, and a limit reported by the backend. The
    // limit's own message replaces the usual sentence and also removes "Submit another".
    if (_feedbackSent || _limitMessage) {
        _feedbackColumn->addWidget(SocialViews::text(QStringLiteral("JazakAllah Khair!"), AppTypography::headlineSmall(),
            colors.textPrimary));
        _feedbackColumn->addWidget(SocialViews::text(_limitMessage.value_or(
                                                         QStringLiteral("Your feedback has been received.\nWe read every single one.")),
            AppTypography::bodyMedium(), colors.textSecondary));
        // _rating still holds the stars of the feedback just sent, so only 4 or 5 stars bring up
        // the store card. submitAnother() resets it.
        if (_rating >= 4) {
            auto* store = new AppListTile(QStringLiteral("Enjoying Velunor?"), QString::fromLatin1(CommunityTexts::storeNudgeText),
                SocialViews::themedIcon(QStringLiteral("star"), &AppThemeColors::accent),
                SocialViews::themedIcon(QStringLiteral("caret-right"), &AppThemeColors::textTertiary), [this] { openStoreListing(); });
            store->setObjectName(QStringLiteral("storeCard"));
            _feedbackColumn->addWidget(new AppCard(store));
        }
        if (!_limitMessage) {
            auto* again = new AppButton(QStringLiteral("Submit another"), [this] { submitAnother(); });
            again->setVariant(AppButtonVariant::text);
            _feedbackColumn->addWidget(again);
        }
        _feedbackColumn->addStretch();
        return;
    }
    _feedbackColumn->addWidget(SocialViews::text(QStringLiteral("Share your thoughts"), AppTypography::headlineSmall(), colors.textPrimary));
    _feedbackColumn->addWidget(SocialViews::text(QStringLiteral("Your feedback helps us make Velunor better for everyone."),
        AppTypography::bodyMedium(), colors.textSecondary));
    auto* stars = new QWidget;
    auto* starColumn = new QVBoxLayout(stars);
    starColumn->addWidget(SocialViews::text(QStringLiteral("How are you enjoying Velunor?"), AppTypography::titleMedium(), colors.textPrimary));
    auto* starRow = new QHBoxLayout;
    starRow->addStretch();
    for (int i = 1; i <= 5; ++i) {
        // With a rating of 3, stars 1 to 3 are gold and 4 and 5 are grey. `i` is captured by
        // value, so each star keeps its own number.
        auto* star = new AppIconButton(Glyph::named(QStringLiteral("star")), QStringLiteral("%1 stars").arg(i),
            [this, i] { setRating(i); }, i <= _rating ? gold : colors.textTertiary);
        starRow->addWidget(star);
    }
    starRow->addStretch();
    starColumn->addLayout(starRow);
    if (_rating > 0) {
        auto* label = SocialViews::text(CommunityTexts::ratingLabel(_rating), AppTypography::labelMedium(), gold, false);
        label->setAlignment(Qt::AlignCenter);
        starColumn->addWidget(label);
    }
    _feedbackColumn->addWidget(new AppCard(stars));
    // Puts back the same field that was taken out above, with its text.
    _feedbackColumn->addWidget(_feedbackField);
    auto* submitButton = new AppButton(QStringLiteral("Submit Feedback"), [this] { detached(submitFeedback(), QStringLiteral("feedback")); });
    submitButton->setFullWidth(true);
    submitButton->setLoading(_submittingFeedback);
    _feedbackColumn->addWidget(submitButton);
    _feedbackColumn->addStretch();
}

QCoro::Task<> CommunityScreen::loadRequests()
{
    QPointer<CommunityScreen> self(this);
    // The local copy keeps the repository alive if the screen is closed during the read.
    std::shared_ptr<CommunityRepository> repository = _repository;
    _loading = true;
    _loadFailed = false;
    // Shows the loading view at once; both flags have to be set before it.
    _rebuildRequests();
    std::optional<QList<FeatureRequest>> loaded;
    bool notSetUp = false;
    try {
        QList<FeatureRequest> list = co_await repository->getFeatureRequests();
        loaded = std::move(list);
    } catch (const std::exception& error) {
        notSetUp = NotSetUp::isCause(error);
    }
    if (!self)
        co_return;
    // The flag also governs the feedback tab, so that column is redrawn too, but only the first
    // time the missing backend is found.
    if (notSetUp && !_notSetUp) {
        _notSetUp = true;
        _rebuildFeedback();
    }
    if (loaded) {
        _requests.clear();
        // Each request gets a new shared object. A sheet or thread that is still open keeps its
        // old one, which stays valid but is no longer the list's.
        for (const FeatureRequest& request : *loaded)
            _requests << std::make_shared<FeatureRequest>(request);
    } else {
        // Also set when the backend is missing; _rebuildRequests() looks at that flag first.
        _loadFailed = true;
    }
    // Must be cleared before the redraw, or the loading view would stay.
    _loading = false;
    _rebuildRequests();
}

// Shows the vote at once and settles it when the answer comes. From 12 votes a press gives 13
// right away; success then takes over the backend's count, and failure goes back to 12.
QCoro::Task<> CommunityScreen::toggleVote(SharedFeatureRequest request)
{
    if (_voting.contains(request->id))
        co_return;
    QPointer<CommunityScreen> self(this);
    std::shared_ptr<CommunityRepository> repository = _repository;
    // Marked before the redraw, so the new card already shows the vote as running and takes no
    // second press.
    _voting.insert(request->id);
    const bool previous = request->voted;
    request->voted = !previous;
    request->voteCount += previous ? -1 : 1;
    _rebuildRequests();
    std::optional<FeatureVoteResult> result;
    try {
        FeatureVoteResult vote = co_await repository->toggleVote(request->id);
        result = vote;
    } catch (const std::exception&) {
    }
    if (!self)
        co_return;
    if (result) {
        request->voted = result->voted;
        request->voteCount = result->voteCount;
    } else {
        request->voted = previous;
        // Takes back just this one step and does not restore an old number, so a change made to
        // the count during the wait is kept.
        request->voteCount += previous ? 1 : -1;
        SnackBar::show(this, QStringLiteral("Could not update vote. Try again."));
    }
    // Removed before the redraw; otherwise the button would be drawn as loading again.
    _voting.remove(request->id);
    _rebuildRequests();
}

QCoro::Task<> CommunityScreen::deleteRequest(SharedFeatureRequest request)
{
    if (_deleting.contains(request->id))
        co_return;
    // Set before the question is asked, so a second press cannot open a second dialog. The
    // cancelled and the finished path both remove it, which lets the user try again later.
    _deleting.insert(request->id);
    QPointer<CommunityScreen> self(this);
    std::shared_ptr<CommunityRepository> repository = _repository;
    const bool confirmed = co_await AppDialog::confirm(this, QStringLiteral("Remove Request?"),
        QStringLiteral("This will permanently remove your feature request and all its votes."), QStringLiteral("Remove"),
        QStringLiteral("Cancel"), true);
    if (!self)
        co_return;
    if (!confirmed) {
        _deleting.remove(request->id);
        co_return;
    }
    bool failed = false;
    try {
        co_await repository->deleteFeatureRequest(request->id);
    } catch (const std::exception&) {
        // Only noted here, because the screen has to be checked before anything can be shown on
        // it.
        failed = true;
    }
    if (!self)
        co_return;
    _deleting.remove(request->id);
    if (failed) {
        SnackBar::show(this, QStringLiteral("Could not remove request. Please try again."));
        co_return;
    }
    const QString id = request->id;
    // Matches by id and not by pointer, since a reload during the wait may have put new objects in
    // the list. If the request is already gone, nothing is removed.
    _requests.removeIf([&id](const SharedFeatureRequest& r) { return r->id == id; });
    _rebuildRequests();
}

QCoro::Task<> CommunityScreen::_checkFeedbackLimit()
{
    QPointer<CommunityScreen> self(this);
    std::shared_ptr<CommunityRepository> repository = _repository;
    // None means there is no limit to report, whether the backend said so or the check failed.
    std::optional<QString> message;
    try {
        std::optional<QString> answer = co_await repository->checkFeedbackLimit();
        message = answer;
    } catch (const std::exception& error) {
        // A refused or failed check leaves the form usable; a backend this install never had does not.
        if (self && NotSetUp::isCause(error) && !_notSetUp) {
            // Shares its flag with loadRequests(), which runs at the same time. Whichever of the
            // two finds out first redraws both columns.
            _notSetUp = true;
            _rebuildRequests();
            _rebuildFeedback();
        }
    }
    if (self && message) {
        // From now on the form is replaced by this message, even if the user had begun to fill it
        // in.
        _limitMessage = message;
        _rebuildFeedback();
    }
}

QCoro::Task<> CommunityScreen::submitFeedback()
{
    if (_submittingFeedback)
        co_return;
    // The stars are required while the text is optional, so this is the only check before sending.
    if (_rating == 0) {
        SnackBar::show(this, QStringLiteral("Please select a star rating first"));
        co_return;
    }
    QPointer<CommunityScreen> self(this);
    std::shared_ptr<CommunityRepository> repository = _repository;
    _submittingFeedback = true;
    // Draws the submit button as loading. The message field passes through the redraw unchanged,
    // so its text can be read afterwards.
    _rebuildFeedback();
    const QString message = _feedbackField->toPlainText();
    // The stars can still be pressed during the wait, so the value at the moment of sending is
    // kept.
    const int rating = _rating;
    std::optional<QString> failure;
    try {
        co_await repository->submitFeedback(message, rating);
    } catch (const std::exception& error) {
        failure = CommunityTexts::failureMessage(error);
    }
    if (!self)
        co_return;
    _submittingFeedback = false;
    // After a failure the form comes back with its text and stars, ready to be sent again.
    if (failure)
        SnackBar::show(this, *failure);
    else
        _feedbackSent = true;
    _rebuildFeedback();
}

void CommunityScreen::submitAnother()
{
    _feedbackSent = false;
    // The stars must be chosen anew, because submitFeedback() refuses a rating of 0.
    _rating = 0;
    _feedbackField->clear();
    _rebuildFeedback();
}

void CommunityScreen::openStoreListing() { UrlLauncher::instance().launch(CommunityTexts::storeListing()); }

QCoro::Task<> CommunityScreen::showAddRequestSheet()
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<CommunityScreen> self(this);
    std::shared_ptr<CommunityRepository> repository = _repository;
    // The sheet only knows this function, not the repository. The screen goes in as a QPointer, so
    // the request is still sent if the screen is gone, and only the reload is skipped.
    auto* sheet = new AddRequestSheet([repository, self](QString title, QString description) {
        return communitySubmitNew(repository, self, title, description);
    });
    ModalOptions options;
    options.fullHeight = false;
    // Nothing is redrawn after the sheet closes, since communitySubmitNew() has already loaded the
    // list by then.
    co_await navigator->showBottomSheet(sheet, options);
}

QCoro::Task<> CommunityScreen::showEditRequestSheet(SharedFeatureRequest request)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<CommunityScreen> self(this);
    std::shared_ptr<CommunityRepository> repository = _repository;
    auto* sheet = new AddRequestSheet(
        [repository, self, request](QString title, QString description) {
            return communitySubmitEdit(repository, self, request, title, description);
        },
        request->title, request->description);
    ModalOptions options;
    co_await navigator->showBottomSheet(sheet, options);
    // communitySubmitEdit() changes the shared request in place and loads nothing, so the cards
    // must be redrawn to show the new text. A cancelled edit redraws the same content.
    if (self)
        _rebuildRequests();
}

QCoro::Task<> CommunityScreen::openThread(SharedFeatureRequest request)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<CommunityScreen> self(this);
    // Ownership is decided at the moment of opening and handed over as a plain value. The edit
    // function leads back to this screen's own sheet, so there is one way to edit for both places.
    auto* page = new RequestThreadScreen(request, isMine(*request),
        [self, request] { return communityEditFromThread(self, request); });
    Route* route = Route::page(page, {QStringLiteral("RequestThreadScreen"), {}});
    co_await navigator->push(route);
    // Replies or edits made on the thread page are already in the shared request; redrawing brings
    // the reply label and the text on the card up to date without another read.
    if (self)
        _rebuildRequests();
}
