// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "integration/power/power_test_support.h"
#include "platform/linux/power/keep_awake_command.h"

namespace lumeto::testing {
namespace {

using linux_platform::findExecutable;
using linux_platform::keepAwakeCommand;
using linux_platform::KeepAwakeTool;
using Strings = std::vector<std::string>;

// Checks the command lines built for the two inhibitor tools and the search for a program along a
// path list. The two builders spell out the full expected arguments and vary only in what is
// inhibited. Both tools wrap a tail that follows /dev/null and ends once process 4242 is gone,
// which also ends the inhibitor. That number must match the process id the table test passes in.
Strings systemdInhibit(const std::string& what) {
    return {"systemd-inhibit",
            "--what=" + what,
            "--mode=block",
            "--who=Lumeto",
            "--why=Keeping the computer awake",
            "tail",
            "-f",
            "/dev/null",
            "--pid=4242"};
}

// Here each option and its value are separate arguments, unlike the joined form above, so the
// value of what stands alone after --inhibit.
Strings gnomeSessionInhibit(const std::string& what) {
    return {"gnome-session-inhibit",
            "--app-id",
            "org.lumeto.Lumeto",
            "--reason",
            "Keeping the computer awake",
            "--inhibit",
            what,
            "tail",
            "-f",
            "/dev/null",
            "--pid=4242"};
}

// The expected variant holds either a command or an error text, and comparing variants also
// compares which one is held. The -i argument becomes sleep for one tool and suspend for the
// other, while -d is idle for both.
TEST(KeepAwakeCommandTest, RoleArgumentsMapToWhatEachToolInhibits) {
    struct Case {
        KeepAwakeTool tool;
        Strings arguments;
        std::variant<Strings, std::string> expected;
    };
    const Case cases[] = {
        {KeepAwakeTool::systemdInhibit, {"-d"}, systemdInhibit("idle")},
        {KeepAwakeTool::systemdInhibit, {"-i"}, systemdInhibit("sleep")},
        {KeepAwakeTool::systemdInhibit, {"-d", "-i"}, systemdInhibit("idle:sleep")},
        // In the order given, each once.
        {KeepAwakeTool::systemdInhibit, {"-i", "-d"}, systemdInhibit("sleep:idle")},
        {KeepAwakeTool::systemdInhibit, {"-i", "-i"}, systemdInhibit("sleep")},
        // Like the role's own tool, no argument keeps the system awake.
        {KeepAwakeTool::systemdInhibit, {}, systemdInhibit("sleep")},
        {KeepAwakeTool::gnomeSessionInhibit, {"-d"}, gnomeSessionInhibit("idle")},
        {KeepAwakeTool::gnomeSessionInhibit, {"-i"}, gnomeSessionInhibit("suspend")},
        {KeepAwakeTool::gnomeSessionInhibit, {"-d", "-i"}, gnomeSessionInhibit("idle:suspend")},
        {KeepAwakeTool::systemdInhibit, {"-d", "-w"}, "Unknown keep-awake argument: -w"},
        {KeepAwakeTool::gnomeSessionInhibit, {""}, "Unknown keep-awake argument: "},
        // Never passed on to a tool, whatever it holds.
        {KeepAwakeTool::systemdInhibit,
         {"-i", "; rm -rf /"},
         "Unknown keep-awake argument: ; rm -rf /"},
    };
    for (const Case& c : cases) {
        std::string trace;
        // Brackets keep an empty argument visible: {""} traces as [] and an empty list as nothing.
        for (const auto& argument : c.arguments) {
            trace += "[" + argument + "]";
        }
        SCOPED_TRACE(trace);
        EXPECT_EQ(keepAwakeCommand(c.tool, c.arguments, 4242), c.expected);
    }
}

// Three folders each hold an entry called tool, but only the third is an executable file, so the
// search must pass over a directory and a plain file first.
TEST(KeepAwakeCommandTest, FindsTheFirstExecutableFileInTheSearchPath) {
    using std::filesystem::perms;
    TempDir dir;
    const auto first = dir.path() / "first";
    const auto second = dir.path() / "second";
    const auto third = dir.path() / "third";
    for (const auto& folder : {first, second, third}) {
        std::filesystem::create_directory(folder);
    }
    std::filesystem::create_directory(first / "tool");  // a directory, not a program
    TempDir other;
    // Written in a separate folder and then moved, which frees the name for the second file.
    const auto plain = other.write("tool", "", perms::owner_read | perms::owner_write);
    std::filesystem::rename(plain, second / "tool");  // not executable
    const auto wanted = other.write("tool", "#!/bin/sh\n", perms::owner_all);
    std::filesystem::rename(wanted, third / "tool");

    // The double colon puts an empty entry between the first two folders; the search must carry on
    // past it.
    const std::string path = first.string() + "::" + second.string() + ":" + third.string();
    EXPECT_EQ(findExecutable("tool", path), (third / "tool").string());
    EXPECT_EQ(findExecutable("tool", first.string() + ":" + second.string()), std::nullopt);
    EXPECT_EQ(findExecutable("missing", path), std::nullopt);
    EXPECT_EQ(findExecutable("tool", ""), std::nullopt);
    EXPECT_EQ(findExecutable("tool", third.string() + ":"), (third / "tool").string());
}

}  // namespace
}  // namespace lumeto::testing
