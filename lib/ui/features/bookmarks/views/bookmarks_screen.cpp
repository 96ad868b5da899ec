/*
 * Builds the list of bookmark folders and the page of one folder. Each screen owns a view model
 * and redraws its whole list from it in _rebuild, which runs at construction, on a model change
 * and through the theme binding. Taps and holds on the cards start coroutines that show a dialog,
 * push a page or edit through the model, and the model's notification then brings the new list.
 * Those that touch the screen after waiting check first that it still exists.
 */
#include "ui/features/bookmarks/views/bookmarks_screen.h"

#include "app/service_locator.h"
#include "data/repositories/bookmark_repository.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "engine/route.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/elided_label.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/max_width_body.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/bookmarks/view_models/bookmarks_view_model.h"
#include "ui/features/bookmarks/views/bookmark_navigation.h"
#include "ui/features/content/views/library_kit.h"

#include <QCoro/QCoroSignal>

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QList<QColor> bookmarksGradient { QColor(0xFF10131C), QColor(0xFF1F2A44), QColor(0xFF3D4A6B) };
// How long, in milliseconds, the left button must stay down before a press counts as a hold.
constexpr qint64 holdMs = 500;

// A card that answers a tap, and a long press (a hold or a right click) when it has one.
class BookmarkCard final : public QWidget {
public:
    // With an empty onLongPress no hold timer is started, so a long hold released inside the card
    // still counts as a tap.
    BookmarkCard(std::function<void()> onTap, std::function<void()> onLongPress)
        : _onTap(std::move(onTap))
        , _onLongPress(std::move(onLongPress))
    {
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("bookmarkCard"));
    }
    bool hasLongPress() const { return static_cast<bool>(_onLongPress); }
    void tap() { if (_onTap) _onTap(); }
    void longPress() { if (_onLongPress) _onLongPress(); }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // Cleared on each left press, so that a hold from the last press does not swallow this
        // tap.
        _held = false;
        if (_onLongPress)
            _holdTimer = AppClock::singleShot(holdMs, this, [this] {
                // The id is cleared because the timer has fired and there is nothing left to
                // cancel. _held is set before the handler runs, so the release that follows a hold
                // is not taken for a tap as well.
                _holdTimer = 0;
                _held = true;
                longPress();
            });
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release before the timer fires cancels the hold: let go after 200 ms it is a tap,
        // after 700 ms on a card with a long press only the hold has run. Letting go outside the
        // card does neither, provided the timer had not fired.
        if (_holdTimer) {
            AppClock::cancel(_holdTimer);
            _holdTimer = 0;
        }
        if (event->button() == Qt::LeftButton && !_held && rect().contains(event->position().toPoint()))
            tap();
    }
    // A right click arrives here, as mousePressEvent ignores every button but the left.
    void contextMenuEvent(QContextMenuEvent*) override { longPress(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Painting::roundedBox(p, QRectF(rect()), 18, ThemeProvider::of(this)->colors().backgroundCard);
    }

private:
    std::function<void()> _onTap;
    std::function<void()> _onLongPress;
    quint64 _holdTimer = 0;
    bool _held = false;
};

QLabel* bookmarkCount(const QString& text, const QColor& color)
{
    QLabel* label = LibraryKit::label(text, AppTypography::_base(400, 13), color);
    label->setObjectName(QStringLiteral("bookmarkCount"));
    return label;
}

} // namespace

// A null repository falls back to the one in the service locator. It is kept as a member because
// openCategory passes it on to the page it creates.
BookmarksScreen::BookmarksScreen(std::shared_ptr<BookmarkRepository> repository, QWidget* parent)
    : QWidget(parent)
    , _repository(repository ? std::move(repository) : sl.get<BookmarkRepository>())
{
    setObjectName(QStringLiteral("BookmarksScreen"));
    // Takes the member and not the parameter, which may have been moved from in the initialiser
    // list.
    _model = new BookmarksViewModel(_repository, this);
    _header = new AppHeaderBand(QStringLiteral("Saved"), QStringLiteral("Your bookmarked hadith & duas"), bookmarksGradient);
    _header->setWatermark(QStringLiteral("مَحْفُوظ"));
    _header->setActions({ AppHeaderBand::action([this] { detached(showNewCategoryDialog(), QStringLiteral("new category")); },
        QStringLiteral("plus"), QStringLiteral("New category")) });
    auto* list = new QWidget;
    _listLayout = new QVBoxLayout(list);
    stackUnderHeader(this, { _header }, transparentScrollArea(list));
    connect(_model, &ChangeNotifier::changed, this, &BookmarksScreen::_rebuild);
    new ThemeBinding(this, [this] { _rebuild(); });
    // The model read its data in its own constructor, before the connection above existed, so that
    // notification was missed and the first list has to be built here.
    _rebuild();
}

void BookmarksScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Done at the first show and not in the constructor, when the screen may not be in its place
    // in the widget tree yet. The flag keeps later shows from repeating it.
    if (!_started) {
        _started = true;
        _header->showBackWhenPoppable(this);
    }
}

void BookmarksScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeProvider::of(this)->colors().background);
}

// Replaces all the cards instead of updating them. The old layout items are retired first, or each
// change would add a second list below the first. The margins are worked out again from the screen
// on each pass.
void BookmarksScreen::_rebuild()
{
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    retireLayoutItems(_listLayout);
    _listLayout->setContentsMargins(centeredInsets(this, 16, 16, 16).toMargins());
    _listLayout->setSpacing(12);
    if (_model->categories().isEmpty()) {
        QLabel* none = LibraryKit::label(QStringLiteral("No categories yet"), AppTypography::_base(500, 15), colors.textSecondary);
        none->setAlignment(Qt::AlignCenter);
        _listLayout->addWidget(none);
    }
    for (const BookmarkCategory& category : _model->categories()) {
        std::function<void()> onLongPress;
        // A default folder gets no long press, so neither a hold nor a right click offers to
        // delete it.
        if (!category.isDefault)
            onLongPress = [this, category] { detached(confirmDelete(category), QStringLiteral("delete category")); };
        // The handlers copy the category, because a refresh replaces the model's list while a
        // dialog or a pushed page may still be using it.
        auto* card = new BookmarkCard([this, category] { detached(openCategory(category), QStringLiteral("open category")); },
            std::move(onLongPress));
        card->setAccessibleName(category.name);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(14, 12, 14, 12);
        auto* icon = new GlyphIcon(Glyph::named(LibraryKit::folderGlyph(category.iconCodePoint)), 24);
        icon->setColor(colors.primary);
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        auto* name = new ElidedLabel(category.name);
        name->setObjectName(QStringLiteral("categoryName"));
        StyledText::apply(name, AppTypography::_base(600, 15), colors.textPrimary);
        texts->addWidget(name);
        texts->addWidget(bookmarkCount(BookmarksViewModel::countText(_model->bookmarkCountFor(category.id)), colors.textSecondary));
        row->addLayout(texts, 1);
        auto* chevron = new GlyphIcon(Glyph::named(QStringLiteral("caret-right")), 18);
        chevron->setColor(colors.textTertiary);
        row->addWidget(chevron);
        _listLayout->addWidget(card);
    }
    // Takes up the spare height, so that a short list stays at the top.
    _listLayout->addStretch();
}

// Builds the dialog, waits for it to finish and then adds the folder. The local pointers live on
// in the coroutine while it is suspended, but the widgets they name may not, which is why the
// dialog, the field and the screen are each watched by a QPointer.
QCoro::Task<> BookmarksScreen::showNewCategoryDialog()
{
    const QPointer<BookmarksScreen> self(this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* field = new QLineEdit(content);
    field->setObjectName(QStringLiteral("categoryName"));
    field->setPlaceholderText(QStringLiteral("Category name..."));
    field->setMaxLength(100);
    column->addWidget(field);
    // Made hidden; submit shows it for a blank name, and the first visible character typed hides
    // it again.
    auto* blank = new QLabel(blankNameText, content);
    blank->setObjectName(QStringLiteral("categoryNameError"));
    blank->hide();
    column->addWidget(blank);
    auto* cancel = new AppButton(QStringLiteral("Cancel"));
    cancel->setVariant(AppButtonVariant::text);
    auto* create = new AppButton(QStringLiteral("Create"));
    QPointer<AppDialog> dialog = new AppDialog(QStringLiteral("New Category"), content, { cancel, create }, this);
    StyledText::apply(blank, AppTypography::bodySmall(), ThemeProvider::of(this)->colors().error);
    cancel->setOnPressed([dialog] {
        if (dialog)
            dialog->finish(false);
    });
    // A name of only blanks is no name: the dialog stays and says so.
    const auto submit = [dialog, field, blank] {
        if (!dialog)
            return;
        if (field->text().trimmed().isEmpty()) {
            blank->show();
            return;
        }
        dialog->finish(true);
    };
    // The Create button and the Return key share one handler, so both apply the same check for a
    // blank name.
    create->setOnPressed(submit);
    connect(field, &QLineEdit::returnPressed, dialog, submit);
    connect(field, &QLineEdit::textChanged, blank, [blank](const QString& text) {
        if (!text.trimmed().isEmpty())
            blank->hide();
    });
    dialog->show();
    dialog->raise();
    field->setFocus();
    const QPointer<QLineEdit> typed(field);
    const bool created = co_await qCoro(dialog.data(), &AppDialog::finished);
    // The text is read before the dialog is handed to deleteLater, since the field goes with it.
    // If the field is gone already, the name is empty and nothing is added below.
    const QString name = typed ? typed->text() : QString();
    if (dialog)
        dialog->deleteLater();
    // The screen is checked before _model is used, because the model is its child and is destroyed
    // with it.
    if (created && self && !name.trimmed().isEmpty())
        co_await _model->addCategory(name);
}

// Shortens only the name, so the quotes and the question mark stay visible. The fixed part is
// measured first: with a width of 300 and a frame of 90, the name may take 210. If the frame alone
// is wider than the space, the name is given 0 and not a negative width.
QString BookmarksScreen::deleteTitle(const QString& name, const QFont& font, int width)
{
    const QFontMetrics metrics(font);
    const int frame = metrics.horizontalAdvance(QStringLiteral("Delete \"\"?"));
    return QStringLiteral("Delete \"%1\"?").arg(metrics.elidedText(name, Qt::ElideRight, std::max(0, width - frame)));
}

QCoro::Task<> BookmarksScreen::confirmDelete(BookmarkCategory category)
{
    const QPointer<BookmarksScreen> self(this);
    // The dialog's text width: the window less the dialog's margins and padding, at most 520.
    const int titleWidth = std::clamp(window()->width() - 2 * 32 - 2 * 20, 240, 520);
    // A window 400 wide leaves 400 - 64 - 40 = 296 for the title; one of 300 would leave 196 and
    // is raised to 240, and one of 1000 is held at 520.
    const QString title = deleteTitle(category.name, AppTypography::headlineSmall().font(), titleWidth);
    const bool remove = co_await AppDialog::confirm(this, title,
        QStringLiteral("Bookmarks in this category will move to Favorites."), QStringLiteral("Delete"),
        QStringLiteral("Cancel"), true);
    // Runs only after a confirmed answer and while the screen still exists; the model then
    // refreshes, and its notification removes the card.
    if (remove && self)
        co_await _model->deleteCategory(category.id);
}

QCoro::Task<> BookmarksScreen::openCategory(BookmarkCategory category)
{
    Navigator* navigator = Navigator::of(this);
    // Checked before the page is created, so that no page is left without an owner.
    if (!navigator)
        co_return;
    const QPointer<BookmarksScreen> self(this);
    Route* route = Route::page(new BookmarkCategoryScreen(category, _repository),
        RouteSettings { QStringLiteral("BookmarkCategoryScreen"), category.id });
    co_await navigator->push(route);
    // The folder page edits through a model of its own, so this one hears nothing of bookmarks
    // removed there. Reading again after the page closes brings the counts up to date.
    if (self)
        _model->refresh();
}

BookmarkCategoryScreen::BookmarkCategoryScreen(
    BookmarkCategory category, std::shared_ptr<BookmarkRepository> repository, QWidget* parent)
    : QWidget(parent)
    , _category(std::move(category))
{
    setObjectName(QStringLiteral("BookmarkCategoryScreen"));
    // The model is given the id of the member, as the category parameter has been moved from. The
    // repository is not kept here, because only the model uses it.
    _model = new BookmarkCategoryViewModel(_category.id, repository ? std::move(repository) : sl.get<BookmarkRepository>(), this);
    _header = new AppHeaderBand(_category.name, QString(), bookmarksGradient);
    _header->setCompact(true);
    // Folder names are typed by the user. As plain text, a name such as <b>x</b> is shown as typed
    // and not read as markup.
    _header->titleLabel()->setTextFormat(Qt::PlainText);
    auto* list = new QWidget;
    _listLayout = new QVBoxLayout(list);
    stackUnderHeader(this, { _header }, transparentScrollArea(list));
    connect(_model, &ChangeNotifier::changed, this, &BookmarkCategoryScreen::_rebuild);
    new ThemeBinding(this, [this] { _rebuild(); });
    _rebuild();
}

void BookmarkCategoryScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!_started) {
        _started = true;
        _header->showBackWhenPoppable(this);
    }
}

void BookmarkCategoryScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeProvider::of(this)->colors().background);
}

void BookmarkCategoryScreen::_rebuild()
{
    const AppThemeColors colors = ThemeProvider::of(this)->colors();
    // The count in the header comes from the same list as the cards, so it changes along with them
    // after a removal.
    _header->subtitleLabel()->setText(BookmarkCategoryViewModel::countText(static_cast<int>(_model->bookmarks().size())));
    retireLayoutItems(_listLayout);
    _listLayout->setContentsMargins(centeredInsets(this, 16, 16, 16).toMargins());
    _listLayout->setSpacing(12);
    if (_model->bookmarks().isEmpty()) {
        QLabel* none = LibraryKit::label(QStringLiteral("No bookmarks in this category"), AppTypography::_base(500, 15),
            colors.textSecondary);
        none->setAlignment(Qt::AlignCenter);
        _listLayout->addWidget(none);
    }
    for (const BookmarkItem& item : _model->bookmarks()) {
        // The empty second argument means that a hold or a right click on a passage does nothing
        // extra. The item is copied, as the model's list may be replaced while the reader is open.
        auto* card = new BookmarkCard(
            [this, item] { detached(BookmarkNavigation::openBookmark(this, item, false), QStringLiteral("open bookmark")); }, {});
        card->setAccessibleName(item.title);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(14, 12, 6, 12);
        auto* texts = new QVBoxLayout;
        QLabel* title = LibraryKit::label(item.title, AppTypography::_base(600, 15), colors.textPrimary, true);
        // Limits a wrapped title to two lines: with a line spacing of 18 the label is at most 38
        // high, and further lines are cut off.
        title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
        texts->addWidget(title);
        auto* meta = new QHBoxLayout;
        QLabel* kind = LibraryKit::label(BookmarkCategoryViewModel::kindLabel(item.type), AppTypography::_base(600, 11),
            colors.primary);
        kind->setObjectName(QStringLiteral("bookmarkKind"));
        meta->addWidget(kind);
        meta->addWidget(LibraryKit::label(item.source, AppTypography::_base(400, 12), colors.textSecondary), 1);
        texts->addLayout(meta);
        row->addLayout(texts, 1);
        // A card inside the card. It accepts its own mouse events, so they do not travel up to the
        // outer card, and removing a passage does not open it as well. Once the repository is
        // done, the model's refresh leads back to _rebuild, which retires this button together
        // with its row.
        auto* removeButton = new BookmarkCard(
            [this, item] { detached(_model->removeBookmark(item.contentId, item.type), QStringLiteral("remove bookmark")); }, {});
        removeButton->setAccessibleName(QStringLiteral("Remove"));
        removeButton->setFixedSize(40, 40);
        auto* trashRow = new QHBoxLayout(removeButton);
        auto* trash = new GlyphIcon(Glyph::named(QStringLiteral("trash")), 18);
        trash->setColor(colors.error);
        trashRow->addWidget(trash);
        row->addWidget(removeButton);
        _listLayout->addWidget(card);
    }
    _listLayout->addStretch();
}
