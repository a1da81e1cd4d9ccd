// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lumeto::cli {

// One command for the running Lumeto, as typed after `lumeto`.
struct CliCommand {
    enum class Verb {
        status,
        on,
        off,
        toggle,
        pause,
        pauseUntilTime,
        pauseUntilTomorrow,
        resume,
        stats,
        show
    };
    Verb verb = Verb::status;
    bool json = false;               // status, stats
    bool follow = false;             // status
    unsigned long long seconds = 0;  // pause
    int hour = 0;                    // pause --until HH:MM
    int minute = 0;

    bool operator==(const CliCommand&) const = default;
};

struct CliParse {
    std::optional<CliCommand> command;  // set when the words name a command and fit it
    std::string error;                  // a usage error, when they name one but do not fit
};

// Whether `word` starts a command (status, on, off, …).
bool isCommandWord(const std::string& word);

// Reads the words of a command (the verb first).
CliParse parseCliCommand(const std::vector<std::string>& words);

// "15m", "1h", "90s", "2h30m", "1h30m15s": hours, minutes and seconds in that order, each at
// most once; nothing for any other text (a bare number included) or a total beyond 2^32 s.
std::optional<unsigned long long> parseDuration(const std::string& text);

// The commands, for `lumeto --help`.
std::string commandsHelp();

}  // namespace lumeto::cli
