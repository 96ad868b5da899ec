/*
 * Keeps one process-wide list that pairs pages with their guards; guardWithin searches it and
 * confirmLeavingAll walks it. Pages are held weakly but guards as bare pointers, so a guard may be
 * used only while its page lives.
 */
#include "engine/unsaved_edits.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace {

struct Provided {
    QPointer<QWidget> page;
    UnsavedEditsGuard* guard;
};

QList<Provided>& provided()
{
    static QList<Provided> pages;
    return pages;
}

void dropGone()
{
    provided().removeIf([](const Provided& entry) { return entry.page.isNull(); });
}

} // namespace

void UnsavedEdits::provide(QWidget* page, UnsavedEditsGuard* guard)
{
    dropGone();
    provided().append({page, guard});
    // QPointers are already null when destroyed is emitted, so this sweep removes the page's own
    // entry.
    QObject::connect(page, &QObject::destroyed, [] { dropGone(); });
}

UnsavedEditsGuard* UnsavedEdits::guardWithin(const QWidget* root)
{
    for (const Provided& entry : std::as_const(provided()))
        if (root && entry.page && (entry.page == root || root->isAncestorOf(entry.page)))
            return entry.guard;
    return nullptr;
}

QCoro::Task<bool> UnsavedEdits::confirmLeavingAll()
{
    dropGone();
    // A copy, because pages may be added or dropped from the shared list while an answer is
    // awaited.
    const QList<Provided> pages = provided();
    for (const Provided& entry : pages) {
        // An earlier question may have let this page go.
        const QPointer<QWidget>& page = entry.page;
        if (!page || !entry.guard->hasUnsavedEdits())
            continue;
        UnsavedEditsGuard* guard = entry.guard;
        // The question shows in the page's window, which may be hidden or behind another.
        QWidget* window = page->window();
        if (!window->isVisible() || !window->isActiveWindow()) {
            window->show();
            window->raise();
            window->activateWindow();
        }
        const bool mayLeave = co_await guard->confirmLeave();
        if (!mayLeave)
            co_return false;
    }
    co_return true;
}
