/*
 * Holds the widgets of one page frame and the settings that reshape it after construction. Widgets
 * handed in by the caller are kept as guarded pointers, because they may be deleted elsewhere,
 * while the page's own are plain pointers. Scrolling and width are stored first, then applied by
 * _arrange().
 */
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class WrapLayout;

// The frame of a desktop section: eyebrow, large serif title with trailing
// views, subtitle, optional actions at the right, then the body.
class DesktopPage final : public QWidget {
    Q_OBJECT
public:
    DesktopPage(const QString& title, const QString& subtitle, QWidget* body, QWidget* parent = nullptr);

    void setEyebrow(const QString& eyebrow); // empty: none
    void setTitleTrailing(const QList<QWidget*>& views);
    void setActions(QWidget* actions); // nullptr: none
    void setScrollable(bool scrollable);
    void setMaxWidth(int maxWidth);

    QLabel* titleLabel() const { return _title; }
    QLabel* subtitleLabel() const { return _subtitle; }
    QLabel* eyebrowLabel() const { return _eyebrow; }
    QWidget* body() const { return _body; }
    // Becomes nullptr if the widget is deleted elsewhere.
    QWidget* actions() const { return _actions; }
    bool isScrollable() const { return _scrollable; }
    int maxWidth() const { return _maxWidth; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _applyTheme();
    void _arrange();

    QLabel* _eyebrow;
    QLabel* _title;
    QLabel* _subtitle;
    QWidget* _header;
    QWidget* _headerColumn;
    WrapLayout* _headerRow;
    WrapLayout* _titleRow;
    QPointer<QWidget> _body;
    QPointer<QWidget> _actions;
    QList<QPointer<QWidget>> _trailing;
    QWidget* _content;
    QVBoxLayout* _contentLayout;
    QScrollArea* _scroll;
    bool _scrollable = false;
    // Upper limit of the content column in pixels, page padding included: at 1100, the body gets
    // at most 1020.
    int _maxWidth = 1100;
};
