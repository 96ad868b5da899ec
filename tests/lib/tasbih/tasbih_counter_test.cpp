/*
 * Drives the counter state through its own calls and checks what it shows and what it leaves in
 * the preferences, the haptics recorder, the widget list and the cycle tally. The fixture installs
 * a temporary store as the global preferences, and open() builds a new state over whatever is
 * stored at that moment, so a test writes its keys first and opens afterwards. Time comes from a
 * fake clock advanced by hand, which makes bead moves and the day in the booking key repeatable.
 */
#include "data/repositories/tasbih_local_storage.h"
#include "data/repositories/tasbih_repository.h"
#include "platform/haptics/haptics.h"
#include "platform/preferences/preferences.h"
#include "ui/features/tasbih/view_models/tasbih_counter_state.h"
#include "ui/features/tasbih/view_models/tasbih_view_model.h"

#include "platform/backend/await_task.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace {

using ::testing::ElementsAre;
using H = HapticKind;

// Fixes both numbers to qint64, so that ElementsAre compares the recorded updates with pairs of
// the same type.
QPair<qint64, qint64> sent(qint64 count, qint64 target) { return {count, target}; }

class TasbihCounter : public testing::Test {
protected:
    TasbihCounter()
    {
        // A real file rather than a store in memory: the refused-save test opens the same path a
        // second time, read-only.
        _preferences = std::make_unique<Preferences>(_dir.file(QStringLiteral("preferences.sqlite")));
        Preferences::setInstanceForTesting(_preferences.get());
        repository = std::make_shared<TasbihRepository>(
            std::make_shared<TasbihLocalStorage>([](const QString&, const QString&, const QString&) {}),
            [this]() -> QCoro::Task<std::optional<QString>> { co_return prayerPeriod; });
        model = std::make_unique<TasbihViewModel>(repository);
    }
    ~TasbihCounter() override
    {
        // The state goes while the test preferences are still installed, so nothing it does on the
        // way out can meet a missing instance.
        state.reset();
        Preferences::setInstanceForTesting(nullptr);
    }

    // Opens the counter over what is stored now.
    TasbihCounterState& open()
    {
        TasbihCounterState::Services services;
        services.haptics = haptics;
        services.incrementCycles = [this]() -> QCoro::Task<> {
            ++cycles;
            co_return;
        };
        services.updateWidget = [this](qint64 count, qint64 target) -> QCoro::Task<> {
            widget.append({count, target});
            co_return;
        };
        // The new state shares no memory with the one it replaces. A second open() in a test
        // therefore shows what was really stored, not what was still held.
        state = std::make_unique<TasbihCounterState>(model.get(), services);
        awaitTask(state->_loadTasbihs());
        return *state;
    }
    void tap(int times)
    {
        for (int i = 0; i < times; ++i) {
            state->_onAdd();
            clock.advanceMs(500); // past every bead move
        }
    }
    // Writes the stored list directly, so it has to run before open(), which reads the list while
    // loading.
    void enableOnly(const QStringList& ids) { prefs().setStringList("tasbih_enabled_items", ids); }
    Preferences& prefs() { return *_preferences; }

    // Members are destroyed in reverse order, so the directory, declared first, outlives the
    // preferences file kept in it.
    TempDir _dir;
    std::unique_ptr<Preferences> _preferences;
    FakeClock clock{QDateTime(QDate(2025, 3, 7), QTime(10, 0), QTimeZone::utc())};
    std::shared_ptr<RecordingHaptics> haptics = std::make_shared<RecordingHaptics>();
    std::shared_ptr<TasbihRepository> repository;
    std::unique_ptr<TasbihViewModel> model;
    std::unique_ptr<TasbihCounterState> state;
    // The repository's callback reads this at the time of the call, so a test may change it after
    // construction.
    std::optional<QString> prayerPeriod = QStringLiteral("Asr");
    int cycles = 0;
    QList<QPair<qint64, qint64>> widget;
};

TEST_F(TasbihCounter, AFreshCounterStartsAtTheFirstDhikr)
{
    open();
    EXPECT_EQ(state->dhikrTitle(), "SubhanAllah");
    EXPECT_EQ(state->countText(), "00");
    EXPECT_EQ(state->target(), 33);
    EXPECT_EQ(state->loop(), 1);
    EXPECT_TRUE(state->beadMode());
    EXPECT_EQ(state->hintText(), "Tap or swipe to count");
}

TEST_F(TasbihCounter, WithNothingEnabledItCountsCyclesButBooksNothing)
{
    enableOnly({});
    open();
    EXPECT_EQ(state->dhikrTitle(), "Start Dhikr");
    EXPECT_EQ(state->target(), 33);
    // The count runs from 0 to the fallback target of 33. The last tap alone gives the heavy
    // impact and closes one cycle, but with no dhikr behind the count there is nothing to enter in
    // the day's completed list.
    tap(33);
    EXPECT_TRUE(state->isAtTarget());
    EXPECT_EQ(haptics->kinds.last(), H::heavyImpact);
    EXPECT_EQ(haptics->kinds.count(H::heavyImpact), 1);
    EXPECT_EQ(cycles, 1);
    EXPECT_FALSE(prefs().containsKey("tasbih_completed_2025-03-07"));
    EXPECT_EQ(state->advanceLabel(), "Complete Set ✓");
    // With an empty list there is no next dhikr to move to, so advancing clears the count, raises
    // the loop from 1 to 2 and keeps the fallback target.
    state->_advanceToNextDhikr();
    EXPECT_EQ(state->count(), 0);
    EXPECT_EQ(state->loop(), 2);
    EXPECT_EQ(state->target(), 33);
}

TEST_F(TasbihCounter, ReachingTheTargetBooksTheDhikrForItsPrayer)
{
    // Two dhikrs with different targets, 1 and 100, so a single tap completes the first and the
    // advance shows in the target. The label also changes, since the second is the last of the
    // set.
    enableOnly({"la_ilaha_illallah_after_salah", "subhanallah_daily"});
    open();
    EXPECT_EQ(state->target(), 1);
    EXPECT_EQ(state->advanceLabel(), "Next Dhikr →");
    tap(1);
    // The key carries the fake clock's day and the entry joins the dhikr's id to the prayer
    // period. The same dhikr can so be booked separately for another prayer.
    EXPECT_EQ(prefs().getStringList("tasbih_completed_2025-03-07"),
              QStringList{"la_ilaha_illallah_after_salah_prayer_Asr"});
    tap(1); // at the target a tap advances
    EXPECT_EQ(state->dhikrTitle(), "SubhanAllah");
    EXPECT_EQ(state->target(), 100);
    EXPECT_EQ(state->count(), 0);
    EXPECT_EQ(state->advanceLabel(), "Complete Set ✓");
    // Loading sends no widget update. The first pair comes from the counting tap, the second from
    // the advance, already with the new dhikr's target.
    EXPECT_THAT(widget, ElementsAre(sent(1, 1), sent(0, 100)));
}

TEST_F(TasbihCounter, RestoredStateIsCorrectedWhereItNoLongerFits)
{
    // Each row gives the stored values, then the expected ones. A count above its target is kept
    // (40 of 33 stays 40), whereas an index or style outside its list falls back to 0 and a stored
    // target of 0 becomes 33.
    const struct {
        const char* what;
        qint64 index, count, target, style;
        int expectedIndex;
        qint64 expectedCount, expectedTarget;
        int expectedStyle;
        bool atTarget;
    } cases[] = {
        {"count at the target", 1, 40, 33, 2, 1, 40, 33, 2, true},
        {"index past the end", 99, 12, 50, 9, 0, 12, 50, 0, false},
        {"negative index, target 0", -1, 5, 0, -3, 0, 5, 33, 0, false},
    };
    for (const auto& c : cases) {
        // Four keys are rewritten for each row, so a value saved under one of them in an earlier
        // row cannot leak into the next.
        prefs().setInt("tasbih_index", c.index);
        prefs().setInt("tasbih_count", c.count);
        prefs().setInt("tasbih_target", c.target);
        prefs().setInt("tasbih_bead_style", c.style);
        open();
        EXPECT_EQ(state->index(), c.expectedIndex) << c.what;
        EXPECT_EQ(state->count(), c.expectedCount) << c.what;
        EXPECT_EQ(state->target(), c.expectedTarget) << c.what;
        EXPECT_EQ(state->beadStyleIndex(), c.expectedStyle) << c.what;
        EXPECT_EQ(state->isAtTarget(), c.atTarget) << c.what;
    }
    // The first tap on a restored full count advances instead of counting.
    prefs().setInt("tasbih_index", 1);
    prefs().setInt("tasbih_count", 40);
    prefs().setInt("tasbih_target", 33);
    open();
    tap(1);
    EXPECT_EQ(state->index(), 2);
    EXPECT_EQ(state->count(), 0);
}

TEST_F(TasbihCounter, AStoredTargetWinsUntilTheDhikrChanges)
{
    // The first dhikr's own target is 33, so reading 50 proves that the stored value took
    // precedence. Choosing index 4 replaces it with that dhikr's 100 and saves it at once.
    prefs().setInt("tasbih_target", 50);
    open();
    EXPECT_EQ(state->target(), 50);
    state->chooseDhikr(4);
    EXPECT_EQ(state->target(), 100);
    EXPECT_EQ(prefs().getInt("tasbih_target"), 100);
}

TEST_F(TasbihCounter, ATargetBelowOneNeverCompletes)
{
    TasbihItem open0;
    open0.id = "endless";
    open0.name = "Endless";
    open0.categoryId = "custom";
    // A dhikr's own target of 0 means it has no end. This differs from a 0 stored under the target
    // key, which loading corrects to 33.
    open0.targetCount = 0;
    awaitTask(repository->addItem(open0));
    // Written after the item is added, so the list holds this id alone whatever adding did to it.
    enableOnly({"endless"});
    open();
    EXPECT_EQ(state->target(), 0);
    tap(40);
    EXPECT_EQ(state->count(), 40);
    EXPECT_FALSE(state->isAtTarget());
    // A plain count / target would divide by zero here, so the ring has to stay empty instead.
    EXPECT_EQ(state->ringProgress(), 0);
    EXPECT_EQ(cycles, 0);
    EXPECT_FALSE(haptics->kinds.contains(H::heavyImpact));
}

TEST_F(TasbihCounter, EveryTapCountsEvenDuringABeadMove)
{
    struct Case {
        bool beadMode;
        qint64 gapMs; // between taps; the bead move lasts 450 ms
    };
    for (const Case c : {Case{true, 250}, Case{true, 10}, Case{false, 250}, Case{false, 10}}) {
        SCOPED_TRACE(testing::Message() << "beads " << c.beadMode << ", every " << c.gapMs << " ms");
        // The saved count would otherwise carry over: 10, 20, 30, and the fourth case would pass
        // the target of 33 and advance in the middle of its taps.
        prefs().remove("tasbih_count");
        open();
        state->setBeadMode(c.beadMode);
        for (int i = 0; i < 10; ++i) {
            state->_onAdd();
            EXPECT_EQ(state->animating(), c.beadMode);
            clock.advanceMs(c.gapMs);
        }
        EXPECT_EQ(state->count(), 10);
        // The last tap's move runs its whole length from that tap.
        clock.advanceMs(440 - c.gapMs);
        // The gap after the last tap has already passed, so this is 440 ms from that tap, for
        // example 250 + 190. A further 20 ms makes 460, beyond the 450 ms move. A move not
        // restarted by the last tap would have ended earlier.
        EXPECT_EQ(state->animating(), c.beadMode);
        clock.advanceMs(20);
        EXPECT_FALSE(state->animating());
        EXPECT_EQ(state->beadProgress(), 0);
    }
}

TEST_F(TasbihCounter, ATapAtTheTargetDuringAMoveGoesOnToTheNextDhikr)
{
    open();
    // A target of 2 lets the third tap fall at 200 ms, while the second tap's move, begun at 100
    // ms, still has 350 ms to run.
    ASSERT_TRUE(state->setTargetFromText("2"));
    state->_onAdd();
    clock.advanceMs(100);
    state->_onAdd();
    ASSERT_TRUE(state->isAtTarget());
    clock.advanceMs(100);
    state->_onAdd();
    EXPECT_EQ(state->index(), 1);
    EXPECT_EQ(state->count(), 0);
    EXPECT_FALSE(state->animating()) << "a new dhikr starts with the string at rest";
}

TEST_F(TasbihCounter, TheBeadMoveEasesAndThePulseReturns)
{
    open();
    state->_onAdd();
    // The steps add up from the tap: 144 ms is just short of the pulse's peak, 225 ms is the
    // middle of the bead move, and at 325 ms the pulse is over while the beads still move.
    clock.advanceMs(144);
    EXPECT_GT(state->pulse(), 1.14); // near the top of its 150 ms rise
    clock.advanceMs(81);
    EXPECT_GT(state->beadProgress(), 0.4); // half way through the 450 ms move
    EXPECT_LT(state->beadProgress(), 0.6);
    clock.advanceMs(100);
    EXPECT_EQ(state->pulse(), 1);
    EXPECT_TRUE(state->animating());
}

TEST_F(TasbihCounter, FeedbackFollowsTheSwitchExceptAtTheTarget)
{
    enableOnly({"la_ilaha_illallah_after_salah", "subhanallah_daily"});
    open();
    state->setBeadMode(false);
    state->_onAdd();          // light, then heavy at the target of 1
    state->_advanceToNextDhikr(); // medium
    state->_resetCount();    // medium
    state->chooseBeadStyle(3); // selection
    state->toggleHaptic();   // off: silent
    // The leading selection click comes from setBeadMode, which ran while feedback was on. Turning
    // the switch off adds nothing to the list.
    EXPECT_THAT(haptics->kinds, ElementsAre(H::selectionClick, H::lightImpact, H::heavyImpact, H::mediumImpact,
                                            H::mediumImpact, H::selectionClick));

    // Feedback is off from here, yet the heavy impact at the target still comes through, since
    // index 0 completes on one tap.
    haptics->kinds.clear();
    state->chooseDhikr(0);
    state->_onAdd(); // heavy only
    state->_advanceToNextDhikr();
    state->_resetCount();
    state->setBeadMode(true);
    state->chooseBeadStyle(1);
    state->toggleHaptic(); // on: one selection click
    EXPECT_THAT(haptics->kinds, ElementsAre(H::heavyImpact, H::selectionClick));
}

TEST_F(TasbihCounter, ResetKeepsTheDhikrAndItsTarget)
{
    open();
    state->chooseDhikr(5);
    tap(3);
    state->_resetCount();
    EXPECT_EQ(state->index(), 5);
    EXPECT_EQ(state->target(), 100);
    EXPECT_EQ(state->count(), 0);
    EXPECT_EQ(state->loop(), 1);
    EXPECT_EQ(widget.last(), sent(0, 100));
}

TEST_F(TasbihCounter, TheStateIsSavedWholeAndRestored)
{
    open();
    state->chooseDhikr(2);
    state->setBeadMode(false);
    state->chooseBeadStyle(4);
    tap(7);
    state->toggleHaptic();
    EXPECT_EQ(prefs().getInt("tasbih_count"), 7);
    EXPECT_EQ(prefs().getInt("tasbih_target"), 33);
    EXPECT_EQ(prefs().getInt("tasbih_loop"), 1);
    EXPECT_EQ(prefs().getInt("tasbih_index"), 2);
    EXPECT_EQ(prefs().getBool("tasbih_bead_mode"), false);
    EXPECT_EQ(prefs().getInt("tasbih_bead_style"), 4);
    EXPECT_EQ(prefs().getBool("tasbih_haptic"), false);

    // Reads the saved keys back into a new state. The hint differs from a fresh counter's because
    // bead mode was saved as off.
    open();
    EXPECT_EQ(state->countText(), "07");
    EXPECT_EQ(state->index(), 2);
    EXPECT_FALSE(state->beadMode());
    EXPECT_EQ(state->beadStyleIndex(), 4);
    EXPECT_FALSE(state->haptic());
    EXPECT_EQ(state->hintText(), "Tap anywhere to count");
}

TEST_F(TasbihCounter, ARefusedSaveKeepsCountingAndTheNextSaveWritesEverything)
{
    open();
    tap(2);
    {
        // Opened on the same file with writes refused. The three taps still raise the count in
        // memory from 2 to 5, while the stored count stays at 2.
        Preferences readOnly(_dir.file(QStringLiteral("preferences.sqlite")), true);
        Preferences::setInstanceForTesting(&readOnly);
        tap(3);
        // Put back before the block ends, or the global instance would point at a destroyed
        // object.
        Preferences::setInstanceForTesting(_preferences.get());
    }
    EXPECT_EQ(state->count(), 5);
    EXPECT_EQ(prefs().getInt("tasbih_count"), 2);
    // Stores 6, not 3: a save writes the current count whole, so the refused ones leave no gap.
    tap(1);
    EXPECT_EQ(prefs().getInt("tasbih_count"), 6);
}

TEST_F(TasbihCounter, ACountOfThreeDigitsShowsWhole)
{
    prefs().setInt("tasbih_count", 120);
    prefs().setInt("tasbih_target", 500);
    open();
    EXPECT_EQ(state->countText(), "120");
}

TEST_F(TasbihCounter, TheTargetDialogTakesOnlyAWholeNumberAboveZero)
{
    // The largest value is accepted while one more overflows and is refused. Surrounding spaces
    // are ignored, and 0x21 is read as hexadecimal, giving 33.
    const qint64 max = std::numeric_limits<qint64>::max();
    const struct {
        const char* text;
        bool changes;
        qint64 target;
    } cases[] = {
        {"0", false, 0},   {"-5", false, 0},      {"abc", false, 0}, {"   ", false, 0},
        {"", false, 0},    {"9223372036854775808", false, 0},        {" 7 ", true, 7},
        {"0x21", true, 33}, {"9223372036854775807", true, max},      {"100", true, 100},
    };
    open();
    for (const auto& c : cases) {
        // Brings back the dhikr's own target and a count of 0. The two taps then leave a count
        // that an accepted text must clear and a refused one must keep.
        state->chooseDhikr(0);
        tap(2);
        const qint64 before = state->target();
        EXPECT_EQ(state->setTargetFromText(QString::fromUtf8(c.text)), c.changes) << c.text;
        if (c.changes) {
            EXPECT_EQ(state->target(), c.target) << c.text;
            EXPECT_EQ(state->count(), 0) << c.text;
            EXPECT_EQ(state->loop(), 1) << c.text;
            EXPECT_EQ(prefs().getInt("tasbih_target"), c.target) << c.text;
        } else {
            EXPECT_EQ(state->target(), before) << c.text;
            EXPECT_EQ(state->count(), 2) << c.text;
        }
    }
}

TEST_F(TasbihCounter, AFailedLoadReachesTheCallerAndLeavesTheStateAsItWas)
{
    // Text where a number is expected makes the typed read throw, and awaitTask passes the
    // exception on to the test.
    prefs().setString("tasbih_count", "many");
    TasbihCounterState::Services services;
    services.haptics = haptics;
    state = std::make_unique<TasbihCounterState>(model.get(), services);
    EXPECT_THROW(awaitTask(state->_loadTasbihs()), PreferenceTypeError);
    EXPECT_EQ(state->count(), 0);
    EXPECT_EQ(state->target(), 33);
    // The load must not apply part of what it read: an empty list here shows that the dhikrs were
    // not taken over before the failure.
    EXPECT_TRUE(state->enabledItems().isEmpty());
}

} // namespace
