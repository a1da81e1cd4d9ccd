// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "integration/apps/stand_in_app.h"
#include "platform/linux/apps/xdg_workspace.h"
#include "support/temp_tree.h"
#include "support/wait_until.h"
#include "unit/engine/engine_fixture.h"

namespace lumeto::testing {
namespace {

using linux_platform::XdgWorkspace;

// The engine on virtual time over the real workspace: the Teams client is a stand-in script
// installed in a temporary XDG data folder.
class TeamsRelaunchTest : public EngineTest {
  protected:
    TeamsRelaunchTest() {
        tree.write("share/applications/teams-for-linux.desktop",
                   "[Desktop Entry]\nType=Application\nName=Teams for Linux\nExec=" +
                       client.program() + " %U\n");
        defaults.setBool(settings::autoLaunchTeams.name, true);
        defaults.setDouble(settings::checkInterval.name, 30);
    }
    ~TeamsRelaunchTest() override { engine.reset(); }

    void startWithRealWorkspace() { start({.workspace = &xdg}); }

    // Waits for the launch completion's line, letting the main queue run meanwhile.
    bool waitForLine(const std::string& line) {
        return waitUntil([&] {
            loop.runPending();
            const auto lines = logs.lines();
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        });
    }

    TempTree tree;
    StandInApp client{tree, "teams-for-linux"};
    XdgWorkspace xdg{{{tree.path("share/applications")}}};
};

TEST_F(TeamsRelaunchTest, RelaunchesAKilledClientNoSoonerThanSixtySeconds) {
    const std::string launched = info("Teams was not running, launched teams-for-linux");
    const Date start = loop.now();
    startWithRealWorkspace();

    ASSERT_TRUE(waitForLine(launched));
    EXPECT_EQ(engine->lastTeamsLaunchAttempt(), start);
    ASSERT_TRUE(waitUntil([&] { return client.starts().size() == 1; }));
    EXPECT_EQ(client.starts().front(), std::to_string(client.pids().front()) + " --minimized");
    EXPECT_TRUE(waitUntil([&] { return engine->isTeamsRunning(); }));

    ::kill(client.pids().front(), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return !engine->isTeamsRunning(); }));
    logs.clear();

    // The check 30 s later finds Teams gone but stays within the cooldown.
    loop.advance(30);
    EXPECT_EQ(engine->lastTeamsLaunchAttempt(), start);
    EXPECT_EQ(client.starts().size(), 1U);

    // The check at 60 s launches it again.
    loop.advance(30);
    EXPECT_EQ(engine->lastTeamsLaunchAttempt(), start + 60);
    ASSERT_TRUE(waitForLine(launched));
    EXPECT_TRUE(waitUntil([&] { return client.starts().size() == 2; }));
    loop.runPending();  // the statistics record on the main queue, before the line is logged
    EXPECT_EQ(stats.lifetime().teamsRelaunches, 2);
}

// Teams installed from a browser, with no native client: the stand-in browser notes its start
// and keeps its arguments (as a browser does) while it waits to be killed.
class TeamsWebAppRelaunchTest : public EngineTest {
  protected:
    static constexpr const char* appId = "cifhbcnohmdccbgoicgdjpfamggdegmo";

    TeamsWebAppRelaunchTest() {
        tree.write("share/applications/chrome-" + std::string(appId) + "-Default.desktop",
                   "[Desktop Entry]\nVersion=1.0\nTerminal=false\nType=Application\n"
                   "Name=Microsoft Teams\nExec=" +
                       browser + " --profile-directory=Default --app-id=" + appId +
                       "\nIcon=chrome-" + appId + "-Default\nStartupWMClass=crx_" + appId + "\n");
        defaults.setBool(settings::autoLaunchTeams.name, true);
        defaults.setDouble(settings::checkInterval.name, 30);
    }
    ~TeamsWebAppRelaunchTest() override {
        engine.reset();
        for (const std::string& line : starts()) {
            ::kill(static_cast<pid_t>(std::stol(line)), SIGKILL);
        }
    }

    std::vector<std::string> starts() const {
        std::vector<std::string> lines;
        std::istringstream text(readText(startsLog));
        for (std::string line; std::getline(text, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    bool waitForLine(const std::string& line) {
        return waitUntil([&] {
            loop.runPending();
            const auto lines = logs.lines();
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        });
    }

    TempTree tree;
    std::string startsLog = tree.path("browser.starts");
    std::string browser =
        tree.write("bin/browser",
                   "#!/bin/sh\necho \"$$ $*\" >> '" + startsLog +
                       "'\nexec python3 -c 'import time; time.sleep(30)' \"$@\"\n",
                   0755);
    XdgWorkspace xdg{{{tree.path("share/applications")}}};
};

TEST_F(TeamsWebAppRelaunchTest, LaunchesTheWebAppAndSeesTheBrowserRunningIt) {
    const std::string launched =
        info("Teams was not running, launched chrome-" + std::string(appId) + "-Default");
    start({.workspace = &xdg});

    ASSERT_TRUE(waitForLine(launched));
    ASSERT_TRUE(waitUntil([&] { return starts().size() == 1; }));
    const pid_t pid = static_cast<pid_t>(std::stol(starts().front()));
    // Started through its entry, as it is, with no flag of a native client added.
    EXPECT_EQ(starts().front(),
              std::to_string(pid) + " --profile-directory=Default --app-id=" + std::string(appId));
    EXPECT_TRUE(waitUntil([&] { return engine->isTeamsRunning(); }));
    // A workspace that did not launch it knows it by the browser's arguments.
    XdgWorkspace other{{{tree.path("share/applications")}}};
    EXPECT_TRUE(waitUntil([&] {
        const auto apps = other.runningApplications();
        return std::any_of(apps.begin(), apps.end(), [](const RunningApplication& app) {
            return app.bundleIdentifier == "com.microsoft.teams2" && !app.isTerminated;
        });
    }));

    ::kill(pid, SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return !engine->isTeamsRunning(); }));
    logs.clear();
    loop.advance(60);
    ASSERT_TRUE(waitForLine(launched));
    EXPECT_TRUE(waitUntil([&] { return starts().size() == 2; }));
}

}  // namespace
}  // namespace lumeto::testing
