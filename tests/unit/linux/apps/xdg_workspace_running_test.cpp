// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/linux/apps/xdg_workspace.h"
#include "support/fake_proc.h"
#include "support/temp_tree.h"

namespace lumeto::testing {
namespace {

using linux_platform::XdgWorkspace;
using namespace std::string_literals;
using Seen = std::vector<std::pair<std::string, bool>>;  // identifier, terminated

// Checks the mapping between application identifiers and desktop ids, then how processes become
// running applications. desktopIdsFor spreads a Teams identifier over three Linux clients and
// identifierForDesktopId folds them back, which is why a process of whichever client is reported
// as com.microsoft.teams2. The running tests install entries in a TempTree, describe processes
// through FakeProc and compare what runningApplications returns as pairs of identifier and
// terminated flag.
TEST(XdgWorkspaceIdentifiers, TeamsIdentifiersStandForTheLinuxClients) {
    // The vectors are compared in order, so a change in the sequence of the clients fails here
    // too.
    const std::vector<std::string> clients = {"teams-for-linux",
                                              "com.github.IsmaelMartinez.teams_for_linux", "teams"};
    EXPECT_EQ(XdgWorkspace::desktopIdsFor("com.microsoft.teams2"), clients);
    EXPECT_EQ(XdgWorkspace::desktopIdsFor("com.microsoft.teams"), clients);
    // An identifier without a special mapping stands for itself, in both directions.
    EXPECT_EQ(XdgWorkspace::desktopIdsFor("org.gnome.Terminal"),
              std::vector<std::string>{"org.gnome.Terminal"});
    // The way back is not symmetric: com.microsoft.teams also expands to these clients, yet each
    // of them maps back to com.microsoft.teams2.
    for (const std::string& client : clients) {
        EXPECT_EQ(XdgWorkspace::identifierForDesktopId(client), "com.microsoft.teams2");
    }
    EXPECT_EQ(XdgWorkspace::identifierForDesktopId("org.gnome.Terminal"), "org.gnome.Terminal");
    EXPECT_EQ(XdgWorkspace::startMinimisedFlag("teams-for-linux"), "--minimized");
    EXPECT_EQ(XdgWorkspace::startMinimisedFlag("com.github.IsmaelMartinez.teams_for_linux"),
              "--minimized");
    // No flag is known for this client, and nullopt says so; a caller must not pass a flag on.
    EXPECT_EQ(XdgWorkspace::startMinimisedFlag("teams"), std::nullopt);
}

// Running applications from a made-up /proc, with the three Teams clients installed.
TEST(XdgWorkspaceRunning, ProcessesAreMatchedByScopeExecutableOrArgv0) {
    TempTree tree;
    tree.write("share/applications/teams-for-linux.desktop",
               "[Desktop Entry]\nType=Application\nName=Teams for Linux\n"
               "Exec=/opt/teams-for-linux/teams-for-linux %U\n");
    // The program in this Exec line is the flatpak runner, which other Flatpak applications share,
    // so it cannot identify the client; the application id in the scope can.
    tree.write("share/applications/com.github.IsmaelMartinez.teams_for_linux.desktop",
               "[Desktop Entry]\nType=Application\nName=Teams for Linux\n"
               "Exec=/usr/bin/flatpak run --command=run.sh --file-forwarding "
               "com.github.IsmaelMartinez.teams_for_linux @@u %U @@\n"
               "X-Flatpak=com.github.IsmaelMartinez.teams_for_linux\n");
    // The program here is sh, so matching by program name alone would turn each shell into Teams;
    // a case below guards against that.
    tree.write("share/applications/teams.desktop",
               "[Desktop Entry]\nType=Application\nName=Microsoft Teams\n"
               "Exec=sh -c \"exec /usr/share/teams/teams\"\n");

    using Process = FakeProc::Process;
    // The raw string keeps the \x2d escapes as systemd writes them; unescaped, and without the
    // app-gnome- prefix and the trailing -77, the name is teams-for-linux.
    const std::string teamsScope =
        R"(0::/user.slice/app.slice/app-gnome-teams\x2dfor\x2dlinux-77.scope)";
    const Process packaged{'S', ::getuid(), "/opt/teams-for-linux/teams-for-linux",
                           "/opt/teams-for-linux/teams-for-linux\0"s};
    struct Case {
        const char* name;
        std::vector<Process> processes;
        Seen expected;
    };
    // A zombie has neither executable nor command line here, so only its scope can name it.
    // Processes of one application merge into one result, which counts as terminated only if none
    // of them is live: zombie plus packaged client gives a single false. The terminal has no entry
    // in the tree, so its identifier comes from the scope alone.
    const Case cases[] = {
        {"packaged client by its executable", {packaged}, {{"com.microsoft.teams2", false}}},
        {"by argv[0] alone",
         {{'S', ::getuid(), "/usr/lib/electron/electron", "teams-for-linux\0--minimized\0"s}},
         {{"com.microsoft.teams2", false}}},
        {"a zombie in the app's scope is terminated",
         {{'Z', ::getuid(), "", "", teamsScope}},
         {{"com.microsoft.teams2", true}}},
        {"an exiting process is terminated",
         {{'X', ::getuid(), "/opt/teams-for-linux/teams-for-linux", "teams-for-linux\0"s}},
         {{"com.microsoft.teams2", true}}},
        {"one live process keeps the app running",
         {{'Z', ::getuid(), "", "", teamsScope}, packaged},
         {{"com.microsoft.teams2", false}}},
        {"Flatpak client by its scope",
         {{'S', ::getuid(), "/app/bin/teams-for-linux-bin", "/app/bin/x\0"s,
           "0::/app.slice/app-flatpak-com.github.IsmaelMartinez.teams_for_linux-9.scope\n"}},
         {{"com.microsoft.teams2", false}}},
        {"the Flatpak runner alone says nothing",
         {{'S', ::getuid(), "/usr/bin/flatpak", "/usr/bin/flatpak\0run\0"s}},
         {}},
        {"a shell is not the old client", {{'S', ::getuid(), "/usr/bin/dash", "sh\0-c\0"s}}, {}},
        {"other applications by their scope",
         {{'S', ::getuid(), "/usr/bin/bash", "bash\0"s,
           "0::/app.slice/app-gnome-org.gnome.Terminal-5.scope\n"}},
         {{"org.gnome.Terminal", false}}},
        {"another user's Teams",
         {{'S', ::getuid() + 1, packaged.executable, packaged.cmdline}},
         {}},
    };
    int index = 0;
    for (const Case& c : cases) {
        FakeProc proc(tree, "proc" + std::to_string(index++));
        int pid = 100;
        // The processes of a case get consecutive pids from 100, since each needs its own folder
        // under the made-up /proc.
        for (const Process& process : c.processes) {
            proc.add(pid++, process);
        }
        XdgWorkspace workspace({{tree.path("share/applications")}, proc.root()});

        Seen seen;
        for (const RunningApplication& app : workspace.runningApplications()) {
            seen.emplace_back(app.bundleIdentifier.value_or("?"), app.isTerminated);
        }
        EXPECT_EQ(seen, c.expected) << c.name;
    }
}

// The program of "env VAR=value program" is the one that names the processes.
TEST(XdgWorkspaceRunning, LooksThroughEnvToTheProgram) {
    TempTree tree;
    // The -u option takes X as its operand, so the search for the program has to skip X as well as
    // the variable assignment before it reaches /usr/share/teams/teams.
    tree.write("share/applications/teams.desktop",
               "[Desktop Entry]\nType=Application\nName=Microsoft Teams\n"
               "Exec=env -u X GDK_BACKEND=x11 /usr/share/teams/teams %U\n");
    FakeProc proc(tree);
    proc.add(300, {'S', ::getuid(), "/usr/bin/env", "env\0"s});
    XdgWorkspace workspace({{tree.path("share/applications")}, proc.root()});
    // A process of env itself must not count as Teams, although env is the first word of the Exec
    // line.
    EXPECT_TRUE(workspace.runningApplications().empty());

    proc.add(301, {'S', ::getuid(), "/usr/share/teams/teams", "/usr/share/teams/teams\0"s});
    // The workspace was built before process 301 was added, so this call has to look at the
    // processes afresh; env is still there and still adds nothing.
    const auto running = workspace.runningApplications();
    ASSERT_EQ(running.size(), 1U);
    EXPECT_EQ(running[0].bundleIdentifier, "com.microsoft.teams2");
    EXPECT_FALSE(running[0].isTerminated);
}

}  // namespace
}  // namespace lumeto::testing
