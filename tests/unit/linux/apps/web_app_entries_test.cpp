// SPDX-License-Identifier: MIT
#include "platform/linux/apps/web_app_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/linux/apps/xdg_workspace.h"
#include "support/fake_proc.h"
#include "support/temp_tree.h"

namespace lumeto::testing {
namespace {

using linux_platform::findWebApps;
using linux_platform::isChromiumAppId;
using linux_platform::webAppIdOf;
using linux_platform::XdgWorkspace;
using namespace std::string_literals;

// Checks how web apps installed by Chromium-based browsers are recognised, from a command line up
// to a running process. webAppIdOf takes the app id out of an argument list, findWebApps collects
// the entries with a given name from a list of folders, and XdgWorkspace builds on such entries to
// locate Teams and to report a browser process as Teams. The tests share these two ids and the
// webAppEntry builder, and set up their folders in a TempTree; the last one adds made-up processes
// through FakeProc.
constexpr const char* teamsId = "cifhbcnohmdccbgoicgdjpfamggdegmo";
constexpr const char* otherId = "faolnafnngnfdaknnbpnkhgohbobgegn";

// Name and exec are pasted in without escaping, so callers must pass text that is already valid in
// a key file, quotes included.
std::string webAppEntry(const std::string& name, const std::string& exec) {
    return "[Desktop Entry]\nVersion=1.0\nTerminal=false\nType=Application\nName=" + name +
           "\nExec=" + exec + "\nIcon=chrome-x-Default\nStartupWMClass=crx_x\n";
}

TEST(WebAppEntries, AppIdsFromArguments) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> expected;
    };
    // A valid id has 32 letters from a to p, and may follow an equals sign or stand as the next
    // argument. substr(1) leaves 31 letters, upper case is not folded, and a final --app-id with
    // nothing after it gives nullopt. --app-idx shows that the option name must match in full, not
    // just by its beginning.
    const Case cases[] = {
        {{"--profile-directory=Default", "--app-id="s + teamsId}, teamsId},
        {{"--app-id", teamsId, "%U"}, teamsId},
        {{"--app-id=" + std::string(teamsId).substr(1)}, std::nullopt},  // too short
        {{"--app-id=CIFHBCNOHMDCCBGOICGDJPFAMGGDEGMO"}, std::nullopt},   // not a to p
        {{"--app-id=cifhbcnohmdccbgoicgdjpfamggdegmz"}, std::nullopt},
        {{"--app-id"}, std::nullopt},
        {{"--app-idx="s + teamsId}, std::nullopt},
        {{"--app=https://teams.microsoft.com"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        // front() on an empty vector is undefined, so the case without arguments needs its own
        // label.
        EXPECT_EQ(webAppIdOf(c.arguments), c.expected)
            << (c.arguments.empty() ? "(none)" : c.arguments.front());
    }
    EXPECT_TRUE(isChromiumAppId(teamsId));
    EXPECT_FALSE(isChromiumAppId(""));
}

// The entries Chrome, Chromium, Edge and Chrome's Flatpak write, beside look-alikes.
TEST(WebAppEntries, FindsTheBrowsersEntriesOfTheNamedSite) {
    TempTree tree;
    const std::string user = tree.mkdir("home/applications");
    const std::string system = tree.mkdir("system/applications");
    const std::string chrome = "/opt/google/chrome/google-chrome --profile-directory=Default";
    // Takes a folder relative to the tree and returns the path of the written file, which the
    // expectations below compare with.
    auto write = [&](const std::string& folder, const std::string& file, const std::string& text) {
        return tree.write(folder + "/" + file, text);
    };
    const std::string teamsChrome =
        write("home/applications", "chrome-"s + teamsId + "-Default.desktop",
              webAppEntry("Microsoft Teams", chrome + " --app-id=" + teamsId));
    // The quoted profile name contains a space and another option follows the id, so the id is
    // found only if the Exec line is split by its quoting rules.
    const std::string teamsEdge =
        write("home/applications", "msedge-"s + teamsId + "-Profile_1.desktop",
              webAppEntry("Microsoft Teams",
                          "/opt/microsoft/msedge/microsoft-edge "
                          "--profile-directory=\"Profile 1\" --app-id=" +
                              std::string(teamsId) + " \"--app-url=%U\""));
    // Here the program is flatpak and the browser's options come after the run arguments, so the
    // id has to be looked for along the whole list.
    const std::string teamsFlatpak = write(
        "system/applications", "com.google.Chrome.flextop.chrome-"s + teamsId + "-Default.desktop",
        webAppEntry("Microsoft Teams",
                    "/usr/bin/flatpak run --command=/app/bin/chrome com.google.Chrome "
                    "--profile-directory=Default --app-id=" +
                        std::string(teamsId)));
    // Another site; Teams without an app id; an app id only in the file name.
    write("home/applications", "chrome-"s + otherId + "-Default.desktop",
          webAppEntry("Outlook", chrome + " --app-id=" + otherId));
    write("home/applications", "chromium-"s + otherId + "-Default.desktop",
          webAppEntry("Microsoft Teams", "chromium --app=https://teams.microsoft.com"));
    // The text is identical to that of the first Chrome entry; only the file name differs, and it
    // holds no app id. The entry is not among the results.
    write("home/applications", "teams.desktop",
          webAppEntry("Microsoft Teams", chrome + " --app-id=" + teamsId));
    // Removed by the user: the browser's entry in the system folder is hidden by theirs.
    write("system/applications", "chromium-"s + teamsId + "-Default.desktop",
          webAppEntry("Microsoft Teams", "chromium --app-id="s + teamsId));
    // The same file name gives the same desktop id, and the user folder is passed first, so this
    // entry decides for both and Hidden=true takes the id out of the results.
    write("home/applications", "chromium-"s + teamsId + "-Default.desktop",
          "[Desktop Entry]\nType=Application\nName=Microsoft Teams\nHidden=true\n");

    // The folder order is the order of precedence and also shapes the result: the Flatpak entry
    // comes last because its folder does, although "com." sorts before "msedge".
    const auto found = findWebApps({user, system}, "Microsoft Teams");
    ASSERT_EQ(found.size(), 3U);
    // The desktop id is the file name without its .desktop ending.
    EXPECT_EQ(found[0].desktopId, "chrome-"s + teamsId + "-Default");
    EXPECT_EQ(found[0].path, teamsChrome);
    EXPECT_EQ(found[0].appId, teamsId);
    EXPECT_EQ(found[1].path, teamsEdge);
    EXPECT_EQ(found[2].desktopId, "com.google.Chrome.flextop.chrome-"s + teamsId + "-Default");
    EXPECT_EQ(found[2].path, teamsFlatpak);
    // The name has to match as a whole, so a part of it finds nothing; a folder that does not
    // exist gives an empty result, not an error.
    EXPECT_TRUE(findWebApps({user, system}, "Teams").empty());
    EXPECT_TRUE(findWebApps({tree.path("missing")}, "Microsoft Teams").empty());
}

// The web app stands for Teams only while no native client is installed.
TEST(WebAppEntries, TeamsIsTheWebAppWhenNoClientIsInstalled) {
    TempTree tree;
    const std::string folder = tree.mkdir("share/applications");
    const std::string webApp =
        tree.write("share/applications/chrome-"s + teamsId + "-Default.desktop",
                   webAppEntry("Microsoft Teams", "google-chrome --app-id="s + teamsId));
    XdgWorkspace workspace({{folder}});
    EXPECT_EQ(workspace.applicationLocation("com.microsoft.teams2"), webApp);
    EXPECT_EQ(workspace.applicationLocation("com.microsoft.teams"), webApp);

    const std::string client = tree.write(
        "share/applications/teams-for-linux.desktop",
        "[Desktop Entry]\nType=Application\nName=Teams for Linux\nExec=teams-for-linux\n");
    // The same workspace object sees a file written after its construction, and the native client
    // now takes the place of the web app.
    EXPECT_EQ(workspace.applicationLocation("com.microsoft.teams2"), client);
}

// Both web apps belong to the same browser, so the executable cannot tell Teams from Outlook; the
// app id has to, whether it comes from the command line or from the scope.
TEST(WebAppEntries, ABrowserStartedWithTheWebAppsIdRunsTeams) {
    TempTree tree;
    tree.write("share/applications/msedge-"s + teamsId + "-Default.desktop",
               webAppEntry("Microsoft Teams",
                           "/opt/microsoft/msedge/microsoft-edge --app-id="s + teamsId));
    tree.write("share/applications/msedge-"s + otherId + "-Default.desktop",
               webAppEntry("Outlook", "/opt/microsoft/msedge/microsoft-edge --app-id="s + otherId));

    using Process = FakeProc::Process;
    // Differs from the microsoft-edge path in the Exec lines, so a match cannot come from
    // comparing program paths.
    const std::string edge = "/opt/microsoft/msedge/msedge";
    using Seen = std::vector<std::pair<std::string, bool>>;
    struct Case {
        const char* name;
        Process process;
        Seen expected;
    };
    // NUL separates the arguments, as in /proc/<pid>/cmdline. The s suffix keeps those bytes; a
    // plain literal would end at its first NUL. In the scope name \x2d is systemd's escape for a
    // hyphen, so it unescapes to msedge-<id>-Default between the app-gnome- prefix and the number.
    const Case cases[] = {
        {"the browser with Teams' app id",
         {'S', ::getuid(), edge,
          edge + "\0--profile-directory=Default\0--app-id="s + teamsId + "\0"},
         {{"com.microsoft.teams2", false}}},
        {"as two arguments",
         {'S', ::getuid(), edge, edge + "\0--app-id\0"s + teamsId + "\0"},
         {{"com.microsoft.teams2", false}}},
        {"exiting",
         {'X', ::getuid(), edge, edge + "\0--app-id="s + teamsId + "\0"},
         {{"com.microsoft.teams2", true}}},
        {"another web app", {'S', ::getuid(), edge, edge + "\0--app-id="s + otherId + "\0"}, {}},
        {"the browser alone", {'S', ::getuid(), edge, edge + "\0"s}, {}},
        {"in the web app's scope",
         {'S', ::getuid(), edge, edge + "\0"s,
          R"(0::/app.slice/app-gnome-msedge\x2d)"s + teamsId + R"(\x2dDefault-42.scope)"},
         {{"com.microsoft.teams2", false}}},
        {"another user's", {'S', ::getuid() + 1, edge, edge + "\0--app-id="s + teamsId + "\0"}, {}},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Each case gets its own folder (proc0, proc1 and so on) in the shared tree, so processes
        // of earlier cases cannot leak into it.
        FakeProc proc(tree, "proc" + std::to_string(index++));
        proc.add(100, c.process);
        XdgWorkspace workspace({{tree.path("share/applications")}, proc.root()});
        Seen seen;
        for (const RunningApplication& app : workspace.runningApplications()) {
            // An application without an identifier shows up as "?" and fails the comparison
            // visibly.
            seen.emplace_back(app.bundleIdentifier.value_or("?"), app.isTerminated);
        }
        EXPECT_EQ(seen, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace lumeto::testing
