/*
 * Runs the recitation behind the mushaf pages: it loads a chapter's audio for the chosen reciter,
 * plays it, and keeps page and sound in step both ways. Position reports arrive in _onPosition,
 * which updates the active verse and word and asks ensurePageForVerse to turn the page through the
 * host. A turn by the reader goes the other way, from pageTurned to a seek. The _seeking guard
 * goes up before a move and comes down after it, so stale positions don't turn pages meanwhile.
 * The coroutines copy the shared services before they wait and test a QPointer to this object
 * afterwards, since it may be destroyed in between.
 */
#include "ui/features/quran/views/mushaf/mushaf_recitation.h"

#include "data/repositories/quran_repository.h"
#include "data/services/app_log.h"
#include "data/services/quran_audio_player.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "platform/haptics/haptics.h"
#include "platform/network/json_get.h"

#include <QPointer>

#include <algorithm>
#include <cstdlib>

// Rethrows the stored exception to learn its type. A JsonGetError of any kind but RefusedAddress
// counts as offline; any other exception does not.
bool isOfflineAudioError(std::exception_ptr error)
{
    // std::rethrow_exception must not be given a null pointer.
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const JsonGetError& failure) {
        // A refused address is a setting, not a connection.
        return failure.kind() != JsonGetError::Kind::RefusedAddress;
    } catch (...) {
        return false;
    }
}

MushafRecitation::MushafRecitation(MushafRecitationHost& host, Services services, QObject* parent)
    : QObject(parent)
    , _host(host)
    , _services(std::move(services))
{
    QuranAudioPlayer* player = _services.player.get();
    // An unknown duration is skipped, so the last known one stays in _durationMs.
    _services.player->subscribeDurationMs(this, [this](std::optional<qint64> duration) {
        if (!duration)
            return;
        _durationMs = *duration;
        emit changed();
    });
    // The starting state is read before connecting, because the handler below reports only a flip
    // against this value.
    _isPlaying = player->isPlaying();
    connect(player, &QuranAudioPlayer::playerStateChanged, this, [this](AudioPlayerState state) {
        if (_isPlaying == state.playing)
            return;
        _isPlaying = state.playing;
        emit changed();
        // The screen shows the recited verse only while audio plays, so a pause or a start changes
        // the highlight even when the verse stays the same.
        emit highlightChanged();
    });
    connect(player, &QuranAudioPlayer::positionChangedMs, this, &MushafRecitation::_onPosition);
}

// Suspended coroutines may still hold copies of the player's shared_ptr, so the object can outlive
// this one; dispose() ends its work now.
MushafRecitation::~MushafRecitation()
{
    if (_services.player)
        _services.player->dispose();
}

bool MushafRecitation::isAvailable() const
{
    return _reciter.has_value() && _services.quran->settings().hasRecitationSource();
}

QCoro::Task<> MushafRecitation::loadReciters()
{
    const QPointer<MushafRecitation> self(this);
    const std::shared_ptr<QuranRepository> quran = _services.quran;
    try {
        const QList<Reciter> reciters = co_await quran->fetchReciters();
        // An empty answer leaves the earlier list and choice as they were.
        if (!self || reciters.isEmpty())
            co_return;
        _reciters = reciters;
        // The default reciter is taken when the list has it, otherwise the first entry, so a
        // reciter is set whenever a filled list arrives.
        _reciter.reset();
        for (const Reciter& reciter : reciters)
            if (reciter.id == defaultReciterId)
                _reciter = reciter;
        if (!_reciter)
            _reciter = reciters.first();
        emit changed();
    } catch (...) {
        consolePrint(QStringLiteral("Error loading reciters: ") + GuardedZone::describe(std::current_exception()));
    }
}

void MushafRecitation::_onPosition(qint64 ms)
{
    // During a drag the shown time belongs to the finger, and the player's reports must not pull
    // it back.
    if (!_dragging) {
        _positionMs = ms;
        emit changed();
    }
    // The guard ends early once the player is near the target. With a target of 60000, a report of
    // 58500 is 1500 away and releases it, while 58000 is exactly 2000 away and does not. A target
    // of -1 leaves the release to the timer.
    if (_seeking && _seekTargetMs >= 0 && std::abs(ms - _seekTargetMs) < seekSettledWithinMs)
        _releaseGuard();
    const std::optional<ActiveWordInfo> word = _services.player->getActiveWordInfo(ms);
    if (!word)
        return;
    // Many reports fall within one word; stopping here keeps the pages from being refreshed for
    // each of them.
    if (_activeVerseKey == word->verseKey && _activeWordPosition == word->wordPosition)
        return;
    _activeVerseKey = word->verseKey;
    _activeWordPosition = word->wordPosition;
    emit highlightChanged();
    emit changed();
    // With the guard up, the report may still belong to the place before the seek, and following
    // it would turn the page back.
    if (!_dragging && !_seeking)
        detached(ensurePageForVerse(word->verseKey), QStringLiteral("mushaf follow"));
}

// Raises the flag alone; the callers set the target once they know it.
void MushafRecitation::_setGuard() { _seeking = true; }

void MushafRecitation::_releaseGuard()
{
    _seeking = false;
    // -1 means no target and switches off the distance test in _onPosition.
    _seekTargetMs = -1;
}

void MushafRecitation::_releaseGuardLater(qint64 ms)
{
    // The fixed wait runs on its own: the operation is done before the guard goes.
    AppClock::singleShot(ms, this, [this] { _releaseGuard(); });
}

// Fetches the timings, then the verse pages, and hands the file to the player last, so that
// following can find pages from the first report on. Errors of the fetch or the player pass to the
// caller, which calls _failLoad.
QCoro::Task<bool> MushafRecitation::_loadChapter(int reciterId, int chapter)
{
    const QPointer<MushafRecitation> self(this);
    const Services services = _services;
    const ChapterAudioFile file = co_await services.quran->fetchAudioTimings(reciterId, chapter);
    // Gone, or another reciter was chosen meanwhile: this audio is not wanted.
    if (!self || !_reciter || _reciter->id != reciterId)
        co_return false;
    // Stored before the player has accepted the file; if that later step throws, _failLoad clears
    // both again.
    _audioFile = file;
    _audioChapter = chapter;
    // This call logs its own failures and returns normally, so audio still loads without a map and
    // the pages just don't follow.
    co_await ensureVersePageMap(chapter);
    if (!self)
        co_return false;
    co_await services.player->loadChapterAudio(file, chapter);
    co_return static_cast<bool>(self);
}

void MushafRecitation::_setLoading(bool loading)
{
    _audioLoading = loading;
    emit changed();
}

void MushafRecitation::_failLoad(std::exception_ptr error, std::optional<QString> fallback)
{
    // Nothing counts as loaded after a failed load: the next play fetches again.
    _audioFile.reset();
    _audioChapter = 0;
    consolePrint(QStringLiteral("Mushaf recitation failed: ") + GuardedZone::describe(error));
    // Offline wins over the caller's text: a reciter switch without a connection reports
    // offlineText, not switchFailedText.
    const bool offline = isOfflineAudioError(error);
    emit failed(offline ? offlineText : fallback.value_or(loadFailedText), offline);
}

// Pauses when playing. Otherwise it asks for a starting verse, resumes in place, or starts at the
// first verse of the current page, depending on the layout and on what is loaded.
QCoro::Task<> MushafRecitation::toggleAudio()
{
    const QPointer<MushafRecitation> self(this);
    const std::shared_ptr<QuranAudioPlayer> player = _services.player;
    _services.haptics->lightImpact();
    if (_isPlaying) {
        player->togglePlayPause();
        co_return;
    }
    // The continuous list has no single page to start from, so nothing plays yet:
    // startAudioFromVerse takes over when a verse is tapped.
    if (_host.usesContinuousList() && !_audioFile) {
        setAwaitingStartAyah(true);
        _host.showBars();
        co_return;
    }
    const int page = _host.currentPage();
    const int chapter = _host.chapterForPage(page);
    // Playback resumes where it stopped only if that verse lies on the page now shown; otherwise
    // the code below moves to the page's start.
    if (_audioFile && _audioChapter == chapter) {
        const std::optional<QString> verse = player->verseKeyForPosition(_positionMs);
        if (verse && _versePageMap.contains(*verse) && _versePageMap.value(*verse) == page) {
            player->play();
            co_return;
        }
    }
    // Raised before the first wait, since the old position may still be reported while the page is
    // fetched.
    _setGuard();
    try {
        const std::optional<QString> first = co_await firstVerseKeyOnPage(page);
        if (!self)
            co_return;
        if (!_audioFile || _audioChapter != chapter) {
            co_await loadAndPlayAudio(first);
        } else {
            if (first)
                player->seekToVerse(*first);
            player->play();
        }
        if (self)
            _seekTargetMs = player->currentPositionMs();
    } catch (...) {
        // The failure of a move is not worth a message: the guard still goes after the wait.
    }
    // Reached after a failure too; otherwise the guard would stay up and the pages would stop
    // following.
    if (self)
        _releaseGuardLater(guardReleaseMs);
}

// Loads the chapter of the host's current page and plays from the verse, or from where the player
// stands without one. Load errors end in _failLoad, so callers get no exception from them.
QCoro::Task<> MushafRecitation::loadAndPlayAudio(std::optional<QString> verseKey)
{
    if (!_reciter)
        co_return;
    const QPointer<MushafRecitation> self(this);
    const Services services = _services;
    const int reciterId = _reciter->id;
    const int chapter = _host.chapterForPage(_host.currentPage());
    _setLoading(true);
    try {
        if (co_await _loadChapter(reciterId, chapter)) {
            if (verseKey)
                services.player->seekToVerse(*verseKey);
            services.player->play();
        }
    } catch (...) {
        if (self)
            _failLoad(std::current_exception());
    }
    if (self)
        _setLoading(false);
}

QCoro::Task<> MushafRecitation::startAudioFromVerse(QString verseKey)
{
    if (!_reciter)
        co_return;
    const QPointer<MushafRecitation> self(this);
    const Services services = _services;
    const int reciterId = _reciter->id;
    bool readable = false;
    // The chapter is the part before the colon: "2:255" gives 2. A key without a readable chapter
    // falls back to 1.
    int chapter = verseKey.section(QLatin1Char(':'), 0, 0).toInt(&readable);
    if (!readable || chapter < 1)
        chapter = 1;
    services.haptics->selectionClick();
    // Set directly without a signal of its own; _setLoading(true) just below emits changed() for
    // both.
    _awaitingStartAyah = false;
    _setGuard();
    _setLoading(true);
    try {
        // For a chapter already loaded a seek is enough, and nothing is fetched.
        const bool loaded = _audioFile && _audioChapter == chapter;
        if (loaded || co_await _loadChapter(reciterId, chapter)) {
            services.player->seekToVerse(verseKey);
            services.player->play();
            _seekTargetMs = services.player->currentPositionMs();
        }
    } catch (...) {
        if (self)
            _failLoad(std::current_exception());
    }
    if (!self)
        co_return;
    _setLoading(false);
    _releaseGuardLater(guardReleaseMs);
}

// Moves the audio to the first verse of the page. For another chapter it goes through
// loadAndPlayAudio, which reads the chapter from the host, so the page must already be the current
// one.
QCoro::Task<> MushafRecitation::seekAudioToPageStart(int page)
{
    const QPointer<MushafRecitation> self(this);
    const std::shared_ptr<QuranAudioPlayer> player = _services.player;
    _setGuard();
    const int chapter = _host.chapterForPage(page);
    try {
        const std::optional<QString> first = co_await firstVerseKeyOnPage(page);
        if (!self)
            co_return;
        if (chapter != _audioChapter) {
            co_await loadAndPlayAudio(first);
        } else if (first) {
            player->seekToVerse(*first);
            if (!player->isPlaying())
                player->play();
        }
        if (self)
            _seekTargetMs = player->currentPositionMs();
    } catch (...) {
    }
    if (self)
        _releaseGuardLater(guardReleaseMs);
}

QCoro::Task<> MushafRecitation::seekToTimestamp(qint64 ms)
{
    const QPointer<MushafRecitation> self(this);
    const std::shared_ptr<QuranAudioPlayer> player = _services.player;
    // While the duration is unknown only the lower bound holds.
    qint64 target = std::max<qint64>(0, ms);
    if (_durationMs > 0)
        target = std::min(target, _durationMs);
    _setGuard();
    _seekTargetMs = target;
    // The verse comes from the target rather than from a later report, so the highlight and the
    // page move at once.
    const std::optional<QString> verse = player->verseKeyForPosition(target);
    player->seek(target);
    // A seek also starts a paused player.
    if (!player->isPlaying())
        player->play();
    if (verse) {
        _activeVerseKey = verse;
        emit highlightChanged();
        co_await ensurePageForVerse(*verse);
    }
    if (self)
        _releaseGuardLater(seekGuardReleaseMs);
}

QCoro::Task<> MushafRecitation::skipBy(qint64 deltaMs)
{
    if (!_audioFile)
        co_return;
    if (deltaMs < 0)
        _services.haptics->lightImpact();
    // At 295000 of 300000, a skip of 10000 ends at 300000; at 4000, a skip back ends at 0. The
    // inner max keeps the upper bound from falling below the lower one, which std::clamp does not
    // allow.
    co_await seekToTimestamp(std::clamp(_positionMs + deltaMs, qint64(0), std::max<qint64>(0, _durationMs)));
}

QCoro::Task<> MushafRecitation::chooseReciter(Reciter reciter)
{
    _services.haptics->lightImpact();
    if (_reciter && _reciter->id == reciter.id)
        co_return;
    // State is read before stop(), which may itself report that playing ended.
    const bool wasPlaying = _isPlaying;
    const std::optional<QString> verse = _activeVerseKey;
    const int page = _host.currentPage();
    _services.player->stop();
    // Changing the reciter first makes a _loadChapter still waiting for the old one answer false.
    _reciter = reciter;
    _audioFile.reset();
    _audioChapter = 0;
    emit changed();
    co_await changeReciterAndResume(page, wasPlaying, verse);
}

QCoro::Task<> MushafRecitation::changeReciterAndResume(int page, bool wasPlaying, std::optional<QString> verseKey)
{
    if (!_reciter)
        co_return;
    const QPointer<MushafRecitation> self(this);
    const Services services = _services;
    const int reciterId = _reciter->id;
    _setGuard();
    _setLoading(true);
    try {
        if (co_await _loadChapter(reciterId, _host.chapterForPage(page))) {
            std::optional<QString> resume = verseKey;
            if (!resume)
                resume = co_await firstVerseKeyOnPage(page);
            if (self) {
                if (resume) {
                    services.player->seekToVerse(*resume);
                    _activeVerseKey = resume;
                    emit highlightChanged();
                }
                // The pager may have been turned during the load; it goes back to the page the new
                // audio belongs to.
                if (const std::optional<int> shown = _host.pagerPage(); shown && *shown != page)
                    _host.jumpPager(page);
                if (wasPlaying)
                    services.player->play();
            }
        }
    } catch (...) {
        if (self)
            _failLoad(std::current_exception(), switchFailedText);
    }
    if (!self)
        co_return;
    _setLoading(false);
    _releaseGuardLater(guardReleaseMs);
}

// Turns the view to the verse's page. It does nothing while an earlier follow runs, when the verse
// has no known page, or when that page is already current.
QCoro::Task<> MushafRecitation::ensurePageForVerse(QString verseKey)
{
    if (_following)
        co_return;
    const auto found = _versePageMap.constFind(verseKey);
    if (found == _versePageMap.constEnd())
        co_return;
    const int target = *found;
    if (target == _host.currentPage())
        co_return;
    const QPointer<MushafRecitation> self(this);
    if (_host.usesContinuousList()) {
        _following = true;
        _host.setCurrentPage(target);
        _host.saveLastPage(target);
        try {
            co_await _host.scrollList(target, followMs);
        } catch (...) {
            consolePrint(QStringLiteral("Continuous page follow error: ") + GuardedZone::describe(std::current_exception()));
        }
        if (self)
            _following = false;
        co_return;
    }
    if (const std::optional<int> shown = _host.pagerPage()) {
        _following = true;
        // Keeps pageTurned from answering this turn with a seek to the page's start.
        _suppressPageSeek = true;
        _host.setCurrentPage(target);
        _host.saveLastPage(target);
        try {
            // Far turns land next to the target first and slide one page only.
            if (std::abs(target - *shown) > 2) {
                // From page 10 to 50 it jumps to 49 and slides on to 50; back from 50 to 10 it
                // jumps to 11.
                _host.jumpPager(target > *shown ? target - 1 : target + 1);
                co_await AppClock::delay(followJumpPauseMs);
            }
            if (self)
                co_await _host.animatePager(target, followMs);
        } catch (...) {
            consolePrint(QStringLiteral("Page follow error: ") + GuardedZone::describe(std::current_exception()));
        }
        if (self) {
            _following = false;
            _suppressPageSeek = false;
        }
        co_return;
    }
    // The spread: the page is saved by the next page change or on leaving.
    _host.setCurrentPage(target);
}

QCoro::Task<> MushafRecitation::ensureVersePageMap(int chapter)
{
    // An empty map is fetched again even for the same chapter.
    if (chapter == _versePageMapChapter && !_versePageMap.isEmpty())
        co_return;
    const QPointer<MushafRecitation> self(this);
    const std::shared_ptr<QuranRepository> quran = _services.quran;
    try {
        const QList<QuranVerse> verses = co_await quran->fetchSurahWithTranslation(chapter);
        if (!self)
            co_return;
        // Cleared only after the fetch succeeded, so a failure keeps the earlier map.
        _versePageMap.clear();
        for (const QuranVerse& verse : verses)
            _versePageMap.insert(verse.verseKey, verse.pageNumber);
        _versePageMapChapter = chapter;
    } catch (...) {
        consolePrint(QStringLiteral("Error building verse→page map for chapter %1: ").arg(chapter)
            + GuardedZone::describe(std::current_exception()));
    }
}

// Uses no members after the wait, so it needs no check that this object still exists. A failure
// and an empty page both give no verse.
QCoro::Task<std::optional<QString>> MushafRecitation::firstVerseKeyOnPage(int page)
{
    const std::shared_ptr<QuranRepository> quran = _services.quran;
    try {
        const QuranPage loaded = co_await quran->fetchPage(page);
        if (loaded.verses.isEmpty())
            co_return std::nullopt;
        co_return loaded.verses.first().verseKey;
    } catch (...) {
        consolePrint(QStringLiteral("Error getting first verse for page %1: ").arg(page)
            + GuardedZone::describe(std::current_exception()));
    }
    co_return std::nullopt;
}

void MushafRecitation::pageTurned(int page)
{
    if (_isPlaying && !_suppressPageSeek)
        detached(seekAudioToPageStart(page), QStringLiteral("mushaf page start"));
}

void MushafRecitation::pause() { _services.player->pause(); }

void MushafRecitation::setAwaitingStartAyah(bool awaiting)
{
    if (_awaitingStartAyah == awaiting)
        return;
    _awaitingStartAyah = awaiting;
    emit changed();
}

void MushafRecitation::beginDrag() { _dragging = true; }

void MushafRecitation::dragTo(qint64 ms)
{
    _positionMs = ms;
    emit changed();
}

QCoro::Task<> MushafRecitation::endDrag(qint64 ms)
{
    // Ended before the seek, so that position reports move the shown time again.
    _dragging = false;
    co_await seekToTimestamp(ms);
}
