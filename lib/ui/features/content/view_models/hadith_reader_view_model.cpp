/*
 * Drives the hadith reader: it loads a collection, chapter or single passage, decides where to
 * open, and keeps reading position, display settings and bookmarks. The owner constructs it and
 * then calls start(), which reads the settings first because both the position key and the scroll
 * mode affect what follows the load. State changes are announced through notifyListeners(), and
 * the view reads the getters in response. Loads are coroutines that may outlive the screen, so
 * they check a guarded pointer, the disposed flag and, for list loads, a generation number before
 * writing results.
 */
#include "ui/features/content/view_models/hadith_reader_view_model.h"

#include "app/service_locator.h"
#include "data/repositories/activity_tracker_repository.h"
#include "data/repositories/bookmark_repository.h"
#include "data/repositories/hadith_repository.h"
#include "data/services/app_log.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "platform/preferences/preferences.h"
#include "ui/features/community/view_models/community_texts.h"
#include "ui/features/content/view_models/library_share_texts.h"
#include "utils/text_cut.h"

#include <QPointer>

#include <algorithm>

HadithReaderViewModel::Services HadithReaderViewModel::Services::fromRegistry()
{
    // The store link is passed as a function, so it is worked out when a text is shared and not
    // when the reader opens.
    return { sl.get<HadithRepository>(), sl.get<BookmarkRepository>(), sl.get<ActivityTrackerRepository>(),
        &Preferences::instance(), [] { return CommunityTexts::storeListing(); } };
}

// Only stores its arguments; nothing is read or loaded until start() runs.
HadithReaderViewModel::HadithReaderViewModel(HadithCollection collection, std::optional<qint64> hadithId, bool exact,
    QString chapter, Services services, QObject* parent)
    : ChangeNotifier(parent)
    , _collection(std::move(collection))
    , _hadithId(hadithId)
    , _exact(exact)
    , _chapter(std::move(chapter))
    , _services(std::move(services))
{
}

HadithReaderViewModel::~HadithReaderViewModel() { dispose(); }

void HadithReaderViewModel::dispose()
{
    // Runs from the destructor too, so an owner may call it earlier and the second call does
    // nothing.
    if (_disposed)
        return;
    _disposed = true;
    // A pending timer means the last font size has not been stored yet. It is written here, since
    // the cancelled callback will not do so.
    if (_wheelTimer) {
        AppClock::cancel(_wheelTimer);
        _wheelTimer = 0;
        _services.preferences->setDouble(QStringLiteral("hadith_font_size"), _fontSize);
    }
}

void HadithReaderViewModel::_readSettings()
{
    Preferences& preferences = *_services.preferences;
    if (!_chapter.isEmpty()) {
        // Each chapter has its own position: collection "x" with chapter "Faith" uses
        // "last_read_x_Faith", and without a chapter "last_read_x".
        _lastReadKey = QStringLiteral("last_read_") + _collection.collection + QLatin1Char('_') + _chapter;
        preferences.setString(QStringLiteral("last_read_chapter_") + _collection.collection, _chapter);
    } else {
        _lastReadKey = QStringLiteral("last_read_") + _collection.collection;
    }
    // The stored size is clamped as well, so a value saved under other limits cannot take the text
    // out of range.
    _fontSize = std::clamp(preferences.getDouble(QStringLiteral("hadith_font_size"), 16), minFontSize, maxFontSize);
    _showArabic = preferences.getBool(QStringLiteral("hadith_show_arabic"), true);
    _showStatus = preferences.getBool(QStringLiteral("hadith_show_status"), true);
    _scrollMode = preferences.getBool(QStringLiteral("hadith_reading_mode_scroll"), false);
}

QCoro::Task<> HadithReaderViewModel::start()
{
    // A settings failure is logged and the load goes on with the values the fields already hold.
    try {
        _readSettings();
    } catch (...) {
        consolePrint(QStringLiteral("Reading settings unavailable: ") + GuardedZone::describe(std::current_exception()));
    }
    notifyListeners();
    // The model goes with its screen, which may close while it loads.
    const QPointer<HadithReaderViewModel> self(this);
    co_await _loadHadiths();
    // The guarded pointer is tested first because the other conditions read members. Scroll mode
    // ends here too, as opening positions belong to the paged view.
    if (!self || _disposed || _load != Load::loaded || _scrollMode)
        co_return;
    if (_hadithId) {
        const auto found = std::find_if(_hadiths.cbegin(), _hadiths.cend(), [this](const Hadith& h) { return h.id == _hadithId; });
        if (found != _hadiths.cend()) {
            // The second value is false for a requested hadith and true for a resumed position,
            // which lets the view tell them apart.
            _opening = Opening { static_cast<int>(found - _hadiths.cbegin()), false };
            notifyListeners();
        } else {
            // The hadith is not in the loaded list, so it is fetched alone and put in front.
            co_await _loadSpecificHadith(*_hadithId);
        }
        co_return;
    }
    const qint64 saved = _services.preferences->getInt(_lastReadKey, 0);
    // Position 0 needs no jump, and one past the end can remain from a longer list: with 40
    // hadiths, 1 to 39 are accepted.
    if (saved > 0 && saved < _hadiths.size()) {
        _opening = Opening { static_cast<int>(saved), true };
        notifyListeners();
    }
}

QCoro::Task<> HadithReaderViewModel::retry()
{
    // The old target is an index into the list about to be replaced, so it is cleared before
    // loading.
    _opening.reset();
    co_await _loadHadiths();
}

QCoro::Task<> HadithReaderViewModel::_loadHadiths()
{
    // Numbers this load so that a slower, older one cannot overwrite it: if load 1 ends after load
    // 2 has begun, 1 no longer equals the current 2 and its result is dropped.
    const int generation = ++_generation;
    const QPointer<HadithReaderViewModel> self(this);
    // The local share keeps the repository alive through the await even if the model is destroyed
    // meanwhile.
    const std::shared_ptr<HadithRepository> repository = _services.hadiths;
    _load = Load::loading;
    _partial = false;
    notifyListeners();
    HadithLoad loaded;
    bool failed = false;
    try {
        if (_exact && _hadithId) {
            // A named value: GCC 12 miscompiles an await inside a braced list.
            Hadith exactHadith = co_await repository->fetchExact(_collection.collection, *_hadithId);
            loaded.hadiths.append(exactHadith);
        } else
            loaded = co_await repository->fetchHadiths(_collection.collection, _chapter);
    } catch (...) {
        consolePrint(QStringLiteral("Error loading hadith: ") + GuardedZone::describe(std::current_exception()));
        failed = true;
    }
    // Results are applied below this check, so a closed or superseded load changes nothing and
    // notifies nobody.
    if (!self || _disposed || generation != _generation)
        co_return;
    // After a failure this assigns the untouched default result, so rows from an earlier load do
    // not stay beside the failed state.
    _hadiths = loaded.hadiths;
    _partial = loaded.partial;
    _insertedInFront = false;
    _load = failed ? Load::failed : Load::loaded;
    _currentIndex = 0;
    notifyListeners();
}

QCoro::Task<> HadithReaderViewModel::_loadSpecificHadith(qint64 id)
{
    const QPointer<HadithReaderViewModel> self(this);
    const std::shared_ptr<HadithRepository> repository = _services.hadiths;
    std::optional<Hadith> hadith;
    try {
        hadith = co_await repository->fetchSpecific(_collection.collection, id);
    } catch (...) {
        // The reader stays on the loaded list.
        consolePrint(QStringLiteral("Requested hadith not loaded: ") + GuardedZone::describe(std::current_exception()));
    }
    if (!self || _disposed || !hadith)
        co_return;
    _hadiths.prepend(*hadith);
    // Each loaded hadith now sits one index higher; pageChanged() uses this flag to undo the shift
    // when storing a position.
    _insertedInFront = true;
    _currentIndex = 0;
    _opening = Opening { 0, false };
    notifyListeners();
}

QString HadithReaderViewModel::title() const
{
    return (_chapter.isEmpty() ? _collection.title : _collection.title + QStringLiteral(" · ") + _chapter).toUpper();
}

QString HadithReaderViewModel::countLine() const
{
    const int n = static_cast<int>(_hadiths.size());
    if (n == 0)
        return {};
    if (_scrollMode)
        return QString::number(n) + (n == 1 ? QStringLiteral(" Hadith") : QStringLiteral(" Hadiths"));
    // The index counts from 0 and the line from 1, so index 0 of 40 reads "Hadith 1 of 40"; the
    // clamp keeps the number within the list.
    return QStringLiteral("Hadith %1 of %2").arg(std::clamp(_currentIndex + 1, 1, n)).arg(n);
}

double HadithReaderViewModel::progress() const
{
    const int n = static_cast<int>(_hadiths.size());
    // Index 9 of 40 gives 0.25 and the last page gives 1; an empty list returns 0 and avoids
    // dividing by zero.
    return n == 0 ? 0 : double(std::clamp(_currentIndex + 1, 1, n)) / n;
}

QString HadithReaderViewModel::loadingText() const
{
    return _exact ? QStringLiteral("Opening the passage…") : QStringLiteral("Opening the collection…");
}

QString HadithReaderViewModel::failureTitle() const { return _exact ? QStringLiteral("Passage unavailable") : QString(); }

QString HadithReaderViewModel::failureMessage() const
{
    return _exact ? QStringLiteral("This passage could not be loaded. Check your connection or try again.") : QString();
}

QString HadithReaderViewModel::referenceLine(const Hadith& hadith, const QString& collectionTitle)
{
    QString line = QStringLiteral("Reference: ") + collectionTitle;
    if (hadith.hadithNumber)
        line += QStringLiteral(", Hadith ") + QString::number(*hadith.hadithNumber);
    return line;
}

void HadithReaderViewModel::pageChanged(int index)
{
    // Scroll mode is refused here, so scrolling does not overwrite the position saved by the paged
    // view.
    if (_disposed || _scrollMode || index < 0 || index >= _hadiths.size())
        return;
    _currentIndex = index;
    notifyListeners();
    // Positions are kept in the order of the list as loaded, without a hadith put in front.
    const int stored = _insertedInFront ? index - 1 : index;
    // With a hadith in front, page 5 is stored as 4, and page 0 gives -1 and is not stored.
    if (stored >= 0)
        _services.preferences->setInt(_lastReadKey, stored);
    if (!_chapter.isEmpty())
        _services.preferences->setString(QStringLiteral("last_read_chapter_") + _collection.collection, _chapter);
    // Counted without waiting, so the page turn is not held up. Returning to an earlier page
    // counts again.
    if (_services.activity)
        detached(_services.activity->incrementHadithRead(), QStringLiteral("incrementHadithRead"));
}

void HadithReaderViewModel::setFontSize(double size)
{
    _fontSize = std::clamp(size, minFontSize, maxFontSize);
    notifyListeners();
    // Stored at once, unlike stepFontSize(), which waits for a run of steps to end.
    _services.preferences->setDouble(QStringLiteral("hadith_font_size"), _fontSize);
}

void HadithReaderViewModel::stepFontSize(int steps)
{
    const double size = std::clamp(_fontSize + steps, minFontSize, maxFontSize);
    // At a limit the size does not change and listeners are left alone, though the delay below
    // still restarts.
    if (size != _fontSize) {
        _fontSize = size;
        notifyListeners();
    }
    if (_wheelTimer)
        AppClock::cancel(_wheelTimer);
    // Each step replaces the waiting timer, so five quick steps cause one write of the final size.
    // The id returns to 0 when it fires, which tells dispose() that nothing is pending.
    _wheelTimer = AppClock::singleShot(wheelStoreDelayMs, this, [this] {
        _wheelTimer = 0;
        _services.preferences->setDouble(QStringLiteral("hadith_font_size"), _fontSize);
    });
}

void HadithReaderViewModel::setShowArabic(bool show)
{
    _showArabic = show;
    notifyListeners();
    _services.preferences->setBool(QStringLiteral("hadith_show_arabic"), show);
}

void HadithReaderViewModel::setShowStatus(bool show)
{
    _showStatus = show;
    notifyListeners();
    _services.preferences->setBool(QStringLiteral("hadith_show_status"), show);
}

void HadithReaderViewModel::setScrollMode(bool scroll)
{
    _scrollMode = scroll;
    notifyListeners();
    _services.preferences->setBool(QStringLiteral("hadith_reading_mode_scroll"), scroll);
}

bool HadithReaderViewModel::isBookmarked(const Hadith& hadith) const
{
    // A hadith without an id cannot be bookmarked, and the short circuit keeps the empty optional
    // from being read.
    return hadith.id && _services.bookmarks->isBookmarked(QString::number(*hadith.id), QStringLiteral("hadith"));
}

QString HadithReaderViewModel::bookmarkTitle(const Hadith& hadith) const
{
    QString title = QStringLiteral("Hadith");
    // Arabic text is preferred, then English; the plain word remains when both are missing or
    // empty.
    if (hadith.arabicText && !hadith.arabicText->isEmpty())
        title = *hadith.arabicText;
    else if (hadith.englishText && !hadith.englishText->isEmpty())
        title = *hadith.englishText;
    return leftWholeCharacters(title, 60);
}

QCoro::Task<> HadithReaderViewModel::addBookmark(const Hadith& hadith, QString categoryId)
{
    if (!hadith.id)
        co_return;
    const QPointer<HadithReaderViewModel> self(this);
    // The hadith is read before the wait and not afterwards, so the caller's object need not
    // outlast the call. The kind "hadith" must match the one used for lookup and removal.
    co_await _services.bookmarks->addBookmark(std::move(categoryId), _collection.collection, QString::number(*hadith.id),
        bookmarkTitle(hadith), QStringLiteral("hadith"));
    if (self && !_disposed)
        notifyListeners();
}

QCoro::Task<> HadithReaderViewModel::removeBookmark(const Hadith& hadith)
{
    if (!hadith.id)
        co_return;
    const QPointer<HadithReaderViewModel> self(this);
    co_await _services.bookmarks->removeBookmark(QString::number(*hadith.id), QStringLiteral("hadith"));
    // Announced after the removal has finished, so a view that asks isBookmarked() in response
    // does not ask too early.
    if (self && !_disposed)
        notifyListeners();
}

QString HadithReaderViewModel::shareText(const Hadith& hadith) const
{
    // Without a link function an empty address is passed on, so sharing works with no store
    // listing configured.
    return LibraryShareTexts::hadith(hadith, _collection.title, _services.storeLink ? _services.storeLink() : QUrl());
}
