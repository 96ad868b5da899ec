#pragma once

#include "domain/models/quran_reading_progress.h"
#include "engine/change_notifier.h"

#include <QDateTime>
#include <QMap>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class ClockTicker;
class QuranReadingRepository;

// What a finished tracked session hands to its summary screen.
struct QuranSessionSummary {
    int ayahsRead = 0;
    int seconds = 0;
    QuranReadingProgress progress;
    QDateTime finishedAt;
};

// A tracked reading session: times the reading on AppClock's monotonic reading,
// saves the reading time every 15 seconds and on each pause, records the ayahs
// read and asks for an achievement recheck when something new was read.
class QuranReadingViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr int flushEverySeconds = 15;
    // A span between two looks at the stopwatch longer than this is not reading:
    // the machine slept or the app stalled, and the span counts as a pause.
    static constexpr qint64 longestTickGapMs = 10'000;
    static inline const QString loadError = QStringLiteral("Could not load reading progress. Please retry.");
    static inline const QString timeSaveError = QStringLiteral("Could not save reading time. Please retry.");
    static inline const QString readError = QStringLiteral("Could not save this ayah. Please try again.");
    static inline const QString positionError = QStringLiteral("Could not save your place. Please retry.");

    // Rechecks achievements after new ayahs; the default asks the registry's streak repository.
    using AchievementCheck = std::function<QCoro::Task<>()>;

    explicit QuranReadingViewModel(std::shared_ptr<QuranReadingRepository> repository,
        AchievementCheck achievementCheck = {}, QObject* parent = nullptr);
    ~QuranReadingViewModel() override;

    const QuranReadingProgress& progress() const { return _progress; }
    bool isLoaded() const { return _isLoaded; }
    bool isBusy() const { return _isBusy; }
    std::optional<QString> error() const;
    bool isDisposed() const { return _disposed; }
    bool isRunning() const;

    // Accounted seconds plus the whole seconds not accounted yet.
    int seconds() const;
    // "mm:ss"; minutes are not capped (125:00).
    QString elapsedLabel() const;
    static QString elapsedLabelFor(int seconds);
    int todayCount() const;

    QCoro::Task<> load();
    void resume();
    QCoro::Task<> pause();
    QCoro::Task<> flush();
    QCoro::Task<bool> readMany(QStringList verseKeys, QuranReadingPosition position);
    QCoro::Task<bool> read(QString verseKey, QuranReadingPosition position);
    // Throws when the progress cannot be reloaded.
    QCoro::Task<QuranSessionSummary> finish();
    void restartSession();
    QCoro::Task<> savePosition(QuranReadingPosition position);

    QCoro::Task<QMap<QString, QString>> loadNotesForChapter(int chapter);
    QCoro::Task<std::optional<int>> loadSelectedReciterId();
    QCoro::Task<> saveSelectedReciterId(int id);
    QCoro::Task<> saveNote(QString verseKey, QString text);
    QCoro::Task<> deleteNote(QString verseKey);

    // Stops notifying; the last pause and its flush still save the pending seconds.
    void dispose();

    // The flush state lives apart from the view model: a flush still running
    // after disposal owns the repository and the pending seconds it saves.
    struct Pending {
        QDate day;
        int seconds = 0;
    };
    struct FlushState;

private:
    void _readStopwatch();
    qint64 _stopwatchMs() const;
    void _account();
    void _tick();
    void _notify();
    static QCoro::Task<> _flushPass(std::shared_ptr<FlushState> state);
    static QCoro::Task<> _recheckAchievements(AchievementCheck check);

    std::shared_ptr<QuranReadingRepository> _repository;
    std::shared_ptr<FlushState> _flush;
    AchievementCheck _achievementCheck;
    QuranReadingProgress _progress;
    bool _isLoaded = false;
    bool _isBusy = false;
    bool _disposed = false;
    ClockTicker* _ticker;
    // Stopwatch on AppClock::monotonicMs: the time banked so far, and while it
    // runs the monotonic reading at its last look.
    qint64 _stopwatchBankedMs = 0;
    std::optional<qint64> _stopwatchLookedMs;
    int _accountedSeconds = 0;
    int _sessionSeconds = 0;
    QSet<QString> _sessionReads;
    QMetaObject::Connection _subscription;
};
