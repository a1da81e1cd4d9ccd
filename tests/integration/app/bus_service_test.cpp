// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/integration/finished_process.h"
#include "support/integration/private_bus.h"
#include "support/integration/spawned_process.h"
#include "support/program_home.h"

namespace lumeto::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAreArray;

// The bus name, the object path and the interface are what every call below is addressed with. The
// interface differs from the bus name by its trailing digit, so the two can't be swapped.
const QString service = QStringLiteral("org.lumeto.Lumeto");
const QString path = QStringLiteral("/org/lumeto/Lumeto");
const QString interface = QStringLiteral("org.lumeto.Lumeto1");
const QString invalidArgument = QStringLiteral("org.lumeto.Lumeto1.Error.InvalidArgument");

// The milliseconds survive as a fraction, while the times Lumeto reports are compared in whole
// seconds. Comparisons between the two need some tolerance.
double nowSeconds() {
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// The offset in the text is applied, so two spellings of one instant compare equal:
// 2030-01-01T02:00:00+02:00 and 2030-01-01T00:00:00+00:00 give the same number.
double secondsOf(const QString& iso) {
    return static_cast<double>(QDateTime::fromString(iso, Qt::ISODate).toSecsSinceEpoch());
}

// ISO text `seconds` from now, written with a +02:00 offset (Lumeto itself runs in UTC here,
// so the offset has to be honoured to land on the same instant).
QString isoFromNow(double seconds) {
    // The cast drops the fraction, which the ISO text could not carry anyway. At 10:00:00 UTC,
    // 3600 seconds ahead is written as 13:00:00+02:00, which is 11:00:00 UTC.
    const auto at = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(nowSeconds() + seconds))
                        .toOffsetFromUtc(7200);
    return at.toString(Qt::ISODate);
}

// Text that is not a JSON object gives an empty object, so a bad line shows up as missing keys and
// empty values in the checks that follow.
QJsonObject jsonOf(const std::string& line) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
}

// `lumeto --headless` on a private session bus and a private system bus, with its own config
// and runtime folders, and the commands run against it.
class LumetoOnTheBus : public ::testing::Test {
  protected:
    // The engine goes first, while its two buses and its home folder still exist. Doing it here
    // keeps that order even if the members are rearranged.
    ~LumetoOnTheBus() override { program_.reset(); }

    std::map<std::string, std::string> environment() const {
        std::map<std::string, std::string> environment = home_.environment();
        // merge() keeps a key that is already in the map, so a variable set by the program home
        // wins over one listed here. The fixed time zone matters to the tests: "tomorrow" is
        // expected to begin at midnight UTC and the statistics to use UTC dates.
        environment.merge(std::map<std::string, std::string>{
            {"DBUS_SESSION_BUS_ADDRESS", sessionBus_.address()},
            {"DBUS_SYSTEM_BUS_ADDRESS", systemBus_.address()},
            {"XDG_SESSION_TYPE", "x11"},
            {"LANG", "en_US.UTF-8"},
            {"TZ", "UTC"},
        });
        return environment;
    }
    static std::vector<std::string> unset() {
        // These would leak in from the session running the tests. Without a display the engine has
        // no X server to use, which the property test expects, and LC_ALL or LC_TIME would
        // override the LANG set above.
        return {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_ID", "LC_ALL", "LC_TIME"};
    }
    SpawnedProcess::Options options() const {
        SpawnedProcess::Options options;
        // linesThrough() and the follow test read the process's standard output, which requires it
        // to be captured.
        options.captureStdout = true;
        options.environment = environment();
        options.unsetEnvironment = unset();
        return options;
    }

    // Starts the engine and waits for its name on the bus and its first check.
    void start() {
        // The new process is launched before the old handle is replaced. A test that starts the
        // engine a second time has to stop the first one beforehand, because a second engine for
        // the same user refuses to run.
        program_ = std::make_unique<SpawnedProcess>(
            std::vector<std::string>{LUMETO_PROGRAM, "--headless"}, options());
        ASSERT_TRUE(sessionBus_.waitForService(service, 30'000)) << "no org.lumeto.Lumeto";
        // Owning the bus name does not yet mean that the first check has run. Waiting for this
        // line also consumes the output up to it, so later searches begin after it.
        ASSERT_FALSE(linesThrough("[INFO] Lumeto: User is").empty());
    }

    FinishedProcess lumeto(const std::vector<std::string>& arguments) const {
        std::vector<std::string> argv{LUMETO_PROGRAM};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // The command gets the same buses and folders as the engine, so it finds that engine and
        // no other. An empty argument list makes this a plain launch of the program.
        return runToEnd(argv, environment(), unset());
    }

    QDBusMessage call(const QString& method, const QVariantList& arguments = {}) const {
        auto message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        // The call blocks for up to 30 seconds and hands back whatever came, a reply or an error,
        // so callers have to look at the type before using the arguments.
        return sessionBus_.connection().call(message, QDBus::Block, 30'000);
    }

    QVariantMap properties() const {
        auto message = QDBusMessage::createMethodCall(
            service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("GetAll"));
        message.setArguments({interface});
        const QDBusMessage reply = sessionBus_.connection().call(message, QDBus::Block, 30'000);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            // A fatal assertion can't be used in a function that returns a value, so the failure
            // is recorded and an empty map returned, which the callers' comparisons then run on.
            ADD_FAILURE() << "GetAll: " << reply.errorMessage().toStdString();
            return {};
        }
        // value(0) gives an invalid variant when the reply has no arguments, where indexing would
        // be out of range. The cast unpacks the D-Bus dictionary into a map.
        return qdbus_cast<QVariantMap>(reply.arguments().value(0));
    }

    // The engine's output lines until one starts with `last` (included); empty when none came.
    std::vector<std::string> linesThrough(const std::string& last) {
        std::vector<std::string> lines;
        for (;;) {
            // The 30 seconds apply to each line and not to the whole search, so an engine that
            // keeps printing other lines keeps the loop going.
            std::string line = program_->readStdoutLine(30'000);
            if (line.empty()) {
                // The lines read so far are dropped, so that an empty result can only mean that
                // the wanted line did not come.
                return {};
            }
            lines.push_back(line);
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. "[INFO] Lumeto: Paused until " therefore matches whatever time follows it.
            if (line.rfind(last, 0) == 0) {
                return lines;
            }
        }
    }

    // The home and the buses are declared before the process that runs on them, because
    // environment() reads their folders and addresses at launch.
    ProgramHome home_{"lumeto-bus"};
    PrivateBus sessionBus_;
    PrivateBus systemBus_;
    std::unique_ptr<SpawnedProcess> program_;
};

TEST_F(LumetoOnTheBus, PropertiesNameTheStateAndThePathsChosenAtStart) {
    start();
    const QVariantMap all = properties();
    EXPECT_THAT(all.keys(), UnorderedElementsAreArray(
                                {QStringLiteral("Enabled"), QStringLiteral("State"),
                                 QStringLiteral("PausedUntil"), QStringLiteral("IdleSeconds"),
                                 QStringLiteral("LastNudge"), QStringLiteral("InputBackend"),
                                 QStringLiteral("IdleSource"), QStringLiteral("SleepInhibitor"),
                                 QStringLiteral("CheckInterval"), QStringLiteral("KeepDisplayOn"),
                                 QStringLiteral("Version"), QStringLiteral("StatusText")}));
    EXPECT_EQ(all.value("Enabled"), QVariant(true));
    EXPECT_EQ(all.value("State"), QVariant(QStringLiteral("active")));
    EXPECT_EQ(all.value("StatusText"), QVariant(QStringLiteral("Active")));
    EXPECT_EQ(all.value("PausedUntil"), QVariant(QString()));
    EXPECT_EQ(all.value("LastNudge"), QVariant(QString()));
    EXPECT_EQ(all.value("IdleSeconds").typeId(), QMetaType::Double);
    EXPECT_EQ(all.value("CheckInterval"), QVariant(60.0));
    EXPECT_EQ(all.value("KeepDisplayOn"), QVariant(false));
    // The same names as the start-up lines give them.
    EXPECT_EQ(all.value("InputBackend"), QVariant(QStringLiteral("none (no X server with XTest)")));
    EXPECT_EQ(all.value("IdleSource"), QVariant(QStringLiteral("none (idle time reads 0)")));
    EXPECT_EQ(all.value("SleepInhibitor"),
              QVariant(QStringLiteral("none (the keep-awake process stands in)")));
    EXPECT_EQ(all.value("Version"), QVariant(QStringLiteral(LUMETO_VERSION)));
}

TEST_F(LumetoOnTheBus, MethodsTakeThePanelsPathsOrRefuseWithANamedErrorAndChangeNothing) {
    struct Case {
        const char* label;
        std::optional<std::pair<QString, QVariantList>> before;  // brings about the start state
        QString method;
        QVariantList arguments;
        QString state;                    // after; the start state when refused
        std::optional<double> pausedFor;  // seconds from now the pause should end at
        std::string logLine;              // the line the change ends with; empty when refused
        QString error{};                  // the D-Bus error name when refused
        std::string errorText{};
    };
    const auto pause60 = std::make_pair(QStringLiteral("Pause"), QVariantList{60u});
    const auto off = std::make_pair(QStringLiteral("SetEnabled"), QVariantList{false});
    const std::string pausedLine = "[INFO] Lumeto: Paused until ";
    const std::string started = "[INFO] Lumeto: Background monitoring started";
    const std::string stopped = "[INFO] Lumeto: Background monitoring stopped";
    const std::string range = "Pause needs between 1 second and 7 days.";
    const std::vector<Case> cases = {
        {"pause 15 min", {}, "Pause", {900u}, "paused", 900.0, pausedLine},
        {"pause 7 days", {}, "Pause", {604800u}, "paused", 604800.0, pausedLine},
        {"pause replaces a pause", pause60, "Pause", {7200u}, "paused", 7200.0, pausedLine},
        {"pause 0 s", {}, "Pause", {0u}, "active", {}, {}, invalidArgument, range},
        {"pause 7 days + 1 s", {}, "Pause", {604801u}, "active", {}, {}, invalidArgument, range},
        {"pause until in an hour, other offset",
         {},
         "PauseUntil",
         {isoFromNow(3600)},
         "paused",
         {},
         pausedLine},
        {"pause until in the past",
         {},
         "PauseUntil",
         {QStringLiteral("2020-01-01T09:00:00Z")},
         "active",
         {},
         {},
         invalidArgument,
         "in the past"},
        {"pause until past 7 days",
         {},
         "PauseUntil",
         {isoFromNow(8 * 86400)},
         "active",
         {},
         {},
         invalidArgument,
         range},
        {"pause until unparsable",
         {},
         "PauseUntil",
         {QStringLiteral("half past five")},
         "active",
         {},
         {},
         invalidArgument,
         "not an ISO 8601 date and time"},
        {"pause until a date alone",
         {},
         "PauseUntil",
         {QStringLiteral("2030-01-01")},
         "active",
         {},
         {},
         invalidArgument,
         "not an ISO 8601 date and time"},
        {"refused while paused keeps the pause",
         pause60,
         "Pause",
         {0u},
         "paused",
         {},
         {},
         invalidArgument,
         range},
        {"pause until tomorrow", {}, "PauseUntilTomorrow", {}, "paused", {}, pausedLine},
        {"switch off", {}, "SetEnabled", {false}, "off", {}, stopped},
        {"switch off ends a pause", pause60, "SetEnabled", {false}, "off", {}, stopped},
        {"switch on", off, "SetEnabled", {true}, "active", {}, started},
        {"resume a pause", pause60, "Resume", {}, "active", {}, started},
        {"resume when off", off, "Resume", {}, "active", {}, started},
        {"show the panel headless",
         {},
         "ShowPanel",
         {},
         "active",
         {},
         {},
         QStringLiteral("org.lumeto.Lumeto1.Error.NoPanel"),
         "no panel"},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(call("SetEnabled", {true}).type(), QDBusMessage::ReplyMessage);
        ASSERT_FALSE(linesThrough(started).empty());
        if (c.before) {
            ASSERT_EQ(call(c.before->first, c.before->second).type(), QDBusMessage::ReplyMessage);
        }
        QVariantMap before = properties();
        before.remove("IdleSeconds");

        const double callStart = nowSeconds();
        const QDBusMessage reply = call(c.method, c.arguments);
        const double callEnd = nowSeconds();
        QVariantMap after = properties();
        after.remove("IdleSeconds");

        if (!c.error.isEmpty()) {
            ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage);
            EXPECT_EQ(reply.errorName(), c.error);
            EXPECT_THAT(reply.errorMessage().toStdString(), HasSubstr(c.errorText));
            EXPECT_EQ(after, before) << "a refused call changed something";
            continue;
        }
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        EXPECT_EQ(after.value("State").toString(), c.state);
        EXPECT_EQ(after.value("Enabled").toBool(), c.state == "active");
        // The panel's line for the state, written by the running Lumeto.
        const QString statusText = after.value("StatusText").toString();
        EXPECT_TRUE(c.state == "paused" ? statusText.startsWith("Paused until ")
                                        : statusText == (c.state == "off" ? "Off" : "Active"))
            << statusText.toStdString();
        const QString pausedUntil = after.value("PausedUntil").toString();
        EXPECT_EQ(pausedUntil.isEmpty(), c.state != "paused") << pausedUntil.toStdString();
        if (c.pausedFor) {
            EXPECT_GE(secondsOf(pausedUntil), std::floor(callStart + *c.pausedFor) - 1.0);
            EXPECT_LE(secondsOf(pausedUntil), callEnd + *c.pausedFor + 1.0);
        }
        if (c.method == "PauseUntil") {
            // The instant asked for, whenever the call came (the text was written before the
            // run began), read in its own offset.
            EXPECT_EQ(secondsOf(pausedUntil), secondsOf(c.arguments.value(0).toString()))
                << pausedUntil.toStdString();
        }
        if (c.method == "PauseUntilTomorrow") {
            EXPECT_TRUE(pausedUntil.endsWith("T00:00:00+00:00")) << pausedUntil.toStdString();
            EXPECT_GT(secondsOf(pausedUntil), callStart);
        }
        EXPECT_FALSE(linesThrough(c.logLine).empty()) << "no line " << c.logLine;
    }
}

TEST_F(LumetoOnTheBus, StatisticsUseTheStoredNamesWithOneEntryPerDay) {
    start();
    const QDBusMessage reply = call("GetStatistics");
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    // The signature is a dictionary from strings to variants, so each value carries its own type,
    // and those types are checked one by one below.
    EXPECT_EQ(reply.signature(), QStringLiteral("a{sv}"));
    const auto statistics = qdbus_cast<QVariantMap>(reply.arguments().value(0));
    EXPECT_THAT(
        statistics.keys(),
        UnorderedElementsAreArray({QStringLiteral("coveredSeconds"), QStringLiteral("awaySaves"),
                                   QStringLiteral("nudges"), QStringLiteral("days")}));
    EXPECT_EQ(statistics.value("coveredSeconds").typeId(), QMetaType::Double);
    // The counts travel as 64-bit integers and the covered time as a double. Clients unpack by
    // these types, so a change of type matters even if the numbers stay the same.
    EXPECT_EQ(statistics.value("awaySaves").typeId(), QMetaType::LongLong);
    EXPECT_EQ(statistics.value("nudges").typeId(), QMetaType::LongLong);

    // The cast of the outer map does not unpack this nested array, which stays a D-Bus argument
    // and has to be read by hand.
    const auto days = statistics.value("days").value<QDBusArgument>();
    EXPECT_EQ(days.currentSignature(), QStringLiteral("aa{sv}"));
    std::vector<QString> dates;
    days.beginArray();
    while (!days.atEnd()) {
        QVariantMap day;
        // Reading a day also moves the argument on to the next one, which is what ends the loop.
        days >> day;
        EXPECT_THAT(day.keys(), UnorderedElementsAreArray(
                                    {QStringLiteral("date"), QStringLiteral("coveredSeconds"),
                                     QStringLiteral("awaySaves"), QStringLiteral("nudges")}));
        dates.push_back(day.value("date").toString());
    }
    days.endArray();
    // A fatal check, because front() and back() below are undefined on an empty vector.
    ASSERT_EQ(dates.size(), 7u);
    EXPECT_EQ(dates.back(), QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate));
    // The days run from the oldest to today, both ends included, so seven entries reach back six
    // days: on the 7th the first entry is the 1st.
    EXPECT_EQ(dates.front(),
              QDateTime::currentDateTimeUtc().date().addDays(-6).toString(Qt::ISODate));
}

// start() is not called, so nobody owns the name on the private bus. Each command has to notice
// this and use an exit status of its own, apart from the 1 and 2 that refusals and wrong usage
// give.
TEST_F(LumetoOnTheBus, CommandsWithoutARunningLumetoSaySoWithExitStatusThree) {
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{"status"},
                                               {"status", "--json"},
                                               {"on"},
                                               {"off"},
                                               {"toggle"},
                                               {"pause", "15m"},
                                               {"pause", "--until", "tomorrow"},
                                               {"resume"},
                                               {"stats"},
                                               {"show"}}) {
        SCOPED_TRACE(arguments.front());
        const FinishedProcess run = lumeto(arguments);
        EXPECT_EQ(run.exitStatus, 3);
        // The message is compared in full and belongs on standard error, so that standard output
        // stays empty even when JSON was asked for.
        EXPECT_EQ(run.err, "Lumeto is not running. Start it with `lumeto`.\n");
        EXPECT_THAT(run.out, IsEmpty());
    }
}

// The cases form one sequence on one engine, and each starts from the state the one before it
// left. After "off", the first toggle gives Active and the second Off, so moving a line can change
// what the next ones should print.
TEST_F(LumetoOnTheBus, CommandsAnswerInThePanelsWordsWithTheirExitStatuses) {
    struct Case {
        std::vector<std::string> arguments;
        // 0 means done, 1 that a well-formed request was refused, and 2 that the command line
        // itself was wrong. "0s" is a duration but out of range and gives 1, while "15" has no
        // unit and gives 2.
        int exitStatus;
        std::string out;  // the start of standard output
        std::string err;  // a part of standard error
    };
    const std::vector<Case> cases = {
        {{"status"}, 0, "Active\n", ""},
        {{"pause", "15m"}, 0, "Paused until ", ""},
        {{"status"}, 0, "Paused until ", ""},
        {{"pause", "2h30m"}, 0, "Paused until ", ""},
        {{"resume"}, 0, "Active\n", ""},
        {{"off"}, 0, "Off\n", ""},
        {{"toggle"}, 0, "Active\n", ""},
        {{"toggle"}, 0, "Off\n", ""},
        {{"on"}, 0, "Active\n", ""},
        {{"pause", "--until", "tomorrow"}, 0, "Paused until tomorrow\n", ""},
        {{"pause", "--until", "23:59"}, 0, "Paused until ", ""},
        {{"resume"}, 0, "Active\n", ""},
        {{"stats"}, 0, "Last 7 days: ", ""},
        {{"pause", "0s"}, 1, "", "Pause needs between 1 second and 7 days."},
        {{"pause", "200h"}, 1, "", "Pause needs between 1 second and 7 days."},
        {{"show"}, 1, "", "no panel"},
        {{"pause"}, 2, "", "pause takes a duration"},
        {{"pause", "15"}, 2, "", "is not a duration"},
        {{"pause", "1m1h"}, 2, "", "is not a duration"},
        {{"pause", "--until", "25:00"}, 2, "", "time of day"},
        {{"status", "--verbose"}, 2, "", "does not take '--verbose'"},
        {{"on", "--json"}, 2, "", "does not take '--json'"},
        {{"snooze"}, 2, "", "unknown command 'snooze'"},
        {{"--headless"}, 1, "", "Lumeto is already running for this user"},
        // A tray launch asks the running one for its panel; the headless engine has none.
        {{}, 1, "", "no panel"},
    };
    start();
    for (const Case& c : cases) {
        std::string label;
        for (const auto& a : c.arguments) {
            label += a + " ";
        }
        SCOPED_TRACE(label);
        const FinishedProcess run = lumeto(c.arguments);
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
        // Only the beginning is compared, since times and figures vary. An expected text of ""
        // compares nothing with nothing, so such a case leaves standard output unchecked.
        EXPECT_EQ(run.out.substr(0, c.out.size()), c.out) << run.out;
        EXPECT_THAT(run.err, HasSubstr(c.err));
        if (c.exitStatus == 0) {
            // Every text contains the empty string, so the check above passes for any output when
            // no error is expected. Success therefore needs this separate check that nothing was
            // written.
            EXPECT_THAT(run.err, IsEmpty());
        }
    }
}

TEST_F(LumetoOnTheBus, JsonOutputKeepsItsKeys) {
    start();
    const FinishedProcess status = lumeto({"status", "--json"});
    ASSERT_EQ(status.exitStatus, 0) << status.err;
    const QJsonObject object = jsonOf(status.out);
    // The keys are what scripts rely on, so the whole set is pinned. Besides the bus properties
    // under lower-case names there are "text" and "class", which exist only in this output.
    EXPECT_THAT(object.keys(), UnorderedElementsAreArray(QStringList{
                                   "text", "class", "state", "enabled", "pausedUntil", "lastNudge",
                                   "idleSeconds", "checkInterval", "keepDisplayOn", "inputBackend",
                                   "idleSource", "sleepInhibitor", "version"}));
    EXPECT_EQ(object.value("text").toString(), "Active");
    EXPECT_EQ(object.value("class").toString(), "active");
    EXPECT_EQ(object.value("state").toString(), "active");
    EXPECT_TRUE(object.value("enabled").toBool());
    // A missing key would be undefined and not null, so this also proves that the key is written
    // when there is no pause.
    EXPECT_TRUE(object.value("pausedUntil").isNull());
    EXPECT_TRUE(object.value("lastNudge").isNull());
    EXPECT_EQ(object.value("checkInterval").toDouble(), 60.0);

    ASSERT_EQ(lumeto({"pause", "1h"}).exitStatus, 0);
    const QJsonObject paused = jsonOf(lumeto({"status", "--json"}).out);
    EXPECT_EQ(paused.value("state").toString(), "paused");
    EXPECT_FALSE(paused.value("enabled").toBool());
    EXPECT_TRUE(paused.value("pausedUntil").isString());

    const FinishedProcess stats = lumeto({"stats", "--json"});
    ASSERT_EQ(stats.exitStatus, 0) << stats.err;
    const QJsonObject figures = jsonOf(stats.out);
    EXPECT_THAT(figures.keys(), UnorderedElementsAreArray(
                                    QStringList{"coveredSeconds", "awaySaves", "nudges", "days"}));
    const auto days = figures.value("days").toArray();
    // Fatal, because the first element is taken next and an empty array has none.
    ASSERT_EQ(days.size(), 7);
    EXPECT_THAT(
        days.first().toObject().keys(),
        UnorderedElementsAreArray(QStringList{"date", "coveredSeconds", "awaySaves", "nudges"}));
}

TEST_F(LumetoOnTheBus, FollowPrintsALineAtEveryChangeAndWhenLumetoGoes) {
    start();
    SpawnedProcess follow({LUMETO_PROGRAM, "status", "--json", "--follow"}, options());
    // Lines until one is in `state`; an empty object when none came.
    const auto untilState = [&](const QString& state) {
        for (;;) {
            const std::string line = follow.readStdoutLine(30'000);
            if (line.empty()) {
                return QJsonObject();
            }
            const QJsonObject object = jsonOf(line);
            if (object.value("state").toString() == state) {
                return object;
            }
        }
    };
    EXPECT_EQ(untilState("active").value("text").toString(), "Active");
    // A command is the executable alone: neither Qt, nor the program's core, nor ICU.
    std::ifstream maps("/proc/" + std::to_string(follow.pid()) + "/maps");
    const std::string mapped{std::istreambuf_iterator<char>(maps), {}};
    EXPECT_THAT(mapped, HasSubstr("libsystemd"));
    for (const char* library : {"libQt6", "liblumeto-core", "libicu"}) {
        EXPECT_THAT(mapped, Not(HasSubstr(library)));
    }

    ASSERT_EQ(call("Pause", {600u}).type(), QDBusMessage::ReplyMessage);
    const QJsonObject paused = untilState("paused");
    EXPECT_TRUE(paused.value("pausedUntil").isString());
    EXPECT_THAT(paused.value("text").toString().toStdString(), HasSubstr("Paused until "));

    ASSERT_EQ(call("SetEnabled", {false}).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(untilState("off").value("pausedUntil").isNull());

    program_->stop(SIGTERM);
    EXPECT_EQ(untilState("not-running").value("text").toString(), "Not running");
    EXPECT_TRUE(follow.isRunning()) << "--follow waits for the next Lumeto";

    // A new Lumeto: the follower picks it up.
    start();
    EXPECT_EQ(untilState("active").value("class").toString(), "active");
}

TEST_F(LumetoOnTheBus, ASecondLaunchThatGetsNoAnswerSaysSoAndDoesNotStart) {
    // The lock is held, but nobody answers on the bus.
    const std::string lockPath = (home_.runtime() / "org.lumeto.Lumeto.lock").string();
    // Close-on-exec keeps the descriptor out of the programs launched below. An inherited copy
    // would share this lock and could keep it held after the close at the end.
    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // The non-blocking flag makes a lock that is already taken fail the test at once instead of
    // hanging it. The lock belongs to this open of the file, so a program that opens the file
    // itself runs into it.
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);

    // A plain launch takes the held lock as a sign of a running Lumeto and asks it for its panel.
    // No one owns the bus name here, so the launch has to give up after its time limit.
    const FinishedProcess tray = lumeto({});
    EXPECT_EQ(tray.exitStatus, 1);
    EXPECT_THAT(tray.err, HasSubstr("did not answer within 2 s"));
    // The launch must not have become the engine after all: the bus name still has no owner.
    EXPECT_FALSE(sessionBus_.connection().interface()->isServiceRegistered(service));

    const FinishedProcess headless = lumeto({"--headless"});
    EXPECT_EQ(headless.exitStatus, 1);
    // A headless launch has no panel to ask for, so the held lock alone makes it refuse, with the
    // same message as when an engine really runs.
    EXPECT_THAT(headless.err, HasSubstr("Lumeto is already running for this user"));
    // Closing the only descriptor of this open file also releases the lock. It has to stay open
    // until both launches have ended.
    close(fd);
}

}  // namespace
}  // namespace lumeto::testing
