#pragma once

#include "ui/core/theme/text_style.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

// Pieces the library screens share.
namespace LibraryKit {

// A label that never reads its text as markup.
QLabel* label(const QString& text, const TextStyle& style, const QColor& color, bool wordWrap = false);
// The same label in italics.
QLabel* italic(QLabel* label);
// Transliterations: the sans face, falling back to Noto Sans (italic) where it is installed.
inline const QString transliterationFamily = QStringLiteral("Noto Sans");
// A rounded search field with its hint and, while it holds text, a clear button.
QLineEdit* searchField(const QString& hint, QWidget* parent = nullptr);
// Pushes the library search with an empty query, once that screen is in the route table.
void openSearch(QWidget* screen);
// The material icon font's glyph of a bookmark folder: star, clock, else folder.
QString folderGlyph(int codePoint);

} // namespace LibraryKit

// Children laid out left to right, wrapping into rows.
class FlowBox final : public QWidget {
    Q_OBJECT
public:
    explicit FlowBox(int spacing, QWidget* parent = nullptr);
    void addWidget(QWidget* widget);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int _arrange(int width, bool apply) const;

    int _spacing;
    QList<QWidget*> _items;
};
