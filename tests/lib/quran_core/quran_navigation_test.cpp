/*
 * Opens Quran readers the way callers do, by ayah key, by reading position or through an ayah
 * route, and watches the result on a real Navigator. A request is checked against a repository
 * built on the test pack; then either a reader screen is pushed or a snack bar message appears and
 * the caller stays on top. The opening runs asynchronously, so a test has to settle the event loop
 * before it looks at the route or the message. The service locator, the reader registry and the
 * snack bar are shared by the whole process and are reset around each test.
 */
#include "quran_test_pack.h"

#include "app/service_locator.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/features/quran/views/quran_navigation.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace {

class QuranNavigationTest : public QuranPackFixture {
protected:
    void SetUp() override
    {
        QuranPackFixture::SetUp();
        sl.resetForTesting();
        // The local copy lets the factory hold the service itself instead of reaching back into
        // the fixture when the repository is first asked for.
        auto pack = service;
        sl.registerLazySingleton<QuranRepository>(
            [pack] { return std::make_shared<QuranRepository>(pack, QuranServiceSettings {}); });
        // A registered reader may capture a test's local variables, as one below does, so no
        // registration may pass from one test to the next.
        QuranReaders::resetForTesting();
        navigator.resize(400, 700);
        // Lets the navigator be shown and laid out without a window appearing on the screen.
        navigator.setAttribute(Qt::WA_DontShowOnScreen);
        navigator.show();
        caller = new QWidget;
        navigator.push(Route::page(caller, { "Caller", {} }));
        SnackBar::dismiss();
    }
    void TearDown() override
    {
        SnackBar::dismiss();
        QuranReaders::resetForTesting();
        sl.resetForTesting();
        QuranPackFixture::TearDown();
    }

    // Opening a reader takes several turns of the event loop, as one step can queue the next. If
    // it took more than five, the checks would still see the old route.
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    QString snack() const { return SnackBar::current() ? SnackBar::current()->message() : QString(); }
    QString topName() const { return navigator.currentRoute()->name(); }
    // The label carries the screen name on its first line and the surah, ayah and page on the
    // second. Without such a label the text is empty.
    QString topPosition() const
    {
        auto* label = navigator.currentRoute()->widget()->findChild<QLabel*>("quran-reader-position");
        return label ? label->text() : QString();
    }

    Navigator navigator;
    QWidget* caller = nullptr;
};

TEST_F(QuranNavigationTest, ReferenceOpensTheFreeReaderOrSaysWhyNot)
{
    const struct {
        const char* key;
        const char* screen; // null: nothing pushed
        const char* message;
    } cases[] = {
        { "2:255", "QuranFreeRecitationScreen", "" },
        { "2:287", nullptr, "Could not open this ayah. Please retry." },   // beyond the surah
        { "115:1", nullptr, "Could not open this ayah. Please retry." },   // no such surah: the key check
        { "2:200", nullptr, "Could not open this ayah. Please retry." },   // not in the pack
        { "02:5", nullptr, "Could not open this ayah. Please retry." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        SnackBar::dismiss();
        // Nothing waits for the detached task, so its outcome shows only in the route and the
        // snack bar after settle().
        detached(openQuranReference(caller, QString::fromLatin1(c.key)));
        settle();
        if (c.screen) {
            EXPECT_EQ(topName(), c.screen);
            EXPECT_EQ(topPosition(), "QuranFreeRecitationScreen\nAl-Baqarah 2:255 · page 42");
            // Goes back to the caller, because a later row that pushes nothing expects it on top.
            navigator.pop();
            settle();
        } else {
            EXPECT_EQ(topName(), "Caller");
        }
        EXPECT_EQ(snack(), c.message);
    }
}

TEST_F(QuranNavigationTest, ReaderChecksTheAyahAndPicksTheScreen)
{
    // A position is surah, ayah, page and surah name. Al-Fatihah has 7 ayahs, so ayah 8 is the
    // first one beyond it, and ayah 0 is the first one below the range.
    const struct {
        const char* name;
        QuranReadingPosition position;
        QuranReadingMode mode;
        bool mushaf;
        const char* screen;
    } cases[] = {
        { "ayah 0", { 2, 0, 2, "Al-Baqarah" }, QuranReadingMode::free, false, nullptr },
        { "ayah beyond", { 1, 8, 1, "Al-Fatihah" }, QuranReadingMode::free, false, nullptr },
        { "free", { 1, 3, 1, "x" }, QuranReadingMode::free, false, "QuranFreeRecitationScreen" },
        { "tracked", { 1, 3, 1, "x" }, QuranReadingMode::tracked, false, "QuranTranslationScreen" },
        // The page is not checked against the ayah.
        { "mushaf tracked", { 2, 255, 7, "stale name" }, QuranReadingMode::tracked, true, "MushafScreen" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SnackBar::dismiss();
        detached(openQuranReader(caller, c.position, c.mode, c.mushaf));
        settle();
        if (!c.screen) {
            EXPECT_EQ(topName(), "Caller");
            EXPECT_EQ(snack(), "Could not open this passage. Please retry.");
            continue;
        }
        EXPECT_EQ(topName(), c.screen);
        EXPECT_EQ(snack(), "");
        // The label shows "Al-Baqarah" and not "stale name", so the name is looked up again, while
        // page 7 is taken as given although the reference test finds 2:255 on page 42.
        if (c.mushaf)
            EXPECT_EQ(topPosition(), "MushafScreen\nAl-Baqarah 2:255 · page 7 · tracked");
        navigator.pop();
        settle();
    }
}

TEST_F(QuranNavigationTest, RegisteredReadersReceiveTheRequest)
{
    std::vector<QuranReaderRequest> received;
    QuranReaders::registerReader(QuranReaderRequest::Reader::freeRecitation, [&](const QuranReaderRequest& request) {
        received.push_back(request);
        return new QWidget;
    });
    // The last argument asks for the reader to replace the caller instead of being pushed on top
    // of it.
    detached(openQuranReader(caller, { 1, 7, 1, "Al-Fatihah" }, QuranReadingMode::free, false, true));
    settle();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].position, (QuranReadingPosition { 1, 7, 1, "Al-Fatihah" }));
    // The request carries the surah's own record next to the position, so a reader need not look
    // it up.
    EXPECT_EQ(received[0].surah.versesCount, 7);
    EXPECT_EQ(received[0].mode, QuranReadingMode::free);
    // Replaced: the caller is gone from the stack.
    ASSERT_EQ(navigator.routes().size(), 1);
    EXPECT_EQ(topName(), "QuranFreeRecitationScreen");
}

TEST_F(QuranNavigationTest, AyahRouteTakesItsPlaceOrLeavesWithTheMessage)
{
    navigator.push(Route::page(quranAyahRoutePage("2:287"), { "quran_ayah:", "2:287" }));
    settle();
    EXPECT_EQ(topName(), "Caller");
    EXPECT_EQ(snack(), "Could not open this ayah. Please retry.");

    navigator.push(Route::page(quranAyahRoutePage("1:2"), { "quran_ayah:", "1:2" }));
    settle();
    EXPECT_EQ(topName(), "QuranFreeRecitationScreen");
    // A single pop reaches the caller, so the reader took the place of the ayah page and does not
    // lie on top of it.
    navigator.pop();
    settle();
    EXPECT_EQ(topName(), "Caller");
}

TEST_F(QuranNavigationTest, NextSurahKeepsTheCachedSurahNameIntact)
{
    // A copy of the repository's cached name: while we hold it, the cache shares
    // it, so it must never look detached. A name released twice on the way (the
    // old fault) drops its count below the holders and leaves the cache pointing
    // at freed memory, which later showed as garbage in the surah header.
    const QList<Surah> surahs = awaitTask(sl.get<QuranRepository>()->fetchSurahList());
    ASSERT_GE(surahs.size(), 2);
    // QString shares its data between copies, so this copy adds one holder to the count that
    // isDetached() looks at below.
    const QString held = surahs[1].nameSimple;
    ASSERT_EQ(held, "Al-Baqarah");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        detached(openQuranReader(caller, { 1, 1, 1, "Al-Fatihah" }));
        settle();
        ASSERT_EQ(topName(), "QuranFreeRecitationScreen");
        QToolButton* next = nullptr;
        // The button is found by its visible text, so a changed label ends the test at the null
        // check before the click.
        for (QToolButton* button : navigator.currentRoute()->widget()->findChildren<QToolButton*>())
            if (button->text() == "Next surah")
                next = button;
        ASSERT_NE(next, nullptr);
        next->click();
        settle();
        // The screen name is the same before and after the click, so the position label is what
        // shows the move from surah 1 to surah 2.
        EXPECT_EQ(topName(), "QuranFreeRecitationScreen");
        EXPECT_TRUE(topPosition().contains("Al-Baqarah")) << topPosition().toStdString();
        EXPECT_FALSE(held.isDetached());
        // One pop is enough, so the next surah replaced the reader and did not add a second one to
        // the stack.
        navigator.pop();
        settle();
        ASSERT_EQ(topName(), "Caller");
    }
    EXPECT_EQ(held, "Al-Baqarah");
}

} // namespace
