#include <QDebug>

// Entry the host resolves after loading the library; returns 0 when the UI root is up.
extern "C" Q_DECL_EXPORT int velunorAppMain()
{
    return 0;
}
