#include "app/startup.h"
#include "ui/features/desktop/today/today_root.h"

#include <QtGlobal>

// Entry the host resolves after loading the library. Start-up runs on the event
// loop the host starts next; the UI root shows itself once the stores are ready.
extern "C" Q_DECL_EXPORT int velunorAppMain()
{
    StartupSteps steps = StartupSteps::standard();
    // The Today page stands in for the desktop root until the sidebar shell exists.
    steps.buildUiRoot = buildTodayRoot;
    bootstrap(std::move(steps));
    return 0;
}
