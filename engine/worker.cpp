#include "engine/worker.h"

#include <QThreadPool>

namespace worker_detail {

void start(std::function<void()> job)
{
    // Its own pool, so long look-ups never starve Qt's global one.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(2);
        return p;
    }();
    pool->start(std::move(job));
}

} // namespace worker_detail
