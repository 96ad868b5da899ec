#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Tells a page when it may have come to the front or left it: its window was
// activated or left for another (of this app or another app), or the page was
// shown or hidden (another page covers it). A page is in front while it is
// shown in the active window; a sheet over it keeps it there.
//
// The page holds it as a member, so it stops calling before the page's own
// parts are torn down.
class FrontWatch final : public QObject {
    Q_OBJECT
public:
    // `changed` runs on every such change, so it should be cheap and idempotent.
    FrontWatch(QWidget* page, std::function<void()> changed);
    ~FrontWatch() override;

    static bool isInFront(const QWidget* page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> _page;
    std::function<void()> _changed;
};
