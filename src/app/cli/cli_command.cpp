// SPDX-License-Identifier: MIT
#include "app/cli/cli_command.h"

#include <array>
#include <cctype>
#include <cstdint>

namespace lumeto::cli {

namespace {

using Verb = CliCommand::Verb;

// Turns the words typed after `lumeto` into a CliCommand or a usage error. One table serves both
// to recognise a command word and to choose its verb. pause is read separately because its
// arguments decide between three verbs, while the other commands take at most options. The 7-day
// limit on a pause is not checked here; a duration only has to fit in 32 bits.
struct VerbName {
    const char* word;
    Verb verb;
};

// pauseUntilTime and pauseUntilTomorrow have no word of their own: parseCliCommand reaches them
// through pause --until. The array size must grow with a new entry.
constexpr std::array<VerbName, 8> verbs{{
    {"status", Verb::status},
    {"on", Verb::on},
    {"off", Verb::off},
    {"toggle", Verb::toggle},
    {"pause", Verb::pause},
    {"resume", Verb::resume},
    {"stats", Verb::stats},
    {"show", Verb::show},
}};

// "17:30" or "9:05".
bool parseClock(const std::string& text, int& hour, int& minute) {
    // Wants one or two digits, a colon and exactly two digits. In 9:05 the colon is at 1 and the
    // size is 4, and 4 - 1 = 3 covers the colon and the minutes.
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 2 || text.size() - colon != 3) {
        return false;
    }
    // stoi would accept a sign or a leading space and throw on text without digits, so each
    // character is checked first. A second colon fails here too.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i != colon && std::isdigit(static_cast<unsigned char>(text[i])) == 0) {
            return false;
        }
    }
    hour = std::stoi(text.substr(0, colon));
    minute = std::stoi(text.substr(colon + 1));
    // Both outputs are already written when 24:00 is refused, so they mean nothing after false.
    return hour <= 23 && minute <= 59;
}

CliParse usage(std::string error) {
    return CliParse{std::nullopt, std::move(error)};
}

}  // namespace

bool isCommandWord(const std::string& word) {
    for (const VerbName& entry : verbs) {
        if (word == entry.word) {
            return true;
        }
    }
    return false;
}

std::optional<unsigned long long> parseDuration(const std::string& text) {
    static constexpr std::array<std::pair<char, unsigned long long>, 3> units{
        {{'h', 3600}, {'m', 60}, {'s', 1}}};
    std::size_t position = 0;
    // Only ever moves forward through units, which is what enforces the order and rules out
    // repeats.
    std::size_t nextUnit = 0;
    unsigned long long total = 0;
    while (position < text.size()) {
        unsigned long long number = 0;
        std::size_t digits = 0;
        while (position < text.size() &&
               std::isdigit(static_cast<unsigned char>(text[position])) != 0) {
            number = number * 10 + static_cast<unsigned long long>(text[position] - '0');
            // Checked at every digit, so neither the next step nor the later product with 3600 can
            // overflow 64 bits.
            if (number > UINT32_MAX) {
                return std::nullopt;
            }
            ++position;
            ++digits;
        }
        // Refuses a unit without a number, as in "h", and a number without a unit, as in "90".
        if (digits == 0 || position == text.size()) {
            return std::nullopt;
        }
        const char unit = text[position++];
        // For 2h30m, h matches at index 0 and adds 7200, then m at index 1 adds 1800, giving 9000.
        // In 1m2h the search for h starts past m and runs off the end.
        while (nextUnit < units.size() && units[nextUnit].first != unit) {
            ++nextUnit;
        }
        if (nextUnit == units.size()) {
            return std::nullopt;  // unknown, repeated or out of order
        }
        total += number * units[nextUnit].second;
        ++nextUnit;
        if (total > UINT32_MAX) {
            return std::nullopt;
        }
    }
    // Empty text skips the loop and would otherwise come back as a valid 0.
    if (text.empty()) {
        return std::nullopt;
    }
    return total;
}

CliParse parseCliCommand(const std::vector<std::string>& words) {
    if (words.empty() || !isCommandWord(words.front())) {
        return usage("unknown command");
    }
    CliCommand command;
    for (const VerbName& entry : verbs) {
        if (words.front() == entry.word) {
            command.verb = entry.verb;
        }
    }
    const std::string& verb = words.front();
    std::vector<std::string> rest(words.begin() + 1, words.end());

    if (command.verb == Verb::pause) {
        if (rest.size() == 2 && rest[0] == "--until") {
            if (rest[1] == "tomorrow") {
                command.verb = Verb::pauseUntilTomorrow;
                return {command, {}};
            }
            if (!parseClock(rest[1], command.hour, command.minute)) {
                return usage("pause --until takes a time of day such as 17:30, or tomorrow");
            }
            command.verb = Verb::pauseUntilTime;
            return {command, {}};
        }
        // Cuts off the 8 characters of "--until=" and parses again as two words, so both spellings
        // follow the same rules. The second pass cannot come back here, because it has two words
        // after pause.
        if (rest.size() == 1 && rest[0].rfind("--until=", 0) == 0) {
            return parseCliCommand({"pause", "--until", rest[0].substr(8)});
        }
        if (rest.size() != 1) {
            return usage(
                "pause takes a duration (15m, 1h, 90s, 2h30m) or --until 17:30 or "
                "--until tomorrow");
        }
        // A lone --until also lands here and is refused as not being a duration.
        const auto seconds = parseDuration(rest[0]);
        if (!seconds) {
            return usage("'" + rest[0] + "' is not a duration; say 15m, 1h, 90s or 2h30m");
        }
        command.seconds = *seconds;
        return {command, {}};
    }

    // Options may come in any order and may repeat. For commands without options, any further word
    // is an error.
    for (const std::string& option : rest) {
        const bool takesJson = command.verb == Verb::status || command.verb == Verb::stats;
        if (option == "--json" && takesJson) {
            command.json = true;
        } else if (option == "--follow" && command.verb == Verb::status) {
            command.follow = true;
        } else {
            return usage(verb + " does not take '" + option + "'");
        }
    }
    return {command, {}};
}

std::string commandsHelp() {
    return "Commands for the running Lumeto:\n"
           "  status [--json] [--follow]   what it is doing now; --follow prints a line at\n"
           "                               every change (for status bars)\n"
           "  on, off, toggle              turn monitoring on or off, or the other way round\n"
           "  pause DURATION               pause for 15m, 1h, 90s, 2h30m (1 s to 7 days)\n"
           "  pause --until HH:MM          pause until that time today (tomorrow when past)\n"
           "  pause --until tomorrow       pause until the start of tomorrow\n"
           "  resume                       end a pause and turn monitoring on\n"
           "  stats [--json]               the last 7 days: time covered, away saves, nudges\n"
           "  show                         open the panel\n"
           "\n"
           "Exit status: 0 done, 1 Lumeto refused or failed, 2 usage error,\n"
           "3 Lumeto is not running.\n";
}

}  // namespace lumeto::cli
