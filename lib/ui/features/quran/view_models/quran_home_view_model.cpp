/*
 * Loads the surahs, juzs, daily stops and, on request, the reading progress, then answers what the
 * browser lists and which position a tapped row opens. Data enters through load() and through two
 * repository signals that replace the stops or the progress while the view model lives. The query,
 * normalized by search(), drives the filters, and the filters and resolvers lean on the loaded
 * surah list, so before a successful load no reference counts as valid. Coroutines that need the
 * view model after a wait check a QPointer first, since it may be destroyed meanwhile.
 */
#include "ui/features/quran/view_models/quran_home_view_model.h"

#include "data/repositories/quran_reading_repository.h"
#include "data/repositories/quran_repository.h"
#include "data/services/app_log.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/midnight_timer.h"
#include "utils/day_key.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <stdexcept>

std::optional<QuranLatestStop> latestQuranStop(const QMap<QString, QString>& stops)
{
    // QMap's lastKey() and last() need a non-empty map, so the empty case must leave first.
    if (stops.isEmpty())
        return std::nullopt;
    // QMap keeps its keys sorted as text, which for "yyyy-MM-dd" is date order.
    return QuranLatestStop { stops.lastKey(), stops.last() };
}

QuranHomeViewModel::QuranHomeViewModel(std::shared_ptr<QuranRepository> quranRepository,
    std::shared_ptr<QuranReadingRepository> readingRepository, QObject* parent)
    : ChangeNotifier(parent)
    , _repository(std::move(quranRepository))
    , _readingRepository(std::move(readingRepository))
    , _midnight(new MidnightTimer(this))
{
    // Nothing stored changes at midnight; the notification makes listeners ask again for
    // day-dependent values such as the continue label.
    connect(_midnight, &MidnightTimer::midnight, this, &QuranHomeViewModel::_notify);
    _midnight->start();
    // Each signal carries the complete map, so it replaces the stops instead of being merged into
    // them.
    _stopSubscription = connect(_readingRepository.get(), &QuranReadingRepository::stopChanges, this,
        [this](const QMap<QString, QString>& stops) {
            _stops = stops;
            _notify();
        });
    _subscription = connect(_readingRepository.get(), &QuranReadingRepository::progressChanges, this,
        [this](const QuranReadingProgress& progress) {
            _progress = progress;
            _notify();
        });
}

QuranHomeViewModel::~QuranHomeViewModel() { dispose(); }

// After dispose() state may still change when a running load ends, but listeners no longer hear of
// it.
void QuranHomeViewModel::_notify()
{
    if (!_disposed)
        notifyListeners();
}

QDateTime QuranHomeViewModel::now() const { return AppClock::now(); }

QCoro::Task<> QuranHomeViewModel::load(bool loadProgress)
{
    // The locals keep both repositories alive across the waits even if the view model is
    // destroyed; self tells whether members may still be touched.
    const QPointer<QuranHomeViewModel> self(this);
    const std::shared_ptr<QuranRepository> repository = _repository;
    const std::shared_ptr<QuranReadingRepository> reading = _readingRepository;
    _isLoading = true;
    _error.reset();
    _notify();
    try {
        // Started together; each runs while the others wait.
        auto surahsLoading = repository->fetchSurahList();
        auto juzsLoading = repository->fetchJuzList();
        auto stopsLoading = reading->loadStops();
        std::optional<QCoro::Task<QuranReadingProgress>> progressLoading;
        if (loadProgress)
            progressLoading.emplace(reading->load());
        QList<Surah> surahs = co_await surahsLoading;
        const QList<Juz> juzRows = co_await juzsLoading;
        const QMap<QString, QString> stops = co_await stopsLoading;
        std::optional<QuranReadingProgress> progress;
        if (progressLoading)
            progress = co_await *progressLoading;
        // Members are written only after everything has arrived, so a failure in one fetch leaves
        // the earlier lists, stops and progress as they were.
        if (!self)
            co_return;
        std::sort(surahs.begin(), surahs.end(), [](const Surah& a, const Surah& b) { return a.id < b.id; });
        QList<Juz> juzs;
        QSet<int> seen;
        // Keeps the first row of each juz number and drops numbers below 1: rows 2, 1, 2, 0 become
        // 2, 1 and are then sorted to 1, 2.
        for (const Juz& juz : juzRows) {
            if (juz.juzNumber >= 1 && !seen.contains(juz.juzNumber)) {
                seen.insert(juz.juzNumber);
                juzs << juz;
            }
        }
        std::stable_sort(juzs.begin(), juzs.end(), [](const Juz& a, const Juz& b) { return a.juzNumber < b.juzNumber; });
        _surahs = surahs;
        _juzs = juzs;
        _stops = stops;
        // Without loadProgress the current progress stays, including what progressChanges
        // delivered.
        if (progress)
            _progress = *progress;
    } catch (...) {
        // Logging uses no member, so it can come before the check that the view model still
        // exists.
        consolePrint(QStringLiteral("Could not load the Quran: ") + GuardedZone::describe(std::current_exception()));
        if (!self)
            co_return;
        _error = loadError;
    }
    _isLoading = false;
    _notify();
}

// Reads the whole query as surah:ayah. "2:255" gives chapter 2 and ayah 255, while "2:300" gives
// nothing because surah 2 has 286 verses, and "2:" does not match the pattern at all.
std::optional<QuranAyahTarget> QuranHomeViewModel::ayahTarget() const
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,3}):(\\d{1,3})$"));
    const QRegularExpressionMatch match = pattern.match(_query);
    if (!match.hasMatch())
        return std::nullopt;
    const int chapter = match.captured(1).toInt();
    const int ayah = match.captured(2).toInt();
    if (!validReference(chapter, ayah))
        return std::nullopt;
    return QuranAyahTarget { chapter, ayah };
}

std::optional<Surah> QuranHomeViewModel::surahById(int id) const
{
    for (const Surah& surah : _surahs)
        if (surah.id == id)
            return surah;
    return std::nullopt;
}

// Ayahs count from 1 up to and including versesCount. An unknown chapter is invalid, which is also
// the answer for every chapter while no surahs are loaded.
bool QuranHomeViewModel::validReference(int chapter, int ayah) const
{
    const std::optional<Surah> surah = surahById(chapter);
    return surah && ayah >= 1 && ayah <= surah->versesCount;
}

QList<Surah> QuranHomeViewModel::filteredSurahs() const
{
    // A colon turns the query into a reference, so names are not searched: the result is the one
    // referenced surah, or an empty list when the reference is invalid or unfinished.
    if (_query.contains(QLatin1Char(':'))) {
        const std::optional<QuranAyahTarget> target = ayahTarget();
        QList<Surah> kept;
        for (const Surah& surah : _surahs)
            if (target && target->chapter == surah.id)
                kept << surah;
        return kept;
    }
    if (_query.isEmpty())
        return _surahs;
    QList<Surah> kept;
    for (const Surah& surah : _surahs) {
        // The query is already lower case, so Latin names are lowered to match it. The id must
        // match in full: "1" finds surah 1 by number, but not 11.
        if (surah.nameSimple.toLower().contains(_query) || surah.nameArabic.contains(_query)
            || surah.nameMeaning().toLower().contains(_query) || QString::number(surah.id) == _query)
            kept << surah;
    }
    return kept;
}

QList<Juz> QuranHomeViewModel::filteredJuzs() const
{
    if (_query.isEmpty())
        return _juzs;
    // "juz 3" leaves "3" for the exact number comparison, while the description is searched with
    // the unshortened query.
    const QString number = QString(_query).remove(QStringLiteral("juz")).trimmed();
    QList<Juz> kept;
    for (const Juz& juz : _juzs) {
        if (QString::number(juz.juzNumber) == number || juz.getDescription(_surahs).toLower().contains(_query))
            kept << juz;
    }
    return kept;
}

QList<int> QuranHomeViewModel::filteredPages() const
{
    QList<int> pages;
    if (_query.isEmpty()) {
        pages.reserve(pageCount);
        for (int page = 1; page <= pageCount; ++page)
            pages << page;
        return pages;
    }
    // Only the exact decimal text names a page ("02" does not).
    const QString number = QString(_query).remove(QStringLiteral("page")).trimmed();
    // toInt() returns 0 for text that is not a number, which the lower bound rejects. "page 12"
    // gives page 12; "605" gives an empty list.
    const int page = number.toInt();
    if (page >= 1 && page <= pageCount && QString::number(page) == number)
        pages << page;
    return pages;
}

// Filters before choosing the latest day, so an unusable entry does not hide an older good one: if
// the newest day holds "2:300" and the day before "2:10", the result is the day before.
std::optional<QuranLatestStop> QuranHomeViewModel::latestStop() const
{
    QMap<QString, QString> valid;
    for (auto it = _stops.cbegin(); it != _stops.cend(); ++it) {
        const QStringList parts = it.value().split(QLatin1Char(':'));
        if (parts.size() != 2)
            continue;
        bool surahOk = false;
        bool ayahOk = false;
        const int surah = parts[0].toInt(&surahOk);
        const int ayah = parts[1].toInt(&ayahOk);
        if (surahOk && ayahOk && validReference(surah, ayah))
            valid.insert(it.key(), it.value());
    }
    return latestQuranStop(valid);
}

// Compares the surah part as text: a latest stop of "2:255" marks surah 2 and no other row.
bool QuranHomeViewModel::isStoppingPointSurah(int surah) const
{
    const std::optional<QuranLatestStop> stop = latestStop();
    return stop && stop->verseKey.section(QLatin1Char(':'), 0, 0) == QString::number(surah);
}

QString QuranHomeViewModel::emptyMessage() const
{
    return _query.contains(QLatin1Char(':')) ? QStringLiteral("Enter a valid surah and ayah, such as 2:255.")
                                             : QStringLiteral("No matches. Try a different name or number.");
}

// Being a coroutine, it delivers its exceptions when the task is awaited, not at the call.
QCoro::Task<QuranReadingPosition> QuranHomeViewModel::resolve(int chapter, int ayah)
{
    if (!validReference(chapter, ayah))
        throw std::out_of_range("Invalid ayah");
    // The surah is copied before the wait, and nothing after the wait reads the view model, so a
    // reload or destruction meanwhile does no harm.
    const Surah surah = *surahById(chapter);
    const std::shared_ptr<QuranRepository> repository = _repository;
    auto loading = repository->fetchSurahWithTranslation(chapter);
    const QList<QuranVerse> verses = co_await loading;
    for (const QuranVerse& verse : verses) {
        if (verse.verseNumber == ayah)
            co_return QuranReadingPosition { chapter, ayah, verse.pageNumber, surah.nameSimple };
    }
    // Reached when the ayah fits the verse count but the fetched verses do not contain it; without
    // the verse there is no page number to return.
    throw std::out_of_range("Invalid ayah");
}

QCoro::Task<QuranReadingPosition> QuranHomeViewModel::resolveSurahRow(int surah)
{
    // With the query "2:255" the row opens at ayah 255; with a name or number query there is no
    // target and it opens at ayah 1.
    const std::optional<QuranAyahTarget> target = ayahTarget();
    return resolve(surah, target ? target->ayah : 1);
}

QCoro::Task<QuranReadingPosition> QuranHomeViewModel::resolveJuz(Juz juz)
{
    const int chapter = juz.firstChapter();
    const QString key = QString::number(chapter);
    // Looks for the mapping entry of the juz's first chapter and takes the start of its range:
    // chapter 2 with "142-252" resolves to 2:142.
    for (const auto& [surah, range] : juz.verseMapping) {
        if (surah != key)
            continue;
        bool ok = false;
        const int ayah = range.section(QLatin1Char('-'), 0, 0).toInt(&ok);
        if (!ok)
            break;
        return resolve(chapter, ayah);
    }
    // Throwing inside a small coroutine makes this failure arrive through the awaited task, as in
    // resolve(). The lambda captures nothing, so its frame does not depend on the temporary lambda
    // object.
    return []() -> QCoro::Task<QuranReadingPosition> {
        throw std::out_of_range("Juz without its first surah");
        co_return {};
    }();
}

QCoro::Task<QuranReadingPosition> QuranHomeViewModel::resolvePage(int page)
{
    const QPointer<QuranHomeViewModel> self(this);
    const std::shared_ptr<QuranRepository> repository = _repository;
    auto loading = repository->fetchPage(page);
    const QuranPage content = co_await loading;
    if (content.verses.isEmpty())
        throw std::out_of_range("Page without verses");
    // surahById() reads the member list, so unlike resolve() this cannot go on once the view model
    // is gone.
    if (!self)
        throw std::runtime_error("Closed");
    const QuranVerse& first = content.verses.first();
    const std::optional<Surah> surah = surahById(first.chapterNumber());
    if (!surah)
        throw std::out_of_range("Page of an unknown surah");
    co_return QuranReadingPosition { surah->id, first.verseNumber, page, surah->nameSimple };
}

void QuranHomeViewModel::selectTab(int index)
{
    _selectedTab = index;
    _notify();
}

void QuranHomeViewModel::search(const QString& text)
{
    // The filters compare against lower case text and test for an empty query, so they depend on
    // this trimming and lowering.
    _query = text.trimmed().toLower();
    _notify();
}

void QuranHomeViewModel::dispose()
{
    // The destructor calls this too, so a second call must do nothing.
    if (_disposed)
        return;
    _disposed = true;
    _midnight->stop();
    disconnect(_stopSubscription);
    disconnect(_subscription);
}

QString QuranHomeViewModel::continueStopLabel(const QString& day)
{
    if (day == dayKey(AppClock::today()))
        return QStringLiteral("Stopped today");
    // Reorders the key's text parts from year-month-day to day/month/year, keeping leading zeros.
    // A key without exactly three parts is shown unchanged.
    const QStringList parts = day.split(QLatin1Char('-'));
    if (parts.size() != 3)
        return QStringLiteral("Stopped ") + day;
    return QStringLiteral("Stopped %1/%2/%3").arg(parts[2], parts[1], parts[0]);
}

QString QuranHomeViewModel::continueTitle(const QString& verseKey) const
{
    // Only the surah is looked up; the ayah part is copied from the key without a check against
    // the verse count.
    const std::optional<Surah> surah = surahById(verseKey.section(QLatin1Char(':'), 0, 0).toInt());
    if (!surah)
        return {};
    return surah->nameSimple + QStringLiteral(" · Ayah ") + verseKey.section(QLatin1Char(':'), 1, 1);
}
