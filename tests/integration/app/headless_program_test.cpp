// SPDX-License-Identifier: MIT
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/integration/dbus_mock.h"
#include "support/integration/private_bus.h"
#include "support/integration/spawned_process.h"
#include "support/integration/wait_with_events.h"
#include "support/integration/wayland_compositor.h"
#include "support/integration/xvfb_server.h"
#include "support/mapped_libraries.h"
#include "support/program_home.h"

namespace lumeto::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// `lumeto --headless` as a user would run it, on a private X server, a private session bus and
// a private system bus holding a logind peer, with its own config and runtime folders.
class HeadlessProgram : public ::testing::Test {
  protected:
    // The mock goes up in the constructor body, when systemBus_ already exists, so each test finds
    // logind in place before it starts the program.
    HeadlessProgram() {
        DbusMock::Setup setup;
        setup.templateName = "logind";
        setup.systemBus = true;
        setup.waitForName = "org.freedesktop.login1";
        logind_ = std::make_unique<DbusMock>(systemBus_, setup);
    }
    // Ends the program while the buses and the home folder it uses are still there, whatever the
    // order of the members below. Does nothing when a test never started it.
    ~HeadlessProgram() override { program_.reset(); }

    // Returned by value, so a test can alter its copy before a start, as the Wayland and
    // second-instance tests do.
    SpawnedProcess::Options environment(bool withDisplay = true) const {
        SpawnedProcess::Options options;
        options.captureStdout = true;
        options.environment = home_.environment();
        // merge() keeps the value of a key that is already present: a variable set by home_ wins
        // over one listed here. The DISPLAY assignment further down overwrites instead.
        options.environment.merge(std::map<std::string, std::string>{
            {"DBUS_SESSION_BUS_ADDRESS", sessionBus_.address()},
            {"DBUS_SYSTEM_BUS_ADDRESS", systemBus_.address()},
            {"XDG_SESSION_TYPE", "x11"},
            {"LANG", "en_US.UTF-8"},
            {"TZ", "UTC"},
        });
        // LC_ALL and LC_TIME take precedence over LANG, so they must go for the LANG above to
        // decide the output's language and formats. WAYLAND_DISPLAY would point the program at the
        // compositor of whoever runs the tests.
        options.unsetEnvironment = {"WAYLAND_DISPLAY", "XDG_SESSION_ID", "LC_ALL", "LC_TIME"};
        if (withDisplay) {
            options.environment["DISPLAY"] = x_.display();
        } else {
            // Removed by name, not merely left out of the map, so that a DISPLAY set for the test
            // run itself doesn't reach the program.
            options.unsetEnvironment.push_back("DISPLAY");
        }
        return options;
    }

    void startProgram(bool withDisplay = true) { startProgram(environment(withDisplay)); }
    void startProgram(const SpawnedProcess::Options& options) {
        // The new process is created before the assignment ends the old one. A test that starts
        // the program twice must reset program_ in between, or the second start meets a running
        // first instance and exits with 1.
        program_ = std::make_unique<SpawnedProcess>(
            std::vector<std::string>{LUMETO_PROGRAM, "--headless"}, options);
    }

    // The file names of the shared objects the running program has mapped.
    std::set<std::string> mappedLibraries() const {
        return testing::mappedLibraries(program_->pid());
    }

    // Lines until one starts with `last` (included), or until output stops.
    std::vector<std::string> linesThrough(const std::string& last) {
        // Lines read here are used up: a second call goes on where the first one ended, which the
        // SIGTERM test relies on to see just the shutdown output.
        std::vector<std::string> lines;
        for (;;) {
            // The time limit holds for each line, not for the whole call. An empty result counts
            // as the end of output, so a blank line would end the reading too; runDoctor has its
            // own loop for that reason.
            std::string line = program_->readStdoutLine(15'000);
            if (line.empty()) {
                return lines;
            }
            lines.push_back(line);
            // rfind() from position 0 can match only at the very start, which makes this a prefix
            // test.
            if (line.rfind(last, 0) == 0) {
                return lines;
            }
        }
    }

    // The "who" of every inhibitor logind holds.
    std::vector<std::string> inhibitors() const {
        auto call =
            QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                           "org.freedesktop.login1.Manager", "ListInhibitors");
        // Blocks until the reply is there; the loop below then walks its one argument, an array of
        // structures.
        const QDBusMessage reply = systemBus_.connection().call(call);
        std::vector<std::string> who;
        const auto argument = reply.arguments().value(0).value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            QString what, by, why, mode;
            uint uid = 0, pid = 0;
            argument.beginStructure();
            // The fields must be read in the order logind sends them: what, who, why, mode, uid,
            // pid. The second one, `by`, is the name that is returned.
            argument >> what >> by >> why >> mode >> uid >> pid;
            argument.endStructure();
            who.push_back(by.toStdString());
        }
        argument.endArray();
        return who;
    }

    // Inhibitors after logind had time to see a dropped descriptor (bounded wait).
    std::vector<std::string> inhibitorsOnceSettled(std::size_t expected) const {
        std::vector<std::string> current;
        // The outcome of the wait is not checked. On a timeout `current` holds the last list seen,
        // and the caller's own expectation on it fails.
        waitUntilWithEvents(
            [&] {
                current = inhibitors();
                return current.size() == expected;
            },
            std::chrono::seconds(10));
        return current;
    }

    // Order matters: members are destroyed in reverse, so the mock in logind_ goes before the
    // systemBus_ it was made on. program_ stays null in tests that run only the doctor or a single
    // option.
    ProgramHome home_{"lumeto-headless"};
    XvfbServer x_;
    PrivateBus sessionBus_;
    PrivateBus systemBus_;
    std::unique_ptr<DbusMock> logind_;
    std::unique_ptr<SpawnedProcess> program_;
};

// Follows one whole run: the exact startup log, the inhibitor held meanwhile, then the exit
// status, the shutdown log and the released inhibitor.
TEST_F(HeadlessProgram, StartsInOrderHoldsAnInhibitorAndStopsCleanlyOnSigterm) {
    startProgram();
    // Nothing waits for logind's answer: the first check comes before it.
    const auto lines = linesThrough("[INFO] Lumeto: Sleep prevention applied: system only");
    // ElementsAre fixes the order and the number of lines, so an extra log line at startup fails
    // this too. Only the idle time varies from run to run, hence the prefix match on that one
    // line.
    EXPECT_THAT(lines, ElementsAre("[INFO] Lumeto: Idle time source: XSync IDLETIME",
                                   "[INFO] Lumeto: Input backend: XTest",
                                   "[INFO] Lumeto: Sleep inhibitor: logind",
                                   "[INFO] Lumeto: Global shortcut: X11 key grab",
                                   "[INFO] Lumeto: Background monitoring stopped",
                                   "[INFO] Lumeto: Background monitoring started",
                                   StartsWith("[INFO] Lumeto: User is active (idle: "),
                                   "System sleep assertion created successfully (ID: 1)",
                                   "Sleep prevention activated successfully (mode: systemOnly)",
                                   "[INFO] Lumeto: Sleep prevention applied: system only"));
    EXPECT_THAT(inhibitors(), ElementsAre("Lumeto"));

    const int status = program_->stop(SIGTERM);
    // WEXITSTATUS means something only after a normal exit. A program killed by the signal instead
    // of handling it stops the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Output written before the exit can still be read afterwards. The assertion has to be
    // released before monitoring reports that it stopped.
    EXPECT_THAT(linesThrough("[INFO] Lumeto: Background monitoring stopped"),
                ElementsAre("System sleep assertion released successfully",
                            "[INFO] Lumeto: Background monitoring stopped"));
    EXPECT_TRUE(inhibitorsOnceSettled(0).empty());
}

// The engine maps only what it uses: the tray's toolkit, the network stack and the updater's
// libraries stay out of a headless run, and of the session backends only those of the session
// (X11's with a display, none without one; never Wayland's or libevdev in an X11 session).
TEST_F(HeadlessProgram, MapsOnlyWhatTheSessionUses) {
    // Both lists hold the start of file names: "libX11.so" matches "libX11.so.6" but not
    // "libX11-xcb.so.1".
    struct Case {
        bool withDisplay;
        std::vector<std::string> wanted;
        std::vector<std::string> unwanted;
    };
    const std::vector<std::string> neverWanted = {
        "libQt6Gui.so",         "libQt6Widgets.so", "libQt6Network.so", "lumeto-tray.so",
        "lumeto-network.so",    "libsodium.so",     "libpugixml.so",    "lumeto-wayland.so",
        "libwayland-client.so", "lumeto-uinput.so", "libevdev.so"};
    const std::vector<Case> cases = {
        {true, {"liblumeto-core.so", "lumeto-x11.so", "libX11.so", "libXtst.so"}, {}},
        {false, {"liblumeto-core.so"}, {"lumeto-x11.so", "libX11.so", "libxcb.so"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.withDisplay ? "with a display" : "without a display");
        startProgram(c.withDisplay);
        // Called for the wait alone: the backends are logged before this line, so their libraries
        // are mapped by the time the list is read.
        linesThrough("[INFO] Lumeto: Background monitoring started");
        const std::set<std::string> libraries = mappedLibraries();
        for (const auto& wanted : c.wanted) {
            EXPECT_THAT(libraries, Contains(StartsWith(wanted))) << wanted;
        }
        // A fresh copy for each case, so that what one case adds doesn't carry over to the next.
        std::vector<std::string> unwanted = neverWanted;
        unwanted.insert(unwanted.end(), c.unwanted.begin(), c.unwanted.end());
        for (const auto& library : unwanted) {
            EXPECT_THAT(libraries, Not(Contains(StartsWith(library)))) << library;
        }
        // The next round starts the program again on the same buses and home folder, where a first
        // instance still running would make it refuse.
        program_.reset();
    }
}

// In a Wayland session (sway here) the engine takes the compositor's own idle and input
// protocols from the Wayland module, and maps nothing of X11 or libevdev.
TEST_F(HeadlessProgram, InAWaylandSessionMapsTheWaylandBackendsOnly) {
    // Without a usable sway the test is skipped, not failed; GTEST_SKIP leaves the test body at
    // once.
    if (const auto reason = HeadlessCompositor::unavailableReason(CompositorKind::Sway);
        !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    HeadlessCompositor sway(CompositorKind::Sway);
    ASSERT_TRUE(sway.isRunning()) << sway.startError();
    auto options = environment(false);
    // environment() lists this variable for removal. It has to come off that list before it is
    // set, or the options would both set and unset it.
    std::erase(options.unsetEnvironment, "WAYLAND_DISPLAY");
    options.environment["WAYLAND_DISPLAY"] = sway.socketPath();
    // Overwrites the "x11" that environment() put there; DISPLAY is already unset through its
    // `false` argument.
    options.environment["XDG_SESSION_TYPE"] = "wayland";
    options.environment["XDG_CURRENT_DESKTOP"] = "sway";
    startProgram(options);

    const auto lines = linesThrough("[INFO] Lumeto: Background monitoring started");
    // Contains, not ElementsAre: only the choice of these two backends matters here, not the rest
    // of the log or its order.
    EXPECT_THAT(lines, Contains("[INFO] Lumeto: Idle time source: Wayland idle notifications"));
    EXPECT_THAT(lines, Contains("[INFO] Lumeto: Input backend: zwlr_virtual_pointer_v1"));
    const std::set<std::string> libraries = mappedLibraries();
    for (const char* wanted : {"lumeto-wayland.so", "libwayland-client.so"}) {
        EXPECT_THAT(libraries, Contains(StartsWith(wanted))) << wanted;
    }
    for (const char* unwanted :
         {"lumeto-x11.so", "libX11.so", "libxcb.so", "lumeto-uinput.so", "libevdev.so"}) {
        EXPECT_THAT(libraries, Not(Contains(StartsWith(unwanted)))) << unwanted;
    }
}

// The default action of SIGINT would end the process by signal and fail WIFEXITED, so a pass shows
// that the program handles it and shuts down with status 0.
TEST_F(HeadlessProgram, SigintStopsItToo) {
    startProgram();
    linesThrough("[INFO] Lumeto: Background monitoring started");
    const int status = program_->stop(SIGINT);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(inhibitorsOnceSettled(0).empty());
}

TEST_F(HeadlessProgram, ASecondInstanceRefusesToStart) {
    startProgram();
    linesThrough("[INFO] Lumeto: Background monitoring started");

    // The same home folder, display and buses as the first instance, so the two really compete.
    auto options = environment();
    options.captureStdout = false;
    options.quiet = true;
    SpawnedProcess second({LUMETO_PROGRAM, "--headless"}, options);
    // No signal is sent: the second instance has to give up by itself within the time limit.
    const int status = second.waitForExit(15'000);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The first one is untouched.
    EXPECT_TRUE(program_->isRunning());
    // Exactly one entry: the first instance still holds its inhibitor, and the second has left
    // none of its own.
    EXPECT_THAT(inhibitors(), ElementsAre("Lumeto"));
}

// Only the display is missing here. The logind peer is on the system bus, which needs no display,
// so the sleep inhibitor is still found.
TEST_F(HeadlessProgram, WithoutDisplayOrDesktopServicesItStillRunsAndSaysWhy) {
    startProgram(false);
    const auto lines = linesThrough("[INFO] Lumeto: User is");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[INFO] Lumeto: Idle time source: none (idle time reads 0)");
    EXPECT_EQ(lines[1], "[INFO] Lumeto: Input backend: none (no X server with XTest)");
    EXPECT_EQ(lines[2], "[INFO] Lumeto: Sleep inhibitor: logind");
    EXPECT_EQ(lines[3],
              "[INFO] Lumeto: Global shortcut: none (bind `lumeto toggle` in the desktop's "
              "keyboard settings)");
    EXPECT_THAT(lines, ::testing::Contains(HasSubstr("[ERROR] Lumeto: No idle time source")));
    // Exact, unlike in the first test, because the idle time reads 0 without a source. It also
    // shows that the reading ended at the awaited line and not because output stopped.
    EXPECT_EQ(lines.back(), "[INFO] Lumeto: User is active (idle: 0s)");
    const int status = program_->stop(SIGTERM);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The report of `lumeto doctor`, read until its closing line; its exit status after.
struct DoctorRun {
    // Every line as read, blank ones and leading spaces included; the tests match whole lines.
    std::vector<std::string> lines;
    // The raw wait status, not the exit code: callers check WIFEXITED, then take WEXITSTATUS.
    int status = 0;
};

// Works on its own copy of the options and leaves program_ alone, so the doctor can run with or
// without a Lumeto beside it.
DoctorRun runDoctor(SpawnedProcess::Options options) {
    options.quiet = true;
    SpawnedProcess doctor({LUMETO_PROGRAM, "doctor"}, options);
    DoctorRun run;
    // The report has blank lines, and an ended program reads as blank lines too: a bounded
    // number of reads, up to the closing line.
    for (int read = 0; read < 200; ++read) {
        std::string line = doctor.readStdoutLine(60'000);
        run.lines.push_back(line);
        // Either closing line ends the loop. The first is matched by its ending, since it begins
        // with a count, as in "1 thing to look at."
        if (line.find("look at.") != std::string::npos || line == "All is well.") {
            break;
        }
    }
    run.status = doctor.waitForExit(30'000);
    return run;
}

// On an X server with XTest, the doctor's test nudge counts; with no Lumeto running it says so
// and exits 1.
TEST_F(HeadlessProgram, DoctorTestsANudgeAndReportsWhatIsMissing) {
    // program_ was never started, which accounts for the single problem in the report. The status
    // word is padded to nine columns, and detail lines are indented by the same nine spaces.
    const DoctorRun run = runDoctor(environment());
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    EXPECT_THAT(run.lines, ::testing::Contains("Why do I still show Away?"));
    EXPECT_THAT(run.lines, ::testing::Contains("PROBLEM  Monitoring"));
    EXPECT_THAT(run.lines, ::testing::Contains("         Lumeto is not running."));
    EXPECT_THAT(run.lines, ::testing::Contains("OK       Idle time"));
    EXPECT_THAT(run.lines, ::testing::Contains("OK       Nudges"));
    EXPECT_THAT(run.lines,
                ::testing::Contains("         The last pointer nudge through XTest reset the "
                                    "idle time."));
    EXPECT_THAT(run.lines, ::testing::Contains("OK       Chat apps' idle clock"));
    EXPECT_THAT(run.lines, ::testing::Contains("         logind is there for Lumeto to keep the "
                                               "computer awake."));
    EXPECT_THAT(run.lines, ::testing::Contains("1 thing to look at."));
}

// Beside a running Lumeto every row is well here: the doctor exits 0.
TEST_F(HeadlessProgram, DoctorBesideARunningLumetoFindsAllWell) {
    startProgram();
    // The doctor must not run before monitoring has started, or it could still find something to
    // report.
    linesThrough("[INFO] Lumeto: Background monitoring started");
    const DoctorRun run = runDoctor(environment());
    ASSERT_TRUE(WIFEXITED(run.status));
    // Prints the whole report on a failure, since the status alone doesn't tell which row was not
    // well.
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << ::testing::PrintToString(run.lines);
    EXPECT_THAT(run.lines, ::testing::Contains("All is well."));
}

// firstLine is only the expected beginning of the first line: "lumeto " leaves the version number
// open, and an empty string matches anything.
struct OptionCase {
    std::vector<std::string> arguments;
    int exitCode;
    std::string firstLine;
};

TEST_F(HeadlessProgram, HelpVersionAndUnknownOptions) {
    const OptionCase cases[] = {
        {{"--help"}, 0, "Usage: lumeto [--headless]"},
        {{"-h"}, 0, "Usage: lumeto [--headless]"},
        {{"--version"}, 0, "lumeto "},
        {{"--frobnicate"}, 2, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{LUMETO_PROGRAM};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        SpawnedProcess run(argv, environment());
        const std::string first = run.readStdoutLine(15'000);
        const int status = run.waitForExit(15'000);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.arguments[0];
        // For "--frobnicate" the expected beginning is empty, so rfind() gives 0 whatever was
        // read, and only the exit code 2 is tested.
        EXPECT_EQ(first.rfind(c.firstLine, 0), 0u) << first;
    }
}

}  // namespace
}  // namespace lumeto::testing
