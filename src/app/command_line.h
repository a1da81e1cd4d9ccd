#pragma once

#include <string>
#include <vector>

namespace lumeto {

struct CommandLine {
    enum class Action { run, help, version, doctor, fail };
    Action action = Action::run;
    bool headless = false;
    std::string error;  // set with Action::fail
};

// Reads the program's arguments (without the program name).
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

std::string usageText();

}  // namespace lumeto
