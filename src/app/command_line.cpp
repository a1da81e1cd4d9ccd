#include "app/command_line.h"

namespace lumeto {

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    if (!arguments.empty() && arguments.front() == "doctor") {
        if (arguments.size() > 1) {
            result.action = CommandLine::Action::fail;
            result.error = "doctor takes no arguments";
            return result;
        }
        result.action = CommandLine::Action::doctor;
        return result;
    }
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            result.action = CommandLine::Action::help;
            return result;
        }
        if (argument == "--version") {
            result.action = CommandLine::Action::version;
            return result;
        }
        if (argument == "--headless") {
            result.headless = true;
            continue;
        }
        result.action = CommandLine::Action::fail;
        result.error = "unknown option '" + argument + "'";
        return result;
    }
    return result;
}

std::string usageText() {
    return "Usage: lumeto [--headless]\n"
           "       lumeto doctor\n"
           "\n"
           "Keeps this computer awake and you shown as present in chat apps while you read,\n"
           "think or step away: after 120 s without input it nudges the pointer by a few\n"
           "pixels and back, and it holds the desktop's sleep inhibitors.\n"
           "\n"
           "  --headless   run without the tray icon, logging to standard output\n"
           "               (chosen by itself when there is no display)\n"
           "  -h, --help   show this text\n"
           "  --version    show the version\n"
           "  doctor       check why chat apps may still show you Away (keep still for 3 s\n"
           "               while it tests a nudge); exit code 0 when all is well, else 1\n"
           "\n"
           "Settings: $XDG_CONFIG_HOME/lumeto/org.lumeto.Lumeto.plist (default ~/.config).\n"
           "Stop with Ctrl+C or SIGTERM: sleep inhibitors are released on the way out.\n";
}

}  // namespace lumeto
