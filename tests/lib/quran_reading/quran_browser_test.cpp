/*
 * Drives the browser widget with real key presses and clicks and checks what it hands to its
 * selection callback. A tap starts a resolution that runs as a coroutine; when it finishes, the
 * callback receives the position and whether to open the mushaf, and when it fails a snack bar
 * appears. The fixture loads the view model before it builds the browser, and records each
 * callback in a list. Because results arrive through the event loop, the tests call settle() after
 * a tap before they look at that list.
 */
#include "lib/quran_core/quran_test_pack.h"
#include "lib/quran_reading/quran_reading_support.h"
#include "ui/core/widgets/positioned_list.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/features/quran/view_models/quran_home_view_model.h"
#include "ui/features/quran/views/widgets/quran_browser.h"
#include "ui/features/quran/views/widgets/quran_surah_row.h"

#include <QLineEdit>
#include <QTest>

namespace {

using todaytest::finish;
using todaytest::settle;

// Holds the two arguments of one callback, so a test can check both the number of selections and
// their content.
struct Selection {
    QuranReadingPosition position;
    bool mushaf = false;
};

class BrowserTest : public QuranPackFixture {
protected:
    void SetUp() override
    {
        // The base fixture has to run first, because the repository below is built on its content
        // pack service.
        QuranPackFixture::SetUp();
        // The snack bar is shared by the whole process. It is dismissed at both ends so that
        // snack() cannot read a message left by another test.
        SnackBar::dismiss();
        model = std::make_unique<QuranHomeViewModel>(
            std::make_shared<QuranRepository>(service, QuranServiceSettings {}), reading);
        finish(model->load());
        host.resize(400, 700);
        // Lets the host be shown and laid out, which the rows and clicks need, without a window
        // appearing on the screen.
        host.setAttribute(Qt::WA_DontShowOnScreen);
        // The host owns the browser as its child. It is declared after the model and so destroyed
        // before it, which keeps the browser from outliving the model it points to.
        browser = new QuranBrowser(model.get(), [this](const QuranReadingPosition& position, bool mushaf) {
            selections.append({ position, mushaf });
        }, &host);
        browser->resize(host.size());
        host.show();
    }
    void TearDown() override
    {
        SnackBar::dismiss();
        QuranPackFixture::TearDown();
    }
    // Gives null when the item at that index is not a button, so the index has to name a row the
    // list has built.
    QAbstractButton* row(int index) const
    {
        return qobject_cast<QAbstractButton*>(browser->list()->builtItem(index));
    }
    QString snack() const { return SnackBar::current() ? SnackBar::current()->message() : QString(); }

    ScopedPreferences prefs;
    FakeClock clock { QDateTime(QDate(2026, 5, 10), QTime(12, 0), QTimeZone("Europe/London")), QTimeZone("Europe/London") };
    std::shared_ptr<QuranReadingRepository> reading
        = std::make_shared<QuranReadingRepository>(std::make_shared<ReadingStorageDouble>());
    std::unique_ptr<QuranHomeViewModel> model;
    QWidget host;
    QuranBrowser* browser = nullptr;
    QList<Selection> selections;
};

} // namespace

TEST_F(BrowserTest, TypingAReferenceListsItsSurahAndATapHandsOverTheAyah)
{
    QTest::keyClicks(browser->searchField(), QStringLiteral("2:255"));
    EXPECT_EQ(model->query(), QStringLiteral("2:255"));
    ASSERT_EQ(browser->list()->count(), 1);
    auto* surahRow = qobject_cast<QuranSurahRow*>(row(0));
    ASSERT_TRUE(surahRow);
    EXPECT_EQ(surahRow->surah().id, 2);
    QTest::mouseClick(surahRow, Qt::LeftButton);
    settle();
    ASSERT_EQ(selections.size(), 1);
    // The row is surah 2, but the typed reference decides the ayah: 255 on page 42, not the first
    // ayah of the surah.
    EXPECT_EQ(selections[0].position, (QuranReadingPosition { 2, 255, 42, QStringLiteral("Al-Baqarah") }));
    EXPECT_FALSE(selections[0].mushaf);
}

TEST_F(BrowserTest, EmptyListsSayWhy)
{
    // Surah 2 has 286 ayahs, so 2:287 is one too far. On the page tab even the real reference 2:1
    // gets the reference message, while 605, one past the last page, is an ordinary search without
    // a match.
    const struct {
        int tab;
        const char* query;
        const char* message;
    } cases[] = {
        { QuranHomeViewModel::surahTab, "2:287", "Enter a valid surah and ayah, such as 2:255." },
        { QuranHomeViewModel::pageTab, "2:1", "Enter a valid surah and ayah, such as 2:255." },
        { QuranHomeViewModel::pageTab, "605", "No matches. Try a different name or number." },
    };
    for (const auto& c : cases) {
        QTest::mouseClick(browser->tabButton(c.tab), Qt::LeftButton);
        // A tap on a tab empties the search, even when that tab is already chosen, as in the third
        // case. Each query is therefore typed into an empty field.
        EXPECT_TRUE(browser->searchField()->text().isEmpty());
        EXPECT_EQ(browser->searchField()->placeholderText(), QuranBrowser::hintFor(c.tab));
        QTest::keyClicks(browser->searchField(), QString::fromLatin1(c.query));
        EXPECT_EQ(browser->emptyText(), QString::fromLatin1(c.message)) << c.query;
    }
}

TEST_F(BrowserTest, PagesOpenTheMushafAndTapsDuringAResolutionAreIgnored)
{
    QTest::mouseClick(browser->tabButton(QuranHomeViewModel::pageTab), Qt::LeftButton);
    EXPECT_EQ(browser->list()->count(), 604);
    // A resolution that is still running.
    Completer<QuranReadingPosition> held;
    int resolutions = 0;
    // The resolver waits on the held completer, so the browser stays in its opening state for as
    // long as the test wants.
    auto first = browser->open([&]() -> QCoro::Task<QuranReadingPosition> {
        ++resolutions;
        const QuranReadingPosition position = co_await held.future();
        co_return position;
    }, false);
    EXPECT_TRUE(browser->isOpening());
    // This tap is dropped and not queued: after the held resolution ends there is one selection,
    // the one from open(). The same row works again afterwards.
    QTest::mouseClick(row(1), Qt::LeftButton);
    settle();
    EXPECT_TRUE(selections.isEmpty());
    held.complete(QuranReadingPosition { 1, 1, 1, QStringLiteral("Al-Fatihah") });
    finish(std::move(first));
    EXPECT_EQ(resolutions, 1);
    ASSERT_EQ(selections.size(), 1);
    EXPECT_EQ(selections[0].position.chapter, 1);
    QTest::mouseClick(row(1), Qt::LeftButton);
    settle();
    ASSERT_EQ(selections.size(), 2);
    EXPECT_EQ(selections[1].position, (QuranReadingPosition { 2, 1, 2, QStringLiteral("Al-Baqarah") }));
    EXPECT_TRUE(selections[1].mushaf);
}

TEST_F(BrowserTest, AJuzThatCannotBeResolvedShowsTheRetrySentence)
{
    QTest::mouseClick(browser->tabButton(QuranHomeViewModel::juzTab), Qt::LeftButton);
    ASSERT_EQ(browser->list()->count(), 2);
    // The second juz of the test pack has an empty verse mapping, so there is no first ayah to
    // open.
    QTest::mouseClick(row(1), Qt::LeftButton);
    settle();
    EXPECT_TRUE(selections.isEmpty());
    EXPECT_EQ(snack(), QuranBrowser::openError);
    // A failure has to end the opening state too, or the tap on the first juz below would be
    // ignored.
    EXPECT_FALSE(browser->isOpening());
    QTest::mouseClick(row(0), Qt::LeftButton);
    settle();
    ASSERT_EQ(selections.size(), 1);
    EXPECT_FALSE(selections[0].mushaf);
}

TEST_F(BrowserTest, TheLatestStopMarksItsSurahRow)
{
    // The stop belongs to the day before the fixture's date, so the mark follows the latest stop
    // and not just today's. Row 1 is surah 2. The change reaches the browser through the event
    // loop, hence settle().
    finish(reading->setStopForDay(QDate(2026, 5, 9), QStringLiteral("2:255")));
    settle();
    EXPECT_FALSE(qobject_cast<QuranSurahRow*>(row(0))->isStoppingPoint());
    EXPECT_TRUE(qobject_cast<QuranSurahRow*>(row(1))->isStoppingPoint());
}
