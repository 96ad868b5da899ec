// Records handed into coroutine calls must not be aggregates: GCC 12 destroys
// an aggregate temporary inside a co_await expression twice, which releases
// whatever heap data its members share.
#include "engine/page_transition.h"
#include "engine/route.h"
#include "platform/backend/await_task.h"
#include "platform/backend/http_downloader.h"
#include "platform/network/json_get.h"
#include "domain/models/quran_reading_progress.h"
#include "ui/features/quran/views/widgets/quran_ayah_tools.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <type_traits>

static_assert(!std::is_aggregate_v<QuranReadingPosition>);
static_assert(!std::is_aggregate_v<RouteSettings>);
static_assert(!std::is_aggregate_v<ModalOptions>);
static_assert(!std::is_aggregate_v<PageTransition>);
static_assert(!std::is_aggregate_v<DownloadOptions>);
static_assert(!std::is_aggregate_v<JsonGetOptions>);
static_assert(!std::is_aggregate_v<QuranNoteEditorOptions>);

namespace {

template <typename T>
QCoro::Task<> take([[maybe_unused]] T record)
{
    co_return;
}

// A string built at run time, so that it is counted (literals are not).
QString counted(const char* text) { return QString::fromLatin1(text).repeated(2); }

TEST(CoroutineRecordsTest, ARecordBuiltInsideCoAwaitReleasesItsMembersOnce)
{
    // Each record is built inline in the co_await from `name`; afterwards `name`
    // and `held` must still share their data. A member released twice would
    // leave `held` looking like the only owner (and `name` pointing at memory
    // that the next release frees).
    const QString name = counted("Al-Falaq");
    const QString held = name;
    awaitTask([&]() -> QCoro::Task<> {
        co_await take(QuranReadingPosition { 113, 1, 604, name });
        co_await take(RouteSettings { name, QVariant(name) });
    }());
    EXPECT_FALSE(held.isDetached());
    EXPECT_EQ(held, counted("Al-Falaq"));
    EXPECT_EQ(name, held);
}

} // namespace
