// The real host program under Xvfb, on a private session bus where this test is
// the status area (a StatusNotifierWatcher of its own), with a stand-in App that
// reports what it sees and speaks on the channels as the test tells it.
#include "support/temp_dir.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Upper limit for waits on a program's output or exit; a wait returns as soon as its condition
// holds.
constexpr int kProgramWaitMs = 20000;

// The panel's side of the StatusNotifierItem protocol, enough for items to register.
class TestStatusNotifierWatcher final : public QDBusVirtualObject {
public:
    // One registration call as received: the caller's unique bus name and the argument it passed,
    // which may be a bus name or an object path.
    struct Registration {
        QString sender;
        QString service;
    };

    QString introspect(const QString&) const override
    {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierWatcher\">"
            "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
            "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
            "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
            "<signal name=\"StatusNotifierItemRegistered\"><arg type=\"s\"/></signal>"
            "<signal name=\"StatusNotifierItemUnregistered\"><arg type=\"s\"/></signal>"
            "<signal name=\"StatusNotifierHostRegistered\"/>"
            "</interface>");
    }

    // Answers the calls a status item makes to the watcher, matching on the member name alone. Any
    // other member returns false, which leaves the message unhandled for Qt.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString member = message.member();
        if (member == QLatin1String("RegisterStatusNotifierItem")) {
            const QString service = message.arguments().value(0).toString();
            // Repeated calls are recorded again, not merged, so the size of the list reveals a
            // second status item. Entries also stay after their program has ended.
            registrations.push_back({message.service(), service});
            connection.send(message.createReply());
            return true;
        }
        if (member == QLatin1String("RegisterStatusNotifierHost")) {
            connection.send(message.createReply());
            return true;
        }
        if (member == QLatin1String("Get")) {
            // Get carries the interface name first and the property name second, hence value(1).
            // The reply must be wrapped in a QDBusVariant because the D-Bus signature of a Get
            // reply is a variant.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(_property(message.arguments().value(1).toString())))));
            return true;
        }
        if (member == QLatin1String("GetAll")) {
            QVariantMap all;
            for (const char* name : {"RegisteredStatusNotifierItems", "IsStatusNotifierHostRegistered", "ProtocolVersion"})
                all.insert(QString::fromLatin1(name), _property(QString::fromLatin1(name)));
            connection.send(message.createReply(QVariant::fromValue(all)));
            return true;
        }
        return false;
    }

    std::vector<Registration> registrations;

private:
    // Backs both Get and GetAll. A name other than the two tested first gets the list of items.
    QVariant _property(const QString& name) const
    {
        // Tells items that a panel is there to show them; an item told otherwise may decide not to
        // register.
        if (name == QLatin1String("IsStatusNotifierHostRegistered"))
            return true;
        if (name == QLatin1String("ProtocolVersion"))
            return 0;
        QStringList items;
        // Joins sender and argument, so ":1.5" with "/Item" becomes ":1.5/Item".
        for (const Registration& r : registrations)
            items << r.sender + r.service;
        return items;
    }
};

// A child process whose standard output is read line by line.
class LineProcess {
public:
    explicit LineProcess(const QProcessEnvironment& environment)
    {
        process.setProcessEnvironment(environment);
        // A read may end in the middle of a line or hold several. Bytes gather in pending, and
        // complete lines move to lines without their newline: "sho" followed by "wn\nhid" yields
        // "shown" and leaves "hid" waiting.
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] {
            pending += process.readAllStandardOutput();
            qsizetype end;
            while ((end = pending.indexOf('\n')) >= 0) {
                lines << QString::fromUtf8(pending.left(end));
                pending.remove(0, end + 1);
            }
        });
    }
    // Ends the child while lines and pending still exist. Members are destroyed in reverse order,
    // so process would outlive the two buffers that its output handler writes to.
    ~LineProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000))
                process.kill();
            process.waitForFinished(2000);
        }
    }

    // Waits until the exact line has been seen count times since the start. Lines are not
    // consumed, so waiting for a repeat needs a higher count; with the default, an earlier
    // occurrence satisfies the wait at once.
    bool waitForLine(const QString& line, int count = 1)
    {
        return QTest::qWaitFor([&] { return lines.count(line) >= count; }, kProgramWaitMs);
    }
    // The newline ends the command for the child's line reader. Waiting for the write hands the
    // bytes over without relying on a later run of the event loop.
    void send(const QByteArray& command)
    {
        process.write(command + '\n');
        process.waitForBytesWritten(1000);
    }

    QProcess process;
    QStringList lines;
    QByteArray pending;
};

// Starts Xvfb on the first display it can own; answers the display name, empty when none.
// A display is ours once its lock file names our server: tests and other programs may race for one.
QString startOwnXvfb(QProcess& server, const QString& program)
{
    // Tries :90 to :399 and skips a number whose lock or socket file already exists. That check
    // can't reserve the number, so ownership is proved after the start.
    for (int n = 90; n < 400; ++n) {
        const QString lock = QStringLiteral("/tmp/.X%1-lock").arg(n);
        if (QFile::exists(lock) || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            continue;
        const QString display = QStringLiteral(":%1").arg(n);
        server.start(program, {display, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x800x24"),
            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        // A program that can't be started would fail on the other displays too, so the search ends
        // here.
        if (!server.waitForStarted())
            return {};
        const QByteArray ourPid = QByteArray::number(server.processId());
        // Ready means that the lock holds our server's process id and the socket exists. The id in
        // the lock file is padded, hence the trimming.
        const auto owned = [&] {
            QFile file(lock);
            return file.open(QIODevice::ReadOnly) && file.readAll().trimmed() == ourPid
                && QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n));
        };
        // The wait also ends when the server exits, as it does after losing a race for the
        // display. Asking owned() again tells success from that exit and from a timeout.
        if (QTest::qWaitFor([&] { return owned() || server.state() == QProcess::NotRunning; }, 10000) && owned())
            return display;
        // The same QProcess is started again for the next number, so it must have stopped first.
        server.kill();
        server.waitForFinished(2000);
    }
    return {};
}

// The title and the text of an item's ToolTip property, (sa(iiay)ss).
QString toolTipTitle(const QVariant& value)
{
    // The value comes straight from a Get reply: a QVariant holding a QDBusVariant, which holds
    // the still encoded structure.
    const QDBusArgument argument = value.value<QDBusVariant>().variant().value<QDBusArgument>();
    QString icon;
    QString title;
    QString text;
    argument.beginStructure();
    argument >> icon;
    argument.beginArray();
    // D-Bus arguments can be read only in order, so the icon pixmaps are stepped through to reach
    // the title behind them. An empty array passes straight through.
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray bytes;
        argument.beginStructure();
        argument >> width >> height >> bytes;
        argument.endStructure();
    }
    argument.endArray();
    argument >> title >> text;
    argument.endStructure();
    return title;
}

// Labels of a dbusmenu layout's children, "-" for a separator.
QStringList menuLabels(const QDBusArgument& layout)
{
    QStringList labels;
    int id = 0;
    QVariantMap properties;
    layout.beginStructure();
    layout >> id >> properties;
    layout.beginArray();
    while (!layout.atEnd()) {
        // Each child arrives wrapped in a variant of its own and has the same shape as the root:
        // id, properties, children.
        QDBusVariant child;
        layout >> child;
        const QDBusArgument item = child.variant().value<QDBusArgument>();
        int childId = 0;
        QVariantMap childProperties;
        item.beginStructure();
        item >> childId >> childProperties;
        // Leaves the item's own children unread, so submenu entries don't appear in the result.
        item.endStructure();
        labels << (childProperties.value("type").toString() == QLatin1String("separator")
                ? QStringLiteral("-")
                : childProperties.value("label").toString());
    }
    layout.endArray();
    layout.endStructure();
    return labels;
}

// Gives each test its own X server, session bus, watcher and home directory. Tests start the
// program through startProgram, then follow its printed lines and the watcher's registrations.
class HostProgramTest : public ::testing::Test {
protected:
    // The order matters: the display and the bus must be up, and the watcher's name owned, before
    // a program starts, or its status item would find no panel to register with.
    void SetUp() override
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString dbusDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        // A skip or a failed ASSERT here still leads to TearDown, which therefore copes with
        // processes and a connection that were never started.
        if (xvfb.isEmpty() || dbusDaemon.isEmpty())
            GTEST_SKIP() << "Xvfb or dbus-daemon is not installed (scripts/setup installs both)";

        display = startOwnXvfb(server, xvfb);
        ASSERT_FALSE(display.isEmpty()) << "Xvfb did not come up on any free display";

        // The daemon stays in the foreground so that QProcess keeps hold of it, and prints its
        // address on standard output, where the next lines read it.
        bus.start(dbusDaemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
            QStringLiteral("--address=unix:path=") + dir.file(QStringLiteral("bus"))});
        ASSERT_TRUE(bus.waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor([&] { return bus.canReadLine(); }, 10000)) << "dbus-daemon printed no address";
        busAddress = QString::fromUtf8(bus.readLine().trimmed());

        connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(busAddress, QStringLiteral("velunor-test-panel")));
        ASSERT_TRUE(connection->isConnected());
        // The object is in place before the name is claimed, so a client that sees the name can
        // already call it.
        ASSERT_TRUE(connection->registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &watcher));
        ASSERT_TRUE(connection->registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));

        // A copy of the program with the stand-in beside it, where it looks for App.
        QDir().mkpath(dir.file("bin"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELUNOR_HOST_PROGRAM), dir.file("bin/velunor")));
        QFile::setPermissions(dir.file("bin/velunor"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELUNOR_STAND_IN_APP), dir.file("bin/libApp.so")));
        // Libraries are looked for only beside the program, as installed.
        const QString built = QFileInfo(QStringLiteral(VELUNOR_HOST_PROGRAM)).absolutePath();
        // Links suffice for the libraries, while the program itself is copied so that its own
        // directory is the one under test.
        for (const char* library : {"libvelunor_engine.so", "libvelunor_platform.so"})
            ASSERT_TRUE(QFile::link(built + QLatin1Char('/') + QLatin1String(library), dir.file("bin/") + QLatin1String(library)));

        QDir().mkpath(dir.file("run"));
        // The XDG rules ask for a runtime directory that its owner alone can access.
        QFile::setPermissions(dir.file("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Starts from the real environment and replaces what would lead to the user's own display,
        // bus, settings and data.
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("HOME"), dir.file("home"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.file("home/config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.file("home/data"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.file("run"));
        // Removed so that the desktop session in which the tests happen to run can't influence the
        // program.
        environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }

    // Closes the panel's connection before its daemon stops, then ends the bus and the X server,
    // asking each politely first and killing it after five seconds.
    void TearDown() override
    {
        if (connection) {
            connection->unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
            QDBusConnection::disconnectFromBus(QStringLiteral("velunor-test-panel"));
            connection.reset();
        }
        for (QProcess* process : {&bus, &server}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(5000))
                    process->kill();
                process->waitForFinished(2000);
            }
        }
    }

    // A failed ASSERT in a helper leaves the helper, not the test, so the caller runs on after it.
    void startProgram(LineProcess& program, const QStringList& arguments = {})
    {
        program.process.start(dir.file("bin/velunor"), arguments);
        ASSERT_TRUE(program.process.waitForStarted());
    }

    // Reads one property from a registered item with a blocking call. Items register in two ways:
    // "/Item" from ":1.5" is read at that path on ":1.5", whereas a bus name is read at the
    // standard path /StatusNotifierItem.
    QVariant itemProperty(const TestStatusNotifierWatcher::Registration& item, const char* name)
    {
        const QString path = item.service.startsWith(QLatin1Char('/')) ? item.service : QStringLiteral("/StatusNotifierItem");
        const QString service = item.service.startsWith(QLatin1Char('/')) ? item.sender : item.service;
        QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QString::fromLatin1(name);
        const QDBusMessage reply = connection->call(get, QDBus::Block, 5000);
        return reply.arguments().value(0);
    }

    // Declared first and so destroyed last, after the processes that use paths inside it.
    TempDir dir;
    QProcess server;
    QProcess bus;
    QString display;
    QString busAddress;
    std::unique_ptr<QDBusConnection> connection;
    TestStatusNotifierWatcher watcher;
    QProcessEnvironment environment;
};

} // namespace

// Follows one status item from its registration through title changes to its menu, reading it over
// D-Bus as a panel would.
TEST_F(HostProgramTest, TheStatusItemRegistersFollowsTheTitleAndHoldsItsMenu)
{
    LineProcess program(environment);
    startProgram(program);
    ASSERT_TRUE(program.waitForLine("shown")) << program.lines.join('\n').toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.registrations.empty(); }, kProgramWaitMs))
        << "no status item registered; stderr: " << program.process.readAllStandardError().toStdString();
    ASSERT_EQ(watcher.registrations.size(), 1u);
    const TestStatusNotifierWatcher::Registration item = watcher.registrations.front();

    // Before App sends a title, the tooltip carries the program's name.
    EXPECT_EQ(toolTipTitle(itemProperty(item, "ToolTip")), "Velunor");
    program.send(R"(call com.quillmark.velunor/menubar updateTitle {"text": "Asr · 12m"})");
    ASSERT_TRUE(program.waitForLine("reply updateTitle ok null"));
    EXPECT_EQ(toolTipTitle(itemProperty(item, "ToolTip")), "Asr · 12m");
    program.send(R"(call com.quillmark.velunor/menubar updateTitle {"text": "12m", "progress": 0.25})");
    // The same reply was already printed for the first title, so this one is the second
    // occurrence.
    ASSERT_TRUE(program.waitForLine("reply updateTitle ok null", 2));
    EXPECT_EQ(toolTipTitle(itemProperty(item, "ToolTip")), "12m");
    // A number in place of the string must be refused, and the tooltip must keep the last good
    // title.
    program.send(R"(call com.quillmark.velunor/menubar updateTitle {"text": 12})");
    ASSERT_TRUE(program.waitForLine("reply updateTitle error bad_args expected {text: String}"));
    EXPECT_EQ(toolTipTitle(itemProperty(item, "ToolTip")), "12m");

    const QString menuPath = itemProperty(item, "Menu").value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
    ASSERT_FALSE(menuPath.isEmpty());
    // The menu lives on the same bus name as the item, chosen by the same rule as in itemProperty.
    const QString service = item.service.startsWith(QLatin1Char('/')) ? item.sender : item.service;
    QDBusMessage getLayout = QDBusMessage::createMethodCall(service, menuPath, QStringLiteral("com.canonical.dbusmenu"),
        QStringLiteral("GetLayout"));
    // Parent 0 is the root of the menu, depth -1 asks for all levels, and an empty list asks for
    // all properties.
    getLayout << 0 << -1 << QStringList();
    const QDBusMessage layout = connection->call(getLayout, QDBus::Block, 5000);
    ASSERT_EQ(layout.type(), QDBusMessage::ReplyMessage) << layout.errorMessage().toStdString();
    // The reply holds the layout's revision first and the layout itself second, hence value(1).
    EXPECT_EQ(menuLabels(layout.arguments().value(1).value<QDBusArgument>()),
        (QStringList{"Open Velunor", QStringLiteral("Preferences\u2026"), "-", "Quit Velunor"}));
}

// A later start must pass its request to the running copy and exit cleanly, leaving a single
// status item.
TEST_F(HostProgramTest, ASecondCopyHandsOverAndEndsBeforeMakingAWindowOrAStatusItem)
{
    LineProcess first(environment);
    startProgram(first);
    ASSERT_TRUE(first.waitForLine("shown"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.registrations.size() == 1; }, kProgramWaitMs));

    // Closed, the first copy lives on in the status area.
    first.send("close");
    ASSERT_TRUE(first.waitForLine("hidden"));
    ASSERT_TRUE(first.waitForLine("event windowClosed"));

    LineProcess second(environment);
    startProgram(second, {QStringLiteral("--from-a-link")});
    // The second copy must end by itself; the test doesn't stop it before checking how it ended.
    ASSERT_TRUE(second.process.waitForFinished(kProgramWaitMs));
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);
    // The second copy never loaded App: no window was built and nothing was said.
    EXPECT_TRUE(second.lines.isEmpty()) << second.lines.join('\n').toStdString();

    // The first copy shows its window again; still one status item.
    EXPECT_TRUE(first.waitForLine("shown", 2));
    // Lets a registration that is already queued arrive before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(watcher.registrations.size(), 1u);
    EXPECT_EQ(first.process.state(), QProcess::Running);
}

// The first copy's window is closed beforehand, so wrongly bringing it back would print another
// "shown" and break the final count.
TEST_F(HostProgramTest, ThePhoneLayoutIsAskedForWithoutBringingTheDesktopWindowBack)
{
    LineProcess first(environment);
    startProgram(first);
    ASSERT_TRUE(first.waitForLine("shown"));
    first.send("close");
    ASSERT_TRUE(first.waitForLine("hidden"));

    struct Case {
        QStringList arguments;
        QString event;
    };
    // Lines are compared whole, so the event without a route can't satisfy the wait for the one
    // that carries it.
    const Case cases[] = {
        {{QStringLiteral("--phone")}, QStringLiteral("event openPhoneShell")},
        {{QStringLiteral("--phone"), QStringLiteral("--route=tasbih")}, QStringLiteral(R"(event openPhoneShell {"route": "tasbih"})")},
    };
    for (const Case& c : cases) {
        LineProcess second(environment);
        QElapsedTimer took;
        // Runs from before the launch, so the limit of one second covers the second copy's whole
        // life, process start included.
        took.start();
        startProgram(second, c.arguments);
        ASSERT_TRUE(second.process.waitForFinished(kProgramWaitMs));
        EXPECT_LT(took.elapsed(), 1000) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(second.process.exitCode(), 0);
        EXPECT_TRUE(first.waitForLine(c.event)) << first.lines.join('\n').toStdString();
    }
    // The desktop window stayed where the user put it.
    EXPECT_EQ(first.lines.count(QStringLiteral("shown")), 1);
}

// Here no other copy is running, so the first start has to act on the argument itself, and it must
// keep running with its window hidden.
TEST_F(HostProgramTest, AFirstStartWithThePhoneLayoutKeepsTheDesktopWindowOutOfSight)
{
    LineProcess program(environment);
    startProgram(program, {QStringLiteral("--phone")});
    ASSERT_TRUE(program.waitForLine("event openPhoneShell")) << program.lines.join('\n').toStdString();
    ASSERT_TRUE(program.waitForLine("hidden")) << program.lines.join('\n').toStdString();
    EXPECT_EQ(program.process.state(), QProcess::Running);
}

// Which copy wins depends on timing, so the race is run three times and either result is accepted.
TEST_F(HostProgramTest, TwoCopiesStartedTogetherRunOnce)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The watcher outlives the rounds and still lists the previous winner's item.
        watcher.registrations.clear();
        LineProcess a(environment);
        LineProcess b(environment);
        startProgram(a);
        startProgram(b, {QStringLiteral("--from-a-link")});
        // One of the two hands over and ends well; the other runs with one status item.
        ASSERT_TRUE(QTest::qWaitFor([&] { return a.process.state() == QProcess::NotRunning || b.process.state() == QProcess::NotRunning; },
            kProgramWaitMs));
        // References keep the checks below independent of which copy gave way; comparing addresses
        // picks the other one.
        LineProcess& ended = a.process.state() == QProcess::NotRunning ? a : b;
        LineProcess& running = &ended == &a ? b : a;
        EXPECT_EQ(ended.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(ended.process.exitCode(), 0) << ended.process.readAllStandardError().toStdString();
        ASSERT_TRUE(running.waitForLine("shown")) << running.process.readAllStandardError().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.registrations.empty(); }, kProgramWaitMs));
        // Gives a second, unwanted status item time to register before the count.
        QTest::qWait(300);
        EXPECT_EQ(watcher.registrations.size(), 1u);
        EXPECT_EQ(running.process.state(), QProcess::Running);
        // The winner must be gone before the next round, or both new copies would hand over to it.
        running.process.terminate();
        ASSERT_TRUE(running.process.waitForFinished(5000));
    }
}

// Sends times through the host's channel and expects both widgets to change without being
// restarted.
TEST_F(HostProgramTest, APublishedScheduleReachesTheWidgetProgramWithinASecond)
{
    LineProcess host(environment);
    startProgram(host);
    ASSERT_TRUE(host.waitForLine("shown"));

    // Copying the host's environment puts both programs on the same bus and the same data
    // directories. The locale is fixed because the test compares printed text.
    QProcessEnvironment widgetEnvironment = environment;
    widgetEnvironment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_GB.UTF-8"));
    LineProcess widgets(widgetEnvironment);
    widgets.process.start(QStringLiteral(VELUNOR_WIDGETS_PROGRAM),
        {QStringLiteral("--widgets=next-prayer:small,day-ring"), QStringLiteral("--report")});
    ASSERT_TRUE(widgets.process.waitForStarted());
    // Nothing stored yet: both widgets show their empty state.
    ASSERT_TRUE(widgets.waitForLine(QStringLiteral("VelunorNextPrayerWidget small: Velunor. Open Velunor to load today’s times")))
        << widgets.lines.join('\n').toStdString() << widgets.process.readAllStandardError().toStdString();
    ASSERT_TRUE(widgets.waitForLine(QStringLiteral("VelunorDayRingWidget small: —")));

    // Today's times as the app's Today view model publishes them on the widget-data channel.
    const QDateTime now = QDateTime::currentDateTime();
    // Taken from the same reading as now, so the date and the time can't fall on different sides
    // of midnight.
    const QDate today = now.date();
    const std::pair<const char*, QTime> times[] = {{"Fajr", QTime(4, 42)}, {"Dhuhr", QTime(12, 1)}, {"Asr", QTime(15, 16)},
        {"Maghrib", QTime(18, 2)}, {"Isha", QTime(19, 11)}};
    QJsonObject published;
    // The answer when all of today's times have passed: tomorrow's Fajr.
    QString nextName = QStringLiteral("Fajr");
    QDateTime nextTime(today.addDays(1), QTime(4, 42));
    // Walks from Isha back to Fajr, and each time still ahead replaces the one before, so the
    // earliest remains. At 13:00, Isha, Maghrib and Asr are ahead, and Asr at 15:16 is left. A
    // time equal to now counts as passed.
    for (auto it = std::rbegin(times); it != std::rend(times); ++it) {
        const QDateTime at(today, it->second);
        published.insert(QString::fromLatin1(it->first).toLower() + QStringLiteral("_time_raw"),
            at.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")));
        if (at > now) {
            nextName = QString::fromLatin1(it->first);
            nextTime = at;
        }
    }
    // Dhuhr can be next only if it is still ahead today, so today's weekday is the right one to
    // test.
    if (nextName == QLatin1String("Dhuhr") && today.dayOfWeek() == Qt::Friday)
        nextName = QStringLiteral("Jummah");
    // Published but kept out of the table above, since sunrise is never the next prayer.
    published.insert(QStringLiteral("sunrise_time_raw"), QDateTime(today, QTime(5, 58)).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")));
    published.insert(QStringLiteral("user_city"), QStringLiteral("London"));
    // The app's 24-hour choice, as its clock publishes it: the widgets show times in it.
    published.insert(QStringLiteral("time_format_24h"), QStringLiteral("1"));
    // Compact JSON has no line breaks, which would otherwise cut the command into several lines.
    host.send("call com.quillmark.velunor/widget_data save " + QJsonDocument(published).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(host.waitForLine(QStringLiteral("reply save ok null"))) << host.lines.join('\n').toStdString();

    // The host's reload signal reaches the widget program, which reads the store again.
    const QString expected = QStringLiteral("Next prayer %1 at %2").arg(nextName, nextTime.toString(QStringLiteral("HH:mm")));
    // Both widgets must print the new text within the same second; the wait runs the event loop so
    // that their output is read meanwhile.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return widgets.lines.contains(QStringLiteral("VelunorNextPrayerWidget small: ") + expected)
                && widgets.lines.contains(QStringLiteral("VelunorDayRingWidget small: ") + expected);
        },
        1000))
        << widgets.lines.join('\n').toStdString();
}
