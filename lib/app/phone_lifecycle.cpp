/*
 * Creates the shared instance on first use and never deletes it.
 */
#include "app/phone_lifecycle.h"

PhoneLifecycle& PhoneLifecycle::instance()
{
    static PhoneLifecycle* lifecycle = new PhoneLifecycle();
    return *lifecycle;
}
