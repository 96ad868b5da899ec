/*
 * Runs one reader for two kinds of passages, duas by category and duas by feeling, with
 * LibraryReaderKind supplying the preference keys and bookmark type that differ. start() reads the
 * settings, awaits _loadDuas() and then works out which page to open. Rows of both tables are
 * turned into ReaderDua for display, while the raw rows are kept for shareText(). Setters change
 * the state, notify the listeners and write to the preferences. Coroutines hold a QPointer to the
 * model and test it after an await, because the model may be gone by then.
 */
#include "ui/features/content/view_models/library_reader_view_model.h"

#include "app/service_locator.h"
#include "data/repositories/activity_tracker_repository.h"
#include "data/repositories/bookmark_repository.h"
#include "data/repositories/dua_repository.h"
#include "domain/models/feeling_groups.h"
#include "data/services/app_log.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "platform/preferences/preferences.h"
#include "ui/features/community/view_models/community_texts.h"
#include "ui/features/content/view_models/dua_categories.h"
#include "ui/features/content/view_models/library_share_texts.h"
#include "utils/text_cut.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr qsizetype readerTitleUnits = 60;

} // namespace

ReaderDua ReaderDua::from(const Dua& dua)
{
    // The values are matched to the fields by position. Most are strings, so swapping two of them
    // would still compile; keep the order of the struct.
    return { dua.id, dua.title, dua.arabicText, dua.transliteration, dua.englishTranslation, dua.reference,
        dua.arabicReference, dua.virtue, dua.explanation };
}

ReaderDua ReaderDua::from(const FeelingDua& dua)
{
    // The feeling table names two columns differently: its translation and source fill the
    // translation and reference fields.
    return { dua.id, dua.title, dua.arabicText, dua.transliteration, dua.translation, dua.source,
        dua.arabicReference, dua.virtue, dua.explanation };
}

LibraryReaderKind LibraryReaderKind::dua()
{
    // These strings are the keys under which settings and positions are stored. Changing one makes
    // the values users already have unreachable.
    return { false, QStringLiteral("dua_font_size"), QStringLiteral("dua_show_arabic"),
        QStringLiteral("dua_reading_mode_scroll"), QStringLiteral("last_read_dua_"), QStringLiteral("dua") };
}

LibraryReaderKind LibraryReaderKind::feelingDua()
{
    return { true, QStringLiteral("feeling_dua_font_size"), QStringLiteral("feeling_dua_show_arabic"),
        QStringLiteral("feeling_dua_reading_mode_scroll"), QStringLiteral("last_read_feeling_dua_"),
        QStringLiteral("feeling_dua") };
}

LibraryReaderViewModel::Services LibraryReaderViewModel::Services::fromRegistry()
{
    // The preferences are a shared instance that the model borrows and does not own.
    return { sl.get<DuaRepository>(), sl.get<BookmarkRepository>(), sl.get<ActivityTrackerRepository>(),
        &Preferences::instance(), [] { return CommunityTexts::storeListing(); } };
}

LibraryReaderViewModel::LibraryReaderViewModel(LibraryReaderKind kind, QString name, std::optional<qint64> duaId,
    bool exact, Services services, QObject* parent)
    : ChangeNotifier(parent)
    , _kind(std::move(kind))
    , _name(std::move(name))
    , _duaId(duaId)
    , _exact(exact)
    , _services(std::move(services))
{
}

// Going through dispose() stores a font size still waiting for its timer, even if nobody disposed
// of the model first.
LibraryReaderViewModel::~LibraryReaderViewModel() { dispose(); }

void LibraryReaderViewModel::dispose()
{
    // The destructor calls this again after an explicit dispose(), so a second call must do
    // nothing.
    if (_disposed)
        return;
    _disposed = true;
    if (_wheelTimer) {
        AppClock::cancel(_wheelTimer);
        _wheelTimer = 0;
        // A size chosen by the wheel is kept even when the reader closes within the delay.
        _services.preferences->setDouble(_kind.fontSizeKey, _fontSize);
    }
}

void LibraryReaderViewModel::_readSettings()
{
    // The key joins prefix and name, so each category or feeling remembers its own page:
    // "last_read_dua_" and "12. Travel" give "last_read_dua_12. Travel".
    _lastReadKey = _kind.lastReadPrefix + _name;
    Preferences& preferences = *_services.preferences;
    // A stored size outside the range is pulled in, so 30 is read as 24.
    _fontSize = std::clamp(preferences.getDouble(_kind.fontSizeKey, defaultFontSize), minFontSize, maxFontSize);
    _showArabic = preferences.getBool(_kind.showArabicKey, true);
    _scrollMode = preferences.getBool(_kind.scrollModeKey, false);
}

QCoro::Task<> LibraryReaderViewModel::start()
{
    try {
        _readSettings();
    } catch (...) {
        // An unreadable store leaves the defaults; the passages still load.
        consolePrint(QStringLiteral("Reading settings unavailable: ") + GuardedZone::describe(std::current_exception()));
        // The key is set again because pageChanged() stores the position under it even when the
        // settings could not be read.
        _lastReadKey = _kind.lastReadPrefix + _name;
    }
    notifyListeners();
    // The model goes with its screen, which may close while it loads.
    const QPointer<LibraryReaderViewModel> self(this);
    co_await _loadDuas();
    // The pointer comes first, as the other checks read members. Scroll mode needs no opening
    // page.
    if (!self || _disposed || _load != Load::loaded || _scrollMode)
        co_return;
    // A requested dua takes precedence over the remembered page. If its id is not in the list, no
    // opening is set and the remembered page is not consulted.
    if (_duaId) {
        const auto found = std::find_if(_duas.cbegin(), _duas.cend(), [this](const ReaderDua& d) { return d.id == _duaId; });
        if (found != _duas.cend())
            _opening = Opening { static_cast<int>(found - _duas.cbegin()), false };
    } else {
        const qint64 saved = _services.preferences->getInt(_lastReadKey, 0);
        // Page 0 is where the reader starts, so it needs no move and looks the same as no stored
        // value. The upper check covers a list that has become shorter: with 10 duas, 9 is
        // accepted and 10 is ignored.
        if (saved > 0 && saved < _duas.size())
            _opening = Opening { static_cast<int>(saved), true };
    }
    if (_opening)
        notifyListeners();
}

QCoro::Task<> LibraryReaderViewModel::retry()
{
    // The opening is an index into the earlier list, so it is dropped before a new load.
    _opening.reset();
    co_await _loadDuas();
}

QCoro::Task<> LibraryReaderViewModel::_loadDuas()
{
    // Each load takes the next number. If load 1 finishes after load 2 has begun, 1 no longer
    // equals 2 and its result is dropped below.
    const int generation = ++_generation;
    const QPointer<LibraryReaderViewModel> self(this);
    _load = Load::loading;
    notifyListeners();
    QList<ReaderDua> loaded;
    bool failed = false;
    try {
        if (_kind.feeling) {
            const QList<FeelingDua> rows
                = co_await _services.duas->fetchFeelingDuasByCategory(feelingDuaCategory(_name));
            for (const FeelingDua& row : rows)
                loaded.append(ReaderDua::from(row));
            if (self)
                _rawFeelingDuas = rows;
        } else {
            const QList<Dua> rows = co_await _services.duas->fetchDuasByCategory(_name);
            for (const Dua& row : rows)
                loaded.append(ReaderDua::from(row));
            if (self)
                _rawDuas = rows;
        }
        if (self && _exact && _duaId) {
            const auto found
                = std::find_if(loaded.cbegin(), loaded.cend(), [this](const ReaderDua& d) { return d.id == _duaId; });
            // Throwing here leads into the catch below, so a missing dua ends in the same failed
            // state as a failed fetch.
            if (found == loaded.cend())
                throw std::runtime_error("This dua is unavailable.");
            // The braces copy the passage before the assignment discards the list that found
            // points into.
            loaded = { *found };
        }
    } catch (...) {
        consolePrint(QStringLiteral("Error loading duas: ") + GuardedZone::describe(std::current_exception()));
        failed = true;
    }
    if (!self || _disposed || generation != _generation)
        co_return;
    // A failed load empties the list, so countLine() returns no text and progress() returns 0.
    _duas = failed ? QList<ReaderDua>() : loaded;
    _load = failed ? Load::failed : Load::loaded;
    _currentIndex = 0;
    notifyListeners();
}

QString LibraryReaderViewModel::eyebrow() const
{
    // The feeling "Sad" gives "FEELING SAD", the category "12. Travel" gives "TRAVEL".
    return (_kind.feeling ? QStringLiteral("FEELING ") + _name : displayTitle(_name)).toUpper();
}

QString LibraryReaderViewModel::countLine() const
{
    const int n = static_cast<int>(_duas.size());
    if (n == 0)
        return {};
    if (_scrollMode)
        return QString::number(n) + (n == 1 ? QStringLiteral(" Dua") : QStringLiteral(" Duas"));
    // The index counts from 0 and the text from 1: index 2 in a list of 5 reads "Dua 3 of 5".
    const int k = std::clamp(_currentIndex + 1, 1, n);
    return QStringLiteral("Dua %1 of %2").arg(k).arg(n);
}

double LibraryReaderViewModel::progress() const
{
    const int n = static_cast<int>(_duas.size());
    // The current page counts as read: the first of 4 gives 0.25 and the last gives 1. The empty
    // list is handled apart to avoid dividing by zero.
    return n == 0 ? 0 : double(std::clamp(_currentIndex + 1, 1, n)) / n;
}

QString LibraryReaderViewModel::failureText() const { return _exact ? unavailableText : failedText; }

QString LibraryReaderViewModel::emptyText() const
{
    return _kind.feeling ? QStringLiteral("No duas found for this feeling yet.") : QStringLiteral("No duas found");
}

QRgb LibraryReaderViewModel::tint(QRgb primary) const { return _kind.feeling ? feelingFamilyTint(_name) : primary; }

QString LibraryReaderViewModel::helpLine() const
{
    return _kind.feeling && _name.compare(QStringLiteral("Suicidal"), Qt::CaseInsensitive) == 0 ? crisisHelpText : QString();
}

void LibraryReaderViewModel::pageChanged(int index)
{
    // Indexes outside the current list are ignored, so none of them is stored as the last read
    // page.
    if (_disposed || index < 0 || index >= _duas.size() || _scrollMode)
        return;
    _currentIndex = index;
    notifyListeners();
    _services.preferences->setInt(_lastReadKey, index);
    // Feeling duas are not counted. The count runs detached, so turning a page does not wait for
    // it.
    if (!_kind.feeling && _services.activity)
        detached(_services.activity->incrementDuaRead(), QStringLiteral("incrementDuaRead"));
}

void LibraryReaderViewModel::setFontSize(double size)
{
    const double clamped = std::clamp(size, minFontSize, maxFontSize);
    if (clamped != _fontSize) {
        _fontSize = clamped;
        notifyListeners();
    }
    // The size is written even when it has not changed. A wheel timer still pending does no harm,
    // since it writes the _fontSize of the moment it fires.
    _services.preferences->setDouble(_kind.fontSizeKey, _fontSize);
}

void LibraryReaderViewModel::stepFontSize(int steps)
{
    const double size = std::clamp(_fontSize + steps, minFontSize, maxFontSize);
    if (size != _fontSize) {
        _fontSize = size;
        notifyListeners();
    }
    // Each step restarts the delay: steps at 0, 100 and 200 ms lead to a single write at about 500
    // ms.
    if (_wheelTimer)
        AppClock::cancel(_wheelTimer);
    _wheelTimer = AppClock::singleShot(wheelStoreDelayMs, this, [this] {
        // Zero means no write is pending, so dispose() neither cancels a finished timer nor stores
        // the size again.
        _wheelTimer = 0;
        _services.preferences->setDouble(_kind.fontSizeKey, _fontSize);
    });
}

void LibraryReaderViewModel::setShowArabic(bool show)
{
    _showArabic = show;
    notifyListeners();
    _services.preferences->setBool(_kind.showArabicKey, show);
}

void LibraryReaderViewModel::setScrollMode(bool scroll)
{
    // The mode also changes what other methods do: countLine() gives just the total, and
    // pageChanged() ignores its calls.
    _scrollMode = scroll;
    notifyListeners();
    _services.preferences->setBool(_kind.scrollModeKey, scroll);
}

bool LibraryReaderViewModel::isBookmarked(const ReaderDua& dua) const
{
    // A passage without an id cannot be bookmarked. The type goes with the id because duas and
    // feeling duas come from separate tables.
    return dua.id && _services.bookmarks->isBookmarked(QString::number(*dua.id), _kind.bookmarkType);
}

QString LibraryReaderViewModel::bookmarkTitle(const ReaderDua& dua) const
{
    QString title;
    // A feeling dua prefers its own title and falls back on the first Arabic line. A plain dua
    // uses the Arabic line even when it has a title, and the word "Dua" when there is no Arabic
    // text.
    if (_kind.feeling)
        title = dua.title.isEmpty() ? firstLine(dua.arabicText) : dua.title;
    else
        title = dua.arabicText.isEmpty() ? QStringLiteral("Dua") : firstLine(dua.arabicText);
    return leftWholeCharacters(title, readerTitleUnits);
}

QCoro::Task<> LibraryReaderViewModel::addBookmark(const ReaderDua& dua, QString categoryId)
{
    if (!dua.id)
        co_return;
    const QPointer<LibraryReaderViewModel> self(this);
    // The arguments are built from dua before the coroutine is suspended, and dua is not touched
    // afterwards, so the caller's object need not outlive the wait.
    co_await _services.bookmarks->addBookmark(
        std::move(categoryId), _name, QString::number(*dua.id), bookmarkTitle(dua), _kind.bookmarkType);
    if (self && !_disposed)
        notifyListeners();
}

QCoro::Task<> LibraryReaderViewModel::removeBookmark(const ReaderDua& dua)
{
    if (!dua.id)
        co_return;
    const QPointer<LibraryReaderViewModel> self(this);
    co_await _services.bookmarks->removeBookmark(QString::number(*dua.id), _kind.bookmarkType);
    if (self && !_disposed)
        notifyListeners();
}

QString LibraryReaderViewModel::shareText(const ReaderDua& dua) const
{
    // Without a storeLink function the link is an empty QUrl.
    const QUrl link = _services.storeLink ? _services.storeLink() : QUrl();
    if (_kind.feeling) {
        // The share text is built from the table's own row type, so the raw row is looked up by
        // id. An id that is not found gives a default row.
        const auto found = std::find_if(_rawFeelingDuas.cbegin(), _rawFeelingDuas.cend(),
            [&dua](const FeelingDua& row) { return row.id == dua.id; });
        return LibraryShareTexts::feelingDua(_name, found != _rawFeelingDuas.cend() ? *found : FeelingDua {}, link);
    }
    const auto found
        = std::find_if(_rawDuas.cbegin(), _rawDuas.cend(), [&dua](const Dua& row) { return row.id == dua.id; });
    Dua row = found != _rawDuas.cend() ? *found : Dua {};
    // This changes a local copy; the stored row keeps its category.
    row.category = _name;
    return LibraryShareTexts::dua(row, link);
}

QString LibraryReaderViewModel::firstLine(const QString& text)
{
    // Text without a line break is returned whole, and text that begins with one gives an empty
    // line.
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return end < 0 ? text : text.left(end);
}

QString LibraryReaderViewModel::formatArabicText(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    // Being static, the pattern is built once and reused by later calls. It also shortens runs of
    // spaces inside a line: " a  b " and "c" on the next line become "a b c".
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return lines.join(QLatin1Char(' ')).replace(blanks, QStringLiteral(" ")).trimmed();
}

QString LibraryReaderViewModel::displayTitle(const QString& category) { return DuaCategories::displayName(category); }
