// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "app/cli/cli_command.h"

namespace lumeto {

struct CommandLine {
    // run: the tray app or the headless engine; command: one command for the running one;
    // doctor: the check of why chat apps may still show the user away.
    enum class Action { run, command, doctor, help, version, fail };
    Action action = Action::run;
    bool headless = false;
    cli::CliCommand command;  // set with Action::command
    std::string error;        // set with Action::fail
};

// Reads the program's arguments (without the program name).
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

std::string usageText();

}  // namespace lumeto
