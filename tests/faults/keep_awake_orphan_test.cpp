// SPDX-License-Identifier: MIT
// The keep-awake process must not outlive Lumeto, however Lumeto ends: here its owner is
// killed with SIGKILL while the real systemd-inhibit holds a sleep inhibitor at the logind mock.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "integration/power/power_test_support.h"
#include "platform/linux/power/systemd_inhibit_launcher.h"

namespace lumeto::testing {
namespace {

using linux_platform::SystemdInhibitLauncher;

// Live processes (zombies left out) whose parent is `parent`, by the kernel's name.
std::vector<pid_t> liveChildrenOf(pid_t parent, const std::string& name) {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string id = entry.path().filename().string();
        if (id.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const auto info = processInfo(static_cast<pid_t>(std::stol(id)));
        if (info && info->parent == parent && info->name == name && info->state != 'Z') {
            found.push_back(info->pid);
        }
    }
    return found;
}

bool isLive(pid_t pid) {
    const auto info = processInfo(pid);
    return info && info->state != 'Z';
}

TEST(KeepAwakeOrphan, KillingTheOwnerEndsTheProcessAndItsInhibitor) {
    PrivateBus systemBus;
    DbusMock logind = startLogind(systemBus);
    const std::vector<std::string> environment = {"PATH=/usr/bin:/bin",
                                                  "DBUS_SYSTEM_BUS_ADDRESS=" + systemBus.address()};

    // The owner: a child of ours that starts the keep-awake process and waits to be killed.
    // It touches nothing but the launcher (no Qt) between fork and its end.
    const pid_t owner = ::fork();
    ASSERT_GE(owner, 0);
    if (owner == 0) {
        SystemdInhibitLauncher launcher(environment);
        auto launched = launcher.launch({"-d", "-i"});
        if (!std::holds_alternative<std::unique_ptr<ChildProcess>>(launched)) {
            ::_exit(3);
        }
        for (;;) {
            ::pause();
        }
    }

    std::vector<pid_t> tools;
    const bool holding = waitUntilWithEvents([&] {
        tools = liveChildrenOf(owner, "systemd-inhibit");
        return tools.size() == 1 && logindInhibitors(systemBus).size() == 1;
    });
    if (!holding) {
        ::kill(owner, SIGKILL);
        ::waitpid(owner, nullptr, 0);
        FAIL() << "the owner's keep-awake process never held an inhibitor";
    }
    const pid_t tool = tools[0];

    ASSERT_EQ(::kill(owner, SIGKILL), 0);
    ASSERT_EQ(::waitpid(owner, nullptr, 0), owner);

    EXPECT_TRUE(waitUntilWithEvents([&] { return logindHoldsNothing(systemBus); }));
    EXPECT_TRUE(
        waitUntilWithEvents([&] { return !isLive(tool) && liveGroupMembers(tool).empty(); }));
    // Whatever is left after a failure is not left for the next test.
    ::kill(-tool, SIGKILL);
}

}  // namespace
}  // namespace lumeto::testing
