// SPDX-License-Identifier: MIT
#include "app/away_check_facts.h"

#include <gtest/gtest.h>

#include <string>

#include "power/sleep_preventer.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/virtual_run_loop.h"

namespace lumeto::testing {
namespace {

// Puts three small lookups to fakes: which Teams client is installed, whether Teams is running,
// and what holds the sleep inhibitor at the moment. Each test fills a fake workspace or fake power
// services, calls the function and compares its answer. The table-driven tests build new fakes for
// each row, so no row sees state from another. The inhibitor test also has to turn a virtual loop
// by hand, because a started preventer gets its answers through that loop.
TEST(AwayCheckFacts, TheTeamsClientIsTheOneItsDesktopFileNames) {
    struct Case {
        std::string location;
        ui::TeamsClient client;
    };
    const Case cases[] = {
        {"", ui::TeamsClient::none},
        {"/usr/share/applications/teams-for-linux.desktop", ui::TeamsClient::teamsForLinux},
        {"/var/lib/flatpak/exports/share/applications/"
         "com.github.IsmaelMartinez.teams_for_linux.desktop",
         ui::TeamsClient::teamsForLinuxFlatpak},
        {"/usr/share/applications/teams.desktop", ui::TeamsClient::classicTeams},
        {"/home/u/.local/share/applications/"
         "chrome-cifhbcnohmdccbgoicgdjpfamggdegmo-Default.desktop",
         ui::TeamsClient::webApp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        FakeWorkspace workspace;
        if (!c.location.empty()) {
            // The same path is registered under every identifier, so the answer must come from the
            // desktop file and not from the identifier that found it.
            for (const auto& identifier : ScriptRunner::teamsBundleIDs()) {
                workspace.installed[identifier] = c.location;
            }
        }
        EXPECT_EQ(installedTeamsClient(workspace), c.client);
    }
}

TEST(AwayCheckFacts, TeamsRunsWhileAProcessOfItsIdentifierLives) {
    FakeWorkspace workspace;
    workspace.running = {{"org.example.editor", false}, {"com.microsoft.teams2", true}};
    EXPECT_FALSE(isTeamsRunning(workspace));
    // The Teams entry already in the list carries true and does not count. This one carries false
    // and turns the answer, although the other stays listed.
    workspace.running.push_back({"com.microsoft.teams", false});
    EXPECT_TRUE(isTeamsRunning(workspace));
}

TEST(AwayCheckFacts, TheSleepRowNamesWhatHoldsTheInhibitorNow) {
    struct Case {
        const char* name;
        bool started;
        bool assertionsRefused;
        bool processFails;
        // The name "logind" is passed in by the test, while the process's name comes from the
        // function itself.
        std::optional<std::string> held;
    };
    const Case cases[] = {
        {"not started", false, false, false, std::nullopt},
        {"the service", true, false, false, "logind"},
        {"the fallback process", true, true, false, "The keep-awake process"},
        {"nothing at all", true, true, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePowerAssertions assertions;
        // Both kinds are refused together, so no assertion is left to hold and the launcher is the
        // last resort.
        assertions.refuseSystem = c.assertionsRefused;
        assertions.refuseDisplay = c.assertionsRefused;
        FakeKeepAwakeLauncher launcher;
        if (c.processFails) {
            launcher.failure = "systemd-inhibit: not found";
        }
        LogCapture logs;
        VirtualRunLoop loop;
        SleepPreventer preventer(assertions, launcher, loop, loop, logs.log);
        if (c.started) {
            preventer.start(PreventionMode::systemOnly);
            // The service's answer, and the process's first second.
            loop.runPending();
            loop.advance(SleepPreventer::keepAwakeProbationSeconds);
        }
        EXPECT_EQ(heldInhibitor(preventer, "logind"), c.held);
    }
}

}  // namespace
}  // namespace lumeto::testing
