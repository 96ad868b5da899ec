/*
 * Tests turning launch at login on and off through a desktop entry in a temporary autostart
 * folder, partly over the menubar channel and partly on AutostartLoginItem directly. The channel
 * tests first build the item and a MenubarEndpoint on the host end, then send calls from the app
 * end and compare the answers with what is on disk. Program paths are checked by a round trip:
 * entryText writes the Exec line and execArgument decodes it again. The last test reads the
 * launcher entry from the source tree instead.
 */
#include "host/login_item.h"
#include "host/menubar_endpoint.h"
#include "host/status_item_model.h"
#include "tests/host/host_test_support.h"

#include "support/temp_dir.h"
#include "support/test_env.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <optional>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using hosttest::argumentMap;
using hosttest::callHost;
using hosttest::CallOutcome;

namespace {

class AutostartEntryTest : public ::testing::Test {
protected:
    // The request leaves on the app end and is answered by the endpoint built on channels.host, so
    // a test constructs its endpoint before calling.
    CallOutcome call(MenubarEndpoint&, const char* method, EncodableValue arguments = {})
    {
        return callHost(channels.app, QString::fromLatin1(MenubarEndpoint::channelName), QString::fromLatin1(method),
            std::move(arguments));
    }

    // These members outlive the items and endpoints, which the tests create as locals on top of
    // them.
    TempDir dir;
    hosttest::ChannelPair channels;
    StatusItemModel status;
};

// A missing or unreadable file gives the same empty array as an empty one, so a failed write shows
// up in the content checks.
QByteArray readEntry(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(AutostartEntryTest, SetLaunchAtLoginCreatesAndRemovesTheEntryAndGetReadsItBack)
{
    AutostartLoginItem item(dir.file("config/autostart"), QStringLiteral("/opt/Velunor App/velunor"));
    MenubarEndpoint endpoint(status, item, {}, channels.host);

    EXPECT_EQ(call(endpoint, "getLaunchAtLogin").result, EncodableValue(false));
    EXPECT_EQ(call(endpoint, "setLaunchAtLogin", argumentMap({{"enabled", true}})).kind, CallOutcome::Success);
    EXPECT_EQ(call(endpoint, "getLaunchAtLogin").result, EncodableValue(true));
    // The leading newline in the searches below pins each key to the start of a line, and the
    // trailing one pins the end of its value. The quotes around the Exec value keep the space in
    // "Velunor App" from splitting the path in two.
    const QByteArray entry = readEntry(item.entryPath());
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(entry.contains("\nType=Application\n"));
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/Velunor App/velunor\"\n")) << entry.toStdString();
    // Written in one piece: no temporary file is left beside it.
    EXPECT_EQ(QDir(dir.file("config/autostart")).entryList(QDir::Files), QStringList{"velunor.desktop"});

    EXPECT_EQ(call(endpoint, "setLaunchAtLogin", argumentMap({{"enabled", false}})).kind, CallOutcome::Success);
    // Off means that the file is gone, not that it stays with a disabling key.
    EXPECT_FALSE(QFile::exists(item.entryPath()));
    EXPECT_EQ(call(endpoint, "getLaunchAtLogin").result, EncodableValue(false));
    // Switching off what is already off is no error.
    EXPECT_EQ(call(endpoint, "setLaunchAtLogin", argumentMap({{"enabled", false}})).kind, CallOutcome::Success);
}

TEST_F(AutostartEntryTest, AnEntryTheUserSwitchedOffReadsAsOff)
{
    AutostartLoginItem item(dir.file("autostart"));
    // Either key switches the entry off by itself. In the last case Hidden=true stands under the
    // Desktop Action group, so it does not count for the main entry, which still reads as on.
    const std::pair<const char*, bool> cases[] = {
        {"[Desktop Entry]\nExec=velunor\n", true},
        {"[Desktop Entry]\nExec=velunor\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=velunor\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nExec=velunor\n[Desktop Action x]\nHidden=true\n", true},
    };
    for (const auto& [text, enabled] : cases) {
        writeFile(item.entryPath(), text);
        EXPECT_EQ(item.isEnabled(), enabled) << text;
    }
}

namespace {

// Reads an Exec value back as a desktop session does: first the string escapes
// of the value, then the quoting of the one argument; none when either is broken.
std::optional<QString> execArgument(const QByteArray& line)
{
    // Works in two passes because the value is escaped twice. For a quote in the path the line
    // holds \\" : the first pass turns the two backslashes into one, giving \" , and the second
    // drops that one, giving the bare quote.
    if (!line.startsWith("Exec="))
        return std::nullopt;
    const QString raw = QString::fromUtf8(line.mid(5));
    QString value;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            value += raw[i];
            continue;
        }
        // Steps on to the escaped character; a backslash that ends the value has none and makes it
        // invalid.
        if (++i == raw.size())
            return std::nullopt;
        const QChar e = raw[i];
        if (e == 's')
            value += ' ';
        else if (e == 'n')
            value += '\n';
        else if (e == 't')
            value += '\t';
        else if (e == 'r')
            value += '\r';
        else if (e == '\\')
            value += '\\';
        else
            return std::nullopt; // an invalid escape: the whole entry is refused
    }
    // The size check rejects a lone quote, which would otherwise count as both the opening and the
    // closing one.
    if (value.size() < 2 || !value.startsWith('"') || !value.endsWith('"'))
        return std::nullopt;
    QString argument;
    for (qsizetype i = 1; i < value.size() - 1; ++i) {
        const QChar c = value[i];
        if (c == '\\') {
            ++i;
            // A backslash right before the closing quote has nothing to escape. The null character
            // then matches none of the four allowed ones, so the value is refused.
            const QChar next = i < value.size() - 1 ? value[i] : QChar();
            if (next != '"' && next != '`' && next != '$' && next != '\\')
                return std::nullopt;
            argument += next;
        } else if (c == '"' || c == '`' || c == '$') {
            // Inside the quotes these three characters are valid only behind a backslash, which
            // the branch above has already consumed.
            return std::nullopt;
        } else if (c == '%') {
            // A single % would start a field code such as %f, so a literal one must be doubled:
            // 100%% reads back as 100%.
            if (++i >= value.size() - 1 || value[i] != '%')
                return std::nullopt;
            argument += '%';
        } else {
            argument += c;
        }
    }
    return argument;
}

} // namespace

TEST_F(AutostartEntryTest, ProgramPathsAreQuotedForTheExecKey)
{
    // The Exec key is the fifth line of the entry, index 4. A quote, dollar or backtick gains two
    // backslashes, a backslash becomes four and a percent sign two. This fixed text keeps the
    // round trip below from passing when writer and reader share the same mistake.
    EXPECT_EQ(AutostartLoginItem::entryText(QStringLiteral("/a/b\"c$d`e\\f%g")).split('\n').value(4),
        "Exec=\"/a/b\\\\\"c\\\\$d\\\\`e\\\\\\\\f%%g\"");
    // The tab is a real tab character, and the Arabic name checks that UTF-8 survives both
    // conversions.
    const char* paths[] = {
        "/opt/Velunor App/velunor",
        "/home/amina/$HOME/velunor",
        "/home/amina/say \"hi\"/velunor",
        "/home/amina/`id`/velunor",
        "/home/amina/back\\slash/velunor",
        "/home/amina/100%/velunor",
        "/home/amina/tab\there/velunor",
        "/home/amina/مرحبا/velunor",
    };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        const QByteArray line = AutostartLoginItem::entryText(QString::fromUtf8(path)).split('\n').value(4);
        EXPECT_EQ(execArgument(line), QString::fromUtf8(path)) << line.toStdString();
    }
}

TEST_F(AutostartEntryTest, AnAutostartFolderThatCannotBeWrittenAnswersLoginItemWithAMessage)
{
    // A file where the folder should be.
    writeFile(dir.file("autostart"), "not a folder");
    // A plain file in the folder's place makes the write fail for root too, so this case needs no
    // change of user.
    AutostartLoginItem item(dir.file("autostart"));
    MenubarEndpoint endpoint(status, item, {}, channels.host);
    const CallOutcome outcome = call(endpoint, "setLaunchAtLogin", argumentMap({{"enabled", true}}));
    EXPECT_EQ(outcome.kind, CallOutcome::Error);
    EXPECT_EQ(outcome.code, "login_item");
    EXPECT_TRUE(outcome.message.contains(dir.file("autostart"))) << outcome.message.toStdString();
    // The failed switch must not leave the item reporting itself as on.
    EXPECT_EQ(call(endpoint, "getLaunchAtLogin").result, EncodableValue(false));
}

TEST_F(AutostartEntryTest, AReadOnlyAutostartFolderRefusesTheEntry)
{
    // The folder's owner may write regardless when it is root, so the check runs as
    // an unprivileged user in a child process then.
    const QString folder = dir.file("autostart");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The child may run as another user, so others need to pass through the temporary directory.
    // Otherwise the refusal would come from the parent directory and not from the folder under
    // test.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
        | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther
        | QFile::ReadGroup | QFile::ExeGroup);

    int pipeEnds[2];
    // After the fork the two processes no longer share memory, so the child's answer comes back
    // through a pipe.
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        // The group goes first, because a process that has given up root may no longer change it.
        // Exit code 2 tells the parent that the rights were not dropped. The child leaves through
        // _exit, which skips the fixture's destructors and the exit handlers that belong to the
        // parent.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        QByteArray answer = "written";
        try {
            AutostartLoginItem(folder, QStringLiteral("/usr/bin/velunor")).setEnabled(true);
        } catch (const LoginItemError& error) {
            answer = QByteArray("refused ") + error.what();
        }
        (void)!::write(pipeEnds[1], answer.constData(), static_cast<size_t>(answer.size()));
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    QByteArray answer;
    char buffer[512];
    ssize_t n;
    // read returns 0 only when every write end is closed. That is why the parent closes its own
    // copy before this loop, which would otherwise wait forever.
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        answer.append(buffer, n);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not drop its rights";
    EXPECT_TRUE(answer.startsWith("refused Could not write " + (folder + "/velunor.desktop").toUtf8())) << answer.toStdString();
    EXPECT_FALSE(QFile::exists(folder + "/velunor.desktop"));
}

TEST(LauncherEntry, ItIsValidAndOffersThePhoneLayout)
{
    const QString entry = TestEnv::sourceDir() + QStringLiteral("/host/resources/velunor.desktop");
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The text checks come before the search for the validator, so they run even where the test is
    // then skipped.
    EXPECT_TRUE(text.contains(QStringLiteral("Actions=phone-layout;")));
    EXPECT_TRUE(text.contains(QStringLiteral("[Desktop Action phone-layout]\nName=Open phone layout\nExec=velunor --phone\n")));
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed (scripts/setup installs desktop-file-utils)";
    QProcess check;
    check.start(validator, {entry});
    // Also false when the validator could not be started, so the exit code below is that of a
    // finished run.
    ASSERT_TRUE(check.waitForFinished(10000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString() << check.readAllStandardError().toStdString();
}
