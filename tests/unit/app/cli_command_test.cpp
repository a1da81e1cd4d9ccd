// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "app/cli/cli_command.h"

namespace lumeto::cli {
namespace {

// Checks the two parsers behind the command verbs: the one for a duration and the one for a whole
// list of words. Both tests walk a table in which nullopt marks input that must be refused. The
// second builds its expected commands beforehand and compares them as wholes, and it also requires
// an error text exactly when no command comes back.
TEST(Duration, ReadsHoursMinutesAndSecondsInThatOrder) {
    const struct {
        const char* text;
        // The total must fit 32 bits: 4294967295 is read and one more is refused. 1193047h has a
        // small number but makes 1193047 × 3600 = 4294969200, so the limit has to be applied after
        // multiplying.
        std::optional<unsigned long long> seconds;
    } cases[] = {
        {"15m", 900},
        {"1h", 3600},
        {"90s", 90},
        {"2h30m", 9000},
        {"1h30m15s", 5415},
        {"0s", 0},  // read; the running Lumeto refuses it
        {"4294967295s", 4294967295ULL},
        {"4294967296s", std::nullopt},
        {"1193047h", std::nullopt},  // beyond 2^32 s once multiplied
        {"15", std::nullopt},
        {"m", std::nullopt},
        {"", std::nullopt},
        {"1m1h", std::nullopt},
        {"1h1h", std::nullopt},
        {"1d", std::nullopt},
        {"-5m", std::nullopt},
        {"1.5h", std::nullopt},
        {"15 m", std::nullopt},
    };
    for (const auto& c : cases) {
        // Comparing optionals keeps zero apart from a refusal: "0s" must give a present 0, while
        // the empty text must give nothing.
        EXPECT_EQ(parseDuration(c.text), c.seconds) << c.text;
    }
}

TEST(CliCommand, ReadsEachCommandWithItsOptions) {
    using Verb = CliCommand::Verb;
    // Starts from a default command, so a row's expectation differs from it only in the verb and
    // the fields set below.
    const auto command = [](Verb verb) {
        CliCommand result;
        result.verb = verb;
        return result;
    };
    CliCommand statusFollow = command(Verb::status);
    statusFollow.json = true;
    statusFollow.follow = true;
    CliCommand statsJson = command(Verb::stats);
    statsJson.json = true;
    CliCommand pause = command(Verb::pause);
    // 2h30m is 2 × 3600 + 30 × 60 = 9000.
    pause.seconds = 9000;
    CliCommand untilTime = command(Verb::pauseUntilTime);
    untilTime.hour = 17;
    untilTime.minute = 30;
    CliCommand untilEarly = command(Verb::pauseUntilTime);
    // The hour may have one digit, but the minute needs two, so 9:05 is read and 17:3 is refused.
    untilEarly.hour = 9;
    untilEarly.minute = 5;

    const struct {
        std::vector<std::string> words;
        // Options belong to particular verbs: --json is refused after off, and --follow after
        // stats. The last row looks like pause but ends in a Cyrillic letter, so it is an unknown
        // word.
        std::optional<CliCommand> expected;
    } cases[] = {
        {{"status"}, command(Verb::status)},
        {{"status", "--follow", "--json"}, statusFollow},
        {{"on"}, command(Verb::on)},
        {{"off"}, command(Verb::off)},
        {{"toggle"}, command(Verb::toggle)},
        {{"resume"}, command(Verb::resume)},
        {{"show"}, command(Verb::show)},
        {{"stats", "--json"}, statsJson},
        {{"pause", "2h30m"}, pause},
        {{"pause", "--until", "17:30"}, untilTime},
        {{"pause", "--until=9:05"}, untilEarly},
        {{"pause", "--until", "tomorrow"}, command(Verb::pauseUntilTomorrow)},
        {{"pause"}, std::nullopt},
        {{"pause", "15m", "1h"}, std::nullopt},
        {{"pause", "--until"}, std::nullopt},
        {{"pause", "--until", "24:00"}, std::nullopt},
        {{"pause", "--until", "17:60"}, std::nullopt},
        {{"pause", "--until", "1730"}, std::nullopt},
        {{"pause", "--until", "17:3"}, std::nullopt},
        {{"stats", "--follow"}, std::nullopt},
        {{"off", "--json"}, std::nullopt},
        {{"status", "now"}, std::nullopt},
        {{"pausе"}, std::nullopt},
    };
    for (const auto& c : cases) {
        const CliParse parsed = parseCliCommand(c.words);
        // front() needs a list with at least one word, which every row has.
        EXPECT_EQ(parsed.command, c.expected) << c.words.front() << " …";
        EXPECT_EQ(parsed.error.empty(), c.expected.has_value()) << parsed.error;
    }
}

}  // namespace
}  // namespace lumeto::cli
