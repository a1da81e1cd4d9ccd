// SPDX-License-Identifier: MIT
#include "platform/linux/apps/app_process_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/fake_proc.h"
#include "support/temp_tree.h"

namespace lumeto::testing {
namespace {

using linux_platform::applicationIdFromUnitName;
using linux_platform::applicationIdsFromCgroups;
using linux_platform::ProcessInfo;
using linux_platform::scanProcesses;
using Ids = std::vector<std::string>;
using namespace std::string_literals;

TEST(UnitNames, CarryTheApplicationId) {
    struct Case {
        const char* unit;
        std::optional<std::string> id;
    };
    const Case cases[] = {
        {R"(app-gnome-teams\x2dfor\x2dlinux-12345.scope)", "teams-for-linux"},
        {"app-flatpak-com.github.IsmaelMartinez.teams_for_linux-98765.scope",
         "com.github.IsmaelMartinez.teams_for_linux"},
        {R"(app-teams\x2dfor\x2dlinux-3.scope)", "teams-for-linux"},
        {"app-gnome-teams-for-linux-42.scope", "teams-for-linux"},  // written unescaped
        {"app-org.lumeto.Lumeto@autostart.service", "org.lumeto.Lumeto"},
        {"app-kde-org.kde.konsole@3f2a.service", "org.kde.konsole"},
        {"app-org.gnome.Nautilus.service", "org.gnome.Nautilus"},
        {"app.slice", std::nullopt},
        {"app-.scope", std::nullopt},
        {"app-12.scope", std::nullopt},
        {"app-gnome-x-.scope", std::nullopt},
        {"app-gnome-firefox-1.slice", std::nullopt},
        {"user@1000.service", std::nullopt},
        {"session-2.scope", std::nullopt},
        {"vte-spawn-0c1f.scope", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(applicationIdFromUnitName(c.unit), c.id) << c.unit;
    }
}

TEST(UnitNames, CgroupFilesOfBothHierarchyKinds) {
    EXPECT_EQ(
        applicationIdsFromCgroups("0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                                  R"(app-gnome-teams\x2dfor\x2dlinux-12345.scope)"
                                  "\n"),
        Ids{"teams-for-linux"});
    // Version 1: one line per hierarchy; the same unit named twice counts once; the innermost
    // unit comes first.
    EXPECT_EQ(applicationIdsFromCgroups("12:cpu,cpuacct:/user.slice\n"
                                        "1:name=systemd:/user.slice/user@1000.service/app.slice/"
                                        "app-org.lumeto.Lumeto@autostart.service/"
                                        "app-flatpak-com.example.Tool-7.scope\n"
                                        "0::/user.slice/user@1000.service/app.slice/"
                                        "app-org.lumeto.Lumeto@autostart.service\n"),
              (Ids{"com.example.Tool", "org.lumeto.Lumeto"}));
    EXPECT_EQ(applicationIdsFromCgroups("0::/\n"), Ids{});
    EXPECT_EQ(applicationIdsFromCgroups("garbage"), Ids{});
}

TEST(ProcessScan, ReadsOurProcessesAndTheirState) {
    TempTree tree;
    FakeProc proc(tree);
    proc.add(101, {'S', ::getuid(), "/opt/teams-for-linux/teams-for-linux (deleted)",
                   "/opt/teams-for-linux/teams-for-linux\0--minimized\0"s,
                   R"(0::/app.slice/app-gnome-teams\x2dfor\x2dlinux-5.scope)"});
    proc.add(102, {'Z', ::getuid(), "", "", "0::/\n"});
    proc.add(103, {'S', ::getuid() + 1, "/usr/bin/teams", "teams", "0::/\n"});
    tree.mkdir("proc/104");  // ended before its files could be read
    tree.mkdir("proc/self");

    auto processes = scanProcesses(proc.root(), ::getuid());
    std::sort(processes.begin(), processes.end(),
              [](const ProcessInfo& a, const ProcessInfo& b) { return a.pid < b.pid; });

    ASSERT_EQ(processes.size(), 2U);
    EXPECT_EQ(processes[0].pid, 101);
    EXPECT_EQ(processes[0].state, 'S');
    EXPECT_EQ(processes[0].executableName, "teams-for-linux");
    EXPECT_EQ(processes[0].argv0Name, "teams-for-linux");
    EXPECT_EQ(processes[0].arguments, std::vector<std::string>{"--minimized"});
    EXPECT_EQ(processes[0].unitApplicationIds, Ids{"teams-for-linux"});
    EXPECT_FALSE(linux_platform::isTerminated(processes[0]));

    EXPECT_EQ(processes[1].pid, 102);
    EXPECT_EQ(processes[1].executableName, "");
    EXPECT_EQ(processes[1].argv0Name, "");
    EXPECT_TRUE(processes[1].arguments.empty());
    EXPECT_TRUE(linux_platform::isTerminated(processes[1]));
}

// A process that ends while it is read makes read() fail (ESRCH); a folder in place of the
// file fails the same way, and must read as missing rather than throw.
TEST(ProcessScan, FilesThatFailToReadCountAsMissing) {
    TempTree tree;
    FakeProc proc(tree);
    proc.add(201, {'S', ::getuid(), "/usr/bin/x", "", "0::/\n"});
    std::filesystem::remove(proc.root() + "/201/cmdline");
    tree.mkdir("proc/201/cmdline");
    tree.mkdir("proc/202/status");

    std::vector<ProcessInfo> processes;
    ASSERT_NO_THROW(processes = scanProcesses(proc.root(), ::getuid()));
    ASSERT_EQ(processes.size(), 1U);
    EXPECT_EQ(processes[0].pid, 201);
    EXPECT_EQ(processes[0].executableName, "x");
    EXPECT_EQ(processes[0].argv0Name, "");
}

TEST(ProcessScan, TerminatedStates) {
    for (const auto& [state, terminated] :
         std::vector<std::pair<std::optional<char>, bool>>{{'R', false},
                                                           {'S', false},
                                                           {'D', false},
                                                           {'T', false},
                                                           {'Z', true},
                                                           {'X', true},
                                                           {'x', true},
                                                           {std::nullopt, true}}) {
        ProcessInfo process;
        process.state = state;
        EXPECT_EQ(linux_platform::isTerminated(process), terminated) << state.value_or('-');
    }
}

TEST(ProcessScan, AMissingProcFolderGivesNothing) {
    EXPECT_TRUE(scanProcesses("/nonexistent/proc", ::getuid()).empty());
}

}  // namespace
}  // namespace lumeto::testing
