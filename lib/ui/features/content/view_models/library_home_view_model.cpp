/*
 * Loads three independent pieces for the library hub: the place to continue the Quran, the reading
 * trails and the saved bookmarks. refresh() starts the two asynchronous loads, reads the bookmarks
 * synchronously and then awaits both tasks. Each asynchronous load takes a number from its own
 * counter and compares it after its awaits, so a slow older load cannot overwrite a newer result.
 * Notifications go through _notify(), which is silent once dispose() has run. The LibraryHub
 * functions at the end are stateless helpers.
 */
#include "ui/features/content/view_models/library_home_view_model.h"

#include "data/repositories/bookmark_repository.h"
#include "data/repositories/library_discovery_repository.h"
#include "data/repositories/quran_reading_repository.h"
#include "data/repositories/quran_repository.h"
#include "domain/models/bookmark_category.h"
#include "engine/guarded_zone.h"

#include <QPointer>

#include <algorithm>
#include <exception>

LibraryHomeViewModel::LibraryHomeViewModel(std::shared_ptr<BookmarkRepository> bookmarks,
    std::shared_ptr<LibraryDiscoveryRepository> discovery, std::shared_ptr<QuranRepository> quran,
    std::shared_ptr<QuranReadingRepository> reading, QObject* parent)
    : ChangeNotifier(parent)
    , _bookmarks(std::move(bookmarks))
    , _discovery(std::move(discovery))
    , _quran(std::move(quran))
    , _reading(std::move(reading))
{
    // Without a reading repository there is nothing to listen to, and _subscription stays an empty
    // connection, which dispose() can still pass to disconnect().
    if (_reading)
        _subscription = connect(_reading.get(), &QuranReadingRepository::stopChanges, this,
            [this] { detached(refresh(), QStringLiteral("library hub refresh")); });
}

int LibraryHomeViewModel::readLaterCount() const
{
    return static_cast<int>(std::count_if(
        _saved.cbegin(), _saved.cend(), [](const BookmarkItem& item) { return item.categoryId == readLaterId; }));
}

void LibraryHomeViewModel::dispose()
{
    // Running loads are not cancelled; they see this flag when they resume. Disconnecting keeps
    // later stop changes from starting new refreshes.
    _disposed = true;
    disconnect(_subscription);
}

void LibraryHomeViewModel::_notify()
{
    if (!_disposed)
        notifyListeners();
}

QCoro::Task<> LibraryHomeViewModel::refresh()
{
    const QPointer<LibraryHomeViewModel> self(this);
    // All three start before any is awaited: they run side by side.
    QCoro::Task<> reading = _refreshReading();
    QCoro::Task<> discovery = _refreshDiscovery();
    _refreshSaved();
    co_await reading;
    co_await discovery;
}

QCoro::Task<> LibraryHomeViewModel::_refreshReading()
{
    const QPointer<LibraryHomeViewModel> self(this);
    const int generation = ++_readingGeneration;
    // These copies keep the repositories alive across the awaits even if the model is destroyed
    // meanwhile; the members could not be read then.
    const auto quran = _quran;
    const auto readingRepository = _reading;
    std::optional<QuranReadingPosition> position;
    try {
        const QMap<QString, QString> stops = co_await readingRepository->loadStops();
        if (!stops.isEmpty()) {
            const QList<Surah> surahs = co_await quran->fetchSurahList();
            QStringList days = stops.keys();
            // The keys are compared as text, greatest first, so the newest day comes first as long
            // as the key format sorts by date.
            std::sort(days.begin(), days.end(), std::greater<QString>());
            for (const QString& day : std::as_const(days)) {
                // A stop is read as chapter:ayah, so "2:255" gives chapter 2 and ayah 255.
                const QStringList parts = stops.value(day).split(QLatin1Char(':'));
                const int chapter = parts.value(0).toInt();
                const int ayah = parts.value(1).toInt();
                // A stop must name a listed surah and an ayah within its length. With versesCount
                // 7, "1:9" is skipped and the next older day is tried.
                const auto surah = std::find_if(surahs.cbegin(), surahs.cend(),
                    [&](const Surah& s) { return s.id == chapter && s.versesCount >= ayah; });
                if (surah == surahs.cend())
                    continue;
                const QList<QuranVerse> verses = co_await quran->fetchSurahWithTranslation(chapter);
                const auto verse = std::find_if(
                    verses.cbegin(), verses.cend(), [&](const QuranVerse& v) { return v.verseNumber == ayah; });
                if (verse == verses.cend())
                    co_return; // a gap in the pack ends this load; older days are not tried
                position = QuranReadingPosition { surah->id, verse->verseNumber, verse->pageNumber, surah->nameSimple };
                break;
            }
        }
    } catch (const std::exception&) {
        co_return; // the card keeps what it showed
    }
    // The pointer is tested first because the other two checks read members. An empty position
    // gets past this point and clears the card when there are no stops.
    if (!self || _disposed || generation != _readingGeneration)
        co_return;
    _continueReading = position;
    _notify();
}

QCoro::Task<> LibraryHomeViewModel::_refreshDiscovery()
{
    const QPointer<LibraryHomeViewModel> self(this);
    const int generation = ++_discoveryGeneration;
    const auto discovery = _discovery;
    QList<LibraryTrail> trails;
    std::optional<LastOpenedTrailStep> last;
    bool failed = false;
    try {
        trails = co_await discovery->loadTrails();
        last = co_await discovery->loadLastOpened();
    } catch (const std::exception&) {
        failed = true;
    }
    if (!self || _disposed || (!failed && generation != _discoveryGeneration))
        co_return;
    if (generation == _discoveryGeneration) {
        if (failed) {
            // The trails from an earlier load stay in place beside the error text.
            _trailsError = trailsErrorText;
        } else {
            _trails = trails;
            // Both are cleared before the search, so a trail gone from the catalogue leaves
            // neither. If the trail is there but the step is not, the trail is set and the step
            // stays empty.
            _lastOpenedTrail.reset();
            _lastOpenedStep.reset();
            for (const LibraryTrail& trail : std::as_const(trails)) {
                if (!last || trail.id != last->trailId)
                    continue;
                _lastOpenedTrail = trail;
                for (const LibraryTrailStep& step : trail.steps)
                    if (step.id == last->stepId) {
                        _lastOpenedStep = step;
                        break;
                    }
                break;
            }
            _trailsError.reset();
        }
    }
    _notify();
}

void LibraryHomeViewModel::_refreshSaved()
{
    // The list is replaced only when the read succeeds; after an exception the earlier passages
    // remain next to the error.
    try {
        _saved = _bookmarks->getAllBookmarks();
        _savedError.reset();
    } catch (const std::exception&) {
        _savedError = savedErrorText;
    }
    _notify();
}

namespace LibraryHub {

QString kindLabel(const QString& type)
{
    if (type == QLatin1String("quran_ayah"))
        return QStringLiteral("Quran");
    if (type == QLatin1String("hadith"))
        return QStringLiteral("Hadith");
    if (type == QLatin1String("dua") || type == QLatin1String("feeling_dua"))
        return QStringLiteral("Dua");
    return QStringLiteral("Saved");
}

bool pairSideBySide(double width, double textScale) { return width / (textScale > 0 ? textScale : 1) >= 240; }

BookmarkCategory readLaterCategory(const QList<BookmarkCategory>& categories)
{
    for (const BookmarkCategory& category : categories)
        if (category.id == BookmarkCategory::readLaterId)
            return category;
    // Nothing is stored here. The date is fixed instead of the current time, so repeated calls
    // build the same category.
    return BookmarkCategory { BookmarkCategory::readLaterId, QStringLiteral("Read Later"), 62265, true,
        QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime) };
}

} // namespace LibraryHub
