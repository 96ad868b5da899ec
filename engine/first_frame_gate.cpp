/*
 * Holds coroutines back on one process-wide gate until open() emits opened(), which it does only
 * when the gate was closed.
 */
#include "engine/first_frame_gate.h"

#include <QCoro/QCoroSignal>

FirstFrameGate& FirstFrameGate::instance()
{
    static FirstFrameGate* gate = new FirstFrameGate;
    return *gate;
}

void FirstFrameGate::open()
{
    if (std::exchange(_open, true))
        return;
    emit opened();
}

QCoro::Task<> FirstFrameGate::passed()
{
    FirstFrameGate& gate = instance();
    if (!gate.isOpen())
        co_await qCoro(&gate, &FirstFrameGate::opened);
}
