// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app/locale_from_environment.h"

namespace lumeto::testing {
namespace {

// Checks how the program reads its surroundings: the arguments, with the resulting action,
// headless flag and error text, and the environment variables that choose the locale for times.
// The argument test expects an error text exactly when the action is fail, then pins some messages
// word for word. The locale test changes the real process environment and writes or clears all
// three variables for each row, so the rows do not depend on their order.
TEST(CommandLine, ReadsTheOptions) {
    using Action = CommandLine::Action;
    const struct {
        std::vector<std::string> arguments;
        Action action;
        // Keeps what was read before parsing stopped, even on failure: "--headless doctor" fails
        // with the flag set, "doctor --headless" fails with it clear.
        bool headless;
    } cases[] = {
        {{}, Action::run, false},
        {{"--headless"}, Action::run, true},
        {{"--headless", "--help"}, Action::help, true},
        {{"-h"}, Action::help, false},
        {{"--version"}, Action::version, false},
        {{"--headless", "extra"}, Action::fail, true},
        {{"--HEADLESS"}, Action::fail, false},
        {{"doctor"}, Action::doctor, false},
        {{"doctor", "--headless"}, Action::fail, false},
        {{"--headless", "doctor"}, Action::fail, true},
        {{"status"}, Action::command, false},
        {{"pause", "15m"}, Action::command, false},
        {{"pause", "--help"}, Action::help, false},
        {{"pause"}, Action::fail, false},
        {{"--headless", "status"}, Action::fail, true},
    };
    for (const auto& c : cases) {
        const CommandLine parsed = parseCommandLine(c.arguments);
        EXPECT_EQ(parsed.action, c.action);
        EXPECT_EQ(parsed.headless, c.headless);
        EXPECT_EQ(parsed.error.empty(), c.action != Action::fail);
    }
    // A leading dash makes an unknown word an option in the message; without one it is called a
    // command.
    EXPECT_EQ(parseCommandLine({"-x"}).error, "unknown option '-x'");
    EXPECT_EQ(parseCommandLine({"doctor", "now"}).error, "doctor takes no arguments");
    EXPECT_EQ(parseCommandLine({"snooze"}).error, "unknown command 'snooze'");
    EXPECT_EQ(parseCommandLine({"stats", "--json"}).command.json, true);
}

TEST(TimeLocale, FollowsThePosixOrderAndDropsEncodingAndModifier) {
    const struct {
        // The fields stand in order of precedence. Null means unset, and an empty value counts the
        // same, so the row with an empty first field falls through to sv_SE.
        const char* all;
        const char* time;
        const char* lang;
        std::string expected;
    } cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", "de_DE"},
        {nullptr, "en_GB.UTF-8", "de_DE.UTF-8", "en_GB"},
        {"fr_FR@euro", "en_GB.UTF-8", "de_DE.UTF-8", "fr_FR"},
        {"", nullptr, "sv_SE", "sv_SE"},
        {nullptr, nullptr, "C.UTF-8", ""},
        {nullptr, nullptr, "POSIX", ""},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        const auto set = [](const char* name, const char* value) {
            if (value != nullptr) {
                // The 1 replaces an existing value; with 0 the value of an earlier row would stay.
                setenv(name, value, 1);
            } else {
                // Null has to remove the variable, or one inherited from the shell could decide
                // the result.
                unsetenv(name);
            }
        };
        set("LC_ALL", c.all);
        set("LC_TIME", c.time);
        set("LANG", c.lang);
        EXPECT_EQ(timeLocaleFromEnvironment(), c.expected);
    }
}

}  // namespace
}  // namespace lumeto::testing
