// The dua and feeling readers' rules: where they open, what a page change
// stores and counts, text size, bookmarks and the texts they share.
#include "library_test_pack.h"

#include "data/repositories/activity_tracker_repository.h"
#include "data/repositories/bookmark_adapters.h"
#include "data/repositories/bookmark_local_storage.h"
#include "data/repositories/bookmark_repository.h"
#include "data/repositories/dua_repository.h"
#include "lib/notifications/notify_test_support.h"
#include "platform/backend/await_task.h"
#include "platform/box_store/box_store.h"
#include "support/arabic_ink.h"
#include "ui/core/theme/app_fonts.h"
#include "support/fake_clock.h"
#include "support/test_env.h"
#include "ui/features/content/view_models/library_reader_view_model.h"
#include "ui/features/content/view_models/library_share_texts.h"

#include "engine/page_view.h"
#include "ui/core/widgets/motion.h"
#include "ui/features/content/views/library_reader_screen.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QTest>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace {

// The category's full stored name, number included. Preference keys and bookmark sources use it
// whole, while the heading shows it without the "1. ".
const QString kMorning = QStringLiteral("1. Morning");

// Sets up real repositories over a temporary box file, test preferences and a hand-moved clock,
// next to the small pack of the base fixture. A test opens a reader through open() or builds a
// screen with services(), acts on it, then checks both what it shows and what landed in prefs and
// boxes.
class LibraryReaderTest : public DuaPackTest {
public:
    // Ten duas in "1. Morning", ids 101..110; the fourth has a 61-unit first Arabic line.
    QString extraSql() const override
    {
        QString sql;
        // Each arg() fills the lowest marker left, wherever it stands, so i goes into both T%2 and
        // E%2. For i = 4 that gives id 104, title T4, and an Arabic text whose first line is one
        // letter longer than the 60 a bookmark title keeps.
        for (int i = 1; i <= 10; ++i)
            sql += QStringLiteral("INSERT INTO duas VALUES (%1, '1. Morning', 'T%2', '%3', 'E%2', NULL, NULL, NULL, NULL,"
                                  " NULL, NULL);")
                       .arg(100 + i)
                       .arg(i)
                       .arg(i == 4 ? QString(61, QChar(0x0639)) + QStringLiteral("\nsecond") : QStringLiteral("ع%1").arg(i));
        // A NULL Arabic text leaves the bookmark title nothing to take its first line from, which
        // is the case where it falls back to "Dua".
        sql += QStringLiteral("INSERT INTO duas VALUES (120, 'No Arabic', 'T', NULL, 'E', NULL, NULL, NULL, NULL, NULL, NULL);");
        // Two passages under one feeling, so the list layout has several entries while the help
        // line must still be counted once.
        sql += QStringLiteral("INSERT INTO feelings_duas VALUES (31, 'Feeling Suicidal', 'Hope', 'ع', 'T', 'Do not despair', 'S',"
                              " NULL, NULL, NULL, NULL);");
        sql += QStringLiteral("INSERT INTO feelings_duas VALUES (32, 'Feeling Suicidal', 'Mercy', 'ع', 'T', 'Mercy', 'S',"
                              " NULL, NULL, NULL, NULL);");
        return sql;
    }

protected:
    // The box store is put in place first, then the adapters, then the boxes, and only then the
    // repositories that work on them. Seeding is awaited, so the default categories, such as the
    // read-later one, exist before a test adds a bookmark.
    void SetUp() override
    {
        DuaPackTest::SetUp();
        BoxStore::setInstanceForTesting(&boxes);
        boxes.registerAdapter(std::make_shared<BookmarkItemAdapter>());
        boxes.registerAdapter(std::make_shared<BookmarkCategoryAdapter>());
        boxes.openBox(BookmarkLocalStorage::boxName);
        boxes.openBox(QString::fromLatin1(ActivityTrackerRepository::boxName));
        bookmarks = std::make_shared<BookmarkRepository>(std::make_shared<BookmarkLocalStorage>(&boxes));
        awaitTask(bookmarks->seedDefaultsIfNeeded());
        // The callback the tracker is given is a coroutine that finishes at once, so counting a
        // read sets nothing else going.
        activity = std::make_shared<ActivityTrackerRepository>([]() -> QCoro::Task<> { co_return; });
    }
    // The instance set in SetUp points at a member of this fixture, so it is withdrawn before the
    // fixture and its boxes are destroyed.
    void TearDown() override
    {
        BoxStore::setInstanceForTesting(nullptr);
        DuaPackTest::TearDown();
    }

    // Makes a new DuaRepository at each call but shares the bookmarks, activity and preferences,
    // so one reader's stored state is there for the next. The pack service is read at the time of
    // the call, which lets a derived fixture swap it in its own SetUp.
    LibraryReaderViewModel::Services services()
    {
        return { std::make_shared<DuaRepository>(service), bookmarks, activity, &*prefs,
            [] { return QUrl(QStringLiteral("https://example.org/velunor")); } };
    }
    // Waits for start() to finish before handing the model over, so callers can check load(),
    // duas() and opening() without turning the event loop. With `exact` the reader is limited to
    // duaId; without it duaId only picks where to open.
    std::unique_ptr<LibraryReaderViewModel> open(LibraryReaderKind kind, const QString& name,
        std::optional<qint64> duaId = std::nullopt, bool exact = false)
    {
        auto model = std::make_unique<LibraryReaderViewModel>(std::move(kind), name, duaId, exact, services());
        awaitTask(model->start());
        return model;
    }
    // Reads the stored count straight from the box rather than through the repository, so a check
    // on it covers what was written.
    qint64 duaReads() { return boxes.openBox(QString::fromLatin1(ActivityTrackerRepository::boxName))
                                .get(QString::fromLatin1(ActivityTrackerRepository::duaReadKey)).toLongLong(); }
    // Handling one event can post others, so the loop is turned several times. It does not wait
    // for real time to pass; pauses are run with the clock instead.
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    ScopedPreferences prefs;
    TempDir boxDir;
    // Must stay below boxDir, whose path it needs at construction; being destroyed in reverse
    // order, the store also goes before its directory does.
    BoxStore boxes { boxDir.file(QStringLiteral("boxes.sqlite")) };
    // Time stands still until a test calls advanceMs(), which makes a pause such as the 300 ms
    // before a text size is stored exact to the millisecond.
    FakeClock clock { QDateTime(QDate(2026, 3, 28), QTime(9, 0), QTimeZone::utc()) };
    std::shared_ptr<BookmarkRepository> bookmarks;
    std::shared_ptr<ActivityTrackerRepository> activity;
};

TEST_F(LibraryReaderTest, AFirstOpeningStartsOnTheFirstPageWithTheDefaults)
{
    // Nothing has been stored yet, so every value below is a default, not something restored.
    auto model = open(LibraryReaderKind::dua(), kMorning);
    EXPECT_EQ(model->load(), LibraryReaderViewModel::Load::loaded);
    EXPECT_EQ(model->duas().size(), 10);
    EXPECT_EQ(model->currentIndex(), 0);
    EXPECT_EQ(model->fontSize(), 16);
    EXPECT_TRUE(model->showArabic());
    EXPECT_FALSE(model->scrollMode());
    // With no saved page there is no opening at all, which is different from an opening at index
    // 0.
    EXPECT_EQ(model->opening(), std::nullopt);
    EXPECT_EQ(model->lastReadKey(), QStringLiteral("last_read_dua_1. Morning"));
    // The heading drops the number and is in capitals, while the key above keeps the name as
    // stored.
    EXPECT_EQ(model->eyebrow(), QStringLiteral("MORNING"));
    EXPECT_EQ(model->countLine(), QStringLiteral("Dua 1 of 10"));
}

TEST_F(LibraryReaderTest, WhereTheReaderOpens)
{
    // `saved` and `index` count from 0. An empty `index` means the reader makes no jump, and then
    // `animate` is not looked at.
    struct Case {
        const char* name;
        qint64 saved;
        std::optional<qint64> duaId;
        bool scroll;
        std::optional<int> index;
        bool animate;
    };
    // The saved page counts only when it lies within 1..9 for these ten duas: 4 leads to the
    // fifth, while 12 and 0 lead nowhere. A dua asked for by id comes first and is shown without
    // animation, so 103 gives index 2. An id that is not found does not fall back to the saved
    // page either.
    const Case cases[] = {
        { "left at the fifth", 4, std::nullopt, false, 4, true },
        { "saved 12 in a category of 10", 12, std::nullopt, false, std::nullopt, false },
        { "saved 0", 0, std::nullopt, false, std::nullopt, false },
        { "a bookmark of the third wins", 4, 103, false, 2, false },
        { "a dua not in the category", 4, 999, false, std::nullopt, false },
        { "scroll mode restores nothing", 4, std::nullopt, true, std::nullopt, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both preferences are written for each case, because the same store serves the whole loop
        // and would carry the previous case's values over.
        prefs->setInt(QStringLiteral("last_read_dua_1. Morning"), c.saved);
        prefs->setBool(QStringLiteral("dua_reading_mode_scroll"), c.scroll);
        auto model = open(LibraryReaderKind::dua(), kMorning, c.duaId);
        const auto opening = model->opening();
        EXPECT_EQ(opening.has_value(), c.index.has_value());
        // A mismatch is already reported by the line above; this guard only keeps an empty
        // optional from being read.
        if (opening && c.index) {
            EXPECT_EQ(opening->index, *c.index);
            EXPECT_EQ(opening->animate, c.animate);
        }
    }
}

TEST_F(LibraryReaderTest, APageChangeIsRememberedAndCountedOnlyForDuas)
{
    auto duaReader = open(LibraryReaderKind::dua(), kMorning);
    // Index 3 is the fourth page: it is stored as 3 and shown as "Dua 4 of 10".
    duaReader->pageChanged(3);
    settle();
    EXPECT_EQ(prefs->getInt(QStringLiteral("last_read_dua_1. Morning"), -1), 3);
    EXPECT_EQ(duaReads(), 1);
    EXPECT_EQ(duaReader->countLine(), QStringLiteral("Dua 4 of 10"));

    // The name is given without the "Feeling " the pack puts before it. The heading shows the full
    // form, while the key below keeps the name as it was passed in.
    auto feelingReader = open(LibraryReaderKind::feelingDua(), QStringLiteral("Urge to Sin"));
    EXPECT_EQ(feelingReader->duas().size(), 2) << "the pack files it under Feeling Urge to Sin in any case";
    EXPECT_EQ(feelingReader->eyebrow(), QStringLiteral("FEELING URGE TO SIN"));
    feelingReader->pageChanged(1);
    settle();
    EXPECT_EQ(prefs->getInt(QStringLiteral("last_read_feeling_dua_Urge to Sin"), -1), 1);
    // The box still holds the 1 from the dua reader, although this reader has changed its page and
    // stored it.
    EXPECT_EQ(duaReads(), 1) << "feeling duas are not dua reads";

    // In scroll mode a page change is not remembered, so 3 stays stored after pageChanged(5), and
    // the count line gives the total instead of a position.
    duaReader->setScrollMode(true);
    duaReader->pageChanged(5);
    EXPECT_EQ(prefs->getInt(QStringLiteral("last_read_dua_1. Morning"), -1), 3);
    EXPECT_EQ(duaReader->countLine(), QStringLiteral("10 Duas"));
}

TEST_F(LibraryReaderTest, ExactOpeningsShowOnlyTheDuaOrSayItIsUnavailable)
{
    // Dua 105 is in the category, so the list shrinks from ten to that one.
    auto found = open(LibraryReaderKind::dua(), kMorning, 105, true);
    ASSERT_EQ(found->duas().size(), 1);
    EXPECT_EQ(found->duas()[0].id, 105);
    // An exact opening whose dua is missing fails rather than showing the rest of the category.
    // The same id without `exact`, as in the opening cases, only loses its jump.
    auto missing = open(LibraryReaderKind::dua(), kMorning, 999, true);
    EXPECT_EQ(missing->load(), LibraryReaderViewModel::Load::failed);
    EXPECT_EQ(missing->failureText(), QStringLiteral("This passage is unavailable. Please try again."));
    // A feeling without passages is told apart from a failed one by its own text.
    auto empty = open(LibraryReaderKind::feelingDua(), QStringLiteral("Bored"));
    EXPECT_TRUE(empty->duas().isEmpty());
    EXPECT_EQ(empty->emptyText(), QStringLiteral("No duas found for this feeling yet."));
}

TEST_F(LibraryReaderTest, TextSizeIsClampedAndWheelStepsAreStoredAfterAPause)
{
    auto model = open(LibraryReaderKind::feelingDua(), QStringLiteral("Sad"));
    // 40 lies above the largest size and becomes 24. Unlike a wheel step, a size set directly is
    // stored at once.
    model->setFontSize(40);
    EXPECT_EQ(model->fontSize(), 24);
    EXPECT_EQ(prefs->getDouble(QStringLiteral("feeling_dua_font_size"), 0), 24);
    model->stepFontSize(-1);
    clock.advanceMs(200);
    // The second step starts the pause again. At the check below 499 ms have passed since the
    // first step but only 299 since this one, so 24 is still stored while the model already shows
    // 22.
    model->stepFontSize(-1);
    clock.advanceMs(299);
    EXPECT_EQ(model->fontSize(), 22);
    EXPECT_EQ(prefs->getDouble(QStringLiteral("feeling_dua_font_size"), 0), 24) << "stored 300 ms after the last step";
    clock.advanceMs(1);
    EXPECT_EQ(prefs->getDouble(QStringLiteral("feeling_dua_font_size"), 0), 22);
    // Twenty steps down from 22 would reach 2; the size stops at 12.
    for (int i = 0; i < 20; ++i)
        model->stepFontSize(-1);
    EXPECT_EQ(model->fontSize(), 12);
    EXPECT_FALSE(prefs->getDouble(QStringLiteral("dua_font_size")).has_value()) << "the dua reader keeps its own size";
    // Destroying the model must write the waiting size, since the clock has not moved since the
    // last step and the pause never ran out.
    model.reset();
    EXPECT_EQ(prefs->getDouble(QStringLiteral("feeling_dua_font_size"), 0), 12) << "closing within the pause keeps it";
}

TEST_F(LibraryReaderTest, BookmarksCarryTheKindTheNameAndACutTitle)
{
    auto model = open(LibraryReaderKind::dua(), kMorning);
    const ReaderDua fourth = model->duas()[3];
    // The dua's title T4 is not used here: a dua's bookmark is named by its first Arabic line, cut
    // from 61 to 60 letters.
    EXPECT_EQ(model->bookmarkTitle(fourth), QString(60, QChar(0x0639)));
    awaitTask(model->addBookmark(fourth, BookmarkCategory::readLaterId));
    EXPECT_TRUE(model->isBookmarked(fourth));
    // The model is checked through the repository it shares with the test, so these are the stored
    // fields. The id 104 is kept as text.
    const BookmarkItem item = bookmarks->getAllBookmarks().first();
    EXPECT_EQ(item.type, QStringLiteral("dua"));
    EXPECT_EQ(item.contentId, QStringLiteral("104"));
    EXPECT_EQ(item.source, kMorning);
    EXPECT_EQ(item.categoryId, BookmarkCategory::readLaterId);
    awaitTask(model->removeBookmark(fourth));
    EXPECT_FALSE(model->isBookmarked(fourth));

    auto noArabic = open(LibraryReaderKind::dua(), QStringLiteral("No Arabic"));
    EXPECT_EQ(noArabic->bookmarkTitle(noArabic->duas()[0]), QStringLiteral("Dua"));

    struct Case {
        const char* title;
        QString arabic;
        QString expected;
    };
    // A feeling passage uses its own title first, then the first Arabic line, and stays empty when
    // both are missing instead of becoming "Dua". In the last case the emoji takes two UTF-16
    // units, 59 + 2 = 61; a cut at 60 would split the pair, so the whole emoji goes.
    const Case cases[] = {
        { "Refuge", QStringLiteral("أعوذ"), QStringLiteral("Refuge") },
        { "", QStringLiteral("سطر\nثان"), QStringLiteral("سطر") },
        { "", QString(), QString() },
        { "", QString(59, QLatin1Char('a')) + QStringLiteral("😀"), QString(59, QLatin1Char('a')) },
    };
    auto feeling = open(LibraryReaderKind::feelingDua(), QStringLiteral("Sad"));
    for (const Case& c : cases) {
        // These passages are made by hand and are not in the pack; the title depends on the
        // passage alone.
        ReaderDua dua;
        dua.id = 1;
        dua.title = QString::fromUtf8(c.title);
        dua.arabicText = c.arabic;
        EXPECT_EQ(feeling->bookmarkTitle(dua), c.expected);
    }
}

TEST(LibraryShareTexts, DuaFeelingAndHadithTexts)
{
    const QUrl link(QStringLiteral("https://example.org/velunor"));
    const QString footer = QStringLiteral(
        "From Velunor - your companion for prayer, du'a, and dhikr.\nGet it here: https://example.org/velunor");
    // Parts that are missing vanish with their labels, but the spacing stays: two line breaks
    // after the heading and one before the footer make the three expected here. The category keeps
    // its number, unlike in the reader's heading.
    Dua bare;
    bare.category = QStringLiteral("2. Evening");
    EXPECT_EQ(LibraryShareTexts::dua(bare, link), QStringLiteral("🤲 2. Evening\n\n\n") + footer);
    Dua full = bare;
    full.arabicText = QStringLiteral("سطر\nثان");
    full.englishTranslation = QStringLiteral("E");
    EXPECT_EQ(LibraryShareTexts::dua(full, link),
        QStringLiteral("🤲 2. Evening\n\nسطر\nثان\n\nTranslation: E\n\n\n") + footer);
    // Filling in the reference adds its own line before the footer's blank line and changes
    // nothing above it.
    full.reference = QStringLiteral("Muslim");
    EXPECT_EQ(LibraryShareTexts::dua(full, link),
        QStringLiteral("🤲 2. Evening\n\nسطر\nثان\n\nTranslation: E\n\n📚 Muslim\n\n") + footer);

    // Here the "Translation:" label stays even with no translation to follow it, whereas a dua
    // leaves the label out.
    FeelingDua feeling;
    feeling.title = QStringLiteral("Refuge");
    EXPECT_EQ(LibraryShareTexts::feelingDua(QStringLiteral("Sad"), feeling, link),
        QStringLiteral("🤲 When You're Feeling Sad\n📌 Refuge\n\nTranslation: \n\n\n") + footer);

    // The collection's display name is passed separately and appears in both the heading and the
    // closing line; the lower-case stored name is not shown.
    Hadith hadith;
    hadith.collection = QStringLiteral("sahih bukhari");
    hadith.hadithNumber = 7;
    hadith.englishText = QStringLiteral("Deeds");
    hadith.status = QStringLiteral("Sahih");
    EXPECT_EQ(LibraryShareTexts::hadith(hadith, QStringLiteral("Sahih bukhari"), link),
        QStringLiteral("📖 Sahih bukhari\n🔢 Hadith #7\n\nDeeds\n\nStatus: Sahih\n\n- Sahih bukhari, Hadith 7\n\n") + footer);
}

TEST_F(LibraryReaderTest, TheScreenFadesItsPagesInOnceAndItsPagerTakesTheArrowKeys)
{
    // The fade and the page slide below exist only to be stepped through, so animation has to be
    // on before the screen is built.
    Motion::setEnabled(true);
    LibraryReaderScreen screen(LibraryReaderKind::dua(), kMorning, std::nullopt, false, services());
    // The running fade is fetched before the screen is shown. The screen drops it once it ends,
    // and from then on fadeIn() gives null.
    QVariantAnimation* fade = screen.fadeIn();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), ReaderScreenBase::fadeMs);
    fade->pause(); // driven by hand below
    screen.resize(400, 800);
    screen.show();
    screen.activateWindow();
    // Keyboard focus only reaches a widget in an active window, so the focus checks below depend
    // on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.viewModel()->load() == LibraryReaderViewModel::Load::loaded; }));
    settle();
    ASSERT_NE(screen.pager(), nullptr);
    // The fade is applied two levels above the pager, so the opacity has to be read from that
    // widget.
    QWidget* pages = screen.pager()->parentWidget()->parentWidget();
    const auto opacity = [pages] {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(pages->graphicsEffect());
        // Having no effect means drawn normally, which counts as fully opaque.
        return effect ? effect->opacity() : 1.0;
    };
    fade->setCurrentTime(0);
    EXPECT_DOUBLE_EQ(opacity(), 0.0);
    fade->setCurrentTime(ReaderScreenBase::fadeMs / 2);
    EXPECT_NEAR(opacity(), 0.5, 0.01) << "ease-in-out is half way at half time";
    // Reaching the end time finishes the animation even though it is paused; the turns of the loop
    // let the cleanup run before it is checked.
    fade->setCurrentTime(ReaderScreenBase::fadeMs);
    settle();
    EXPECT_EQ(screen.fadeIn(), nullptr);
    EXPECT_EQ(pages->graphicsEffect(), nullptr) << "nothing is left drawn through an effect";

    // The screen hands its focus to the pager, which turns pages itself.
    screen.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), screen.pager());
    // Taken as a baseline, so the check covers the one page turned below and nothing counted while
    // opening.
    const qint64 readsBefore = duaReads();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    ASSERT_NE(screen.pager()->animation(), nullptr);
    // Moves the slide straight to its end instead of waiting for it; the page then counts as
    // changed, is stored and adds one dua read.
    screen.pager()->animation()->setCurrentTime(PageView::settleMs);
    settle();
    EXPECT_EQ(screen.viewModel()->currentIndex(), 1);
    EXPECT_EQ(duaReads(), readsBefore + 1);
    EXPECT_EQ(prefs->getInt(QStringLiteral("last_read_dua_1. Morning"), -1), 1);
}

// A reader for a feeling of despair points to real help, as plain text, once in the list and on each page;
// other feelings show only their passages.
TEST_F(LibraryReaderTest, TheSuicidalFeelingPointsToRealHelp)
{
    const struct {
        const char* feeling;
        bool scroll;
        int helpLines;
    } cases[] = { { "Suicidal", false, 1 }, { "Suicidal", true, 1 }, { "Sad", false, 0 }, { "Sad", true, 0 } };
    for (const auto& c : cases) {
        // The layout is read from the preferences as the reader starts, so it has to be set before
        // the screen is built.
        prefs->setBool(LibraryReaderKind::feelingDua().scrollModeKey, c.scroll);
        LibraryReaderScreen screen(LibraryReaderKind::feelingDua(), QString::fromLatin1(c.feeling), std::nullopt, false, services());
        screen.resize(400, 800);
        screen.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen.viewModel()->load() == LibraryReaderViewModel::Load::loaded; }))
            << c.feeling;
        settle();
        ASSERT_EQ(screen.viewModel()->scrollMode(), c.scroll) << c.feeling;
        // Help lines can exist on pages or in a layout not on view. Only those that would be seen
        // with the screen open are counted, hence one even with two passages loaded.
        QList<QLabel*> shown;
        for (QLabel* label : screen.findChildren<QLabel*>(QStringLiteral("readerHelpLine")))
            if (label->isVisibleTo(&screen))
                shown << label;
        ASSERT_EQ(shown.size(), c.helpLines) << c.feeling << (c.scroll ? " list" : " pages");
        if (!shown.isEmpty()) {
            EXPECT_EQ(shown.first()->text(), LibraryReaderViewModel::crisisHelpText);
            // Plain text keeps QLabel from guessing at markup in the message, and word wrap lets
            // it fit the 400-pixel screen.
            EXPECT_EQ(shown.first()->textFormat(), Qt::PlainText);
            EXPECT_TRUE(shown.first()->wordWrap());
        }
    }
}

// The reading keys and the zoom gestures work after a click on any part of the page, in both layouts.
TEST_F(LibraryReaderTest, KeysAndZoomWorkWhereverTheReaderWasClicked)
{
    Motion::setEnabled(false);
    // Sends the key where a real keyboard would: to the widget holding focus after the click, or
    // to the active window when none does. Sending it to the screen directly would hide a click
    // that took the focus away.
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        QTest::keyClick(target, key, modifiers);
    };
    // Delivers one wheel event at the widget's centre with Ctrl held; a delta of 120 is one notch.
    // Qt passes it on to the parents when the widget does not accept it, so a label can be the
    // target.
    const auto ctrlWheel = [](QWidget* over, int delta) {
        const QPointF at = QRectF(over->rect()).center();
        QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &wheel);
    };
    for (const bool list : { false, true }) {
        SCOPED_TRACE(list ? "list" : "pages");
        prefs->setBool(LibraryReaderKind::dua().scrollModeKey, list);
        LibraryReaderScreen screen(LibraryReaderKind::dua(), kMorning, std::nullopt, false, services());
        screen.resize(400, 700);
        screen.show();
        screen.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen.viewModel()->load() == LibraryReaderViewModel::Load::loaded; }));
        settle();
        // The body can hold several scroll areas, so the first one visible is taken; null means
        // there is none.
        const auto visibleScrollArea = [&]() -> QAbstractScrollArea* {
            for (QAbstractScrollArea* area : screen.currentBody()->findChildren<QAbstractScrollArea*>())
                if (area->isVisibleTo(&screen))
                    return area;
            return nullptr;
        };
        // The parts a reader clicks: the text, the page around it, and the header.
        const auto parts = [&] {
            // The body is asked for again at every call, so a change made by an earlier step does
            // not leave old widgets in the list.
            QWidget* body = screen.currentBody();
            QList<QWidget*> found;
            for (QLabel* text : body->findChildren<QLabel*>(QStringLiteral("duaTranslation")))
                if (text->isVisibleTo(&screen)) {
                    found << text;
                    break;
                }
            for (QAbstractScrollArea* area : body->findChildren<QAbstractScrollArea*>())
                if (area->isVisibleTo(&screen)) {
                    found << area->viewport();
                    break;
                }
            found << &screen;
            return found;
        };
        // The order found by parts() gives the meaning: 0 is the text, 1 the viewport around it, 2
        // the screen itself. The size is asserted first, because a missing part would shift the
        // others.
        for (int part = 0; part < 3; ++part) {
            const QList<QWidget*> shown = parts();
            ASSERT_EQ(shown.size(), 3) << part;
            QWidget* clicked = shown[part];
            // The point is in the clicked widget's own coordinates, so for the screen it falls in
            // the top left corner, in the header.
            QTest::mouseClick(clicked, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
            settle();
            if (!list) {
                const int before = screen.viewModel()->currentIndex();
                // Ends a slide if there is one and does nothing for a page that changed at once.
                const auto landed = [&] {
                    if (QVariantAnimation* slide = screen.pager()->animation())
                        slide->setCurrentTime(PageView::settleMs);
                    settle();
                };
                press(Qt::Key_PageDown);
                landed();
                // PageDown goes one page on and Left one back, so each part leaves the reader on
                // the page where it began.
                EXPECT_EQ(screen.pager()->currentPage(), before + 1) << "PageDown after a click on part " << part;
                press(Qt::Key_Left);
                landed();
                EXPECT_EQ(screen.pager()->currentPage(), before) << "Left after a click on part " << part;
            } else {
                QAbstractScrollArea* area = visibleScrollArea();
                ASSERT_NE(area, nullptr);
                // Starting from the top makes the result exact: one page step down, then one
                // single step back up.
                area->verticalScrollBar()->setValue(0);
                press(Qt::Key_PageDown);
                EXPECT_EQ(area->verticalScrollBar()->value(), area->verticalScrollBar()->pageStep()) << "part " << part;
                press(Qt::Key_Up);
                EXPECT_EQ(area->verticalScrollBar()->value(), area->verticalScrollBar()->pageStep() - area->verticalScrollBar()->singleStep())
                    << "part " << part;
            }
            // Ctrl+wheel over the part, then Ctrl+plus and Ctrl+minus, change the text size, and scroll nothing.
            const double size = screen.viewModel()->fontSize();
            QAbstractScrollArea* area = visibleScrollArea();
            const int scrolled = area ? area->verticalScrollBar()->value() : 0;
            // The size goes size + 1, size + 2 and back to size, so every part begins with the
            // same text size. Targets are looked up afresh, since the keys before may have changed
            // what is visible.
            ctrlWheel(parts()[part], 120);
            EXPECT_EQ(screen.viewModel()->fontSize(), size + 1) << "Ctrl+wheel over part " << part;
            press(Qt::Key_Plus, Qt::ControlModifier);
            EXPECT_EQ(screen.viewModel()->fontSize(), size + 2) << "Ctrl+plus after a click on part " << part;
            press(Qt::Key_Minus, Qt::ControlModifier);
            press(Qt::Key_Minus, Qt::ControlModifier);
            EXPECT_EQ(screen.viewModel()->fontSize(), size) << "Ctrl+minus after a click on part " << part;
            settle();
            // The remembered area is read only if it is still the visible one, so an area that has
            // been replaced is left alone.
            if (list && area && area == visibleScrollArea())
                EXPECT_EQ(area->verticalScrollBar()->value(), scrolled) << "Ctrl+wheel does not scroll";
        }
    }
}

// The shipped pack's duas and feelings, in the list at every text size the reader offers: the Arabic
// text's ink (letters, and the marks above and below them) lies inside its box.
class ShippedPackReaderTest : public LibraryReaderTest {
protected:
    // Runs the normal setup first and then puts the shipped pack where the small one was. The
    // service is made anew afterwards, and services() hands that one to every reader opened from
    // then on.
    void SetUp() override
    {
        LibraryReaderTest::SetUp();
        AppFonts::registerAll();
        const QString pack = _dir.file(QStringLiteral("assets/content_packs/duas.sqlite"));
        // QFile::copy refuses to overwrite, so an existing file has to go first.
        QFile::remove(pack);
        ASSERT_TRUE(QFile::copy(TestEnv::sourceDir() + QStringLiteral("/assets/content_packs/duas.sqlite"), pack));
        // The copy takes over the source's permissions, which may be read-only, so writing is
        // allowed explicitly.
        QFile::setPermissions(pack, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        service = std::make_shared<ContentPackService>(ContentPackDescriptor::duas());
    }
    // Lists the categories that have Arabic text, straight from the source pack opened read-only.
    // A NULL text fails the <> '' comparison just as an empty one does, so such rows add no
    // category.
    QStringList categories(const char* table)
    {
        QStringList found;
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(TestEnv::sourceDir() + QStringLiteral("/assets/content_packs/duas.sqlite")).constData(), &db,
            SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* statement = nullptr;
        // SQLite cannot bind a table name as a parameter, so it is put into the query text; the
        // callers pass fixed names.
        sqlite3_prepare_v2(db, QStringLiteral("SELECT DISTINCT category FROM %1 WHERE arabic_text <> ''").arg(QString::fromLatin1(table)).toUtf8().constData(),
            -1, &statement, nullptr);
        // The column's text is valid only until the next step, so it is copied into a QString
        // straight away.
        while (sqlite3_step(statement) == SQLITE_ROW)
            found << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        // The statement has to be finalized first, because sqlite3_close refuses to close a
        // connection that still has one.
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return found;
    }
};

TEST_F(ShippedPackReaderTest, EveryArabicMarkOfTheDuasIsDrawnWhole)
{
    const struct {
        LibraryReaderKind kind;
        const char* table;
        const char* prefix; // a feeling reader is opened by the bare feeling's name
    } readers[] = { { LibraryReaderKind::dua(), "duas", "" }, { LibraryReaderKind::feelingDua(), "feelings_duas", "Feeling " } };
    for (const auto& reader : readers) {
        // In scroll mode a category's passages stand in one list, so a single screen covers them
        // all.
        prefs->setBool(reader.kind.scrollModeKey, true);
        prefs->setDouble(reader.kind.fontSizeKey, LibraryReaderViewModel::minFontSize);
        for (QString category : categories(reader.table)) {
            // "Feeling Sad" becomes "Sad". The empty prefix of the dua table always matches and
            // cuts nothing.
            if (category.startsWith(QLatin1String(reader.prefix)))
                category = category.mid(int(qstrlen(reader.prefix)));
            LibraryReaderScreen screen(reader.kind, category, std::nullopt, false, services());
            screen.resize(390, 800);
            screen.show();
            ASSERT_TRUE(QTest::qWaitFor([&] { return screen.viewModel()->load() == LibraryReaderViewModel::Load::loaded; }))
                << category.toStdString();
            // The smallest, the default, and on to the largest the reader offers.
            for (double size = LibraryReaderViewModel::minFontSize; size <= LibraryReaderViewModel::maxFontSize; size += 4) {
                // The list has to be laid out at the new size before its ink is measured. Steps of
                // 4 from 12 give 12, 16, 20 and 24.
                screen.viewModel()->setFontSize(size);
                settle();
                const QStringList cut = arabicInkCut(&screen, [](const QWidget* w) { return w->objectName() == QLatin1String("duaArabic"); });
                EXPECT_TRUE(cut.isEmpty()) << category.toStdString() << " at " << size << ": " << cut.join(QLatin1String("; ")).toStdString();
            }
            // With no Arabic labels at all nothing could be cut and the checks above would pass
            // for no reason, so at least one must exist.
            EXPECT_FALSE(screen.findChildren<QLabel*>(QStringLiteral("duaArabic")).isEmpty()) << category.toStdString();
        }
    }
}

} // namespace
