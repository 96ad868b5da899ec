#pragma once

#include "ui/core/theme/text_style.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "domain/models/bookmark_category.h"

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

// While a list loads: `count` rounded bars 62 high, one under the other, under a moving shimmer.
QWidget* shimmerBars(int count, const QString& accessibleName);
// While the dua categories load: the featured card's block over two side by side.
QWidget* shimmerCategoryGrid();

// The reading settings sheet of the readers; each change applies at once.
struct ReadingSettings {
    double fontSize = 16;
    bool showArabic = true;
    std::optional<bool> showStatus; // the hadith reader's grading switch
    bool scrollMode = false;
    std::function<void(double)> onFontSize;
    std::function<void(bool)> onShowArabic;
    std::function<void(bool)> onShowStatus;
    std::function<void(bool)> onScrollMode;
};
QCoro::Task<> showReadingSettings(QWidget* context, ReadingSettings settings);
// The "Save to…" sheet over every bookmark folder; none when dismissed.
QCoro::Task<std::optional<BookmarkCategory>> pickBookmarkCategory(QWidget* context);

} // namespace LibraryKit

// A gradient band with rounded bottom corners.
class ReaderHeader final : public QWidget {
    Q_OBJECT
public:
    explicit ReaderHeader(QList<QColor> colors, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QColor> _colors;
};

// A thin rounded bar filled to a fraction.
class ReaderProgress final : public QWidget {
    Q_OBJECT
public:
    explicit ReaderProgress(QWidget* parent = nullptr);
    double value() const { return _value; }
    void setValue(double value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double _value = 0;
};

// A reader's pages with its floating action bar over them, 55 in from each
// side and 12 above the bottom.
class FloatingBarHost final : public QWidget {
    Q_OBJECT
public:
    explicit FloatingBarHost(QWidget* content, QWidget* parent = nullptr);
    // Takes the bar; the previous one is deleted.
    void setBar(QWidget* bar);
    QWidget* bar() const { return _bar; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _place();

    QWidget* _content;
    QWidget* _bar = nullptr;
};

class PageView;

// Fills a pager with light shells and builds a page's content only while it is
// the current page or next to it, so a collection of thousands pages as fast as
// a short one.
class LazyPages final : public QObject {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(int index)>;
    LazyPages(PageView* pager, int count, Builder builder);
    // Whether the content of page `index` exists now.
    bool isBuilt(int index) const;
    void around(int index);

private:
    PageView* _pager;
    Builder _builder;
    QList<QWidget*> _shells;
    QList<int> _built;
};

// One glyph button of a reader: dimmed and inert while disabled, filled when on.
class ReaderIcon final : public QWidget {
    Q_OBJECT
public:
    ReaderIcon(const QString& glyph, const QString& name, QColor color, bool filled, std::function<void()> onTap,
        QWidget* parent = nullptr);
    void tap();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString _glyph;
    QColor _color;
    bool _filled;
    std::function<void()> _onTap;
};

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
