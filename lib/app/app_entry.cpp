#include "app/startup.h"
#include "engine/startup_trace.h"
#include "utils/app_formatters.h"
#include "ui/features/desktop/views/desktop_app.h"

#include <QtGlobal>

// Entry the host resolves after loading the library. Start-up runs on the event
// loop the host starts next; the UI root shows itself once the stores are ready.
extern "C" Q_DECL_EXPORT int velunorAppMain()
{
    StartupTrace::mark(QStringLiteral("library entered"));
    // The Today page's first dates need it; meanwhile the fonts and stores get ready.
    AppFormatters::warmUpInBackground();
    StartupSteps steps = StartupSteps::standard();
    steps.buildUiRoot = buildDesktopApp;
    bootstrap(std::move(steps));
    return 0;
}
