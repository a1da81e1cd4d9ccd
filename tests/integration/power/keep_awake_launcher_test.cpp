// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/linux/power/logind_inhibitor.h"
#include "platform/linux/power/systemd_inhibit_launcher.h"
#include "power_test_support.h"

namespace lumeto::testing {
namespace {

using linux_platform::LogindInhibitor;
using linux_platform::SystemdInhibitLauncher;
using std::filesystem::perms;

constexpr auto executable = perms::owner_all | perms::group_read | perms::group_exec;

// Stands in for a keep-awake tool: records its process id and arguments, then either runs
// `sleep infinity` as a child of its own (as the real tools do) or ends at once.
std::string recordingTool(bool staysRunning) {
    std::string script =
        "#!/bin/sh\n"
        "{ echo \"$$\"; printf '%s\\n' \"$@\"; } > \"$0.tmp\"\n"
        "/bin/mv \"$0.tmp\" \"$0.log\"\n";
    script += staysRunning ? "/bin/sleep infinity &\nwait\n" : "exit 0\n";
    return script;
}

// The tool's shell and the sleep it started are both running. Counting members alone is not
// enough: the `mv` that wrote the record may still be on its way out when the record appears,
// before the sleep has started.
bool shellAndSleepRun(pid_t group) {
    const auto members = liveGroupMembers(group);
    return members.size() == 2 &&
           std::any_of(members.begin(), members.end(),
                       [](const ProcessInfo& member) { return member.name == "sleep"; });
}

struct Recorded {
    pid_t pid = 0;
    std::vector<std::string> arguments;
};

// What the recording tool at `tool` wrote, once it has written it.
std::optional<Recorded> waitForRecord(const std::filesystem::path& tool) {
    const auto log = tool.string() + ".log";
    if (!waitUntilWithEvents([&] { return std::filesystem::exists(log); })) {
        return std::nullopt;
    }
    std::ifstream file(log);
    Recorded recorded;
    std::string line;
    std::getline(file, line);
    recorded.pid = static_cast<pid_t>(std::stol(line));
    while (std::getline(file, line)) {
        recorded.arguments.push_back(line);
    }
    return recorded;
}

std::unique_ptr<ChildProcess> started(LaunchResult launched) {
    if (auto* error = std::get_if<std::string>(&launched)) {
        ADD_FAILURE() << "launch failed: " << *error;
        return nullptr;
    }
    return std::move(std::get<std::unique_ptr<ChildProcess>>(launched));
}

bool isZombie(pid_t pid) {
    const auto info = processInfo(pid);
    return info && info->state == 'Z';
}

// The real systemd-inhibit, talking to the logind mock on the private system bus. (As root it
// needs no authorization; a user's blocking sleep inhibitor may go through polkit.)
TEST(SystemdInhibitLauncherTest, SystemdInhibitHoldsTheInhibitorUntilItsGroupIsTerminated) {
    PrivateBus systemBus;
    DbusMock logind = startLogind(systemBus);
    SystemdInhibitLauncher launcher(
        {"PATH=/usr/bin:/bin", "DBUS_SYSTEM_BUS_ADDRESS=" + systemBus.address()});

    auto process = started(launcher.launch({"-d", "-i"}));
    ASSERT_NE(process, nullptr);
    ASSERT_TRUE(waitUntilWithEvents([&] { return logindInhibitors(systemBus).size() == 1; }));
    const LogindEntry entry = logindInhibitors(systemBus).at(0);
    EXPECT_EQ(entry.what, "idle:sleep");
    EXPECT_EQ(entry.who, "Lumeto");
    EXPECT_EQ(entry.why, "Keeping the computer awake");
    EXPECT_EQ(entry.mode, "block");
    EXPECT_TRUE(process->isRunning());

    // It leads a process group of its own, which holds the command it wraps as well.
    const auto tools = childrenNamed("systemd-inhibit");
    ASSERT_EQ(tools.size(), 1u);
    const pid_t group = tools[0].pid;
    EXPECT_EQ(tools[0].group, group);
    ASSERT_TRUE(waitUntilWithEvents([&] { return liveGroupMembers(group).size() == 2; }));

    process->terminate();
    EXPECT_TRUE(waitUntilWithEvents([&] { return !process->isRunning(); }));
    EXPECT_TRUE(waitUntilWithEvents([&] { return liveGroupMembers(group).empty(); }));
    EXPECT_TRUE(waitUntilWithEvents([&] { return logindHoldsNothing(systemBus); }));
    // Once it has ended, its handle has reaped it.
    EXPECT_FALSE(processInfo(group).has_value());
}

TEST(SystemdInhibitLauncherTest, GnomeSessionInhibitServesWhereSystemdInhibitIsMissing) {
    TempDir dir;
    const auto tool = dir.write("gnome-session-inhibit", recordingTool(true), executable);
    SystemdInhibitLauncher launcher({"PATH=" + dir.path().string()});

    auto process = started(launcher.launch({"-d", "-i"}));
    ASSERT_NE(process, nullptr);
    const auto recorded = waitForRecord(tool);
    ASSERT_TRUE(recorded.has_value());
    EXPECT_EQ(
        recorded->arguments,
        (std::vector<std::string>{"--app-id", "org.lumeto.Lumeto", "--reason",
                                  "Keeping the computer awake", "--inhibit", "idle:suspend", "tail",
                                  "-f", "/dev/null", "--pid=" + std::to_string(::getpid())}));

    // The shell and the sleep it started share the group that terminate() signals.
    const pid_t group = recorded->pid;
    EXPECT_EQ(processInfo(group)->group, group);
    ASSERT_TRUE(waitUntilWithEvents([&] { return shellAndSleepRun(group); }));
    EXPECT_TRUE(process->isRunning());

    process->terminate();
    EXPECT_TRUE(waitUntilWithEvents([&] { return liveGroupMembers(group).empty(); }));
    EXPECT_TRUE(waitUntilWithEvents([&] { return !process->isRunning(); }));
}

TEST(SystemdInhibitLauncherTest, LaunchFailuresReturnTheirErrorText) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* file;  // put in the search path as systemd-inhibit, when set
        const char* content;
        perms permissions;
        const char* error;
    };
    const Case cases[] = {
        {"no tool installed", {"-i"}, nullptr, "", perms::none, "No such file or directory"},
        {"tool not executable",
         {"-i"},
         "systemd-inhibit",
         "#!/bin/sh\n",
         perms::owner_read,
         "No such file or directory"},
        {"tool is no program",
         {"-d"},
         "systemd-inhibit",
         "this is not a program\n",
         executable,
         "Exec format error"},
        {"unknown argument",
         {"-d", "-x"},
         "systemd-inhibit",
         "#!/bin/sh\nexit 0\n",
         executable,
         "Unknown keep-awake argument: -x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.file != nullptr) {
            dir.write(c.file, c.content, c.permissions);
        }
        SystemdInhibitLauncher launcher({"PATH=" + dir.path().string()});
        LaunchResult launched = launcher.launch(c.arguments);
        ASSERT_TRUE(std::holds_alternative<std::string>(launched));
        EXPECT_EQ(std::get<std::string>(launched), c.error);
    }
}

TEST(SystemdInhibitLauncherTest, AProcessThatEndsByItselfIsReapedAndReportedEnded) {
    TempDir dir;
    const auto tool = dir.write("systemd-inhibit", recordingTool(false), executable);
    SystemdInhibitLauncher launcher({"PATH=" + dir.path().string()});

    auto process = started(launcher.launch({"-i"}));
    ASSERT_NE(process, nullptr);
    const auto recorded = waitForRecord(tool);
    ASSERT_TRUE(recorded.has_value());
    // It is a zombie until asked about; being asked reaps it.
    ASSERT_TRUE(waitUntilWithEvents([&] { return isZombie(recorded->pid); }));
    EXPECT_FALSE(process->isRunning());
    EXPECT_FALSE(processInfo(recorded->pid).has_value());
    EXPECT_FALSE(process->isRunning());
    // Nothing to terminate any more; this signals no one.
    process->terminate();
}

TEST(SystemdInhibitLauncherTest, ADroppedHandleLeavesItsProcessRunning) {
    TempDir dir;
    const auto tool = dir.write("systemd-inhibit", recordingTool(true), executable);
    SystemdInhibitLauncher launcher({"PATH=" + dir.path().string()});

    auto process = started(launcher.launch({"-i"}));
    ASSERT_NE(process, nullptr);
    const auto recorded = waitForRecord(tool);
    ASSERT_TRUE(recorded.has_value());
    const pid_t group = recorded->pid;
    ASSERT_TRUE(waitUntilWithEvents([&] { return shellAndSleepRun(group); }));

    process.reset();
    EXPECT_TRUE(shellAndSleepRun(group));

    // Ended by someone else, it is reaped by the launcher's next launch.
    ASSERT_EQ(kill(-group, SIGTERM), 0);
    ASSERT_TRUE(waitUntilWithEvents([&] { return isZombie(group); }));
    EXPECT_TRUE(std::holds_alternative<std::string>(launcher.launch({"-x"})));
    EXPECT_FALSE(processInfo(group).has_value());
}

// What the sleep preventer does when it stops: terminate, then drop the handle at once,
// before the process has had time to end.
TEST(SystemdInhibitLauncherTest, ATerminatedProcessDroppedAtOnceIsStillReaped) {
    TempDir dir;
    const auto tool = dir.write("systemd-inhibit", recordingTool(true), executable);
    std::optional<SystemdInhibitLauncher> launcher(
        std::vector<std::string>{"PATH=" + dir.path().string()});

    auto process = started(launcher->launch({"-i"}));
    ASSERT_NE(process, nullptr);
    const auto recorded = waitForRecord(tool);
    ASSERT_TRUE(recorded.has_value());
    const pid_t group = recorded->pid;

    process->terminate();
    process.reset();
    ASSERT_TRUE(waitUntilWithEvents([&] { return liveGroupMembers(group).empty(); }));
    // Going away, the launcher reaps what it still can.
    launcher.reset();
    EXPECT_FALSE(processInfo(group).has_value());
}

TEST(SystemdInhibitLauncherTest, TerminateReachesTheGroupWhateverOurSignalSettings) {
    enum class Setting { blocked, ignored };
    for (const Setting setting : {Setting::blocked, Setting::ignored}) {
        SCOPED_TRACE(setting == Setting::blocked ? "SIGTERM blocked" : "SIGTERM ignored");
        TempDir dir;
        const auto tool = dir.write("systemd-inhibit", recordingTool(true), executable);
        SystemdInhibitLauncher launcher({"PATH=" + dir.path().string()});

        // Children inherit both a blocked signal and an ignored one.
        sigset_t term, oldMask;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        struct sigaction ignore {};
        struct sigaction oldAction {};
        ignore.sa_handler = SIG_IGN;
        if (setting == Setting::blocked) {
            pthread_sigmask(SIG_BLOCK, &term, &oldMask);
        } else {
            sigaction(SIGTERM, &ignore, &oldAction);
        }
        auto process = started(launcher.launch({"-d"}));
        if (setting == Setting::blocked) {
            pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
        } else {
            sigaction(SIGTERM, &oldAction, nullptr);
        }
        ASSERT_NE(process, nullptr);
        const auto recorded = waitForRecord(tool);
        ASSERT_TRUE(recorded.has_value());
        const pid_t group = recorded->pid;
        ASSERT_TRUE(waitUntilWithEvents([&] { return shellAndSleepRun(group); }));

        process->terminate();
        EXPECT_TRUE(waitUntilWithEvents([&] { return liveGroupMembers(group).empty(); }));
        if (!liveGroupMembers(group).empty()) {
            kill(-group, SIGKILL);
        }
        EXPECT_TRUE(waitUntilWithEvents([&] { return !process->isRunning(); }));
    }
}

TEST(SystemdInhibitLauncherTest, AChildDoesNotKeepOurLogindInhibitorAlive) {
    PrivateBus systemBus;
    DbusMock logind = startLogind(systemBus);
    LogindInhibitor inhibitor(adapterBus(systemBus));
    const AssertionResult held =
        createNow(inhibitor, AssertionType::preventUserIdleSystemSleep, "held");
    ASSERT_EQ(held.code, 0);

    TempDir dir;
    const auto tool = dir.write("systemd-inhibit", recordingTool(true), executable);
    SystemdInhibitLauncher launcher({"PATH=" + dir.path().string()});
    auto process = started(launcher.launch({"-i"}));
    ASSERT_NE(process, nullptr);
    ASSERT_TRUE(waitForRecord(tool).has_value());

    // The child runs on, and the inhibitor goes with our release.
    EXPECT_EQ(releaseNow(inhibitor, held.id), 0);
    EXPECT_TRUE(waitUntilWithEvents([&] { return logindHoldsNothing(systemBus); }));
    EXPECT_TRUE(process->isRunning());
    process->terminate();
    EXPECT_TRUE(waitUntilWithEvents([&] { return !process->isRunning(); }));
}

}  // namespace
}  // namespace lumeto::testing
