/*
 * Builds two sheets for a single ayah, a menu of actions and a note editor, and turns the way each
 * is closed into an awaited result. The widgets don't close themselves: they emit a signal, and
 * the handler connected by the matching show function pops the navigator with a QVariant. That
 * value comes back from showCappedSheet and is decoded there, an invalid one meaning that nothing
 * was chosen. When the note editor is given a commit function, it stays open while the write runs
 * and closes after it succeeds; a failure is shown in the sheet with the typed text still in
 * place.
 */
#include "ui/features/quran/views/widgets/quran_ayah_tools.h"

#include "data/services/app_log.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "ui/core/widgets/app_sheet.h"
#include "ui/core/widgets/glyph_icon.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString ayahToolIcon(const char* name) { return GlyphIcon::assetPath(Glyph::named(QLatin1String(name)), GlyphStyle::regular); }

// Closes the sheet holding `content` with `answer`.
void closeAyahSheet(QWidget* content, const QVariant& answer)
{
    // With no navigator around the content there is nothing to pop, so the answer is dropped.
    if (Navigator* navigator = Navigator::of(content))
        navigator->pop(answer);
}

// Paints the sheet background with rounded top corners and a square bottom edge.
void paintAyahSheet(QWidget* widget, const QColor& color)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // The rectangle reaches 26 px below the widget, exactly the corner radius, so the lower curves
    // are clipped away. For a widget 300 px high the shape is 326 px high and its bottom corners
    // begin to bend at y = 300.
    const QRectF area(widget->rect());
    painter.drawRoundedRect(area.adjusted(0, 0, 0, 26), 26, 26);
}

// One menu row: an icon and a label, the whole row clickable.
class AyahToolRowButton final : public QAbstractButton {
public:
    AyahToolRowButton(const QuranAyahToolRow& row, const QuranPalette& palette, QWidget* parent)
        : QAbstractButton(parent)
        , _icon(row.icon)
        , _palette(palette)
    {
        // The label is kept as the button's text because paintEvent reads it back through text().
        setText(row.label);
        setAccessibleName(row.label);
        setFixedHeight(52);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown() || underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(_palette.tint());
            painter.drawRoundedRect(QRectF(rect()), 12, 12);
        }
        // The tint is rendered for the screen's pixel ratio to keep the icon sharp. In the 52 px
        // row the 22 px icon sits at y = 15, and the label starts at x = 54: 16 margin, 22 icon,
        // 16 gap.
        const QImage icon = GlyphIcon::tintedFile(_icon, 22, _palette.accentInk(), devicePixelRatioF());
        painter.drawImage(QPointF(16, (height() - 22) / 2.0), icon);
        const TextStyle style = quranStyle(_palette.colors.textPrimary, 15, 22);
        painter.setFont(style.font());
        painter.setPen(style.color);
        painter.drawText(rect().adjusted(54, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QString _icon;
    QuranPalette _palette;
};

// Writes the answer while the editor stays open; only a stored answer closes it.
QCoro::Task<> commitQuranNote(QPointer<QuranNoteEditorSheet> sheet, QuranNoteEdit edit, QuranNoteCommit commit,
    std::function<void(QWidget*, const std::optional<QuranNoteEdit>&)> close)
{
    // Disabling the buttons before the first suspension keeps a second click from starting another
    // write while this one is pending.
    sheet->setWriting(true);
    bool stored = false;
    try {
        co_await commit(edit);
        stored = true;
    } catch (...) {
        // The exception ends here: it is logged, and `stored` stays false so that the code below
        // reports the failure in the sheet.
        consolePrint(QStringLiteral("Could not change the Quran note: ") + GuardedZone::describe(std::current_exception()));
    }
    // The sheet may be destroyed while the write is awaited. The QPointer is then null, and there
    // is no widget left to update or close.
    if (!sheet)
        co_return;
    // Unlocks the editor on both outcomes, so after a failure the user can try again with the same
    // text.
    sheet->setWriting(false);
    if (stored)
        close(sheet, edit);
    else
        sheet->showError(edit.deleteRequested ? quranNoteDeleteFailedText : quranNoteSaveFailedText);
}

} // namespace

// Gives six rows in a fixed order. The flags change a row's icon and label but not its action:
// with `bookmarked` true the last row reads "Remove bookmark" yet still carries A::bookmark, so
// the caller must decide between adding and removing from its own state.
QList<QuranAyahToolRow> quranAyahToolRows(bool bookmarked, bool hasNote, bool stoppedToday)
{
    using A = QuranAyahToolAction;
    return {
        stoppedToday ? QuranAyahToolRow { A::stop, ayahToolIcon("x"), QStringLiteral("Remove today’s stop") }
                     : QuranAyahToolRow { A::stop, ayahToolIcon("map-pin"), QStringLiteral("Mark stop here") },
        { A::tafsir, quranIconPath(QStringLiteral("book")), QStringLiteral("Read tafsir") },
        hasNote ? QuranAyahToolRow { A::note, ayahToolIcon("pencil-simple"), QStringLiteral("Edit note") }
                : QuranAyahToolRow { A::note, ayahToolIcon("plus"), QStringLiteral("Add a note") },
        { A::copy, ayahToolIcon("copy"), QStringLiteral("Copy ayah") },
        { A::share, ayahToolIcon("share-network"), QStringLiteral("Share ayah") },
        bookmarked ? QuranAyahToolRow { A::bookmark, ayahToolIcon("trash"), QStringLiteral("Remove bookmark") }
                   : QuranAyahToolRow { A::bookmark, quranIconPath(QStringLiteral("bookmark")), QStringLiteral("Bookmark ayah") },
    };
}

QuranAyahToolsMenu::QuranAyahToolsMenu(
    bool bookmarked, bool hasNote, bool stoppedToday, const QuranPalette& palette, QWidget* parent)
    : QWidget(parent)
    , _background(palette.colors.backgroundCard)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 0, 12, 16);
    column->setSpacing(0);
    column->addWidget(new SheetDragHandle({ 42, 4 }, palette.border(), 12, this));
    column->addSpacing(8);
    for (const QuranAyahToolRow& row : quranAyahToolRows(bookmarked, hasNote, stoppedToday)) {
        auto* button = new AyahToolRowButton(row, palette, this);
        // Copied out of the row because the click handler outlives the loop's list, and a captured
        // reference would dangle.
        const QuranAyahToolAction action = row.action;
        connect(button, &QAbstractButton::clicked, this, [this, action] { emit chosen(action); });
        column->addWidget(button);
    }
}

void QuranAyahToolsMenu::paintEvent(QPaintEvent*) { paintAyahSheet(this, _background); }

QCoro::Task<std::optional<QuranAyahToolAction>> showQuranAyahToolsMenu(
    QWidget* context, bool bookmarked, bool hasNote, QuranPalette palette, bool stoppedToday)
{
    auto* menu = new QuranAyahToolsMenu(bookmarked, hasNote, stoppedToday, palette);
    // The action travels through the navigator as an int. Using the menu as the context object
    // ends the connection together with the menu.
    QObject::connect(menu, &QuranAyahToolsMenu::chosen, menu,
        [menu](QuranAyahToolAction action) { closeAyahSheet(menu, static_cast<int>(action)); });
    const QVariant answer = co_await showCappedSheet(context, menu, 0.9);
    // Validity, not the number, tells a dismissal from a choice, since a variant holding 0 is
    // still valid.
    if (!answer.isValid())
        co_return std::nullopt;
    co_return static_cast<QuranAyahToolAction>(answer.toInt());
}

// Lays out the title row, the text field, a hidden error line and the buttons. The background from
// the options wins over the palette's card colour.
QuranNoteEditorSheet::QuranNoteEditorSheet(const QString& existingNote, const QuranPalette& palette,
    const QString& verseKey, const QuranNoteEditorOptions& options, QWidget* parent)
    : QWidget(parent)
    , _background(options.background.value_or(palette.colors.backgroundCard))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 0, 20, 20);
    column->setSpacing(12);
    column->addWidget(new SheetDragHandle({ 42, 4 }, palette.border(), 12, this));

    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(options.title, this);
    // Plain text keeps markup-like characters in the title from being rendered as rich text.
    title->setTextFormat(Qt::PlainText);
    title->setFont(quranStyle(palette.colors.textPrimary, 18, 27, 600).font());
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, palette.colors.textPrimary);
    title->setPalette(titlePalette);
    titleRow->addWidget(title, 1);
    titleRow->addWidget(new QuranPill(verseKey, std::nullopt, palette.tint(), this));
    column->addLayout(titleRow);

    _field = new QPlainTextEdit(this);
    _field->setObjectName(QStringLiteral("quran-note-field"));
    _field->setAccessibleName(QStringLiteral("Note"));
    _field->setPlaceholderText(options.hint);
    _field->setPlainText(existingNote);
    _field->setFont(quranStyle(palette.colors.textPrimary, 14, 22, 400).font());
    _field->setStyleSheet(quranFieldStyleSheet(palette));
    // Measured after the font is set, as the height limits depend on it: four to seven lines plus
    // 16 px. A line spacing of 20 gives 96 to 156 px.
    const int line = QFontMetrics(_field->font()).lineSpacing();
    _field->setMinimumHeight(line * 4 + 16);
    _field->setMaximumHeight(line * 7 + 16);
    column->addWidget(_field);

    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("quran-note-error"));
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setFont(quranStyle(palette.colors.error, 13, 19).font());
    QPalette errorPalette = _error->palette();
    errorPalette.setColor(QPalette::WindowText, palette.colors.error);
    _error->setPalette(errorPalette);
    _error->hide();
    column->addWidget(_error);

    auto* buttons = new QHBoxLayout;
    // Delete is offered just for a note that already has text. Its answer carries the delete flag
    // and an empty text.
    if (!existingNote.isEmpty()) {
        auto* remove = new QPushButton(QStringLiteral("Delete"), this);
        remove->setObjectName(QStringLiteral("delete-quran-note"));
        remove->setIcon(QIcon(QPixmap::fromImage(GlyphIcon::tintedFile(ayahToolIcon("trash"), 18, palette.colors.error))));
        remove->setStyleSheet(quranSheetButtonStyleSheet(palette, QuranSheetButton::destructive));
        remove->setFont(quranStyle(palette.colors.textPrimary, 14, 20, 600).font());
        connect(remove, &QPushButton::clicked, this, [this] { emit answered(QuranNoteEdit { true, QString() }); });
        buttons->addWidget(remove);
        // Buttons gathered in this list are the ones setWriting locks during a write; a new button
        // must be added here too.
        _buttons << remove;
    }
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setStyleSheet(quranSheetButtonStyleSheet(palette, QuranSheetButton::plain));
    cancel->setFont(quranStyle(palette.colors.textPrimary, 14, 20, 600).font());
    // An empty optional means cancelled, and leads to closing without a write.
    connect(cancel, &QPushButton::clicked, this, [this] { emit answered(std::nullopt); });
    buttons->addWidget(cancel);
    _buttons << cancel;
    auto* save = new QPushButton(QStringLiteral("Save"), this);
    save->setObjectName(QStringLiteral("save-quran-note"));
    save->setDefault(true);
    save->setStyleSheet(quranSheetButtonStyleSheet(palette, QuranSheetButton::filled));
    save->setFont(quranStyle(palette.colors.textPrimary, 14, 20, 600).font());
    // A blank field gives no answer, so the click does nothing and the sheet stays open.
    connect(save, &QPushButton::clicked, this, [this] {
        if (const auto edit = saveAnswer())
            emit answered(edit);
    });
    buttons->addWidget(save);
    _buttons << save;
    column->addLayout(buttons);
}

// Locks or unlocks the editor around a write. The field becomes read-only instead of disabled, so
// its text can still be selected, and starting a write hides the message of an earlier failure.
void QuranNoteEditorSheet::setWriting(bool writing)
{
    for (QWidget* button : std::as_const(_buttons))
        button->setEnabled(!writing);
    _field->setReadOnly(writing);
    if (writing)
        _error->hide();
}

void QuranNoteEditorSheet::showError(const QString& sentence)
{
    _error->setText(sentence);
    _error->show();
}

// Trims the outer whitespace and keeps inner line breaks: "  hi \n" is saved as "hi", while "   "
// yields no edit. Blank text is therefore never taken as a request to delete.
std::optional<QuranNoteEdit> QuranNoteEditorSheet::saveAnswer() const
{
    const QString text = _field->toPlainText().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return QuranNoteEdit { false, text };
}

void QuranNoteEditorSheet::paintEvent(QPaintEvent*) { paintAyahSheet(this, _background); }

void QuranNoteEditorSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Focus goes to the field on show so that typing can begin without a click.
    _field->setFocus();
}

QCoro::Task<std::optional<QuranNoteEdit>> showQuranNoteEditor(
    QWidget* context, QString existingNote, QuranPalette palette, QString verseKey, QuranNoteEditorOptions options)
{
    auto* sheet = new QuranNoteEditorSheet(existingNote, palette, verseKey, options);
    const auto close = [](QWidget* sheet, const std::optional<QuranNoteEdit>& edit) {
        // Packs the edit into a string list for the trip through the navigator: a deletion becomes
        // {"1", ""}, a saved text "abc" becomes {"0", "abc"}, and a cancel an invalid variant. The
        // decoding at the end of this function must keep the same order.
        closeAyahSheet(sheet, edit ? QVariant::fromValue(QStringList { edit->deleteRequested ? "1" : "0", edit->text }) : QVariant());
    };
    QObject::connect(sheet, &QuranNoteEditorSheet::answered, sheet,
        [sheet, close, commit = options.commit](std::optional<QuranNoteEdit> edit) {
            // A cancel closes at once, and so does an edit when no commit function was given; in
            // that case the caller receives an edit that has not been stored here.
            if (!edit || !commit) {
                close(sheet, edit);
                return;
            }
            // A slot can't await, so the write runs as a detached task that closes the sheet
            // itself. An edit returned by this route has already been committed.
            detached(commitQuranNote(sheet, *edit, commit, close), QStringLiteral("note write"));
        });
    const QVariant answer = co_await showCappedSheet(context, sheet, 0.9);
    if (!answer.isValid())
        co_return std::nullopt;
    // value() returns an empty string for a missing index, so a short list reads as a plain edit
    // instead of going out of bounds.
    const QStringList parts = answer.toStringList();
    co_return QuranNoteEdit { parts.value(0) == QLatin1String("1"), parts.value(1) };
}
