/*
 * Checks how a widget configuration is loaded, changed, saved and shown as sections, and how the
 * moment behind the previews is worked out. The tests put values in a preference store, run a
 * model's load, then compare the configuration, the stored keys, the calls recorded by the bridge
 * and the writes sent to the host. Two helpers in the fixture carry most of this: one saves a
 * choice through one model, the other reads it back through a new one. Loads and saves are
 * asynchronous, so a test settles the event loop or awaits the task before it looks at a result.
 * The last test needs no model and checks clock arithmetic on two days of prayer times.
 */
#include "ui/features/widgets/view_models/widget_configuration.h"
#include "ui/features/widgets/view_models/widget_preview_moment.h"
#include "engine/guarded_zone.h"

#include "lib/widget_screens/widget_screens_support.h"
#include "platform/backend/await_task.h"

#include <gmock/gmock.h>

#include <QSet>

using ::testing::ElementsAreArray;
using widgetscreens::BridgeCall;
using widgetscreens::WidgetScreensFixture;
using F = WidgetConfigurationField;
using Outcome = WidgetConfigurationModel::SaveOutcome;

namespace {

// Builds the expected record of one write, in the field order operation, key, value. The QVariant
// type counts as well as its content, which is why the save times below are wrapped explicitly as
// qint64.
BridgeCall save(const QString& key, const QVariant& value) { return {QStringLiteral("save"), key, value}; }
// A redraw request has no value, so the provider's name takes the key's place and the value stays
// an invalid QVariant.
BridgeCall update(const char* provider) { return {QStringLiteral("update"), QString::fromLatin1(provider), {}}; }

// A choice differing from every default, so a round trip cannot pass by accident.
WidgetConfiguration chosen(const QString& id)
{
    WidgetConfiguration c;
    c.theme = QStringLiteral("glass_light");
    c.color = id.startsWith(QLatin1String("lock_screen")) ? QStringLiteral("gold") : QStringLiteral("purple");
    c.layout = QStringLiteral("vertical");
    c.style = QStringLiteral("rounded");
    // An "ios_" id reads a stored "countdown" back as "both", so that value could not survive the
    // round trip there. "countdown_only" comes back unchanged.
    c.displayMode = WidgetConfigurationRules::isIosId(id) ? QStringLiteral("countdown_only") : QStringLiteral("countdown");
    // prayer_large and prayer_small_d start with the countdown on, so their choice turns it off.
    // An id such as prayer_small starts with it off, so its choice turns it on.
    c.showCountdown = !(id == QLatin1String("prayer_large") || id == QLatin1String("prayer_small_d"));
    c.highlightStyle = QStringLiteral("text");
    c.dimPast = false;
    c.showHijri = true;
    c.showSunrise = false;
    c.showLargeCountdown = false;
    return c;
}

// The fields a family keeps; the others are not saved and come back as the defaults.
WidgetConfiguration keptBy(const QString& id, const WidgetConfiguration& c)
{
    // Starts from the struct's own defaults and copies over just what the family stores. A field
    // left alone below is therefore a claim that the family drops it: with the values of chosen(),
    // prayer_small gives "pill" back although "text" was chosen.
    WidgetConfiguration kept;
    if (WidgetConfigurationRules::isIosId(id)) {
        kept.color = c.color;
        // Of the "ios_" ids, these two store a display mode. The others must come back as "both",
        // whatever the model held when it was saved.
        const bool displayKept = id == QLatin1String("ios_next_prayer") || id == QLatin1String("ios_next_prayer_medium");
        kept.displayMode = displayKept ? c.displayMode : QStringLiteral("both");
        // The three list flags belong to ios_all_prayers. For the other "ios_" ids they return as
        // true, although chosen() sets each of them to false.
        const bool listKept = id == QLatin1String("ios_all_prayers");
        kept.showSunrise = listKept ? c.showSunrise : true;
        kept.dimPast = listKept ? c.dimPast : true;
        kept.showLargeCountdown = listKept ? c.showLargeCountdown : true;
        return kept;
    }
    kept.theme = c.theme;
    kept.color = c.color;
    // lock_screen_small sends its layout to the widget store only.
    kept.layout = id == QLatin1String("lock_screen_small") ? QStringLiteral("horizontal") : c.layout;
    kept.style = c.style;
    kept.displayMode = c.displayMode;
    kept.showCountdown = c.showCountdown;
    // Highlight style, dimming and the Hijri line have stored keys for this design alone, so the
    // other non-iOS ids lose them on reopening.
    if (id == QLatin1String("prayer_large_b")) {
        kept.highlightStyle = c.highlightStyle;
        kept.dimPast = c.dimPast;
        kept.showHijri = c.showHijri;
    }
    return kept;
}

// Adds save and load helpers on top of the shared fixture, which supplies the preferences, the
// clock, the bridge and the recorded host writes. Each helper makes its own model, so nothing
// passes from a save to a later load except through the stores.
class WidgetConfigurationState : public WidgetScreensFixture {
protected:
    // Returns what a newly opened screen would hold for the id. The load has not been applied when
    // startLoading returns, so the loop must settle before the configuration is read. A load that
    // stops at a bad value still counts as loaded, which lets the wrong-type test use this helper
    // too.
    WidgetConfiguration loaded(const QString& id)
    {
        WidgetConfigurationModel model(id);
        model.startLoading();
        settle();
        EXPECT_TRUE(model.isLoaded());
        return model.configuration();
    }
    // Plays the part of a user who opens the screen, sets the fields and saves. It returns true
    // for Outcome::saved alone, so a refused save and a failed one both make the caller's
    // assertion fail.
    bool saveChoice(const QString& id, const WidgetConfiguration& choice)
    {
        // No control sets the style; it travels from the store.
        prefs->setString(id + QStringLiteral("_style"), choice.style);
        WidgetConfigurationModel model(id);
        // The load must finish first, because it is what carries the style written above into the
        // model. The save then stores that style again with the rest.
        model.startLoading();
        settle();
        // Every text field but the style is set, including those the family does not keep. That is
        // what lets the comparison with keptBy() show that the unwanted ones are dropped.
        for (auto [field, value] : {std::pair{F::theme, choice.theme}, {F::color, choice.color},
                 {F::layout, choice.layout}, {F::displayMode, choice.displayMode},
                 {F::highlightStyle, choice.highlightStyle}})
            model.setText(field, value);
        for (auto [field, value] : {std::pair{F::showCountdown, choice.showCountdown}, {F::dimPast, choice.dimPast},
                 {F::showHijri, choice.showHijri}, {F::showSunrise, choice.showSunrise},
                 {F::showLargeCountdown, choice.showLargeCountdown}})
            model.setFlag(field, value);
        return awaitTask(model.save()) == Outcome::saved;
    }
    // A set makes the comparison independent of the store's key order, while a key too many or too
    // few still makes it unequal.
    QSet<QString> storedKeys() const
    {
        const QStringList keys = prefs->keys();
        return QSet<QString>(keys.begin(), keys.end());
    }
};

} // namespace

// Loads each id from an empty store. The values are those applied by the load and not the ones a
// new model starts with: prayer_small begins as "green" and is "brown" once loaded.
TEST_F(WidgetConfigurationState, FirstVisitDefaultsPerWidget)
{
    struct Case {
        const char* id;
        const char* theme;
        const char* color;
        const char* layout;
        const char* style;
        const char* display;
        bool countdown;
    };
    // The defaults vary by id and not just by family. The ring design prayer_small_d has its
    // countdown flag on while prayer_small_c has it off, and lock_screen_large starts "vertical"
    // where lock_screen_small starts "horizontal".
    const Case cases[] = {
        {"prayer_small", "dark", "brown", "horizontal", "circular", "time", false},
        {"prayer_small_c", "dark", "brown", "horizontal", "circular", "time", false},
        {"prayer_small_d", "dark", "brown", "horizontal", "circular", "time", true},
        {"prayer_large", "dark", "green", "horizontal", "circular", "time", true},
        {"prayer_large_b", "dark", "green", "horizontal", "circular", "time", false},
        {"hijri_date", "dark", "brown", "horizontal", "circular", "time", false},
        {"lock_screen_large", "dark", "white", "vertical", "circular", "time", false},
        {"lock_screen_small", "dark", "white", "horizontal", "circular", "time", false},
        {"prayer_streak", "dark", "brown", "horizontal", "circular", "time", false},
        // "ios_" ids read only the colour, the display mode and the list flags.
        {"ios_next_prayer", "dark", "green", "horizontal", "compact", "both", true},
        {"ios_hijri_date", "dark", "green", "horizontal", "compact", "both", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const WidgetConfiguration config = loaded(QString::fromLatin1(c.id));
        EXPECT_EQ(config.theme, c.theme);
        EXPECT_EQ(config.color, c.color);
        EXPECT_EQ(config.layout, c.layout);
        EXPECT_EQ(config.style, c.style);
        EXPECT_EQ(config.displayMode, c.display);
        EXPECT_EQ(config.showCountdown, c.countdown);
        // From this check to the last one, the expected value is the same for each id in the
        // table, so these fields have no column of their own.
        EXPECT_EQ(config.highlightStyle, "pill");
        EXPECT_TRUE(config.dimPast);
        EXPECT_FALSE(config.showHijri);
        EXPECT_TRUE(config.showSunrise);
        EXPECT_TRUE(config.showLargeCountdown);
    }
}

// Runs the full circle for each id: one model saves, a second one loads, and the two whole
// configurations are compared through keptBy(). A new widget id has to be added to this list and,
// if it keeps different fields, to keptBy() as well.
TEST_F(WidgetConfigurationState, SaveThenReopenGivesTheChoiceBackForEveryWidgetId)
{
    const QStringList ids{"prayer_small_c", "prayer_small_d", "prayer_small", "prayer_large", "prayer_large_b",
        "hijri_date", "daily_dua", "names_of_allah", "lock_screen_large", "lock_screen_small", "prayer_streak",
        "ios_next_prayer", "ios_next_prayer_medium", "ios_all_prayers", "ios_prayer_schedule", "ios_hijri_date",
        "ios_daily_dua", "ios_names_of_allah"};
    for (const QString& id : ids) {
        SCOPED_TRACE(id.toStdString());
        // Each id starts from an empty store, so a key left by the one before cannot supply a
        // value that this id failed to save.
        prefs->clear();
        const WidgetConfiguration choice = chosen(id);
        ASSERT_TRUE(saveChoice(id, choice));
        EXPECT_EQ(loaded(id), keptBy(id, choice));
    }
}

// Pins the exact key names in the preferences, which do not all follow the id. The theme of
// hijri_date is under "hijri_widget_theme", and the large countdown flag of ios_all_prayers is
// under "ios_all_prayers_show_countdown". Renaming a key would leave values already stored by
// users unread. The time of the save is not among these keys, although the widget store does
// receive one.
TEST_F(WidgetConfigurationState, EachFamilyStoresExactlyItsKeys)
{
    struct Case {
        const char* id;
        QStringList keys;
    };
    const Case cases[] = {
        {"prayer_small", {"prayer_small_theme", "prayer_small_color", "prayer_small_layout", "prayer_small_style",
                             "prayer_small_display", "prayer_small_show_countdown"}},
        {"hijri_date", {"hijri_widget_theme", "hijri_date_color", "hijri_date_layout", "hijri_date_style",
                           "hijri_date_display", "hijri_date_show_countdown"}},
        {"daily_dua", {"dua_widget_theme", "daily_dua_color", "daily_dua_layout", "daily_dua_style",
                          "daily_dua_display", "daily_dua_show_countdown"}},
        {"names_of_allah", {"names_widget_theme", "names_of_allah_color", "names_of_allah_layout",
                               "names_of_allah_style", "names_of_allah_display", "names_of_allah_show_countdown"}},
        {"prayer_large_b", {"prayer_large_b_theme", "prayer_large_b_color", "prayer_large_b_layout",
                               "prayer_large_b_style", "prayer_large_b_display", "prayer_large_b_show_countdown",
                               "prayer_large_b_highlight_style", "prayer_large_b_dim_past",
                               "prayer_large_b_show_hijri"}},
        {"lock_screen_large", {"lock_screen_large_theme", "lock_screen_large_color", "lock_large_style",
                                  "lock_large_theme", "lock_large_text_color", "lock_screen_large_style",
                                  "lock_screen_large_display", "lock_screen_large_show_countdown"}},
        {"lock_screen_small", {"lock_screen_small_theme", "lock_screen_small_color", "lock_small_text_color",
                                  "lock_small_theme", "lock_screen_small_style", "lock_screen_small_display",
                                  "lock_screen_small_show_countdown"}},
        {"ios_next_prayer", {"ios_next_prayer_color", "ios_next_prayer_display"}},
        {"ios_all_prayers", {"ios_all_prayers_color", "ios_all_prayers_show_sunrise", "ios_all_prayers_dim_past",
                                "ios_all_prayers_show_countdown"}},
        {"ios_prayer_schedule", {"ios_prayer_schedule_color"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        prefs->clear();
        // The model is saved without a call to startLoading. Even an untouched configuration
        // writes its family's full set of keys, with no extra key for the fields the family leaves
        // out.
        WidgetConfigurationModel model(QString::fromLatin1(c.id));
        ASSERT_EQ(awaitTask(model.save()), Outcome::saved);
        EXPECT_EQ(storedKeys(), QSet<QString>(c.keys.begin(), c.keys.end()));
    }
}

// Checks two routes for the same values. The save steps are first written straight to the bridge,
// where order, repeats and redraw requests count. The model's own save is then expected to hand
// the host one map with the same keys and final values.
TEST_F(WidgetConfigurationState, WidgetStoreReceivesTheValuesInOrderWithTheSaveTimeAndRedraws)
{
    // Read once and used both in the expected calls and in the save steps. The test never moves
    // the clock, so the later model save must carry the same time.
    const qint64 now = clock.nowMs();
    struct Case {
        const char* id;
        QList<BridgeCall> calls;
    };
    // The tables keep the order of the steps. prayer_large_b writes its layout twice, first alone
    // and then among the general keys, and asks for a redraw after its last value.
    // lock_screen_small asks for its redraw after its two "lock_small" keys, before the general
    // ones. The "ios_" entry has neither a save time nor a redraw.
    const Case cases[] = {
        {"lock_screen_small",
            {save("lock_small_text_color", "white"), save("lock_small_theme", "dark"), update("LockWidgetSmallProvider"),
                save("lock_screen_small_theme", "dark"), save("lock_screen_small_color", "white"),
                save("lock_screen_small_layout", "horizontal"), save("lock_screen_small_style", "circular"),
                save("lock_screen_small_display", "time"), save("lock_screen_small_show_countdown", false),
                save("lock_screen_small_last_updated", QVariant::fromValue<qint64>(now))}},
        {"prayer_large_b",
            {save("prayer_large_b_layout", "horizontal"), save("prayer_large_b_theme", "dark"),
                save("prayer_large_b_color", "green"), save("prayer_large_b_layout", "horizontal"),
                save("prayer_large_b_style", "circular"), save("prayer_large_b_display", "time"),
                save("prayer_large_b_show_countdown", false),
                save("prayer_large_b_last_updated", QVariant::fromValue<qint64>(now)),
                save("prayer_large_b_highlight_style", "pill"), save("prayer_large_b_dim_past", true),
                save("prayer_large_b_show_hijri", false), update("PrayerTimeWidgetProviderLargeB")}},
        {"prayer_small_c",
            {save("prayer_small_c_layout", "horizontal"), save("prayer_small_c_theme", "dark"),
                save("prayer_small_c_color", "brown"), save("prayer_small_c_layout", "horizontal"),
                save("prayer_small_c_style", "circular"), save("prayer_small_c_display", "time"),
                save("prayer_small_c_show_countdown", false),
                save("prayer_small_c_last_updated", QVariant::fromValue<qint64>(now))}},
        {"ios_all_prayers",
            {save("ios_all_prayers_color", "green"), save("ios_all_prayers_show_sunrise", true),
                save("ios_all_prayers_dim_past", true), save("ios_all_prayers_show_countdown", true)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The bridge is shared by the whole loop and its record grows with each call, so the calls
        // of the previous id must go before the exact comparison.
        bridge->calls.clear();
        WidgetConfigurationModel model(QString::fromLatin1(c.id));
        model.startLoading();
        settle();
        awaitTask(WidgetConfigurationRules::writeStored(*prefs, *bridge,
            WidgetConfigurationRules::saveSteps(QString::fromLatin1(c.id), model.configuration(), now)));
        // ElementsAreArray compares position by position and also checks the length, so a swapped,
        // repeated or additional call fails.
        EXPECT_THAT(bridge->calls, ElementsAreArray(c.calls));

        // The model's save sends those values to the host in one write, as texts.
        widgetDataSaves.clear();
        ASSERT_EQ(awaitTask(model.save()), Outcome::saved);
        // A map holds one entry per key, so repeated writes collapse to the last one: the eleven
        // saves of prayer_large_b become ten entries. Redraw requests carry no value and are left
        // out. Values become text, so false is expected as "false".
        QMap<QString, QString> expected;
        for (const BridgeCall& call : c.calls) {
            if (call.operation == QLatin1String("save"))
                expected.insert(call.key, call.value.toString());
        }
        // Asserted before first() is used, since taking the first element of an empty list is
        // undefined.
        ASSERT_EQ(widgetDataSaves.size(), 1);
        EXPECT_EQ(widgetDataSaves.first(), expected);
    }
    // The phone widget store with no native side is never asked.
    bridge->calls.clear();
    WidgetConfigurationModel model(QStringLiteral("hijri_date"));
    ASSERT_EQ(awaitTask(model.save()), Outcome::saved);
    EXPECT_TRUE(bridge->calls.isEmpty());
}

// Saves with a bridge that has no native side, then drops the store object and opens the files
// again. The values must be found in the shared store as text and must also load into a new model.
TEST_F(WidgetConfigurationState, ASavedConfigurationIsReadBackFromTheSharedStoreAfterARestart)
{
    const QString id = QStringLiteral("prayer_small_c");
    useUnsupportedBridge(); // as on this desktop
    ASSERT_TRUE(saveChoice(id, chosen(id)));
    // The save has already finished, but the test clock has not been moved since, so this is also
    // the time that was written as "last_updated".
    const qint64 savedAt = clock.nowMs();

    // A restart: new store objects on the same files.
    prefs.reset();
    const Preferences shared(sharedStorePath());
    // Each value is compared as text, whatever its type in the configuration: the flag appears as
    // "true" and the save time as its decimal digits.
    const QList<std::pair<const char*, QString>> stored = {
        {"prayer_small_c_theme", "glass_light"}, {"prayer_small_c_color", "purple"},
        {"prayer_small_c_layout", "vertical"}, {"prayer_small_c_style", "rounded"},
        {"prayer_small_c_display", "countdown"}, {"prayer_small_c_show_countdown", "true"},
        {"prayer_small_c_last_updated", QString::number(savedAt)},
    };
    for (const auto& [key, value] : stored)
        EXPECT_EQ(shared.getString(QString::fromLatin1(key)), std::optional<QString>(value)) << key;
    prefs = std::make_unique<Preferences>(dir.file(QStringLiteral("preferences.sqlite")));
    // The instance is set from a raw pointer while the fixture keeps ownership. The earlier object
    // was destroyed by the reset, so the new one has to be registered before loaded() creates a
    // model.
    Preferences::setInstanceForTesting(prefs.get());
    EXPECT_EQ(loaded(id), keptBy(id, chosen(id)));
}

// A save that the host does not answer ends as failed, yet the choice is already in the
// preferences. The user can reopen the screen and try again without choosing anew.
TEST_F(WidgetConfigurationState, WithoutTheHostTheSaveFailsAndSaysSoKeepingThePreferences)
{
    answerWidgetData(false);
    WidgetConfigurationModel model(QStringLiteral("hijri_date"));
    model.startLoading();
    settle();
    model.setText(F::theme, QStringLiteral("glass"));
    EXPECT_EQ(awaitTask(model.save()), Outcome::failed);
    // The saving state has to be cleared on failure too. While a save is running a further one is
    // refused, so a flag left set would block the next try.
    EXPECT_FALSE(model.isSaving());
    ASSERT_FALSE(console.isEmpty());
    EXPECT_TRUE(console.last().startsWith(
        QStringLiteral("Error saving configuration: the program's widget store did not answer")))
        << console.last().toStdString();
    // A reopened screen shows what was kept.
    EXPECT_EQ(loaded(QStringLiteral("hijri_date")).theme, "glass");
}

// Stores values first and checks how each id reads them. Some keys exist just to prove that they
// are ignored, because the id looks for its value under another name.
TEST_F(WidgetConfigurationState, StoredValuesMapAsTheFamilyReadsThem)
{
    // The same setting is read in two ways: "countdown" becomes "both" for an "ios_" id, while
    // "countdown_only" is kept as it is.
    prefs->setString(QStringLiteral("ios_next_prayer_display"), QStringLiteral("countdown"));
    prefs->setString(QStringLiteral("ios_next_prayer_medium_display"), QStringLiteral("countdown_only"));
    prefs->setString(QStringLiteral("prayer_large_b_theme"), QStringLiteral("glass_dark"));
    prefs->setString(QStringLiteral("prayer_large_b_color"), QStringLiteral("orange"));
    // These two keys look right for the id but are not the ones its load uses. "horizontal" and
    // "blue" are passed over, and the defaults "vertical" and "white" come back.
    prefs->setString(QStringLiteral("lock_screen_large_layout"), QStringLiteral("horizontal"));
    prefs->setString(QStringLiteral("lock_screen_large_color"), QStringLiteral("blue"));
    prefs->setString(QStringLiteral("hijri_date_theme"), QStringLiteral("light"));

    EXPECT_EQ(loaded(QStringLiteral("ios_next_prayer")).displayMode, "both");
    EXPECT_EQ(loaded(QStringLiteral("ios_next_prayer_medium")).displayMode, "countdown_only");
    EXPECT_EQ(loaded(QStringLiteral("prayer_large_b")).theme, "glass_dark");
    EXPECT_EQ(loaded(QStringLiteral("prayer_large_b")).color, "orange");
    // The lock-screen ids read their layout and colour from the shared keys.
    EXPECT_EQ(loaded(QStringLiteral("lock_screen_large")).layout, "vertical");
    EXPECT_EQ(loaded(QStringLiteral("lock_screen_large")).color, "white");
    // hijri_date keeps its theme under hijri_widget_theme only.
    EXPECT_EQ(loaded(QStringLiteral("hijri_date")).theme, "dark");
}

// Depends on the order in which the load reads its fields. The colour comes before the display
// mode, so the stored "blue" is applied. The theme comes after it, so the stored "light" is never
// reached and the value stays "dark".
TEST_F(WidgetConfigurationState, AWrongTypedValueStopsTheLoadThereAndKeepsWhatWasReadBefore)
{
    prefs->setString(QStringLiteral("prayer_small_color"), QStringLiteral("blue"));
    // An integer where the load expects text is what stops it.
    prefs->setInt(QStringLiteral("prayer_small_display"), 4);
    prefs->setString(QStringLiteral("prayer_small_theme"), QStringLiteral("light"));
    const WidgetConfiguration config = loaded(QStringLiteral("prayer_small"));
    EXPECT_EQ(config.color, "blue");
    EXPECT_EQ(config.style, "circular");
    EXPECT_EQ(config.displayMode, "time");
    EXPECT_EQ(config.theme, "dark");
    // One message for the whole load: reading ends at the bad value and does not go on to report
    // further fields.
    ASSERT_EQ(console.size(), 1);
    EXPECT_TRUE(console[0].startsWith("Error loading configuration: "));
}

// A field the user has touched wins over the stored value when the load arrives later, while
// untouched fields still take what was stored. In numbers of fields: of the two stored ones, the
// colour is overruled and the theme is applied.
TEST_F(WidgetConfigurationState, AChoiceMadeBeforeTheLoadAppliesIsKept)
{
    prefs->setString(QStringLiteral("prayer_small_color"), QStringLiteral("blue"));
    prefs->setString(QStringLiteral("prayer_small_theme"), QStringLiteral("glass_dark"));
    WidgetConfigurationModel model(QStringLiteral("prayer_small"));
    model.startLoading();
    EXPECT_EQ(model.configuration().color, "green"); // the first frames show the initial values
    model.setText(F::color, QStringLiteral("orange"));
    settle();
    EXPECT_EQ(model.configuration().color, "orange");
    EXPECT_EQ(model.configuration().theme, "glass_dark");
}

// Saves while the load is still pending. At that moment the model holds initial values for the
// fields nobody touched, so writing them blindly would replace the stored theme and display mode.
// Just the colour may change.
TEST_F(WidgetConfigurationState, ASaveBeforeTheLoadAppliedNeverWritesTheDefaultsOverTheStoredValues)
{
    prefs->setString(QStringLiteral("prayer_small_theme"), QStringLiteral("glass_dark"));
    prefs->setString(QStringLiteral("prayer_small_display"), QStringLiteral("countdown_only"));
    auto model = std::make_unique<WidgetConfigurationModel>(QStringLiteral("prayer_small"));
    model->startLoading();
    model->setText(F::color, QStringLiteral("orange"));
    ASSERT_EQ(awaitTask(model->save()), Outcome::saved);
    EXPECT_EQ(prefs->getString(QStringLiteral("prayer_small_theme")), "glass_dark");
    EXPECT_EQ(prefs->getString(QStringLiteral("prayer_small_display")), "countdown_only");
    EXPECT_EQ(prefs->getString(QStringLiteral("prayer_small_color")), "orange");

    // The load that was pending no longer applies over later choices.
    model->setText(F::theme, QStringLiteral("light"));
    // Lets anything still queued run. If the old load were applied in full now, the theme would go
    // back to the stored "glass_dark".
    settle();
    EXPECT_EQ(model->configuration().theme, "light");
}

// Holds the first save open at the host, tries a second one meanwhile, then lets the first finish.
// The second must be refused at once and must add no write of its own.
TEST_F(WidgetConfigurationState, ASecondSaveWhileOneRunsIsRefused)
{
    WidgetConfigurationModel model(QStringLiteral("ios_next_prayer"));
    model.startLoading();
    settle();
    // While this completer is set the host's answer waits for it, which keeps the first save
    // running for as long as the test needs.
    hostGate = Completer<void>();
    bool firstDone = false;
    // Starts with a value the first save must not return, so the later check for saved proves that
    // the result was really delivered.
    Outcome firstResult = Outcome::refused;
    // The lambda takes pointers as parameters and captures nothing. Parameters are copied into the
    // coroutine's frame, whereas captures live in the lambda object, a temporary that is gone
    // before the coroutine resumes. The locals pointed to outlive it, because the save is
    // completed before the test ends.
    detached([](WidgetConfigurationModel* m, bool* done, Outcome* result) -> QCoro::Task<> {
        const Outcome saved = co_await m->save();
        *result = saved;
        *done = true;
    }(&model, &firstDone, &firstResult));
    settle();
    EXPECT_TRUE(model.isSaving());
    EXPECT_EQ(awaitTask(model.save()), Outcome::refused);
    hostGate->complete();
    // Removing the gate after completing it means that a later write would not wait on it.
    hostGate.reset();
    settle();
    EXPECT_TRUE(firstDone);
    EXPECT_EQ(firstResult, Outcome::saved);
    // One write to the host with the colour and the display.
    ASSERT_EQ(widgetDataSaves.size(), 1);
    // The keys of a QMap come sorted, so the colour stands before the display whatever order they
    // were inserted in.
    EXPECT_EQ(widgetDataSaves.first().keys(), (QStringList{"ios_next_prayer_color", "ios_next_prayer_display"}));
}

// Compares the title and kind of each section, in order, for every id in the table. Two made-up
// ids show the fallbacks: "my_lock_screen_x" gets the lock-screen themes with the plain accent
// colours, and "ios_something_new" gets the iOS accents alone.
TEST_F(WidgetConfigurationState, SectionsFollowThePlacementTable)
{
    using K = WidgetSelectorKind;
    struct Case {
        const char* id;
        QList<std::pair<QString, K>> sections;
    };
    const Case cases[] = {
        {"prayer_small_c", {{"Appearance", K::basicThemes}}},
        {"prayer_small_d", {{"Ring Color", K::colors}, {"Ring Display", K::toggles}}},
        {"prayer_small", {{"Appearance", K::extendedThemes}, {"Accent Color", K::colors}, {"Display Mode", K::displayModes}}},
        {"prayer_large", {{"Appearance", K::basicThemes}, {"Accent Color", K::colors}, {"Display Options", K::toggles}}},
        {"prayer_large_b", {{"Appearance", K::extendedThemes}, {"Accent Color", K::colors},
                               {"Highlight Style", K::highlightStyles}, {"Prayer Display", K::toggles}}},
        {"names_of_allah", {{"Appearance", K::extendedThemes}, {"Accent Color", K::colors}}},
        {"lock_screen_large", {{"Appearance", K::lockScreenThemes}, {"Layout Style", K::layouts},
                                  {"Text Color", K::textColors}}},
        {"lock_screen_small", {{"Appearance", K::lockScreenThemes}, {"Text Color", K::textColors}}},
        {"my_lock_screen_x", {{"Appearance", K::lockScreenThemes}, {"Accent Color", K::colors}}},
        {"prayer_streak", {{"Appearance", K::basicThemes}, {"Accent Color", K::colors}}},
        {"ios_next_prayer", {{"Accent Color", K::iosAccents}, {"Display Mode", K::displayModes}}},
        {"ios_all_prayers", {{"Accent Color", K::iosAccents}, {"Display Options", K::toggles}}},
        {"ios_something_new", {{"Accent Color", K::iosAccents}}},
        {"ios_daily_dua", {{"", K::fixedDesignNote}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        QList<std::pair<QString, K>> got;
        for (const WidgetConfigSection& s : WidgetConfigurationRules::sectionsFor(QString::fromLatin1(c.id)))
            got.append({s.title, s.kind});
        EXPECT_EQ(got, c.sections);
    }
    // Index 1 is the "Display Options" section, the second one for this id in the table above. The
    // table compares no toggles, so their titles and fields are checked separately.
    const auto toggles = WidgetConfigurationRules::sectionsFor(QStringLiteral("ios_all_prayers"))[1].toggles;
    ASSERT_EQ(toggles.size(), 3);
    EXPECT_EQ(toggles[2].title, "Show Countdown (Large)");
    EXPECT_EQ(toggles[2].field, F::showLargeCountdown);
    // The ring's single switch works on the countdown flag, although the screen labels it "Show
    // Percentage".
    EXPECT_EQ(WidgetConfigurationRules::sectionsFor(QStringLiteral("prayer_small_d"))[1].toggles[0].field,
        F::showCountdown);
}

TEST_F(WidgetConfigurationState, TitlesAndDisplayModeValues)
{
    EXPECT_EQ(WidgetConfigurationRules::typeName(QStringLiteral("hijri_date")), "Hijri Date");
    EXPECT_EQ(WidgetConfigurationRules::typeName(QStringLiteral("ios_names_of_allah")), "99 Names of Allah");
    EXPECT_EQ(WidgetConfigurationRules::typeName(QStringLiteral("names_of_allah")), "99 Names");
    // An id without a name of its own falls back to "Widget". The configuration screen adds the
    // same word to the name, so its title for this id reads "Widget Widget".
    EXPECT_EQ(WidgetConfigurationRules::typeName(QStringLiteral("prayer_streak")), "Widget");
    EXPECT_EQ(WidgetConfigurationRules::displayModeValue(QStringLiteral("ios_next_prayer"), "countdown"), "both");
    EXPECT_EQ(WidgetConfigurationRules::displayModeValue(QStringLiteral("prayer_small"), "countdown"), "countdown");
    EXPECT_EQ(WidgetConfigurationRules::displayModeValue(QStringLiteral("ios_next_prayer"), "countdown_only"),
        "countdown_only");
}

// Feeds fixed days and times to the calculation, so that the next prayer, the countdown, the share
// of the window gone and the day shown can be checked exactly.
TEST_F(WidgetConfigurationState, ThePreviewMomentIsTheUsersNextPrayerWithItsCountdownAndDay)
{
    using widgetscreens::london;
    using widgetscreens::previewDay;
    const QDate thursday(2026, 4, 16);
    // Tomorrow's times are needed as well: once Isha has passed, the next prayer is the Fajr of
    // the following day.
    const WidgetPreviewDays days{QStringLiteral("London"), previewDay(thursday, widgetscreens::kLondonApril16),
        previewDay(thursday.addDays(1), widgetscreens::kLondonApril17)};
    struct Case {
        QTime now;
        const char* name;
        const char* time;
        const char* countdown;
        int nextIndex;
        int elapsedPercent;
        QDate day;
    };
    // At 15:24:30 the countdown has lost 30 seconds, from 1:23:00 to 1:22:30, but 142.5 of 225
    // minutes is 63.3 percent and still shows as 63. From 22:00 to 4:33 the next morning is 6
    // hours 33 minutes, so that subtraction has to cross midnight.
    const Case cases[] = {
        // Between Dhuhr (13:02) and Asr (16:47): 142 of 225 minutes gone.
        {QTime(15, 24), "Asr", "4:47 PM", "1:23:00", 2, 63, thursday},
        {QTime(15, 24, 30), "Asr", "4:47 PM", "1:22:30", 2, 63, thursday},
        // Before Fajr no window is open.
        {QTime(3, 0), "Fajr", "4:35 AM", "1:35:00", 0, 0, thursday},
        // After Isha the day shown is tomorrow, whose Fajr is next.
        {QTime(22, 0), "Fajr", "4:33 AM", "6:33:00", 0, 7, thursday.addDays(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.toString().toStdString());
        const auto moment = widgetPreviewMomentAt(days, QDateTime(thursday, c.now, london));
        ASSERT_TRUE(moment);
        EXPECT_EQ(moment->nextName, c.name);
        EXPECT_EQ(WidgetPreviewText::clock(moment->nextTime), c.time);
        // The second form leaves out the period. The expected text is cut at the first space, so
        // "4:47 PM" becomes "4:47".
        EXPECT_EQ(WidgetPreviewText::clock(moment->nextTime, false), QString::fromLatin1(c.time).section(u' ', 0, 0));
        EXPECT_EQ(WidgetPreviewText::countdown(moment->remainingSeconds), c.countdown);
        EXPECT_EQ(moment->nextIndex, c.nextIndex);
        EXPECT_EQ(moment->elapsedPercent, c.elapsedPercent);
        EXPECT_EQ(moment->date, c.day);
        EXPECT_EQ(moment->place, "London");
    }

    // A Friday's Dhuhr is Jummah, in both scripts.
    const WidgetPreviewDays friday{QStringLiteral("London"), previewDay(thursday.addDays(1), widgetscreens::kLondonApril17),
        previewDay(thursday.addDays(2), widgetscreens::kLondonApril17)};
    const auto jummah = widgetPreviewMomentAt(friday, QDateTime(thursday.addDays(1), QTime(12, 0), london));
    ASSERT_TRUE(jummah);
    EXPECT_EQ(jummah->nextName, "Jummah");
    EXPECT_EQ(jummah->nextArabic, QStringLiteral("الجمعة"));
    EXPECT_EQ(WidgetPreviewText::words(jummah->remainingSeconds), "1h 2m");

    // A day without one of its times gives no moment: the previews keep their sample.
    PrayerDayRecord broken = previewDay(thursday, widgetscreens::kLondonApril16);
    // The time is removed by way of the record's JSON form. The lambda runs to its end before the
    // assignment, so it still reads the complete record.
    broken = PrayerDayRecord::fromJson([&] {
        auto json = broken.toJson();
        json.erase("asr");
        return json;
    }());
    EXPECT_FALSE(widgetPreviewMomentAt(WidgetPreviewDays{QStringLiteral("London"), broken, days.tomorrow},
        QDateTime(thursday, QTime(15, 24), london)));
}
