// SPDX-License-Identifier: MIT
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "app/cli/bus_value.h"

namespace lumeto::cli {

// What the commands print, from the properties of org.lumeto.Lumeto1 as read over the bus.

// The panel's status line as the running Lumeto writes it: "Active · last jiggle 2m ago",
// "Paused until 3:45 PM", "Off", … From a Lumeto without that property (an older one still
// running after an upgrade), the words of its state without their times.
std::string statusText(const BusMap& properties);

// Whether the status line can change with the clock alone, without Lumeto announcing anything:
// the age of the last nudge ("last jiggle 2m ago"), and a pause's end ("tomorrow 9:00 AM" turns
// into "9:00 AM" at midnight).
bool textMovesWithTheClock(const BusMap& properties);

// The stable JSON of `status --json`: text and class (so that a waybar module can show it as
// it is), then state, enabled, pausedUntil and lastNudge (ISO 8601, or null), idleSeconds,
// checkInterval, keepDisplayOn, inputBackend, idleSource, sleepInhibitor, version.
nlohmann::json statusJson(const BusMap& properties, const std::string& text);
// The line `status --json --follow` prints while no Lumeto runs: state and class
// "not-running", the text "Not running", and every other key null.
nlohmann::json notRunningJson();

// "Last 7 days: 2h 5m covered · 3 away saves · 41 nudges", from GetStatistics' answer.
std::string statsText(const BusMap& statistics);
// coveredSeconds, awaySaves, nudges, and days: [{date, coveredSeconds, awaySaves, nudges}].
nlohmann::json statsJson(const BusMap& statistics);

// One compact line of JSON, keys in alphabetical order, whole numbers without a fraction.
std::string jsonLine(const nlohmann::json& object);

}  // namespace lumeto::cli
