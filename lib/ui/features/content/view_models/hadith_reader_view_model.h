/*
 * Declares a view model that holds a hadith collection, or a chapter of it, together with the
 * reader's settings and position. A screen reads it through const getters and changes it through
 * the setters, pageChanged() and the coroutines. start() and retry() return tasks, so their work
 * may finish after the call returns, and load() tells which of the four states applies meanwhile.
 * Everything outside the model comes in through Services, which can be filled by hand or by
 * fromRegistry().
 */
#pragma once

#include "domain/models/hadith.h"
#include "engine/change_notifier.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// Forward declarations are enough here, since a shared_ptr or a raw pointer can hold an incomplete
// type.
class ActivityTrackerRepository;
class BookmarkRepository;
class HadithRepository;
class Preferences;

// The state and rules of the hadith reader: loading a collection or chapter,
// where it opens, what a page change stores and counts, bookmarks and sharing.
class HadithReaderViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    enum class Load { loading, failed, notSetUp, loaded };
    static constexpr double minFontSize = 12;
    static constexpr double maxFontSize = 24;
    static constexpr qint64 wheelStoreDelayMs = 300;

    struct Services {
        std::shared_ptr<HadithRepository> hadiths;
        std::shared_ptr<BookmarkRepository> bookmarks;
        std::shared_ptr<ActivityTrackerRepository> activity;
        // A plain pointer that this struct does not own: the object must outlive the model. It
        // starts as null, unlike a reference, so whoever fills Services by hand has to set it.
        Preferences* preferences = nullptr;
        std::function<QUrl()> storeLink;
        static Services fromRegistry();
    };
    struct Opening {
        int index = 0;
        bool animate = false;
    };

    HadithReaderViewModel(HadithCollection collection, std::optional<qint64> hadithId, bool exact, QString chapter,
        Services services, QObject* parent = nullptr);
    ~HadithReaderViewModel() override;

    QCoro::Task<> start();
    QCoro::Task<> retry();
    void dispose();

    const HadithCollection& collection() const { return _collection; }
    const QString& chapter() const { return _chapter; }
    bool exact() const { return _exact; }
    Load load() const { return _load; }
    bool partial() const { return _partial; }
    const QList<Hadith>& hadiths() const { return _hadiths; }
    int currentIndex() const { return _currentIndex; }
    double fontSize() const { return _fontSize; }
    bool showArabic() const { return _showArabic; }
    bool showStatus() const { return _showStatus; }
    bool scrollMode() const { return _scrollMode; }
    const QString& lastReadKey() const { return _lastReadKey; }
    // No value means there is no page to move to, which differs from an Opening with index 0.
    std::optional<Opening> opening() const { return _opening; }

    QString title() const;
    QString countLine() const;
    double progress() const;
    QString loadingText() const;
    // Title and message of the failed view; empty for the offline view's own texts.
    QString failureTitle() const;
    QString failureMessage() const;
    static QString referenceLine(const Hadith& hadith, const QString& collectionTitle);

    void pageChanged(int index);
    void setFontSize(double size);
    void stepFontSize(int steps);
    void setShowArabic(bool show);
    void setShowStatus(bool show);
    void setScrollMode(bool scroll);

    bool isBookmarked(const Hadith& hadith) const;
    QString bookmarkTitle(const Hadith& hadith) const;
    // The coroutine keeps just the reference to the hadith, so the caller's object must live as
    // long as the body uses it. The category id is taken by value and lives in the coroutine
    // itself.
    QCoro::Task<> addBookmark(const Hadith& hadith, QString categoryId);
    QCoro::Task<> removeBookmark(const Hadith& hadith);
    QString shareText(const Hadith& hadith) const;

private:
    QCoro::Task<> _loadHadiths();
    QCoro::Task<> _loadSpecificHadith(qint64 id);
    void _readSettings();

    HadithCollection _collection;
    std::optional<qint64> _hadithId;
    bool _exact;
    QString _chapter;
    Services _services;
    Load _load = Load::loading;
    bool _partial = false;
    QList<Hadith> _hadiths;
    // A hadith fetched alone and put in front: saved positions count without it.
    bool _insertedInFront = false;
    int _currentIndex = 0;
    // The starting size lies inside the range from minFontSize to maxFontSize, 12 to 24.
    double _fontSize = 16;
    bool _showArabic = true;
    bool _showStatus = true;
    bool _scrollMode = false;
    QString _lastReadKey;
    std::optional<Opening> _opening;
    quint64 _wheelTimer = 0;
    int _generation = 0;
    bool _disposed = false;
};
