#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Keys a page answers whatever child holds the focus: a click on a card, a
// list or a scroll area must not take the page's own keys away. A text field
// being edited keeps its keys, and so does a dialog or page over this one.
//
// The page owns it (it is made as the page's child).
class PageKeys final : public QObject {
    Q_OBJECT
public:
    explicit PageKeys(QWidget* page);
    ~PageKeys() override;

    // `key` pressed without a modifier runs `action` while the page is in front.
    PageKeys& on(Qt::Key key, std::function<void()> action);
    // Ctrl+wheel, Ctrl+plus and Ctrl+minus anywhere on the page run `step` with +1 or -1
    // (bigger or smaller), before any scroll area can take the wheel for itself.
    PageKeys& onZoom(std::function<void(int)> step);

    // Whether `widget` is a text field the user can type in.
    static bool isEditingText(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool _isInFront() const;
    bool _reaches(const QWidget* receiver) const;
    // +1 or -1 for a zoom gesture (Ctrl+wheel, Ctrl+plus, Ctrl+minus), 0 for anything else.
    static int _zoomStep(const QEvent* event);

    QPointer<QWidget> _page;
    QHash<int, std::function<void()>> _actions;
    std::function<void(int)> _zoom;
};
