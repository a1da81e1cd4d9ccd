// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/export.h"
#include "engine/nudge_verification.h"
#include "platform/idle_time_source.h"

namespace lumeto::ui {

// The "Why do I still show Away?" check: one row per cause, each with a mark, the finding in
// one sentence and what to do. The window and `lumeto doctor` are two views of it.

enum class CheckMark { green, amber, red };

struct AwayCheckRow {
    std::string title{};
    CheckMark mark = CheckMark::green;
    std::string finding{};
    std::string advice{};  // empty when there is nothing to do
    // The row of the input path: the check window offers "Test now" there.
    bool offersTest = false;

    bool operator==(const AwayCheckRow&) const = default;
};

// `webApp`: a browser's entry for Teams installed as a site (Chromium, Chrome, Edge).
enum class TeamsClient { none, teamsForLinux, teamsForLinuxFlatpak, classicTeams, webApp };

// What the check looks at, gathered from the engine and the ports (or, on the command line,
// from this desktop's services directly).
struct AwayCheckFacts {
    // Lumeto itself. `lumetoRunning` is false only on the command line, with no Lumeto running;
    // there the running Lumeto's switch, pauses and hours cannot be seen (`engineStateKnown`).
    bool lumetoRunning = true;
    bool engineStateKnown = true;
    bool monitoring = true;
    std::optional<std::string> pausedUntil;  // the end of a timed pause, as shown
    bool pausedForLock = false;
    bool withinWorkingHours = true;

    // The idle source this desktop gave Lumeto, and its reading now.
    std::optional<std::string> idleSource;
    IdleReading idleReading;

    // The input path, and the outcome of the last nudge whose check finished.
    std::optional<std::string> inputPath;
    std::optional<NudgeCheck> lastNudge;
    // Nudges of the last 7 days the desktop did not count (they count as nudges all the same).
    long long unverifiedNudgesThisWeek = 0;

    // What keeps the computer awake: the service holding the inhibitor (or the fallback
    // process), and whether that service still lists it (unknown when it cannot be asked).
    // Without the engine's state, the service Lumeto would hold it with.
    std::optional<std::string> sleepInhibitor;
    std::optional<bool> inhibitorListed;

    bool wayland = false;

    TeamsClient teams = TeamsClient::none;
    bool teamsRunning = false;
    bool keepTeamsOpen = false;
};

struct AwayCheck {
    std::string title = "Why do I still show Away?";
    std::vector<AwayCheckRow> rows{};

    // Every row green.
    bool allWell() const;
};

AwayCheck awayCheck(const AwayCheckFacts& facts);

// The whole check as plain text, one block per row with its mark as a word; the report that
// `lumeto doctor` prints and "Copy report" puts on the clipboard. The home folder, where a
// finding names a path in it, is written as "~".
std::string awayCheckReport(const AwayCheck& check, const std::string& homeFolder);

// "OK", "CHECK", "PROBLEM".
LUMETO_EXPORT const char* markWord(CheckMark mark);

}  // namespace lumeto::ui
