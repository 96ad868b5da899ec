#include "host/host_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must not sit inside a namespace or class.
static void initHostQrc() { Q_INIT_RESOURCE(host); }

void HostResources::ensureLoaded()
{
    static const bool loaded = [] {
        initHostQrc();
        return true;
    }();
    (void)loaded;
}
