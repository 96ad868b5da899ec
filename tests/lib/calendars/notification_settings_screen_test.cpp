/*
 * Drives the notification settings page as a user would: a button is found by its accessible name
 * and clicked, the event loop is drained so that pending coroutines can finish, and then the
 * stored values, the scheduler runs and the toast are checked. The file picker, the scheduler run
 * and the sound probe are replaced through static hooks, which outlive a single page and so have
 * to be put back. The picker and scheduler hooks must be in place before the page is built. The
 * picker waits for an answer from the test, which makes the state during a choice observable.
 */
#include "lib/calendars/phone_calendars_support.h"

#include "data/repositories/notification_settings_repository.h"
#include "data/services/prayer_settings_signal.h"
#include "engine/completer.h"
#include "platform/file_picker/file_picker.h"
#include "screens/notification_settings_screen.h"
#include "ui/core/widgets/alerts_off_note.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/toast_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Holds each choice until the test answers it, and keeps what it was asked.
class HeldFilePicker final : public FilePicker {
public:
    // Questions and answers are added together, so answers[i] belongs to asked[i]. The copy kept
    // in answers shares its state with the local completer, which is how a later complete()
    // reaches the waiting page.
    QCoro::Task<std::optional<QString>> pickFile(QString title, QStringList extensions) override
    {
        asked << qMakePair(title, extensions);
        Completer<std::optional<QString>> answer;
        answers << answer;
        return answer.future();
    }
    QList<QPair<QString, QStringList>> asked;
    QList<Completer<std::optional<QString>>> answers;
};

class SettingsScreen : public ::testing::Test {
protected:
    // Both hooks are installed before the page exists, and the drain lets its first load finish,
    // so each test starts from a loaded page.
    void SetUp() override
    {
        FilePicker::setInstanceForTesting(picker);
        NotificationSettingsScreen::setSchedulerRunForTesting([this]() -> QCoro::Task<> {
            // What was stored when the forced run started.
            NotificationSettingsRepository repository;
            const auto all = co_await repository.getAllSettings();
            QStringList values;
            // Values are joined in prayer order from Fajr to Isha, so the third entry of a run is
            // Asr.
            for (const auto& [prayer, value] : all)
                values << value;
            schedulerRuns << values.join(',');
        });
        screen = new NotificationSettingsScreen(world.host(QSize(420, 1400)));
        screen->resize(420, 1400);
        world.drain();
    }
    // The scheduler hook captures this fixture and must not outlive it. Removing the toast lets
    // the next test start with none, which the first test checks for.
    void TearDown() override
    {
        ToastService::_remove();
        NotificationSettingsScreen::setSchedulerRunForTesting({});
        FilePicker::setInstanceForTesting(nullptr);
    }
    // Hidden buttons are skipped, since the page can hold a button it is not offering. A child
    // counts as hidden here only when hidden itself, not because an ancestor is. Returns null when
    // there is no match.
    QPushButton* button(const QString& name)
    {
        for (auto* b : screen->findChildren<QPushButton*>()) {
            if (b->accessibleName() == name && !b->isHidden())
                return b;
        }
        return nullptr;
    }
    bool shows(const QString& text)
    {
        for (auto* label : screen->findChildren<QLabel*>()) {
            if (label->text() == text)
                return true;
        }
        return false;
    }
    // Searches from the window, because the dialog need not be a child of the page. Hidden dialogs
    // are passed over, so one that was already answered is not taken for the open one.
    AppDialog* openDialog()
    {
        for (AppDialog* d : screen->window()->findChildren<AppDialog*>()) {
            if (!d->isHidden())
                return d;
        }
        return nullptr;
    }

    CalendarWorld world{QDateTime(QDate(2026, 3, 6), QTime(10, 0), calendarLondon)};
    std::shared_ptr<HeldFilePicker> picker = std::make_shared<HeldFilePicker>();
    QStringList schedulerRuns;
    NotificationSettingsScreen* screen = nullptr;
};

TEST_F(SettingsScreen, NothingStoredShowsAzanAndTheDefaultVoice)
{
    EXPECT_FALSE(screen->isLoading());
    for (const char* prayer : {"Fajr", "Dhuhr", "Asr", "Maghrib", "Isha"}) {
        ASSERT_NE(button(QString(prayer) + " Azan"), nullptr) << prayer;
        EXPECT_TRUE(button(QString(prayer) + " Azan")->isChecked());
        EXPECT_EQ(button(QString(prayer) + " status")->text(), "Azan");
    }
    EXPECT_TRUE(shows("Default recitation"));
    EXPECT_TRUE(button("Default")->isChecked());
    EXPECT_NE(button("Upload"), nullptr);

    // "Default" while the voice is already the default does nothing.
    button("Default")->click();
    world.drain();
    EXPECT_TRUE(schedulerRuns.isEmpty());
    EXPECT_EQ(ToastService::currentToast(), nullptr);
}

TEST_F(SettingsScreen, AChoiceIsStoredThenScheduledThenToasted)
{
    struct Case {
        const char* part;
        const char* stored;
        const char* toast;
        bool warning;
    };
    const Case cases[] = {{"Asr Off", "off", "Asr: Off", true}, {"Isha Default", "default", "Isha: Default Ringtone", false}};
    QStringList expectedRuns;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        button(c.part)->click();
        world.drain();
        // The first word of the button name, in lower case, is the key the value is stored under:
        // "Asr Off" gives "asr".
        const QString prayer = QString(c.part).section(' ', 0, 0).toLower();
        EXPECT_EQ(screen->soundFor(prayer), c.stored);
        // A new repository reads what was stored, not what the page remembers.
        NotificationSettingsRepository repository;
        EXPECT_EQ(run(repository.getSoundSetting(prayer)), c.stored);
        ASSERT_NE(ToastService::currentToast(), nullptr);
        EXPECT_EQ(ToastService::currentToast()->message(), c.toast);
        const AppThemeColors colors = ThemeProvider::of(screen)->colors();
        EXPECT_EQ(ToastService::currentToast()->color(), c.warning ? colors.warning : colors.primary);
    }
    // Each run already contains the choice that caused it, so storing came before scheduling. The
    // second run still has Asr off from the first case.
    EXPECT_EQ(schedulerRuns, (QStringList{"azan,azan,off,azan,azan", "azan,azan,off,azan,default"}));
}

TEST_F(SettingsScreen, ThePageSaysSoWhileThisComputersAlertsAreOff)
{
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        // Set before the second page is built, so that page finds the value when it loads.
        world.prefs->setBool("notifications_enabled", on);
        auto* page = new NotificationSettingsScreen(world.host(QSize(420, 1400)));
        world.drain();
        QWidget* note = page->findChild<QWidget*>("alertsOffNote");
        // With alerts on, the note may be either absent or hidden; both count as not shown.
        EXPECT_EQ(note && note->isVisibleTo(page), !on);
        if (note)
            EXPECT_EQ(note->accessibleName(), AlertsOffNote::text);
    }
}

TEST_F(SettingsScreen, EverySavedChangeReplansTheDesktopAlertsOnce)
{
    // The signal object is a shared instance, so the spy counts from this point on and the totals
    // below are cumulative.
    QSignalSpy replans(&PrayerSettingsSignal::instance(), &PrayerSettingsSignal::changed);
    button("Asr Off")->click();
    world.drain();
    EXPECT_EQ(replans.count(), 1);
    button("All Default")->click();
    world.drain();
    EXPECT_EQ(replans.count(), 2) << "five stored values, one change";
    // Nothing stored, nothing to plan again.
    button("Default")->click();
    world.drain();
    EXPECT_EQ(replans.count(), 2);
    EXPECT_EQ(schedulerRuns.size(), 2);
}

TEST_F(SettingsScreen, AllOffAsksFirst)
{
    // Declines first, then confirms. The single run expected after the loop shows that declining
    // scheduled nothing.
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        button("All Off")->click();
        world.drain();
        AppDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->titleLabel()->text(), "Turn off all notifications?");
        dialog->finish(confirm);
        world.drain();
    }
    EXPECT_EQ(schedulerRuns, QStringList{"off,off,off,off,off"});
    EXPECT_EQ(ToastService::currentToast()->message(), "All notifications turned off");

    button("All Default")->click();
    world.drain();
    EXPECT_EQ(schedulerRuns.last(), "default,default,default,default,default");
    EXPECT_EQ(ToastService::currentToast()->message(), "All prayers set to Default Ringtone");
}

TEST_F(SettingsScreen, OnePickerAtATimeAndAFileThatDoesNotPlayIsRefused)
{
    // Neither file holds real audio. They exist so that the page has something to take, while the
    // probe below decides by name whether a file plays.
    QFile sound(QDir::temp().filePath("velunor-recitation.m4a"));
    ASSERT_TRUE(sound.open(QIODevice::WriteOnly));
    sound.write("stands for a recording");
    sound.close();
    QFile text(QDir::temp().filePath("velunor-notes.mp3"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not really audio");
    text.close();
    // The audio backend's verdict: only the text file fails to decode.
    QStringList probed;
    NotificationSettingsRepository::setSoundProbeForTesting([&probed](QString path) -> QCoro::Task<bool> {
        probed << QFileInfo(path).fileName();
        co_return !path.endsWith(QLatin1String("notes.mp3"));
    });

    button("Upload")->click();
    world.drain();
    // A second click while the first choice is still open must not ask again, so one question is
    // expected.
    button("Upload")->click();
    world.drain();
    ASSERT_EQ(picker->asked.size(), 1);
    EXPECT_EQ(picker->asked[0].second,
        (QStringList{"mp3", "wav", "aiff", "aif", "m4a", "caf", "ogg", "oga", "opus", "flac", "aac"}));
    EXPECT_TRUE(screen->isPicking());

    picker->answers[0].complete(sound.fileName());
    world.drain();
    world.drain();
    EXPECT_FALSE(screen->isPicking());
    EXPECT_EQ(screen->voice(), "custom");
    // The chosen file is kept under a fixed base name with its own extension:
    // velunor-recitation.m4a becomes custom_azan.m4a.
    EXPECT_EQ(screen->customFileName().value_or(""), "custom_azan.m4a");
    EXPECT_TRUE(shows("custom_azan.m4a"));
    // Once a custom sound is set, the button is named "Change" rather than "Upload", so later
    // clicks look for that name.
    EXPECT_NE(button("Change"), nullptr);
    EXPECT_EQ(ToastService::currentToast()->message(), "Custom azan sound set");
    EXPECT_EQ(schedulerRuns.size(), 1);

    // A cancelled choice changes nothing; a file that cannot be taken toasts the failure.
    button("Change")->click();
    world.drain();
    // Index 1, because the ignored second click on "Upload" added no question.
    picker->answers[1].complete(std::nullopt);
    world.drain();
    EXPECT_EQ(schedulerRuns.size(), 1);
    button("Change")->click();
    world.drain();
    picker->answers[2].complete(QString("/nonexistent/notes.txt"));
    world.drain();
    EXPECT_EQ(ToastService::currentToast()->message(), "Could not set that file as your azan sound. Please try again.");
    EXPECT_EQ(screen->customFileName().value_or(""), "custom_azan.m4a");
    // A text file with a sound name is refused, saying why.
    button("Change")->click();
    world.drain();
    picker->answers[3].complete(text.fileName());
    world.drain();
    world.drain();
    EXPECT_EQ(ToastService::currentToast()->message(), "This computer cannot play that file. Choose a sound file it "
                                                       "can play, such as a .wav, .ogg or .mp3 recording.");
    EXPECT_EQ(screen->customFileName().value_or(""), "custom_azan.m4a");
    // Still the one run from the accepted file: the cancelled choice and both failed ones
    // scheduled nothing.
    EXPECT_EQ(schedulerRuns.size(), 1);
    // The missing notes.txt is not in the list, so it was turned down before the probe was asked.
    EXPECT_EQ(probed, (QStringList{"velunor-recitation.m4a", "velunor-notes.mp3"}));

    button("Default")->click();
    world.drain();
    world.drain();
    EXPECT_EQ(screen->voice(), "default");
    EXPECT_EQ(ToastService::currentToast()->message(), "Default azan restored");
    QFile::remove(sound.fileName());
    QFile::remove(text.fileName());
    NotificationSettingsRepository::setSoundProbeForTesting({});
}

} // namespace
