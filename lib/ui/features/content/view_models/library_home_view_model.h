#pragma once

#include "domain/models/bookmark_item.h"
#include "domain/models/library_trail.h"
#include "domain/models/quran_reading_progress.h"
#include "engine/change_notifier.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class BookmarkRepository;
class LibraryDiscoveryRepository;
class QuranReadingRepository;
class QuranRepository;

// The library hub's state: where to continue the Quran, the trail catalogue with
// the step opened last, and the saved passages. Each piece loads and fails on its
// own; only the newest load of the Quran place and of the trails counts.
class LibraryHomeViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    static inline const QString trailsErrorText = QStringLiteral("Reading trails could not be loaded. Please retry.");
    static inline const QString savedErrorText = QStringLiteral("Saved passages could not be loaded.");
    static inline const QString readLaterId = QStringLiteral("read_later");

    // Every change of the daily Quran stops starts a refresh.
    LibraryHomeViewModel(std::shared_ptr<BookmarkRepository> bookmarks,
        std::shared_ptr<LibraryDiscoveryRepository> discovery, std::shared_ptr<QuranRepository> quran,
        std::shared_ptr<QuranReadingRepository> reading, QObject* parent = nullptr);

    // Completes once all three pieces have loaded; never throws.
    QCoro::Task<> refresh();
    // After this, no load changes anything or notifies.
    void dispose();

    const QList<LibraryTrail>& trails() const { return _trails; }
    const std::optional<LibraryTrail>& lastOpenedTrail() const { return _lastOpenedTrail; }
    const std::optional<LibraryTrailStep>& lastOpenedStep() const { return _lastOpenedStep; }
    const std::optional<QString>& trailsError() const { return _trailsError; }
    const std::optional<QString>& savedError() const { return _savedError; }
    // Newest first.
    const QList<BookmarkItem>& saved() const { return _saved; }
    const std::optional<QuranReadingPosition>& continueReading() const { return _continueReading; }
    int readLaterCount() const;
    // The two newest saved items.
    QList<BookmarkItem> savedPreview() const { return _saved.mid(0, 2); }

private:
    QCoro::Task<> _refreshReading();
    QCoro::Task<> _refreshDiscovery();
    void _refreshSaved();
    void _notify();

    std::shared_ptr<BookmarkRepository> _bookmarks;
    std::shared_ptr<LibraryDiscoveryRepository> _discovery;
    std::shared_ptr<QuranRepository> _quran;
    std::shared_ptr<QuranReadingRepository> _reading;
    QList<LibraryTrail> _trails;
    std::optional<LibraryTrail> _lastOpenedTrail;
    std::optional<LibraryTrailStep> _lastOpenedStep;
    std::optional<QString> _trailsError;
    std::optional<QString> _savedError;
    QList<BookmarkItem> _saved;
    QMetaObject::Connection _subscription;
    std::optional<QuranReadingPosition> _continueReading;
    bool _disposed = false;
    int _readingGeneration = 0;
    int _discoveryGeneration = 0;
};

struct BookmarkCategory;

// The hub's decisions, kept apart from its widgets.
namespace LibraryHub {

// "Quran", "Hadith", "Dua" (duas and feeling duas), else "Saved".
QString kindLabel(const QString& type);
// Two tiles of a pair stand side by side from 240 logical pixels (at text scale 1) up.
bool pairSideBySide(double width, double textScale);
// The stored Read Later folder, or a transient one when the store was never seeded.
BookmarkCategory readLaterCategory(const QList<BookmarkCategory>& categories);

} // namespace LibraryHub
