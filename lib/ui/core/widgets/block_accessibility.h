#pragma once

#include <QAccessible>

// A building block that speaks for itself to assistive technology: one node
// with a role and a state; its inner widgets are not exposed.
class AccessibleBlock {
public:
    virtual ~AccessibleBlock() = default;
    virtual QAccessible::Role accessibleRole() const = 0;
    virtual QAccessible::State accessibleState() const { return {}; }
    // Called for the "press" action.
    virtual void accessiblePress() {}
};

// Installs the accessibility factory for blocks once per process.
void installBlockAccessibility();
