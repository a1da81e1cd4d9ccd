// SPDX-License-Identifier: MIT
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QDBusConnectionInterface>

#include "gui/support/status_notifier_host.h"
#include "gui/support/tray_desktop.h"
#include "gui/tray_program.h"
#include "support/integration/finished_process.h"

namespace lumeto::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Launching Lumeto again while it runs in the tray: the running one opens its panel.
class SecondLaunch : public ::testing::Test {
  protected:
    // Runs the program in the same environment as the first one, so both share the buses and the
    // home, and returns only after it has ended, with its exit status and output.
    // TrayDesktop::launch() would return while it still runs.
    FinishedProcess launchAgain(const std::vector<std::string>& arguments = {}) const {
        const SpawnedProcess::Options options = desktop.programEnvironment();
        std::vector<std::string> argv{LUMETO_PROGRAM};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return runToEnd(argv, options.environment, options.unsetEnvironment);
    }

    TrayDesktop desktop;
    // Holds a reference to the desktop's session bus, so it must stay declared after the desktop,
    // to be built later and destroyed earlier.
    StatusNotifierHost host{desktop.sessionBus()};
};

TEST_F(SecondLaunch, ATrayLaunchOpensTheRunningOnesPanelAndEndsAtOnce) {
    const auto first = launchSettled(desktop, {"lumeto", LUMETO_PROGRAM, ""});
    ASSERT_TRUE(host.waitForItem().has_value()) << "the first one never reached the tray";
    // The later launches need a running program to reach, so both its tray item and its bus name
    // must be there first.
    ASSERT_TRUE(desktop.sessionBus().waitForService(QStringLiteral("org.lumeto.Lumeto")));
    // Proves that the panel found below was opened by the second launch.
    EXPECT_THAT(desktop.topLevelWindows("Lumeto"), IsEmpty()) << "a panel before the launch";

    const FinishedProcess second = launchAgain();
    EXPECT_EQ(second.exitStatus, 0) << second.err;
    EXPECT_THAT(second.err, IsEmpty());
    // Waits, because the second process may end before the first one has its panel on screen.
    EXPECT_NE(desktop.waitForWindow("Lumeto"), 0u) << "the running one opened no panel";
    EXPECT_TRUE(first->isRunning());

    // Once more with the panel open, and through the command: it stays one panel.
    EXPECT_EQ(launchAgain().exitStatus, 0);
    EXPECT_EQ(launchAgain({"show"}).exitStatus, 0);
    EXPECT_EQ(desktop.topLevelWindows("Lumeto").size(), 1u);
    const FinishedProcess said = launchAgain({"status"});
    EXPECT_EQ(said.exitStatus, 0) << said.err;
    EXPECT_EQ(said.out, "Active\n");

    const FinishedProcess headless = launchAgain({"--headless"});
    // Unlike the launches above, this one is refused and has to say why.
    EXPECT_EQ(headless.exitStatus, 1);
    EXPECT_THAT(headless.err, HasSubstr("Lumeto is already running for this user"));

    const int status = first->stop(SIGTERM);
    // stop() returns a raw wait status, whose exit code means something only after a normal exit.
    // A program killed by SIGTERM fails here; it has to handle the signal and end by itself with
    // 0.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace lumeto::testing
