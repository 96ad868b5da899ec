// Screenshots of the Quran kit and sheets in both looks, with checks of what they say.
#include "quran_test_pack.h"

#include "lib/phone_navigator.h"
#include "support/http_server.h"
#include "support/screenshot.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/features/quran/views/widgets/quran_ayah_tools.h"
#include "ui/features/quran/views/widgets/quran_kit.h"
#include "ui/features/quran/views/widgets/quran_tafsir_sheet.h"

#include <QAbstractButton>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRawFont>
#include <QTest>
#include <QVBoxLayout>

#include <gmock/gmock.h>

namespace {

// Labels come first, then buttons, whatever their place on screen, so a caller that compares the
// whole list depends on this grouping. The search goes through all descendants and does not ask
// whether a widget is shown.
QStringList visibleTexts(QWidget* root)
{
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>())
        texts << label->text();
    // The accessible name wins over the button's text, so a button that draws only an icon still
    // yields words to check.
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        texts << (button->accessibleName().isEmpty() ? button->text() : button->accessibleName());
    return texts;
}

// Joins the pack fixture's `service` with a local HTTP server, so verses come from the pack and
// commentary from canned replies. The tests open real sheets in a phone-sized navigator and read
// their widgets back.
class QuranScreensTest : public QuranPackFixture {
protected:
    void SetUp() override
    {
        QuranPackFixture::SetUp();
        AppFonts::registerAll();
    }

    QList<QuranVerse> fatihah()
    {
        QuranRepository repository(service, QuranServiceSettings {});
        return awaitTask(repository.fetchSurahWithTranslation(1));
    }

    // With `setUp` false the settings keep their default address, which the sheet must report as
    // not set up. Each call builds a new service with its own network manager.
    std::shared_ptr<QuranTafsirService> tafsir(bool setUp)
    {
        QuranServiceSettings settings;
        if (setUp)
            settings.apiUrl = server.url();
        return std::make_shared<QuranTafsirService>(settings, std::make_shared<QNetworkAccessManager>());
    }

    // Runs a fixed number of event loop passes, because handling one event can queue another, as
    // when a click closes a route and its awaiting coroutine then resumes. Replies from the server
    // need a timed wait on a condition instead.
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // The test framework builds a new fixture for each test, so replies registered in one test do
    // not reach another.
    HttpServer server;
};

TEST_F(QuranScreensTest, KitAndMiniPlayer)
{
    for (const Look& look : kLightAndDarkLooks) {
        Navigator navigator;
        auto theme = showPhoneNavigator(navigator, look, { 420, 760 });
        // Kit controls read the palette when they are built: build them under the theme.
        auto* page = new QWidget;
        // The page has no parent yet, so the theme is attached to the page itself before any child
        // is built.
        ThemeProvider::provide(page, theme.get());
        // Auto fill paints the palette's window colour, and a palette made from a single colour
        // derives that role from it. Both calls are needed for a solid background in the
        // screenshot.
        page->setAutoFillBackground(true);
        page->setPalette(QPalette(theme->colors().background));
        auto* column = new QVBoxLayout(page);
        const QuranPalette palette = QuranPalette::of(&navigator);
        column->addWidget(new QuranHeader("Al-Fatihah", [] { }, { .subtitle = "The Opening · 7 ayahs", .titleTap = [] { } }, page));
        column->addWidget(new QuranModeTabs(false, [](bool) { }, page));
        auto* row = new QHBoxLayout;
        row->addWidget(new QuranIconButton("bookmark", "Bookmark", [] { }, page));
        // The empty callback puts a button without an action next to one that has an action.
        row->addWidget(new QuranIconButton("settings", "Settings", {}, page));
        row->addWidget(new QuranPill("Juz 1", std::nullopt, std::nullopt, page));
        row->addWidget(new QuranStopIndicator("Today's stop", page));
        column->addLayout(row);
        column->addWidget(new QuranProgressBar(0.4, std::nullopt, page));
        column->addWidget(new QuranButton("Read & next", [] { }, false, false, page));
        column->addWidget(new QuranButton("Finish session", [] { }, true, false, page));
        column->addWidget(new QuranMiniPlayer({ .title = "Reciter", .subtitle = "Al-Fatihah · 1:3", .playing = false,
                                                  .loading = false, .playPause = [] { } },
            page));
        // The glyph gets a fixed dark green ground that stays the same in both looks, unlike the
        // page background, which follows the theme.
        auto* medallionBox = new QWidget(page);
        medallionBox->setAutoFillBackground(true);
        medallionBox->setPalette(QPalette(QColor(0x1F, 0x4D, 0x45)));
        auto* medallionRow = new QHBoxLayout(medallionBox);
        medallionRow->addWidget(new QuranMedallionGlyph(36, medallionBox), 0, Qt::AlignCenter);
        column->addWidget(medallionBox);
        // The stretch takes the spare height, so the controls are not spread over the page.
        column->addStretch(1);
        navigator.push(Route::page(page));
        settlePage();
        saveScreenshot(&navigator, QStringLiteral("quran_kit_") + look.label);

        auto* holder = new QWidget;
        ThemeProvider::provide(holder, theme.get());
        holder->setAutoFillBackground(true);
        holder->setPalette(QPalette(theme->colors().background));
        auto* unavailable = QuranMiniPlayer::unavailable([] { }, holder);
        (new QVBoxLayout(holder))->addWidget(unavailable);
        navigator.push(Route::page(holder));
        settlePage();
        // Both checks matter: a disabled button could still carry an action, and a button without
        // one could still look enabled.
        EXPECT_FALSE(unavailable->playButton()->isEnabled());
        EXPECT_FALSE(unavailable->playButton()->hasAction());
        EXPECT_THAT(visibleTexts(unavailable).join("|").toStdString(),
            testing::AllOf(testing::HasSubstr("Recitation unavailable"), testing::HasSubstr("No reciter is set up on this computer.")));
        saveScreenshot(&navigator, QStringLiteral("quran_mini_player_unavailable_") + look.label, { 420, 120 });
        (void)palette;
    }
}

// One flag feeds all three switches of the menu, so the two passes cover everything off and
// everything on, not the mixtures.
TEST_F(QuranScreensTest, AyahToolsMenuPlainAndMarked)
{
    for (const Look& look : kLightAndDarkLooks) {
        for (const bool marked : { false, true }) {
            Navigator navigator;
            auto theme = showPhoneNavigator(navigator, look, { 420, 640 });
            // Starts as `copy`, a value the test does not expect, so the final check cannot pass
            // unless the coroutine really stored its answer.
            std::optional<QuranAyahToolAction> answer = QuranAyahToolAction::copy;
            bool done = false;
            // The captures live in the lambda object, not in the coroutine's frame, so the lambda
            // must stay a named local for as long as the coroutine is suspended.
            auto run = [&]() -> QCoro::Task<> {
                answer = co_await showQuranAyahToolsMenu(&navigator, marked, marked, QuranPalette::of(&navigator), marked);
                done = true;
            };
            // The coroutine runs at once up to its first suspension, so the menu has been
            // requested by the time this call returns and the page can be settled.
            auto task = run();
            settlePage();
            auto* menu = navigator.currentRoute()->widget();
            const QStringList texts = visibleTexts(menu);
            // The comparison is exact: order counts, and an extra label or button would fail it
            // too.
            const QStringList expected = marked
                ? QStringList { "Remove today’s stop", "Read tafsir", "Edit note", "Copy ayah", "Share ayah", "Remove bookmark" }
                : QStringList { "Mark stop here", "Read tafsir", "Add a note", "Copy ayah", "Share ayah", "Bookmark ayah" };
            EXPECT_EQ(texts, expected);
            saveScreenshot(&navigator, QStringLiteral("quran_ayah_tools_%1_%2").arg(marked ? "marked" : "plain", look.label));
            // A tap answers its action; the rows run in menu order, not declared order.
            menu->findChildren<QAbstractButton*>().at(1)->click();
            settle();
            EXPECT_TRUE(done);
            // Index 1 is "Read tafsir" in both lists, so the marked and the plain menu must give
            // the same answer.
            EXPECT_EQ(answer, QuranAyahToolAction::tafsir);
        }
    }
}

TEST_F(QuranScreensTest, NoteEditorAnswersTrimmedTextOrDeleteOrNothing)
{
    for (const Look& look : kLightAndDarkLooks) {
        Navigator navigator;
        auto theme = showPhoneNavigator(navigator, look, { 420, 640 });
        // The two layers mean different things. An empty outer value means the editor has not
        // answered yet; an empty inner value means it was dismissed without an edit.
        std::optional<std::optional<QuranNoteEdit>> answer;
        // `existing` is taken by value because a coroutine copies its parameters into its frame; a
        // reference to the caller's temporary string would dangle after the first suspension.
        auto run = [&](QString existing) -> QCoro::Task<> {
            answer = co_await showQuranNoteEditor(&navigator, existing, QuranPalette::of(&navigator), "2:255");
        };
        auto first = run("Light upon light");
        settlePage();
        auto* sheet = navigator.currentRoute()->widget();
        auto* field = sheet->findChild<QPlainTextEdit*>("quran-note-field");
        ASSERT_TRUE(field);
        EXPECT_TRUE(sheet->findChild<QPushButton*>("delete-quran-note"));
        saveScreenshot(&navigator, QStringLiteral("quran_note_editor_") + look.label);

        field->setPlainText("   ");
        sheet->findChild<QPushButton*>("save-quran-note")->click();
        settle();
        EXPECT_FALSE(answer.has_value()); // blank: the editor stays open
        field->setPlainText("  Remember this  ");
        sheet->findChild<QPushButton*>("save-quran-note")->click();
        settle();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, (QuranNoteEdit { false, "Remember this" }));

        // Cleared so that the next answer can be told from the one left by the first editor.
        answer.reset();
        auto second = run("");
        settlePage();
        // With no existing note there is nothing to delete, so the button must be absent, while
        // the first editor had it.
        EXPECT_FALSE(navigator.currentRoute()->widget()->findChild<QPushButton*>("delete-quran-note"));
        navigator.pop(); // dismissed
        settle();
        ASSERT_TRUE(answer.has_value());
        EXPECT_FALSE(answer->has_value());
    }
}

TEST_F(QuranScreensTest, TafsirSheetStates)
{
    // Three verses stand for three outcomes: 1:1 answers with text, 1:2 with a server error, and
    // 1:3 never completes, which holds the sheet in its loading state.
    server.on("GET", "/api/v4/tafsirs/169/by_ayah/1:1", HttpServerResponse::json(R"({"tafsirs":[{"text":"<p>In the name of God.</p>"}]})"));
    server.on("GET", "/api/v4/tafsirs/169/by_ayah/1:2", HttpServerResponse::json("{}", 500));
    server.on("GET", "/api/v4/tafsirs/169/by_ayah/1:3", HttpServerResponse::stalled());
    const QList<QuranVerse> verses = fatihah();
    // Only 1:1 has a note, which is why the note widget is expected just for the cases with index
    // 0.
    const auto notes = [](const QString& key) { return key == "1:1" ? QStringLiteral("Begin with His name") : QString(); };
    const struct {
        const char* name;
        bool setUp;
        int index;
        TafsirBodyState state;
    } cases[] = {
        { "not_set_up", false, 0, TafsirBodyState::notSetUp }, // first: no earlier request can be retried into it
        { "loaded", true, 0, TafsirBodyState::loaded },
        { "failed", true, 1, TafsirBodyState::failed },
        { "loading", true, 2, TafsirBodyState::waiting },
    };
    for (const Look& look : kLightAndDarkLooks) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // The server is shared by all cases and both looks, so its log is emptied to let the
            // request check below see only what arrives during this case.
            server.clearRequests();
            Navigator navigator;
            auto theme = showPhoneNavigator(navigator, look, { 420, 760 });
            auto task = showQuranTafsirSheet(&navigator, notes, QuranPalette::of(&navigator), tafsir(c.setUp), verses[c.index], verses);
            auto* sheet = qobject_cast<QuranTafsirSheet*>(navigator.currentRoute()->widget());
            ASSERT_TRUE(sheet);
            // Waiting is the state to be observed, so there is nothing to wait for. The other
            // states get up to three seconds; a timeout is not checked here but shows up in the
            // state comparison below.
            if (c.state != TafsirBodyState::waiting)
                QTest::qWaitFor([&] { return sheet->bodyState() == c.state; }, 3000);
            settlePage();
            EXPECT_EQ(sheet->bodyState(), c.state);
            EXPECT_EQ(sheet->index(), c.index);
            const QString texts = visibleTexts(sheet).join("|");
            EXPECT_EQ(texts.contains("Try again"), c.state == TafsirBodyState::failed);
            EXPECT_EQ(texts.contains("Tafsir is not set up on this computer."), c.state == TafsirBodyState::notSetUp);
            // Not set up is no connection matter: the connection note goes with it.
            EXPECT_EQ(texts.contains("internet connection"), c.state != TafsirBodyState::notSetUp);
            // The index counts from zero and the text from one: index 2 must read "3 of 7".
            EXPECT_TRUE(texts.contains(QStringLiteral("%1 of 7").arg(c.index + 1)));
            EXPECT_EQ(sheet->findChild<QWidget*>("tafsir-note") != nullptr, c.index == 0);
            // Every commentary comes from the service: without it the source picker is off, with its reason.
            auto* source = sheet->findChild<QAbstractButton*>("tafsir-source");
            ASSERT_NE(source, nullptr);
            EXPECT_EQ(source->isEnabled(), c.setUp);
            EXPECT_EQ(source->toolTip(), c.setUp ? QString() : QStringLiteral("Tafsir is not set up on this computer."));
            if (!c.setUp) // a stalled request of an earlier case may be retried, but nothing asks for this verse
                for (const auto& request : server.requests())
                    EXPECT_FALSE(request.path.endsWith("/1:1")) << request.path.toStdString();
            saveScreenshot(&navigator, QStringLiteral("quran_tafsir_sheet_%1_%2").arg(c.name, look.label));
            // Releases the stalled request before the next case. It comes after the checks and the
            // screenshot, since a dropped connection could move the sheet out of its loading
            // state.
            server.dropConnections();
        }
    }
}

TEST_F(QuranScreensTest, TafsirSheetStepsAndTheReaderSheetKeepsItsSource)
{
    // Each of the 21 replies carries its own path as the commentary, so the text shown proves
    // which source and which ayah were requested.
    for (const int id : { 169, 14, 93 })
        for (int ayah = 1; ayah <= 7; ++ayah) {
            const QString path = QStringLiteral("/api/v4/tafsirs/%1/by_ayah/1:%2").arg(id).arg(ayah);
            server.on("GET", path, HttpServerResponse::json(QByteArray(R"({"tafsirs":[{"text":")") + path.toUtf8() + "\"}]}"));
        }
    const QList<QuranVerse> verses = fatihah();
    Navigator navigator;
    auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], { 420, 760 });
    QuranVerse outside;
    outside.verseKey = "9:9";
    auto shared = showQuranTafsirSheet(&navigator, {}, QuranPalette::of(&navigator), tafsir(true), outside, verses);
    auto* sheet = qobject_cast<QuranTafsirSheet*>(navigator.currentRoute()->widget());
    EXPECT_EQ(sheet->index(), 0); // not in the list: the first verse
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->bodyState() == TafsirBodyState::loaded; }, 3000));
    sheet->showNext();
    // Checked before any event is processed: the step must leave the loaded state at once, or the
    // wait below would succeed on the previous verse.
    EXPECT_EQ(sheet->bodyState(), TafsirBodyState::waiting);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->bodyState() == TafsirBodyState::loaded; }, 3000));
    EXPECT_EQ(sheet->commentary(), "/api/v4/tafsirs/169/by_ayah/1:2");
    // Changing the source keeps the verse, so 1:2 is fetched again from 14. The wait looks at the
    // text rather than the state, because the old commentary also counts as loaded.
    sheet->setSourceId(14);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->commentary() == "/api/v4/tafsirs/14/by_ayah/1:2"; }, 3000));
    navigator.pop();
    settle();

    // Both looks share this one value, so the second sheet starts from the source the first one
    // left, and the replies for 93 are needed as well.
    auto sourceId = std::make_shared<int>(169);
    for (const Look& look : kLightAndDarkLooks) {
        Navigator readerNavigator;
        auto readerTheme = showPhoneNavigator(readerNavigator, look, { 420, 760 });
        // Index 2 is verse 1:3, the one verse for which the note callback returns text.
        auto reader = showQuranTafsirReaderSheet(&readerNavigator, verses, 2,
            [](const QString& key) { return key == "1:3" ? QStringLiteral("Mercy") : QString(); },
            QuranPalette::of(&readerNavigator), tafsir(true), sourceId);
        auto* readerSheet = qobject_cast<QuranTafsirSheet*>(readerNavigator.currentRoute()->widget());
        ASSERT_TRUE(QTest::qWaitFor([&] { return readerSheet->bodyState() == TafsirBodyState::loaded; }, 3000));
        settlePage();
        // This is not the position in the surah, which would be about 0.43 for the third of seven
        // verses. The tolerance only allows for rounding.
        EXPECT_NEAR(readerSheet->fraction(), 0.75, 1e-9);
        saveScreenshot(&readerNavigator, QStringLiteral("quran_tafsir_reader_sheet_") + look.label);
        readerSheet->setSourceId(93);
    }
    EXPECT_EQ(*sourceId, 93); // kept by the screen for its next sheet
}

TEST_F(QuranScreensTest, TanzilHafsCoversEveryCodePointOfTheShippedPack)
{
    // Must come before the path lookup on the next line, which resolves the pack's file through
    // the bundle.
    AssetBundle::setRootDirectory({});
    const auto shipped = PackDatabase::open(AssetBundle::instance().filePath(ContentPackDescriptor::quran().assetPath));
    // The set removes repeats across words, and the conversion to UCS-4 turns a surrogate pair
    // into one code point, so each character is tested once and whole.
    QSet<uint> codePoints;
    for (const QVariantMap& row : shipped->query("SELECT DISTINCT text_uthmani FROM quran_words"))
        for (const uint codePoint : row.value("text_uthmani").toString().toUcs4())
            codePoints.insert(codePoint);
    QFont font(AppFonts::tanzilHafs);
    // A raw font stands for one physical font. Ordinary text drawing would borrow missing glyphs
    // from other fonts and hide the gaps this test looks for.
    const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Arabic);
    ASSERT_TRUE(raw.isValid());
    // Qt silently substitutes another family when the requested one is not found, so the name
    // confirms that the intended font is being measured.
    EXPECT_EQ(raw.familyName(), "Amiri");
    QList<uint> missing;
    for (const uint codePoint : codePoints)
        if (!raw.supportsCharacter(codePoint))
            missing << codePoint;
    // The message gives one missing code point in hexadecimal and counts the rest: three missing
    // prints one "and 2 more". The set is unordered, so which one is named can vary.
    EXPECT_TRUE(missing.isEmpty()) << QString::number(missing.value(0), 16).toStdString() << " and " << missing.size() - 1 << " more";
    // Guards against an empty pass: if the query gave no rows, nothing would be missing and the
    // check above would succeed without testing a character.
    EXPECT_GT(codePoints.size(), 40);
}

} // namespace
