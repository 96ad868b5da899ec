/*
 * Follows a damaged store from the moment it is set aside to the toast that tells the user.
 * Opening a garbage preferences file records the damage, startLogging() writes a console line for
 * what is already recorded and for what follows, and showIn() puts the waiting notices into one
 * toast. Once a window is known, later damage gets a toast without another call. The records, the
 * console sink and the toast are shared by the whole process, so the fixture resets them before
 * and after each test.
 */
#include "app/damaged_store_notice.h"

#include "data/services/app_log.h"
#include "engine/slide_transition_wrapper.h"
#include "platform/preferences/preferences.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/toast_service.h"

#include "support/fake_clock.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"

#include <QFileInfo>
#include <QWidget>

#include <gtest/gtest.h>

// The user hears once, in the window, that a store was set aside and where the
// old file is; the console has a line for each.

namespace {

class DamagedStoreNoticeTest : public ::testing::Test {
protected:
    DamagedStoreNoticeTest()
    {
        AppFonts::registerAll();
        // Starts from a clean record, since damage left by an earlier test would add lines and
        // sentences to this one.
        DamagedStoreNotice::resetForTesting();
        DamagedStores::resetForTesting();
        // The sink captures this fixture, which is why the destructor must take it out again.
        setConsoleSinkForTesting([this](const QString& line) { consoleLines << line; });
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(800, 600);
        window.show();
    }
    ~DamagedStoreNoticeTest() override
    {
        // The toast is removed first, while the window it was shown in still exists.
        ToastService::_remove();
        setConsoleSinkForTesting({});
        DamagedStoreNotice::resetForTesting();
        DamagedStores::resetForTesting();
    }

    // A preferences file that is not a database, opened by its writer.
    QString damagePreferences(const QString& name, const QString& what = QStringLiteral("Your preferences"))
    {
        const QString path = dir.file(name);
        // A run of 'x' has no SQLite header, so opening the file as a database fails.
        writeFile(path, QByteArray(4096, 'x'));
        // Constructing the object is enough to find the damage and set the file aside. It is
        // closed again on return, and the caller gets the original path, from which the kept
        // file's name is derived.
        Preferences prefs(path, false, what);
        return path;
    }

    QString shownMessage() const
    {
        // No toast gives an empty string, so a missing toast fails a comparison instead of
        // crashing the test.
        CustomToast* toast = ToastService::currentToast();
        return toast ? toast->message() : QString();
    }

    // A fixed time makes the kept file's name predictable: 17 December 2026, 03:15:09 becomes the
    // suffix ".damaged-20261217-031509".
    FakeClock clock{QDateTime(QDate(2026, 12, 17), QTime(3, 15, 9), QTimeZone::utc())};
    TempDir dir;
    QWidget window;
    QStringList consoleLines;
};

// The damage happens before logging starts and before a window is known, so it has to be held
// until each of them is ready.
TEST_F(DamagedStoreNoticeTest, DamageBeforeTheWindowIsLoggedThenShownOnceWhenItIsUp)
{
    const QString path = damagePreferences(QStringLiteral("preferences.sqlite"));
    const QString keptAt = path + QStringLiteral(".damaged-20261217-031509");

    DamagedStoreNotice::startLogging();
    ASSERT_EQ(consoleLines.size(), 1);
    // Compares just the start of the line, because the reason after the colon is the database's
    // own wording.
    EXPECT_TRUE(consoleLines[0].startsWith(QStringLiteral("⚠️ Damaged store set aside: Your preferences (%1) was moved to %2: ")
                                               .arg(path, keptAt)))
        << consoleLines[0].toStdString();
    // Logging alone must not show a toast.
    EXPECT_EQ(ToastService::currentToast(), nullptr);

    DamagedStoreNotice::showIn(&window);
    EXPECT_EQ(shownMessage(), QStringLiteral("Your preferences could not be read, so a fresh file was started. "
                                             "The damaged file is kept at %1.")
                                  .arg(keptAt));
    EXPECT_EQ(ToastService::currentToast()->color(), QColor(0xC6, 0x28, 0x28));
    // Moves the entry animation to its end, so the screenshot shows the toast in place and not
    // still sliding in.
    if (auto* entry = qobject_cast<SlideTransitionWrapper*>(ToastService::currentToast()->parentWidget());
        entry && entry->animation())
        entry->animation()->setCurrentTime(SlideTransitionWrapper::durationMs);
    EXPECT_GT(QFileInfo(saveScreenshot(&window, QStringLiteral("toast_damaged_store"))).size(), 0);

    // The first toast is removed so that a toast found after the second showIn() could only be a
    // new one.
    ToastService::_remove();
    DamagedStoreNotice::showIn(&window);
    EXPECT_EQ(ToastService::currentToast(), nullptr) << "told once";
    EXPECT_EQ(consoleLines.size(), 1);
}

TEST_F(DamagedStoreNoticeTest, SeveralAtStartShareOneToastAndALaterOneIsShownAtOnce)
{
    const QString first = damagePreferences(QStringLiteral("a.sqlite"));
    const QString second = damagePreferences(QStringLiteral("b.sqlite"));
    DamagedStoreNotice::startLogging();
    DamagedStoreNotice::showIn(&window);
    const QString message = shownMessage();
    // The full stop after the stamp belongs to the sentence, so this also checks that the path
    // ends there.
    EXPECT_TRUE(message.contains(first + QStringLiteral(".damaged-20261217-031509."))) << message.toStdString();
    EXPECT_TRUE(message.contains(second + QStringLiteral(".damaged-20261217-031509."))) << message.toStdString();
    EXPECT_EQ(consoleLines.size(), 2);

    // With the toast gone and the window already known, the next damage has to bring up its own
    // toast. showIn() is not called again.
    ToastService::_remove();
    const QString later = damagePreferences(QStringLiteral("c.sqlite"));
    EXPECT_TRUE(shownMessage().contains(later + QStringLiteral(".damaged-20261217-031509.")));
    // The new toast leaves out what was already told, while the console count goes on from two to
    // three.
    EXPECT_FALSE(shownMessage().contains(first));
    EXPECT_EQ(consoleLines.size(), 3);
}

TEST_F(DamagedStoreNoticeTest, EachNoticeNamesTheStoreThatWasSetAside)
{
    damagePreferences(QStringLiteral("preferences.sqlite"));
    // The third argument's text opens the sentence in the toast, so the user reads which store is
    // meant.
    damagePreferences(QStringLiteral("group.sqlite"), QStringLiteral("The widgets' shared data"));
    // Here a single text value is set aside instead of a database file. The notice therefore says
    // that it starts empty and that the unreadable text was kept, with the same stamp added to the
    // given path.
    DamagedStores::keepDamagedValue(dir.file(QStringLiteral("menstrual_cycles")), "x", QStringLiteral("prefs (menstrual_cycles)"),
                                    QStringLiteral("Your rest periods"), QStringLiteral("not JSON"));
    DamagedStoreNotice::startLogging();
    DamagedStoreNotice::showIn(&window);
    const QString stamp = QStringLiteral(".damaged-20261217-031509");
    // The sentences stand in the order in which the damage happened, joined by a space. Comparing
    // the whole message checks that each store is paired with its own kept path.
    EXPECT_EQ(shownMessage(),
              QStringLiteral("Your preferences could not be read, so a fresh file was started. The damaged file is kept at %1. "
                             "The widgets' shared data could not be read, so a fresh file was started. The damaged file is kept at %2. "
                             "Your rest periods could not be read, so it starts empty. The unreadable text is kept at %3.")
                  .arg(dir.file(QStringLiteral("preferences.sqlite")) + stamp, dir.file(QStringLiteral("group.sqlite")) + stamp,
                       dir.file(QStringLiteral("menstrual_cycles")) + stamp));
}

}  // namespace
