#pragma once

#include <QCoro/QCoroTask>

class QWidget;

// What a page with edits not yet saved provides: leaving it, by a route pop
// (Navigator::maybePop) or by quitting the program, asks it first.
class UnsavedEditsGuard {
public:
    virtual ~UnsavedEditsGuard() = default;
    virtual bool hasUnsavedEdits() const = 0;
    // Asks the user whether to drop the edits (in the page's own words); true
    // when the page may be left. The page may be gone when this answers.
    virtual QCoro::Task<bool> confirmLeave() = 0;
};

namespace UnsavedEdits {

// `guard` speaks for `page` until the page is destroyed.
void provide(QWidget* page, UnsavedEditsGuard* guard);
// The guard of `root` or of a page inside it (a route's widget may wrap the
// page), if any.
UnsavedEditsGuard* guardWithin(const QWidget* root);
// Asks each living page with unsaved edits in turn, its window brought
// forward; true when every one may be left (also when none has edits).
QCoro::Task<bool> confirmLeavingAll();

} // namespace UnsavedEdits
