/*
 * Turns a saved reference into a reader page and opens it. Bookmarks and library trail steps both
 * pass through resolve, which checks them without a widget and yields a target; open then picks
 * the route for the target's reader and stays suspended until the push completes. A reference that
 * fails a check becomes a default target, whose reader is unavailable, and open answers that with
 * a message.
 */
#include "ui/features/bookmarks/views/bookmark_navigation.h"

#include "app/phone_routes.h"
#include "engine/navigator.h"
#include "engine/route.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/features/content/views/library_reader_screen.h"

#include <QPointer>

namespace BookmarkNavigation {

BookmarkTarget resolve(const QString& kind, const QString& name, const QString& contentId, bool exact)
{
    BookmarkTarget target;
    target.exact = exact;
    // Handled before the number check, because a verse key is not a plain whole number. The name
    // is not needed here and is left empty.
    if (kind == QLatin1String("quran_ayah")) {
        target.reader = BookmarkTarget::Reader::quran;
        target.verseKey = contentId;
        return target;
    }
    bool parsed = false;
    const qint64 id = contentId.toLongLong(&parsed);
    // "42" with a name passes; "42a", "0", "-3" or a blank name gives the default target. Trimming
    // serves only this test, and the name is passed on as saved.
    if (!parsed || id <= 0 || name.trimmed().isEmpty())
        return {};
    target.id = id;
    target.name = name;
    if (kind == QLatin1String("hadith"))
        target.reader = BookmarkTarget::Reader::hadith;
    else if (kind == QLatin1String("dua"))
        target.reader = BookmarkTarget::Reader::dua;
    else if (kind == QLatin1String("feeling_dua"))
        target.reader = BookmarkTarget::Reader::feelingDua;
    else
        return {};
    return target;
}

BookmarkTarget resolve(const LibraryTrailStep& step)
{
    // Steps of a type other than Hadith or Dua are resolved as Quran.
    QString kind = QStringLiteral("quran_ayah");
    if (step.type == LibraryPassageType::Hadith)
        kind = QStringLiteral("hadith");
    else if (step.type == LibraryPassageType::Dua)
        kind = QStringLiteral("dua");
    QString contentId;
    // The verse key is preferred, and the numeric id is used only without one.
    if (step.verseKey)
        contentId = *step.verseKey;
    else if (step.contentId)
        contentId = QString::number(*step.contentId);
    // Needed for Quran steps, as the other resolve takes their key unchecked, even an empty one.
    if (contentId.isEmpty())
        return {};
    return resolve(kind, step.collection.value_or(QString()), contentId, true);
}

QCoro::Task<> openBookmark(QWidget* context, BookmarkItem item, bool exact)
{
    co_await open(context, resolve(item.type, item.source, item.contentId, exact));
}

QCoro::Task<> openLibraryPassage(QWidget* context, LibraryTrailStep step) { co_await open(context, resolve(step)); }

QCoro::Task<> open(QWidget* context, BookmarkTarget target)
{
    Navigator* navigator = Navigator::of(context);
    const auto unavailable = [context] { SnackBar::show(context, unavailableMessage); };
    // Without a navigator this ends silently. In the other failing cases the message is shown
    // before anything is awaited, so context is not used after a suspension.
    if (!navigator)
        co_return;
    QWidget* reader = nullptr;
    QString routeName;
    switch (target.reader) {
    case BookmarkTarget::Reader::unavailable:
        unavailable();
        co_return;
    case BookmarkTarget::Reader::quran: {
        // The Quran reader validates the key itself and says when it cannot open it.
        const QString name = QStringLiteral("quran_ayah:") + target.verseKey;
        if (!PhoneRoutes::isBuilt(name)) {
            unavailable();
            co_return;
        }
        co_await navigator->push(PhoneRoutes::route(name));
        co_return;
    }
    case BookmarkTarget::Reader::hadith: {
        const QString name = QStringLiteral("hadith_reader");
        if (!PhoneRoutes::isBuilt(name)) {
            unavailable();
            co_return;
        }
        QVariantMap arguments;
        arguments.insert(QStringLiteral("collection"), target.name);
        arguments.insert(QStringLiteral("hadithId"), target.id);
        arguments.insert(QStringLiteral("exact"), target.exact);
        Route* route = PhoneRoutes::route(name, arguments);
        co_await navigator->push(route);
        co_return;
    }
    case BookmarkTarget::Reader::dua:
        reader = new LibraryReaderScreen(LibraryReaderKind::dua(), target.name, target.id, target.exact);
        routeName = QStringLiteral("DuaDetailScreen");
        break;
    case BookmarkTarget::Reader::feelingDua:
        reader = new LibraryReaderScreen(LibraryReaderKind::feelingDua(), target.name, target.id, target.exact);
        routeName = QStringLiteral("FeelingDetailScreen");
        break;
    }
    // Only the two dua cases get here, so reader is set; the others have returned.
    Route* route = Route::page(reader, RouteSettings { routeName, target.name });
    co_await navigator->push(route);
}

} // namespace BookmarkNavigation
