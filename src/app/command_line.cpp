// SPDX-License-Identifier: MIT
#include "app/command_line.h"

namespace lumeto {

// The first argument picks the grammar: "doctor", then a command word, and otherwise a list of
// options. Each branch returns as soon as the action is settled, and `error` is filled on the
// failing paths.
CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    if (!arguments.empty() && arguments.front() == "doctor") {
        // Help is not looked for here, so `doctor --help` fails like any other extra argument.
        if (arguments.size() > 1) {
            result.action = CommandLine::Action::fail;
            result.error = "doctor takes no arguments";
            return result;
        }
        result.action = CommandLine::Action::doctor;
        return result;
    }
    if (!arguments.empty() && cli::isCommandWord(arguments.front())) {
        // Help is searched for across the whole command before it is parsed, so a help flag wins
        // even when the other arguments would not parse.
        for (const std::string& argument : arguments) {
            if (argument == "--help" || argument == "-h") {
                result.action = CommandLine::Action::help;
                return result;
            }
        }
        const cli::CliParse parsed = cli::parseCliCommand(arguments);
        if (!parsed.command) {
            result.action = CommandLine::Action::fail;
            result.error = parsed.error;
            return result;
        }
        result.action = CommandLine::Action::command;
        result.command = *parsed.command;
        return result;
    }
    // Read left to right, and the first argument other than --headless decides. `--headless
    // --version` gives version with headless set, while `--bogus --help` fails on --bogus.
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
        // rfind with position 0 is a prefix test: "-x" gives "unknown option '-x'", while "foo"
        // and an empty argument count as unknown commands.
        result.error = (argument.rfind('-', 0) == 0 ? "unknown option '" : "unknown command '") +
                       argument + "'";
        return result;
    }
    // Reached with no arguments or with nothing but --headless, so the action is still the
    // default, run.
    return result;
}

// The times in this text (120 s, 3 s) are written out by hand. Changing the matching constants,
// such as keepStillMicroseconds for doctor, does not update them.
std::string usageText() {
    return "Usage: lumeto [--headless]\n"
           "       lumeto COMMAND [OPTIONS]\n"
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
           "\n"
           "  doctor       check why chat apps may still show you Away (keep still for 3 s\n"
           "               while it tests a nudge); exit status 0 when all is well, else 1\n"
           "\n"
           "Launched again while Lumeto runs, `lumeto` opens the running one's panel;\n"
           "`lumeto --headless` refuses to start a second one.\n"
           "\n" +
           cli::commandsHelp() +
           "\n"
           "Settings: $XDG_CONFIG_HOME/lumeto/org.lumeto.Lumeto.plist (default ~/.config).\n"
           "Stop with Ctrl+C or SIGTERM: sleep inhibitors are released on the way out.\n";
}

}  // namespace lumeto
