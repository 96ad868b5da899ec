#pragma once

#include "domain/models/quran_reading_mode.h"
#include "ui/features/quran/views/widgets/quran_kit.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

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

// The editor of one ayah's note; none when cancelled or dismissed.
QCoro::Task<std::optional<QuranNoteEdit>> showQuranNoteEditor(
    QWidget* context, QString existingNote, QuranPalette palette, QString verseKey);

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
        QWidget* parent = nullptr);
    QPlainTextEdit* field() const { return _field; }
    // Answers the edit for "Save" (none when the text is blank), as the button does.
    std::optional<QuranNoteEdit> saveAnswer() const;

signals:
    void answered(std::optional<QuranNoteEdit> edit);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* _field;
    QColor _background;
};
