#pragma once

#include <QLayout>
#include <QList>

// Lays its items in rows that wrap when the width runs out; items in a row sit
// on the row's bottom edge. Rows start at the right in a right-to-left widget. With `spaceBetween`, a row of two or more items
// pushes its first and last items to the two ends.
class WrapLayout final : public QLayout {
public:
    explicit WrapLayout(QWidget* parent = nullptr, int spacing = 0, int runSpacing = 0);
    ~WrapLayout() override;

    void setSpaceBetween(bool value) { _spaceBetween = value; }
    void setRunSpacing(int value) { _runSpacing = value; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int _arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> _items;
    int _runSpacing;
    bool _spaceBetween = false;
};
