/*
 * Opens the Quran reader screens on the navigator, starting from a finished position or from a
 * verse key. A verse key is first looked up in the repository and turned into a position, then
 * takes the same path as any other: check against the surah list, choose the reader, build its
 * page through the factory map, put it on the navigator. Both coroutines hold the calling widget
 * in a QPointer, because it can be destroyed while they wait, and turn exceptions into a log line
 * and a snack bar. A factory has to be registered before its reader is opened, or the placeholder
 * page appears.
 */
#include "ui/features/quran/views/quran_navigation.h"

#include "app/service_locator.h"
#include "data/repositories/quran_repository.h"
#include "data/services/app_log.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "providers/theme_provider.h"
#include "ui/core/widgets/snack_bar.h"

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <map>

namespace {

std::map<QuranReaderRequest::Reader, QuranReaders::Factory>& readerFactories()
{
    // Created on the first call, so a registration made during static initialisation of another
    // source file does not depend on the order in which files are initialised.
    static std::map<QuranReaderRequest::Reader, QuranReaders::Factory> factories;
    return factories;
}

// Shown in place of a reader that is not built yet, with where it would open.
QWidget* readerPlaceholder(const QuranReaderRequest& request)
{
    auto* page = new QWidget;
    const QString name = QuranReaders::screenName(request.reader);
    page->setObjectName(name);
    page->setAccessibleName(name);
    page->setProperty("quranReaderPlaceholder", true);
    page->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    const QString text = QStringLiteral("%1\n%2 %3 · page %4%5")
                             .arg(name, request.position.surahName, request.position.verseKey())
                             .arg(request.position.page)
                             .arg(request.mode == QuranReadingMode::tracked ? QStringLiteral(" · tracked") : QString());
    auto* label = new QLabel(text, page);
    // Plain text keeps anything in the surah name from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("quran-reader-position"));
    column->addWidget(label);
    column->addStretch(1);
    return page;
}

// Thrown only inside the try blocks below. Its text goes to the log, while the user sees the fixed
// snack bar sentence.
class QuranNavigationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

void QuranReaders::registerReader(QuranReaderRequest::Reader reader, Factory factory)
{
    // Assigning through the key means that a second registration for the same reader replaces the
    // first.
    readerFactories()[reader] = std::move(factory);
}

bool QuranReaders::isRegistered(QuranReaderRequest::Reader reader) { return readerFactories().count(reader) > 0; }

QWidget* QuranReaders::build(const QuranReaderRequest& request)
{
    const auto it = readerFactories().find(request.reader);
    return it == readerFactories().end() ? readerPlaceholder(request) : it->second(request);
}

QString QuranReaders::screenName(QuranReaderRequest::Reader reader)
{
    // There is no default case, so compilers that check enum switches can point out a new reader
    // left unhandled. `translation` breaks out to the last return, which also gives every other
    // path a value.
    switch (reader) {
    case QuranReaderRequest::Reader::mushaf:
        return QStringLiteral("MushafScreen");
    case QuranReaderRequest::Reader::freeRecitation:
        return QStringLiteral("QuranFreeRecitationScreen");
    case QuranReaderRequest::Reader::translation:
        break;
    }
    return QStringLiteral("QuranTranslationScreen");
}

void QuranReaders::resetForTesting() { readerFactories().clear(); }

QCoro::Task<QVariant> openQuranReader(QWidget* context, QuranReadingPosition position, QuranReadingMode mode, bool mushaf,
    bool replace, QuranReadingViewModel* session)
{
    // `context` may be destroyed during a co_await, so after this line only the guarded pointer is
    // used.
    QPointer<QWidget> caller(context);
    try {
        const std::shared_ptr<QuranRepository> repository = sl.get<QuranRepository>();
        const QList<Surah> surahs = co_await repository->fetchSurahList();
        // Stays empty for an unknown chapter, which the check after the loop turns into an error.
        std::optional<Surah> surah;
        for (const Surah& candidate : surahs)
            if (candidate.id == position.chapter)
                surah = candidate;
        if (!surah)
            throw QuranNavigationError("No such surah");
        // Both ends are included: in a surah of 7 verses, ayahs 1 to 7 pass while 0 and 8 throw.
        if (position.ayah < 1 || position.ayah > surah->versesCount)
            throw QuranNavigationError("Invalid ayah");
        // The caller went away while the list was loading. There is no page left to open from or
        // to show a message on, so this ends quietly.
        if (!caller)
            co_return QVariant();
        QuranReaderRequest request;
        request.session = session;
        request.position = position;
        request.mode = mode;
        request.surah = *surah;
        // `mushaf` wins over the mode, so a tracked mushaf session opens the mushaf and still
        // carries `tracked` in the request. Without it, free mode gives the free recitation reader
        // and other modes the translation reader.
        request.reader = mushaf ? QuranReaderRequest::Reader::mushaf
            : mode == QuranReadingMode::free ? QuranReaderRequest::Reader::freeRecitation
                                             : QuranReaderRequest::Reader::translation;
        // The mushaf gets the name from the surah list. The other readers keep whatever name the
        // caller put in the position.
        if (mushaf)
            request.position.surahName = surah->nameSimple;
        Navigator* navigator = Navigator::of(caller);
        if (!navigator)
            throw QuranNavigationError("No navigator");
        // Built only once a navigator is known, so a failed lookup does not leave an unused page
        // behind.
        Route* route = Route::page(QuranReaders::build(request), { QuranReaders::screenName(request.reader), {} });
        // Awaited inside the try, so an exception that comes out of the navigator's task also
        // reaches the handler below.
        if (replace)
            co_return co_await navigator->pushReplacement(route);
        co_return co_await navigator->push(route);
    } catch (...) {
        consolePrint(QStringLiteral("Could not open the Quran reader: ") + GuardedZone::describe(std::current_exception()));
        if (caller)
            SnackBar::show(caller, QStringLiteral("Could not open this passage. Please retry."));
    }
    // Reached only after a failure, and gives the same empty result as a caller that has gone.
    co_return QVariant();
}

QCoro::Task<> openQuranReference(QWidget* context, QString verseKey, bool replace)
{
    QPointer<QWidget> caller(context);
    QuranReadingPosition position;
    try {
        // The format is checked before the split, and "2:255" then gives chapter 2 and ayah 255.
        if (!isQuranVerseKey(verseKey))
            throw QuranNavigationError("Invalid ayah");
        const int chapter = verseKey.section(QLatin1Char(':'), 0, 0).toInt();
        const int ayah = verseKey.section(QLatin1Char(':'), 1, 1).toInt();
        const std::shared_ptr<QuranRepository> repository = sl.get<QuranRepository>();
        const QList<Surah> surahs = co_await repository->fetchSurahList();
        std::optional<Surah> surah;
        for (const Surah& candidate : surahs)
            if (candidate.id == chapter)
                surah = candidate;
        if (!surah || ayah > surah->versesCount)
            throw QuranNavigationError("Invalid ayah");
        // The position needs a page number, which is taken from the verse record, so the surah's
        // verses are loaded as well.
        const QList<QuranVerse> verses = co_await repository->fetchSurahWithTranslation(chapter);
        std::optional<QuranVerse> verse;
        for (const QuranVerse& candidate : verses)
            if (candidate.verseNumber == ayah)
                verse = candidate;
        if (!verse)
            throw QuranNavigationError("Invalid ayah");
        if (!caller)
            co_return;
        position.chapter = surah->id;
        position.ayah = verse->verseNumber;
        position.page = verse->pageNumber;
        position.surahName = surah->nameSimple;
    } catch (...) {
        consolePrint(QStringLiteral("Could not open ayah ") + verseKey + QStringLiteral(": ")
            + GuardedZone::describe(std::current_exception()));
        if (caller) {
            // Without `replace` the caller stays open and carries the message itself.
            QWidget* shownOn = caller;
            if (replace) {
                // The route page leaves; the message stays on the page under it.
                if (Navigator* navigator = Navigator::of(caller)) {
                    // The page is about to be popped, so the message is moved to the navigator
                    // before that happens.
                    shownOn = navigator;
                    // Pops only while this page is the current route. Otherwise the pop would
                    // close some other page opened over it.
                    if (navigator->currentRoute() && navigator->currentRoute()->widget() == caller.data())
                        navigator->pop();
                }
            }
            SnackBar::show(shownOn, QStringLiteral("Could not open this ayah. Please retry."));
        }
        // Keeps a failed lookup from going on with a position that was never filled in.
        co_return;
    }
    // Kept outside the try because openQuranReader reports its own failures, so one failure does
    // not produce two messages.
    co_await openQuranReader(caller, position, QuranReadingMode::free, false, replace);
}

// Returns an otherwise empty page that holds a place in the navigator until the queued call
// replaces it with the reader.
QWidget* quranAyahRoutePage(const QString& verseKey)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("quran_ayah:") + verseKey);
    QPointer<QWidget> self(page);
    // Opened once the page is in the tree, so the reader can take its place.
    QMetaObject::invokeMethod(
        page,
        [self, verseKey] {
            // The coroutine takes the key by value, so it does not depend on this lambda's capture
            // once it is suspended.
            if (self)
                detached(openQuranReference(self, verseKey, true), QStringLiteral("quran_ayah route"));
        },
        Qt::QueuedConnection);
    return page;
}
