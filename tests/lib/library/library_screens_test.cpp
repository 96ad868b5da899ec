// The library screens rendered offscreen in their main states, light and dark.
#include "library_test_pack.h"

#include "app/service_locator.h"
#include "data/repositories/activity_tracker_repository.h"
#include "data/repositories/bookmark_adapters.h"
#include "data/repositories/bookmark_local_storage.h"
#include "data/repositories/bookmark_repository.h"
#include "data/repositories/dua_repository.h"
#include "data/repositories/hadith_repository.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "engine/page_view.h"
#include "lib/notifications/notify_test_support.h"
#include "lib/phone_navigator.h"
#include "platform/backend/await_task.h"
#include "platform/backend/backend_client.h"
#include "platform/box_store/box_store.h"
#include "support/backend_rows.h"
#include "support/fake_clock.h"
#include "support/http_server.h"
#include "support/screenshot.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/elided_label.h"
#include "ui/core/widgets/lazy_column.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/not_set_up_notice.h"
#include "ui/features/bookmarks/views/bookmarks_screen.h"
#include "ui/features/content/views/duas_screen.h"
#include "ui/features/content/views/feelings_screen.h"
#include "ui/features/content/views/hadith_screens.h"
#include "ui/features/content/views/library_kit.h"
#include "ui/features/content/views/library_reader_screen.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

using nlohmann::json;

// Makes `count` rows of one collection, numbered from 1. Every third row belongs to "Faith" and
// the others to "Revelation", so nine rows give three and six, which is where the reader's "1 of
// 6" comes from.
json screenHadith(int count)
{
    json rows = json::array();
    for (int i = 1; i <= count; ++i)
        rows.push_back({ { "id", i }, { "collection", "sahih bukhari" }, { "chapter_english", i % 3 ? "Revelation" : "Faith" },
            { "chapter_arabic", i % 3 ? "كتاب بدء الوحى" : "كتاب الإيمان" }, { "hadith_number", i },
            { "english_text", "Actions are judged by intentions, and every person will get what they intended." },
            { "arabic_text", "إِنَّمَا الأَعْمَالُ بِالنِّيَّاتِ، وَإِنَّمَا لِكُلِّ امْرِئٍ مَا نَوَى" },
            { "english_narrator", "Narrated 'Umar bin Al-Khattab" }, { "status", "Sahih" },
            { "heading_english", "How the revelation began" } });
    return rows;
}

// Drives the real screens inside a phone-sized navigator, with the dua pack on disk, bookmarks in
// a temporary box file and hadith answers from a local HTTP server. The screens find their
// repositories through the service locator, so SetUp fills it before any is built. Tests push a
// screen with show(), act on it, check its widgets and save a picture with shoot().
class LibraryScreens : public DuaPackTest {
public:
    // Dua 21 fills nearly every column so that the reader has all its sections to draw, while 22
    // leaves the later ones empty. The tables differ in order: duas has the translation before the
    // transliteration, feelings_duas after it. The doubled quote in a''udhu is a single one in the
    // stored text.
    QString extraSql() const override
    {
        return QStringLiteral(
            "INSERT INTO duas VALUES (21, '1. Morning', 'Morning remembrance', 'أَصْبَحْنَا وَأَصْبَحَ الْمُلْكُ لِلَّهِ\nوَالْحَمْدُ لِلَّهِ',"
            " 'We have reached the morning and the kingdom belongs to Allah', 'Asbahna wa asbahal-mulku lillah',"
            " 'Muslim 2723', 'رواه مسلم', 'Protection through the day', 'Said after Fajr', NULL);"
            "INSERT INTO duas VALUES (22, '1. Morning', 'Second', 'رَضِيتُ بِاللَّهِ رَبًّا', 'I am pleased with Allah as my Lord',"
            " 'Raditu billahi rabba', 'Abu Dawud', NULL, NULL, NULL, NULL);"
            "INSERT INTO feelings_duas VALUES (31, 'Feeling Anxious', 'For worry', 'اللَّهُمَّ إِنِّي أَعُوذُ بِكَ مِنَ الْهَمِّ وَالْحَزَنِ',"
            " 'Allahumma inni a''udhu bika minal-hammi wal-hazan', 'O Allah, I seek refuge in You from worry and grief',"
            " 'Bukhari', NULL, NULL, NULL, NULL);");
    }

protected:
    // Fonts and the motion switch belong to the process, so once for the suite is enough. With
    // motion off a picture shows a finished state, not a moment of an animation.
    static void SetUpTestSuite()
    {
        AppFonts::registerAll();
        Motion::setEnabled(false);
    }
    void SetUp() override
    {
        DuaPackTest::SetUp();
        // The pack is made ready here, so a dua screen can be expected to be loaded after settle()
        // alone, without a wait.
        awaitTask(service->ensureReady());
        BoxStore::setInstanceForTesting(&boxes);
        boxes.registerAdapter(std::make_shared<BookmarkItemAdapter>());
        boxes.registerAdapter(std::make_shared<BookmarkCategoryAdapter>());
        boxes.openBox(BookmarkLocalStorage::boxName);
        boxes.openBox(QString::fromLatin1(ActivityTrackerRepository::boxName));
        // The client is pointed at the local server, so the hadith screens make real requests that
        // the routes below answer.
        BackendClient::initialize(server.url(), QStringLiteral("anon-key"));
        server.on("GET", QStringLiteral("/rest/v1/hadiths_detailed"), backendRowsHandler(screenHadith(9)));
        server.on("POST", QStringLiteral("/rest/v1/rpc/get_distinct_collections_from_detailed"),
            HttpServerResponse::json(R"([{"collection":"sahih muslim"},{"collection":"Sunan Abu Dawood"},
                {"collection":"sahih bukhari"},{"collection":"Jami al-Tirmidhi"}])"));
        // Clears whatever was registered before, so each test's screens get this fixture's
        // repositories.
        sl.resetForTesting();
        bookmarks = std::make_shared<BookmarkRepository>(std::make_shared<BookmarkLocalStorage>(&boxes));
        awaitTask(bookmarks->seedDefaultsIfNeeded());
        // Hands out the fixture's own object, so a bookmark added by a test is seen by the screens
        // and the other way round.
        sl.registerLazySingleton<BookmarkRepository>([this] { return bookmarks; });
        sl.registerLazySingleton<DuaRepository>([this] { return std::make_shared<DuaRepository>(service); });
        // The repository gets a function that looks up the client rather than the client itself,
        // which lets a test reset and initialize the backend again after this registration.
        sl.registerLazySingleton<HadithRepository>(
            [] { return std::make_shared<HadithRepository>([]() -> BackendClient& { return BackendClient::instance(); }); });
        sl.registerLazySingleton<ActivityTrackerRepository>(
            [] { return std::make_shared<ActivityTrackerRepository>([]() -> QCoro::Task<> { co_return; }); });
    }
    // Goes from user to used: first the locator, whose factories capture this fixture, then the
    // backend client and the box store, and the base fixture last.
    void TearDown() override
    {
        sl.resetForTesting();
        BackendClient::reset();
        BoxStore::setInstanceForTesting(nullptr);
        DuaPackTest::TearDown();
    }

    // Shows the navigator at 420 by 860 in the given look and pushes the screen under its object
    // name. It returns the same pointer with its exact type, so a test can go on calling the
    // screen's own methods.
    template <typename Screen>
    Screen* show(Navigator& navigator, const Look& look, Screen* screen)
    {
        // The theme is kept in the fixture because it has to live on after this call; the next
        // call replaces it.
        theme = showPhoneNavigator(navigator, look, QSize(420, 860));
        navigator.push(Route::page(screen, { screen->objectName(), {} }));
        settle();
        return screen;
    }
    // Adds a millisecond of real waiting to each round, which gives timers and sockets a chance to
    // run. It is no guarantee that a server answer has come; tests that need one wait for the
    // state to change.
    static void settle()
    {
        for (int i = 0; i < 6; ++i) {
            settlePage();
            QTest::qWait(1);
        }
    }
    // The look's label is added to the name, so the light and dark pictures do not overwrite each
    // other. A missing file has size 0 in QFileInfo, so the check fails both for an empty picture
    // and for one never written.
    void shoot(Navigator& navigator, const QString& name, const Look& look)
    {
        settle();
        EXPECT_GT(QFileInfo(saveScreenshot(&navigator, name + QLatin1Char('_') + QString::fromLatin1(look.label))).size(), 0);
    }

    ScopedPreferences prefs;
    TempDir boxDir;
    // Needs boxDir's path, so it has to be declared after it.
    BoxStore boxes { boxDir.file(QStringLiteral("boxes.sqlite")) };
    FakeClock clock { QDateTime(QDate(2026, 3, 28), QTime(9, 0), QTimeZone::utc()) };
    HttpServer server;
    std::shared_ptr<BookmarkRepository> bookmarks;
    std::unique_ptr<ThemeProvider> theme;
};

TEST_F(LibraryScreens, FeelingsAndTheFeelingReader)
{
    for (const Look& look : kLightAndDarkLooks) {
        Navigator navigator;
        auto* feelings = show(navigator, look, new FeelingsScreen);
        // One chip for each feeling offered, whether or not the pack has a passage for it.
        EXPECT_EQ(feelings->findChildren<QWidget*>(QStringLiteral("feelingChip")).size(), 51);
        shoot(navigator, QStringLiteral("feelings"), look);
        feelings->filterField()->setText(QStringLiteral("xyz"));
        EXPECT_EQ(feelings->findChild<QLabel*>(QStringLiteral("feelingNoMatch"))->text(), QStringLiteral("No feeling matches \"xyz\""));
        // The filter is emptied again so that the reader is opened from the full list.
        feelings->filterField()->clear();
        feelings->openFeeling(QStringLiteral("Anxious"));
        settle();
        auto* reader = qobject_cast<LibraryReaderScreen*>(navigator.currentRoute()->widget());
        // The cast gives null when the top route holds any other screen, so this also checks that
        // the feeling was opened.
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->findChild<QLabel*>(QStringLiteral("readerEyebrow"))->text(), QStringLiteral("FEELING ANXIOUS"));
        // Only passage 31 is filed under Feeling Anxious, hence one of one.
        EXPECT_EQ(reader->findChild<QLabel*>(QStringLiteral("readerCount"))->text(), QStringLiteral("Dua 1 of 1"));
        shoot(navigator, QStringLiteral("feeling_reader"), look);
    }
}

TEST_F(LibraryScreens, DuaCategoriesAndTheDuaReader)
{
    for (const Look& look : kLightAndDarkLooks) {
        Navigator navigator;
        auto* categories = show(navigator, look, new DuasScreen);
        ASSERT_EQ(categories->state(), DuasScreen::State::loaded);
        EXPECT_EQ(categories->categories().first().name, QStringLiteral("1. Morning"));
        shoot(navigator, QStringLiteral("dua_categories"), look);

        // Focus is given to the list first, so the check below shows that opening the reader moved
        // it and did not find it there by chance.
        categories->setFocus();
        categories->openCategory(categories->categories().first());
        settle();
        auto* reader = qobject_cast<LibraryReaderScreen*>(navigator.currentRoute()->widget());
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->findChild<QLabel*>(QStringLiteral("readerEyebrow"))->text(), QStringLiteral("MORNING"));
        ASSERT_NE(reader->pager(), nullptr);
        // The two duas of "1. Morning" added by extraSql, one page each.
        EXPECT_EQ(reader->pager()->count(), 2);
        // The reader takes the keys from the list it was opened from: Right turns its page at once.
        EXPECT_EQ(navigator.window()->focusWidget(), reader->pager());
        shoot(navigator, QStringLiteral("dua_reader_page"), look);

        // Ctrl+wheel grows the text; the size is stored after the pause.
        QWheelEvent wheel(QPointF(50, 300), QPointF(50, 300), {}, QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
            Qt::NoScrollPhase, false);
        // Read rather than assumed to be the default, because the preferences last through the
        // loop and the second look can start from the size stored by the first.
        const double before = reader->viewModel()->fontSize();
        QCoreApplication::sendEvent(reader, &wheel);
        EXPECT_EQ(reader->viewModel()->fontSize(), before + 1);
        // The pause runs on the fake clock, so the stored size can be checked straight after it.
        clock.advanceMs(300);
        EXPECT_EQ(prefs->getDouble(QStringLiteral("dua_font_size"), 0), before + 1);

        auto* sections = reader->findChild<QScrollArea*>();
        // Scrolls to the end so that the picture shows the later sections of the long first dua.
        if (sections)
            sections->verticalScrollBar()->setValue(sections->verticalScrollBar()->maximum());
        shoot(navigator, QStringLiteral("dua_reader_sections"), look);

        // Not awaited, because the sheet stays open until it is popped below and waiting here
        // would hold the test up.
        detached(reader->showSettings(), QStringLiteral("settings"));
        settle();
        shoot(navigator, QStringLiteral("dua_reader_settings"), look);
        navigator.pop();
        settle();
        // The first dua is not saved yet, so this asks for a folder. Popping the sheet leaves it
        // without a choice.
        detached(reader->toggleBookmark(0), QStringLiteral("bookmark"));
        settle();
        shoot(navigator, QStringLiteral("dua_reader_save_to"), look);
        navigator.pop();
        settle();
    }
}

TEST_F(LibraryScreens, HadithCollectionsChaptersAndReader)
{
    for (const Look& look : kLightAndDarkLooks) {
        Navigator navigator;
        auto* collections = show(navigator, look, new HadithsScreen);
        // The answers come over a local socket: on a busy machine they can take more than a few turns of the loop.
        ASSERT_TRUE(QTest::qWaitFor([collections] { return collections->state() != HadithsScreen::State::loading; }, 20000));
        settle();
        // The wait ends on anything but loading, a failure included, so the state itself still has
        // to be checked.
        ASSERT_EQ(collections->state(), HadithsScreen::State::loaded);
        EXPECT_NE(collections->findChild<QLabel*>(QStringLiteral("hadithAuthenticityNote")), nullptr);
        shoot(navigator, QStringLiteral("hadith_collections"), look);

        collections->openCollection(collections->collections().first());
        settle();
        auto* chapters = qobject_cast<HadithChaptersScreen*>(navigator.currentRoute()->widget());
        ASSERT_NE(chapters, nullptr);
        // Each hadith screen makes its own request, so each needs its own wait before its contents
        // are counted.
        ASSERT_TRUE(QTest::qWaitFor([chapters] { return chapters->state() != HadithChaptersScreen::State::loading; }, 20000));
        settle();
        // "Revelation" and "Faith", the two chapters screenHadith() deals its rows into.
        EXPECT_EQ(chapters->chapters().size(), 2);
        shoot(navigator, QStringLiteral("hadith_chapters"), look);

        detached(chapters->openChapter(QStringLiteral("Revelation")), QStringLiteral("chapter"));
        settle();
        auto* reader = qobject_cast<HadithDetailScreen*>(navigator.currentRoute()->widget());
        ASSERT_NE(reader, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([reader] { return reader->viewModel()->load() != HadithReaderViewModel::Load::loading; }, 20000));
        settle();
        // Of the nine rows 3, 6 and 9 are "Faith"; the chapter opened here has the other six.
        EXPECT_EQ(reader->findChild<QLabel*>(QStringLiteral("readerCount"))->text(), QStringLiteral("Hadith 1 of 6"));
        shoot(navigator, QStringLiteral("hadith_reader_page"), look);
        // Changing the mode on the model is enough for the screen to swap its layout, after which
        // the scroll list exists.
        reader->viewModel()->setScrollMode(true);
        settle();
        ASSERT_NE(reader->scrollList(), nullptr);
        shoot(navigator, QStringLiteral("hadith_reader_scroll"), look);
        // Put back to pages, so the choice cannot carry over into the second look, which expects
        // the page layout first.
        reader->viewModel()->setScrollMode(false);
    }
}

TEST_F(LibraryScreens, HadithOfflineAndPartial)
{
    for (const Look& look : kLightAndDarkLooks) {
        {
            // No backend keys: a set-up matter, never the network.
            BackendClient::reset();
            // Each of the three situations gets a navigator of its own, so no screen from the one
            // before is left in the picture.
            Navigator navigator;
            auto* collections = show(navigator, look, new HadithsScreen);
            // Checked without waiting for an answer: with no client set up the screen knows its
            // state without a request.
            EXPECT_EQ(collections->state(), HadithsScreen::State::notSetUp);
            auto* notice = collections->findChild<NotSetUpNotice*>();
            ASSERT_NE(notice, nullptr);
            EXPECT_TRUE(notice->isVisible());
            EXPECT_EQ(notice->text(), "Hadith is not set up on this computer.");
            // The two messages exclude each other: the set-up notice here and the offline one in
            // the next part, where the visibility is checked the other way round.
            EXPECT_FALSE(collections->findChild<QWidget*>(QStringLiteral("hadithOffline"))->isVisible());
            shoot(navigator, QStringLiteral("hadith_not_set_up"), look);
            // The client has to be back before the next part, which needs a working set-up and a
            // server that refuses.
            BackendClient::initialize(server.url(), QStringLiteral("anon-key"));
        }
        {
            // A backend that is set up but does not answer is the network's matter.
            server.on("POST", QStringLiteral("/rest/v1/rpc/get_distinct_collections_from_detailed"),
                HttpServerResponse::json(R"({"message":"down"})", 503));
            Navigator navigator;
            auto* collections = show(navigator, look, new HadithsScreen);
            ASSERT_TRUE(QTest::qWaitFor([collections] { return collections->state() != HadithsScreen::State::loading; }, 20000));
            settle();
            EXPECT_EQ(collections->state(), HadithsScreen::State::failed);
            EXPECT_TRUE(collections->findChild<QWidget*>(QStringLiteral("hadithOffline"))->isVisible());
            // The notice exists in the screen in this state too, only hidden, so its visibility is
            // checked and not its presence.
            EXPECT_FALSE(collections->findChild<NotSetUpNotice*>()->isVisible());
            shoot(navigator, QStringLiteral("hadith_offline"), look);
        }
        // Drops the 503 answer and the nine-row route, so the reader below meets only the route
        // added next.
        server.clearRoutes();
        server.on("GET", QStringLiteral("/rest/v1/hadiths_detailed"),
            backendRowsHandler(screenHadith(1001), [](int n) { return n >= 2; }));
        Navigator navigator;
        auto* reader = show(navigator, look,
            new HadithDetailScreen(HadithCollection::fromKey(QStringLiteral("sahih bukhari")), std::nullopt, false, {}));
        EXPECT_TRUE(QTest::qWaitFor([reader] { return reader->viewModel()->load() != HadithReaderViewModel::Load::loading; }, 20000));
        settle();
        EXPECT_TRUE(reader->viewModel()->partial());
        EXPECT_NE(reader->findChild<QWidget*>(QStringLiteral("partialNotice")), nullptr);
        shoot(navigator, QStringLiteral("hadith_reader_partial"), look);
        // Puts the nine rows back for the next look, which goes through the same three parts from
        // the start.
        server.clearRoutes();
        server.on("GET", QStringLiteral("/rest/v1/hadiths_detailed"), backendRowsHandler(screenHadith(9)));
    }
}

TEST_F(LibraryScreens, BookmarksAndAFolder)
{
    awaitTask(bookmarks->addBookmark(BookmarkCategory::readLaterId, QStringLiteral("1. Morning"), QStringLiteral("21"),
        QStringLiteral("أَصْبَحْنَا وَأَصْبَحَ الْمُلْكُ لِلَّهِ"), QStringLiteral("dua")));
    // Moves the clock between the two bookmarks so their times differ; with equal times their
    // order in the folder would not be settled.
    clock.advanceMs(5);
    awaitTask(bookmarks->addBookmark(BookmarkCategory::readLaterId, QStringLiteral("Anxious"), QStringLiteral("31"),
        QStringLiteral("For worry"), QStringLiteral("feeling_dua")));
    for (const Look& look : kLightAndDarkLooks) {
        Navigator navigator;
        auto* screen = show(navigator, look, new BookmarksScreen(bookmarks));
        QStringList counts;
        // The labels come in the order of the folders: the first default one is empty and the
        // read-later one holds both.
        for (QLabel* count : screen->findChildren<QLabel*>(QStringLiteral("bookmarkCount")))
            counts << count->text();
        EXPECT_EQ(counts, (QStringList { "0 bookmarks", "2 bookmarks" }));
        shoot(navigator, QStringLiteral("bookmarks"), look);
        // The second default folder, the same one the bookmarks were added to by its id.
        BookmarkCategory readLater = bookmarks->getCategories()[1];
        detached(screen->openCategory(readLater), QStringLiteral("folder"));
        settle();
        auto* folder = qobject_cast<BookmarkCategoryScreen*>(navigator.currentRoute()->widget());
        ASSERT_NE(folder, nullptr);
        QStringList kinds;
        for (QLabel* kind : folder->findChildren<QLabel*>(QStringLiteral("bookmarkKind")))
            kinds << kind->text();
        // The later bookmark comes first, so the feeling passage stands above the dua.
        EXPECT_EQ(kinds, (QStringList { "Feeling Dua", "Dua" }));
        shoot(navigator, QStringLiteral("bookmark_category"), look);
    }
}

TEST_F(LibraryScreens, SavedFoldersKeepLongAndBlankNamesInHand)
{
    const QString longName = QStringLiteral("A folder for every dua my grandmother taught me before the long winter evenings");
    Navigator navigator;
    // One look is enough here, since the test is about text and sizes, not colours.
    auto* screen = show(navigator, kLightAndDarkLooks[0], new BookmarksScreen(bookmarks));
    // Looks for a visible dialog, because one that was closed can still be among the window's
    // children.
    const auto dialogShown = [&navigator]() -> AppDialog* {
        for (AppDialog* dialog : navigator.window()->findChildren<AppDialog*>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    };
    // Finds the button by the label the user sees. If no button has it, nothing is clicked and the
    // checks that follow fail.
    const auto press = [](AppDialog* dialog, const QString& label) {
        for (AppButton* button : dialog->findChildren<AppButton*>())
            if (button->label() == label)
                QTest::mouseClick(button, Qt::LeftButton);
    };

    // Only blanks: the dialog stays and says why; nothing is stored.
    auto creating = screen->showNewCategoryDialog();
    // The task is held and not awaited, because it ends only when the dialog closes; it is awaited
    // further down, after Return.
    settle();
    AppDialog* dialog = dialogShown();
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("categoryName"));
    field->setText(QStringLiteral("   "));
    press(dialog, QStringLiteral("Create"));
    settle();
    // The very same dialog is still open, so it was not closed and shown again.
    EXPECT_EQ(dialogShown(), dialog);
    auto* why = dialog->findChild<QLabel*>(QStringLiteral("categoryNameError"));
    ASSERT_NE(why, nullptr);
    EXPECT_TRUE(why->isVisible());
    EXPECT_EQ(why->text(), BookmarksScreen::blankNameText);
    // Only the two default folders exist; the refused name has stored nothing.
    EXPECT_EQ(bookmarks->getCategories().size(), 2);
    // The dialog grows for the message: the field keeps its height and the message its own line.
    EXPECT_GE(field->height(), field->sizeHint().height());
    // The message starts below the field's lower edge, so the two do not overlap.
    EXPECT_GT(why->geometry().top(), field->geometry().bottom());
    // More blanks leave it; a real letter takes it away.
    QTest::keyClicks(field, QStringLiteral(" "));
    // The field now holds four blanks, which is still no name.
    EXPECT_TRUE(why->isVisible());
    QTest::keyClicks(field, QStringLiteral("A"));
    EXPECT_FALSE(why->isVisible());
    // Replaces what was typed with the long name between blanks, so the stored name can show that
    // the ends are trimmed.
    field->setText(QStringLiteral("  ") + longName + QStringLiteral(" "));
    // Return in the field does what the Create button does, and the task can then finish.
    QTest::keyClick(field, Qt::Key_Return);
    awaitTask(std::move(creating));
    settle();
    std::optional<BookmarkCategory> made;
    // The default folders are skipped, so what is left is the one just made.
    for (const BookmarkCategory& category : bookmarks->getCategories())
        if (!category.isDefault)
            made = category;
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name, longName) << "stored trimmed";

    // The long name ends in an ellipsis inside its card.
    ElidedLabel* shown = nullptr;
    // The dialog's field has the same object name, but the search is for ElidedLabel, so only the
    // cards' labels are found. fullText() is compared because text() is already shortened.
    for (ElidedLabel* label : screen->findChildren<ElidedLabel*>(QStringLiteral("categoryName")))
        if (label->fullText() == longName)
            shown = label;
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->text().endsWith(QChar(0x2026))) << shown->text().toStdString();
    // Measured in the label's own font: the shortened text has to fit the width it is given.
    EXPECT_LE(shown->fontMetrics().horizontalAdvance(shown->text()), shown->width());
    shoot(navigator, QStringLiteral("bookmarks_long_name"), kLightAndDarkLooks[0]);

    // The delete title is one line with the name cut; Delete is the danger button.
    auto deleting = screen->confirmDelete(*made);
    settle();
    dialog = dialogShown();
    ASSERT_NE(dialog, nullptr);
    const QString title = dialog->titleLabel()->text();
    EXPECT_TRUE(title.startsWith(QStringLiteral("Delete \""))) << title.toStdString();
    // Only the name is shortened: the closing quote and the question mark still follow the
    // ellipsis.
    EXPECT_TRUE(title.endsWith(QString(QChar(0x2026)) + QStringLiteral("\"?"))) << title.toStdString();
    EXPECT_LE(dialog->titleLabel()->fontMetrics().horizontalAdvance(title), dialog->titleLabel()->width());
    for (AppButton* button : dialog->findChildren<AppButton*>())
        if (button->label() == QStringLiteral("Delete"))
            EXPECT_EQ(button->variant(), AppButtonVariant::danger);
    shoot(navigator, QStringLiteral("bookmarks_delete_long_name"), kLightAndDarkLooks[0]);
    // Cancelling closes the dialog without deleting, which lets the held task end before the
    // navigator goes.
    press(dialog, QStringLiteral("Cancel"));
    awaitTask(std::move(deleting));
}

// A short name is shown whole in the delete title.
TEST(SavedFolderTitles, ShortNamesStayWholeAndLongOnesAreCut)
{
    // The size is set in pixels, so it does not depend on the screen's resolution and can be held
    // against the 400 pixels given below.
    QFont font;
    font.setPixelSize(20);
    EXPECT_EQ(BookmarksScreen::deleteTitle(QStringLiteral("Travel"), font, 400), QStringLiteral("Delete \"Travel\"?"));
    // 200 letters of this size are far wider than 400 pixels, so the name has to be cut.
    const QString cut = BookmarksScreen::deleteTitle(QString(200, QLatin1Char('w')), font, 400);
    EXPECT_TRUE(cut.endsWith(QString(QChar(0x2026)) + QStringLiteral("\"?")));
    // The limit covers the whole title, the words and quotes around the name included.
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(cut), 400);
}

} // namespace
