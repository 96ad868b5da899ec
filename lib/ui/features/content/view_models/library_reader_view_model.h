#pragma once

#include "domain/models/dua.h"
#include "engine/change_notifier.h"

#include <QList>
#include <QRgb>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class ActivityTrackerRepository;
class BookmarkRepository;
class DuaRepository;
class Preferences;

// One passage of the dua or feeling reader, whichever table it came from.
struct ReaderDua {
    std::optional<qint64> id;
    QString title;
    QString arabicText;
    QString transliteration;
    QString translation;
    QString reference;
    QString arabicReference;
    QString virtue;
    QString explanation;

    static ReaderDua from(const Dua& dua);
    static ReaderDua from(const FeelingDua& dua);
    bool operator==(const ReaderDua&) const = default;
};

// What differs between the dua reader and the feeling reader.
struct LibraryReaderKind {
    bool feeling = false;
    QString fontSizeKey;
    QString showArabicKey;
    QString scrollModeKey;
    QString lastReadPrefix;
    QString bookmarkType;

    static LibraryReaderKind dua();
    static LibraryReaderKind feelingDua();
};

// The state and rules of the dua and feeling readers; the screen lays them out.
class LibraryReaderViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    enum class Load { loading, failed, loaded };
    static constexpr double minFontSize = 12;
    static constexpr double maxFontSize = 24;
    static constexpr double defaultFontSize = 16;
    static constexpr qint64 wheelStoreDelayMs = 300;
    static inline const QString unavailableText = QStringLiteral("This passage is unavailable. Please try again.");
    static inline const QString failedText = QStringLiteral("Couldn't load duas - check your connection.");

    struct Services {
        std::shared_ptr<DuaRepository> duas;
        std::shared_ptr<BookmarkRepository> bookmarks;
        std::shared_ptr<ActivityTrackerRepository> activity; // null: reads are not counted
        Preferences* preferences = nullptr;
        std::function<QUrl()> storeLink;
        static Services fromRegistry();
    };

    // `name`: the raw dua category, or the bare feeling name.
    LibraryReaderViewModel(LibraryReaderKind kind, QString name, std::optional<qint64> duaId, bool exact,
        Services services, QObject* parent = nullptr);
    ~LibraryReaderViewModel() override;

    // Reads the settings, then loads the passages; resolves where the pager should open.
    QCoro::Task<> start();
    QCoro::Task<> retry();

    const LibraryReaderKind& kind() const { return _kind; }
    const QString& name() const { return _name; }
    Load load() const { return _load; }
    bool exact() const { return _exact; }
    const QList<ReaderDua>& duas() const { return _duas; }
    int currentIndex() const { return _currentIndex; }
    double fontSize() const { return _fontSize; }
    bool showArabic() const { return _showArabic; }
    bool scrollMode() const { return _scrollMode; }
    const QString& lastReadKey() const { return _lastReadKey; }
    // The page to open at once loaded, and whether to animate there (remembered) or jump (asked for).
    struct Opening {
        int index = 0;
        bool animate = false;
    };
    std::optional<Opening> opening() const { return _opening; }

    // Texts of the screen.
    QString eyebrow() const;
    QString countLine() const;
    double progress() const;
    QString failureText() const;
    QString emptyText() const;
    QRgb tint(QRgb primary) const;
    // A calm line pointing to real help, for the feelings that call for it; empty otherwise.
    QString helpLine() const;
    static inline const QString crisisHelpText = QStringLiteral(
        "If you are thinking about ending your life, please reach out now: talk to someone you trust, "
        "call your local emergency number, or contact a crisis helpline in your country. You are not alone.");

    // A page the pager settled on: remembered, and counted as one dua read.
    void pageChanged(int index);
    void setFontSize(double size);
    // One Ctrl+wheel step (+1 or -1): applied at once, stored 300 ms after the last step.
    void stepFontSize(int steps);
    void setShowArabic(bool show);
    void setScrollMode(bool scroll);

    bool isBookmarked(const ReaderDua& dua) const;
    QString bookmarkTitle(const ReaderDua& dua) const;
    QCoro::Task<> addBookmark(const ReaderDua& dua, QString categoryId);
    QCoro::Task<> removeBookmark(const ReaderDua& dua);
    QString shareText(const ReaderDua& dua) const;

    // The first line of a text: the part before the first line break.
    static QString firstLine(const QString& text);
    // Lines trimmed, empty ones dropped, joined and every run of white space made one space.
    static QString formatArabicText(const QString& text);
    // "12. Travel" -> "Travel".
    static QString displayTitle(const QString& category);
    void dispose();

private:
    QCoro::Task<> _loadDuas();
    void _readSettings();

    LibraryReaderKind _kind;
    QString _name;
    std::optional<qint64> _duaId;
    bool _exact;
    Services _services;
    Load _load = Load::loading;
    QList<ReaderDua> _duas;
    QList<Dua> _rawDuas;
    QList<FeelingDua> _rawFeelingDuas;
    int _currentIndex = 0;
    double _fontSize = defaultFontSize;
    bool _showArabic = true;
    bool _scrollMode = false;
    QString _lastReadKey;
    std::optional<Opening> _opening;
    quint64 _wheelTimer = 0;
    int _generation = 0;
    bool _disposed = false;
};
