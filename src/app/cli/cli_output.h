// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QVariantMap>
#include <string>

#include "format/display_formatters.h"

namespace lumeto::cli {

// What `lumeto status` prints, from the properties of org.lumeto.Lumeto1 as read over the bus.

// The panel's status line: "Active · last jiggle 2m ago", "Paused until 3:45 PM", "Off", …
std::string statusText(const QVariantMap& properties, const DisplayFormatters& formatters);

// The stable JSON of `status --json`: text and class (so that a waybar module can show it as
// it is), then state, enabled, pausedUntil and lastNudge (ISO 8601, or null), idleSeconds,
// checkInterval, keepDisplayOn, inputBackend, idleSource, sleepInhibitor, version.
QJsonObject statusJson(const QVariantMap& properties, const std::string& text);
// The line `status --json --follow` prints while no Lumeto runs: state and class
// "not-running", the text "Not running", and every other key null.
QJsonObject notRunningJson();

// GetStatistics' answer with nested bus values turned into plain ones (days as a list of maps).
QVariantMap plainStatistics(const QVariantMap& reply);
// "Last 7 days: 2h 5m covered · 3 away saves · 41 nudges".
std::string statsText(const QVariantMap& statistics, const DisplayFormatters& formatters);
// coveredSeconds, awaySaves, nudges, and days: [{date, coveredSeconds, awaySaves, nudges}].
QJsonObject statsJson(const QVariantMap& statistics);

// One compact line of JSON.
std::string jsonLine(const QJsonObject& object);

}  // namespace lumeto::cli
