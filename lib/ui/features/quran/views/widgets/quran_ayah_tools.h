#pragma once

#include "domain/models/quran_reading_mode.h"
#include "ui/features/quran/views/widgets/quran_kit.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;

// One row of the ayah tools menu.
struct QuranAyahToolRow {
    QuranAyahToolAction action;
    QString icon; // an SVG file
    QString label;
};

// The six rows in menu order, labelled by the ayah's state.
QList<QuranAyahToolRow> quranAyahToolRows(bool bookmarked, bool hasNote, bool stoppedToday);

// The menu of actions on one ayah; answers the chosen action, none when dismissed.
QCoro::Task<std::optional<QuranAyahToolAction>> showQuranAyahToolsMenu(
    QWidget* context, bool bookmarked, bool hasNote, QuranPalette palette, bool stoppedToday);

// The note editor's answer: a trimmed, non-empty text, or a request to delete.
struct QuranNoteEdit {
    bool deleteRequested = false;
    QString text;
    bool operator==(const QuranNoteEdit&) const = default;
};

// Stores an answer while the editor is still open; when it fails the editor
// stays open with the text and says so.
using QuranNoteCommit = std::function<QCoro::Task<>(QuranNoteEdit)>;
inline const QString quranNoteSaveFailedText = QStringLiteral("Could not save the Quran note.");
inline const QString quranNoteDeleteFailedText = QStringLiteral("Could not delete the Quran note.");

// Has a constructor, not an aggregate: GCC 12 destroys an aggregate temporary
// (a defaulted argument too) inside a co_await expression twice.
struct QuranNoteEditorOptions {
    QuranNoteEditorOptions() = default;

    QString title = QStringLiteral("My note");
    QString hint = QStringLiteral("Write your thoughts about this ayah…");
    std::optional<QColor> background; // the palette's card colour when none
    QuranNoteCommit commit; // none: the editor closes with the answer at once
};

// The editor of one ayah's note; none when cancelled or dismissed.
QCoro::Task<std::optional<QuranNoteEdit>> showQuranNoteEditor(
    QWidget* context, QString existingNote, QuranPalette palette, QString verseKey, QuranNoteEditorOptions options = {});

// The content of both sheets, for screens and tests that place them themselves.
class QuranAyahToolsMenu final : public QWidget {
    Q_OBJECT
public:
    QuranAyahToolsMenu(bool bookmarked, bool hasNote, bool stoppedToday, const QuranPalette& palette, QWidget* parent = nullptr);

signals:
    void chosen(QuranAyahToolAction action);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _background;
};

class QuranNoteEditorSheet final : public QWidget {
    Q_OBJECT
public:
    QuranNoteEditorSheet(const QString& existingNote, const QuranPalette& palette, const QString& verseKey,
        const QuranNoteEditorOptions& options = {}, QWidget* parent = nullptr);
    QPlainTextEdit* field() const { return _field; }
    // Answers the edit for "Save" (none when the text is blank), as the button does.
    std::optional<QuranNoteEdit> saveAnswer() const;
    // While a write runs the buttons are off; a failed one leaves its sentence under the field.
    void setWriting(bool writing);
    void showError(const QString& sentence);
    QLabel* errorLabel() const { return _error; }

signals:
    void answered(std::optional<QuranNoteEdit> edit);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* _field;
    QLabel* _error;
    QList<QWidget*> _buttons;
    QColor _background;
};
