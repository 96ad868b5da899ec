/*
 * Keeps the reading stops, a map from day key to verse key, and lets a page set, clear and undo
 * them through the repository. Loads and saves are coroutines that suspend while the repository
 * works, and afterwards they check that the view model still exists before touching its members.
 * toggleStop and undoStop both go through _save, with _isSaving barring a second save meanwhile.
 * Listeners hear of new stops, of the state of a save and of midnight, until dispose silences
 * them.
 */
#include "ui/features/quran/view_models/quran_free_reading_view_model.h"

#include "data/repositories/quran_reading_repository.h"
#include "data/services/app_log.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/midnight_timer.h"
#include "utils/day_key.h"

#include <QPointer>

QuranFreeReadingViewModel::QuranFreeReadingViewModel(std::shared_ptr<QuranReadingRepository> repository, QObject* parent)
    : ChangeNotifier(parent)
    , _repository(std::move(repository))
    , _midnight(new MidnightTimer(this))
{
    _subscription = connect(_repository.get(), &QuranReadingRepository::stopChanges, this,
        [this](const QMap<QString, QString>& stops) {
            _stops = stops;
            _notify();
        });
    // todayStop and stopLabel depend on the date, so listeners have to read them again at midnight
    // though the stops are the same.
    connect(_midnight, &MidnightTimer::midnight, this, &QuranFreeReadingViewModel::_notify);
    _midnight->start();
}

QuranFreeReadingViewModel::~QuranFreeReadingViewModel() { dispose(); }

void QuranFreeReadingViewModel::_notify()
{
    if (!_disposed)
        notifyListeners();
}

std::optional<QString> QuranFreeReadingViewModel::todayStop() const
{
    const auto it = _stops.constFind(dayKey(AppClock::today()));
    if (it == _stops.cend())
        return std::nullopt;
    return *it;
}

std::optional<QString> QuranFreeReadingViewModel::stopDayFor(const QString& verseKey) const
{
    // Day keys sort as text in date order; QMap keeps them sorted.
    std::optional<QString> latest;
    // There is no early exit: a later hit replaces an earlier one, so the last day with this verse
    // wins.
    for (auto it = _stops.cbegin(); it != _stops.cend(); ++it)
        if (it.value() == verseKey)
            latest = it.key();
    return latest;
}

QString QuranFreeReadingViewModel::stopLabel(const QString& day)
{
    const QDate today = AppClock::today();
    if (day == dayKey(today))
        return QStringLiteral("Stopped here today");
    if (day == dayKey(today.addDays(-1)))
        return QStringLiteral("Stopped here yesterday");
    const QDate date = dateFromDayKey(day);
    return QStringLiteral("Stopped here %1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

QCoro::Task<> QuranFreeReadingViewModel::load()
{
    const QPointer<QuranFreeReadingViewModel> self(this);
    try {
        auto loading = _repository->loadStops();
        const QMap<QString, QString> stops = co_await loading;
        if (!self)
            co_return;
        _stops = stops;
        _error.reset();
    } catch (...) {
        consolePrint(QStringLiteral("Could not load stopping points: ") + GuardedZone::describe(std::current_exception()));
        if (!self)
            co_return;
        _error = loadError;
    }
    _notify();
}

QCoro::Task<bool> QuranFreeReadingViewModel::toggleStop(QString verseKey)
{
    if (_isSaving)
        co_return false;
    const QPointer<QuranFreeReadingViewModel> self(this);
    // Read once, so that a save running past midnight still belongs to the day of the tap, for
    // undo as well.
    const QDateTime now = AppClock::now();
    const std::optional<QString> before = _stops.contains(dayKey(now.date()))
        ? std::optional<QString>(_stops.value(dayKey(now.date())))
        : std::nullopt;
    // Choosing the verse that is already today's stop clears it; another verse replaces it, and
    // with no stop yet the verse is set.
    const std::optional<QString> next = before == verseKey ? std::nullopt : std::optional<QString>(verseKey);
    auto saving = _save(now, next);
    const bool saved = co_await saving;
    if (saved && self)
        _lastChange = Change { now, before };
    co_return saved;
}

QCoro::Task<bool> QuranFreeReadingViewModel::undoStop()
{
    if (!_lastChange || _isSaving)
        co_return false;
    const QPointer<QuranFreeReadingViewModel> self(this);
    const Change change = *_lastChange;
    // Goes to the day of the change, even if that is no longer today, and puts back the former
    // verse or none.
    auto saving = _save(change.at, change.before);
    const bool saved = co_await saving;
    if (saved && self)
        _lastChange.reset();
    co_return saved;
}

QCoro::Task<bool> QuranFreeReadingViewModel::_save(QDateTime day, std::optional<QString> verseKey)
{
    const QPointer<QuranFreeReadingViewModel> self(this);
    // This copy keeps the repository alive if the view model is destroyed during the write, as the
    // re-read follows without a check.
    const std::shared_ptr<QuranReadingRepository> repository = _repository;
    // Set before the first wait, so a second call meanwhile is turned away by the check in its
    // caller.
    _isSaving = true;
    _notify();
    bool saved = false;
    QMap<QString, QString> stops;
    try {
        auto writing = repository->setStopForDay(day.date(), verseKey);
        co_await writing;
        auto loading = repository->loadStops();
        stops = co_await loading;
        saved = true;
    } catch (...) {
        consolePrint(QStringLiteral("Could not save the stopping point: ") + GuardedZone::describe(std::current_exception()));
    }
    if (!self)
        co_return saved;
    if (saved) {
        _stops = stops;
        _error.reset();
    } else {
        _error = saveError;
    }
    _isSaving = false;
    _notify();
    co_return saved;
}

// The destructor calls this too, so a repeated call has to do nothing.
void QuranFreeReadingViewModel::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    _midnight->stop();
    disconnect(_subscription);
}
