// SPDX-License-Identifier: MIT
#include "app/cli/cli_output.h"

#include <cmath>

#include "format/duration_text.h"

namespace lumeto::cli {

namespace {

using nlohmann::json;

json isoOrNull(const BusValue& value) {
    const std::string text = value.toText();
    return text.empty() ? json(nullptr) : json(text);
}

// A number as the bus gave it; a whole one is written without a fraction ("120", not "120.0").
json number(double value) {
    constexpr double wholeLimit = 9007199254740992.0;  // 2^53: every whole double below is exact
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < wholeLimit) {
        return json(static_cast<long long>(value));
    }
    return json(value);
}

json figuresJson(const BusMap& map) {
    return {
        {"coveredSeconds", number(valueOf(map, "coveredSeconds").toDouble())},
        {"awaySaves", valueOf(map, "awaySaves").toInteger()},
        {"nudges", valueOf(map, "nudges").toInteger()},
    };
}

}  // namespace

std::string statusText(const BusMap& properties) {
    std::string text = valueOf(properties, "StatusText").toText();
    if (!text.empty()) {
        return text;
    }
    const std::string state = valueOf(properties, "State").toText();
    if (state == "paused") {
        return "Paused";
    }
    if (state == "off") {
        return "Off";
    }
    if (state == "paused-while-locked") {
        return "Paused \u00B7 screen locked";
    }
    if (state == "outside-working-hours") {
        return "Outside working hours";
    }
    return state == "active" ? "Active" : state;
}

bool textMovesWithTheClock(const BusMap& properties) {
    const std::string state = valueOf(properties, "State").toText();
    return state == "paused" ||
           (state == "active" && !valueOf(properties, "LastNudge").toText().empty());
}

json statusJson(const BusMap& properties, const std::string& text) {
    const auto value = [&](const char* name) -> const BusValue& {
        return valueOf(properties, name);
    };
    const std::string state = value("State").toText();
    return {
        {"text", text},
        {"class", state},
        {"state", state},
        {"enabled", value("Enabled").toBool()},
        {"pausedUntil", isoOrNull(value("PausedUntil"))},
        {"lastNudge", isoOrNull(value("LastNudge"))},
        {"idleSeconds", number(value("IdleSeconds").toDouble())},
        {"checkInterval", number(value("CheckInterval").toDouble())},
        {"keepDisplayOn", value("KeepDisplayOn").toBool()},
        {"inputBackend", value("InputBackend").toText()},
        {"idleSource", value("IdleSource").toText()},
        {"sleepInhibitor", value("SleepInhibitor").toText()},
        {"version", value("Version").toText()},
    };
}

json notRunningJson() {
    json object = statusJson({}, "Not running");
    for (const char* key :
         {"enabled", "pausedUntil", "lastNudge", "idleSeconds", "checkInterval", "keepDisplayOn",
          "inputBackend", "idleSource", "sleepInhibitor", "version"}) {
        object[key] = nullptr;
    }
    object["state"] = "not-running";
    object["class"] = "not-running";
    return object;
}

std::string statsText(const BusMap& statistics) {
    const auto count = [&](const char* key, const char* one, const char* many) {
        const long long n = valueOf(statistics, key).toInteger();
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    return "Last 7 days: " + coveredTimeText(valueOf(statistics, "coveredSeconds").toDouble()) +
           " covered \u00B7 " + count("awaySaves", "away save", "away saves") + " \u00B7 " +
           count("nudges", "nudge", "nudges");
}

json statsJson(const BusMap& statistics) {
    json object = figuresJson(statistics);
    json days = json::array();
    for (const BusMap& day : valueOf(statistics, "days").toMaps()) {
        json dayObject = figuresJson(day);
        dayObject["date"] = valueOf(day, "date").toText();
        days.push_back(std::move(dayObject));
    }
    object["days"] = std::move(days);
    return object;
}

std::string jsonLine(const json& object) {
    // Texts from the bus are UTF-8 already; a broken sequence is written as U+FFFD.
    return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace lumeto::cli
