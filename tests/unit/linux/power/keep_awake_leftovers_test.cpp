// SPDX-License-Identifier: MIT
#include "platform/linux/power/keep_awake_leftovers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fake_proc.h"
#include "support/temp_tree.h"

namespace lumeto::testing {
namespace {

using linux_platform::findLeftoverKeepAwakeProcesses;
using ::testing::ElementsAre;

std::string commandLine(const std::vector<std::string>& arguments) {
    std::string text;
    for (const auto& argument : arguments) {
        text += argument;
        text += '\0';
    }
    return text;
}

FakeProc::Process process(char state, uid_t uid, const std::string& cmdline) {
    FakeProc::Process made;
    made.state = state;
    made.uid = uid;
    made.cmdline = cmdline;
    return made;
}

const std::vector<std::string> systemdInhibit = {"/usr/bin/systemd-inhibit", "--what=idle:sleep",
                                                 "--mode=block", "--who=Lumeto",
                                                 "--why=Keeping the computer awake"};
const std::vector<std::string> gnomeSessionInhibit = {
    "gnome-session-inhibit",      "--app-id",  "org.lumeto.Lumeto", "--reason",
    "Keeping the computer awake", "--inhibit", "idle:suspend"};

std::vector<std::string> wrapping(std::vector<std::string> tool,
                                  const std::vector<std::string>& command) {
    tool.insert(tool.end(), command.begin(), command.end());
    return tool;
}

// Only our own keep-awake processes whose owner is gone (or that wrap what earlier versions
// wrapped) are leftovers; everything else, however alike, is left alone.
TEST(KeepAwakeLeftovers, FindsOnlyOurOwnWhoseOwnerIsGone) {
    const TempTree tree;
    const FakeProc proc(tree);
    constexpr pid_t self = 500;
    const uid_t me = ::getuid();
    const auto tail = [](const std::string& owner) {
        return std::vector<std::string>{"tail", "-f", "/dev/null", "--pid=" + owner};
    };
    struct Case {
        int pid;
        std::vector<std::string> arguments;
        uid_t uid;
        char state;
    };
    proc.add(self, process('S', me, "lumeto"));  // this Lumeto
    proc.add(600, process('Z', me, "lumeto"));   // an owner that has ended, not yet reaped
    proc.add(700, process('S', me, "other"));    // someone alive
    const std::vector<Case> cases = {
        {10, wrapping(systemdInhibit, tail("999")), me, 'S'},            // owner gone: leftover
        {11, wrapping(gnomeSessionInhibit, tail("600")), me, 'S'},       // owner a zombie: leftover
        {12, wrapping(systemdInhibit, {"sleep", "infinity"}), me, 'S'},  // earlier version's
        {20, wrapping(systemdInhibit, tail("500")), me, 'S'},            // ours, now
        {21, wrapping(systemdInhibit, tail("700")), me, 'S'},            // owner alive
        {22, wrapping(systemdInhibit, tail("999")), me + 1, 'S'},        // another user's
        {23, wrapping(systemdInhibit, tail("999")), me, 'Z'},            // already ended
        {24, {"/usr/bin/systemd-inhibit", "--who=Other", "sleep", "infinity"}, me, 'S'},
        {25, {"gnome-session-inhibit", "--app-id", "org.other.App", "sleep", "infinity"}, me, 'S'},
        {26, {"sleep", "infinity"}, me, 'S'},
        {27, wrapping(systemdInhibit, tail("abc")), me, 'S'},
        {28, wrapping(systemdInhibit, {"tail", "-f", "/etc/passwd", "--pid=999"}), me, 'S'},
    };
    for (const auto& c : cases) {
        proc.add(c.pid, process(c.state, c.uid, commandLine(c.arguments)));
    }

    EXPECT_THAT(findLeftoverKeepAwakeProcesses(proc.root(), me, self), ElementsAre(10, 11, 12));
}

// A process that ends while the scan reads it makes read() fail; so does a folder in place of
// its command line, which stands in for that here. It is passed over, and the scan goes on.
TEST(KeepAwakeLeftovers, AProcessThatCannotBeReadIsPassedOver) {
    const TempTree tree;
    const FakeProc proc(tree);
    const uid_t me = ::getuid();
    proc.add(10, process('S', me, commandLine(wrapping(systemdInhibit, {"sleep", "infinity"}))));
    proc.add(11, process('S', me, commandLine(wrapping(systemdInhibit, {"sleep", "infinity"}))));
    const std::filesystem::path unreadable = std::filesystem::path(proc.root()) / "10" / "cmdline";
    std::filesystem::remove(unreadable);
    std::filesystem::create_directory(unreadable);

    EXPECT_THAT(findLeftoverKeepAwakeProcesses(proc.root(), me, 500), ElementsAre(11));
}

}  // namespace
}  // namespace lumeto::testing
