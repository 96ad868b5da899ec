#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;

// The phone-style header: a gradient band with rounded bottom corners, an
// optional Arabic watermark, a title and subtitle, and actions.
class AppHeaderBand final : public QWidget {
    Q_OBJECT
public:
    AppHeaderBand(const QString& title, const QString& subtitle, const QList<QColor>& gradient, QWidget* parent = nullptr);

    void setWatermark(const QString& watermark); // empty: none
    void setLeading(QWidget* leading);
    // Takes the actions; ones left out of a new list are deleted.
    void setActions(const QList<QWidget*>& actions);
    // A block under the title row, inside the band (a profile row, a hero); the
    // band takes it and deletes the one it replaces. An empty subtitle then leaves no gap.
    void setContent(QWidget* content);
    QWidget* content() const { return _content; }
    void setCompact(bool compact);
    // The safe-area top inset above the band's padding (0 on the desktop).
    void setTopInset(int inset);

    QString watermark() const { return _watermark; }
    bool isCompact() const { return _compact; }
    QLabel* titleLabel() const { return _title; }
    QLabel* subtitleLabel() const { return _subtitle; }
    double watermarkSize() const { return _compact ? 48 : 56; }
    double titleSize() const { return _compact ? 22 : 25; }
    QMargins padding() const;

    // A white back arrow (20) that asks `maybePop` to leave the page; off the band,
    // an invalid `tint` draws it in the theme's primary text colour.
    static QWidget* backButton(std::function<void()> maybePop, const QColor& tint = Qt::white);
    // A round translucent button with a white search icon (20).
    static QWidget* action(std::function<void()> onTap);
    // The same round button with another glyph and its accessible name.
    static QWidget* action(std::function<void()> onTap, const QString& glyph, const QString& accessibleName);
    // Puts the back button before the title when `page`'s navigator has a page
    // to return to; call once the page is on its navigator.
    void showBackWhenPoppable(QWidget* page);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _relayout();

    QString _watermark;
    QList<QColor> _gradient;
    QLabel* _title;
    QLabel* _subtitle;
    QWidget* _leading = nullptr;
    QList<QWidget*> _actions;
    QWidget* _content = nullptr;
    bool _compact = false;
    int _topInset = 0;
};
