// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "app/cli/cli_output.h"

namespace lumeto::cli {
namespace {

BusValue text(const char* value) {
    return BusValue{std::string(value)};
}

// What a running Lumeto answers to GetAll, paused, with its own status text.
BusMap pausedLumeto() {
    return {
        {"Enabled", BusValue{false}},
        {"State", text("paused")},
        {"StatusText", text("Paused until 4:21 PM")},
        {"PausedUntil", text("2026-12-18T16:21:46+00:00")},
        {"LastNudge", text("")},
        {"IdleSeconds", BusValue{12.5}},
        {"CheckInterval", BusValue{60.0}},
        {"KeepDisplayOn", BusValue{true}},
        {"InputBackend", text("XTest")},
        {"IdleSource", text("X11 screensaver")},
        {"SleepInhibitor", text("logind")},
        {"Version", text("0.1.0")},
    };
}

TEST(CliOutput, TheStatusTextIsTheRunningLumetosOwn) {
    EXPECT_EQ(statusText(pausedLumeto()), "Paused until 4:21 PM");
}

TEST(CliOutput, WithoutAStatusTextTheStateIsSaidInThePanelsWords) {
    const struct {
        const char* state;
        const char* expected;
    } cases[] = {
        {"active", "Active"},
        {"paused", "Paused"},
        {"off", "Off"},
        {"paused-while-locked", "Paused \u00B7 screen locked"},
        {"outside-working-hours", "Outside working hours"},
        {"some-new-state", "some-new-state"},
    };
    for (const auto& c : cases) {
        BusMap properties = pausedLumeto();
        properties.erase("StatusText");
        properties["State"] = text(c.state);
        EXPECT_EQ(statusText(properties), c.expected) << c.state;
        properties["StatusText"] = text("");
        EXPECT_EQ(statusText(properties), c.expected) << c.state << " with an empty text";
    }
}

TEST(CliOutput, OnlyAnAgeOrAPausesEndMovesWithTheClock) {
    const struct {
        const char* state;
        const char* lastNudge;
        bool moves;
    } cases[] = {
        {"active", "2026-12-18T16:20:00+00:00", true},  // "last jiggle 2m ago"
        {"active", "", false},                          // "Active"
        {"paused", "", true},                           // "tomorrow 9:00 AM" until midnight
        {"off", "2026-12-18T16:20:00+00:00", false},
        {"paused-while-locked", "2026-12-18T16:20:00+00:00", false},
        {"outside-working-hours", "2026-12-18T16:20:00+00:00", false},  // announced at its end
    };
    for (const auto& c : cases) {
        BusMap properties = pausedLumeto();
        properties["State"] = text(c.state);
        properties["LastNudge"] = text(c.lastNudge);
        EXPECT_EQ(textMovesWithTheClock(properties), c.moves) << c.state << " " << c.lastNudge;
    }
}

TEST(CliOutput, StatusJsonKeepsItsKeysInOrderWithWholeNumbersWithoutAFraction) {
    EXPECT_EQ(jsonLine(statusJson(pausedLumeto(), "Paused until 4:21 PM")),
              R"({"checkInterval":60,"class":"paused","enabled":false,"idleSeconds":12.5,)"
              R"("idleSource":"X11 screensaver","inputBackend":"XTest","keepDisplayOn":true,)"
              R"("lastNudge":null,"pausedUntil":"2026-12-18T16:21:46+00:00",)"
              R"("sleepInhibitor":"logind","state":"paused","text":"Paused until 4:21 PM",)"
              R"("version":"0.1.0"})");
}

TEST(CliOutput, ValuesOfAnotherKindOrMissingReadAsEmpty) {
    const BusMap odd = {
        {"State", BusValue{true}},
        {"Enabled", text("yes")},
        {"IdleSeconds", text("12")},
        {"CheckInterval", BusValue{90LL}},  // an integer where a double was expected
    };
    EXPECT_EQ(jsonLine(statusJson(odd, "x")),
              R"({"checkInterval":90,"class":"","enabled":false,"idleSeconds":0,)"
              R"("idleSource":"","inputBackend":"","keepDisplayOn":false,"lastNudge":null,)"
              R"("pausedUntil":null,"sleepInhibitor":"","state":"","text":"x","version":""})");
}

TEST(CliOutput, NotRunningIsAStateWithEveryOtherKeyNull) {
    EXPECT_EQ(
        jsonLine(notRunningJson()),
        R"({"checkInterval":null,"class":"not-running","enabled":null,)"
        R"("idleSeconds":null,"idleSource":null,"inputBackend":null,)"
        R"("keepDisplayOn":null,"lastNudge":null,"pausedUntil":null,)"
        R"("sleepInhibitor":null,"state":"not-running","text":"Not running","version":null})");
}

TEST(CliOutput, TextsThatAreNotUtf8AreWrittenWithReplacementCharacters) {
    BusMap properties = pausedLumeto();
    properties["Version"] = text("0.1\xff");
    const std::string line = jsonLine(statusJson(properties, "Paused"));
    EXPECT_NE(line.find("\"version\":\"0.1\xEF\xBF\xBD\""), std::string::npos) << line;
}

BusMap day(const char* date, double covered, long long saves, long long nudges) {
    return {{"date", text(date)},
            {"coveredSeconds", BusValue{covered}},
            {"awaySaves", BusValue{saves}},
            {"nudges", BusValue{nudges}}};
}

TEST(CliOutput, StatisticsAsALineAndAsJson) {
    const BusMap statistics = {
        {"coveredSeconds", BusValue{7500.0}},
        {"awaySaves", BusValue{1LL}},
        {"nudges", BusValue{41LL}},
        {"days", BusValue{std::vector<BusMap>{day("2026-12-17", 0.0, 0, 0),
                                              day("2026-12-18", 7500.0, 1, 41)}}},
    };
    EXPECT_EQ(statsText(statistics),
              "Last 7 days: 2h 5m covered \u00B7 1 away save \u00B7 41 nudges");
    EXPECT_EQ(jsonLine(statsJson(statistics)),
              R"({"awaySaves":1,"coveredSeconds":7500,"days":[)"
              R"({"awaySaves":0,"coveredSeconds":0,"date":"2026-12-17","nudges":0},)"
              R"({"awaySaves":1,"coveredSeconds":7500,"date":"2026-12-18","nudges":41}],)"
              R"("nudges":41})");
    EXPECT_EQ(jsonLine(statsJson({})),
              R"({"awaySaves":0,"coveredSeconds":0,"days":[],"nudges":0})");
    EXPECT_EQ(statsText({}), "Last 7 days: 0m covered \u00B7 0 away saves \u00B7 0 nudges");
}

}  // namespace
}  // namespace lumeto::cli
