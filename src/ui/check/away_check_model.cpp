// SPDX-License-Identifier: MIT
#include "ui/check/away_check_model.h"

#include <algorithm>

namespace lumeto::ui {

namespace {

// Turns one set of facts into six rows of findings and advice, and the rows into a plain-text
// report. Each row builder reads the same const facts and shares no other state, so one nudge
// verdict can colour both the nudge row and the idle clock row. A row starts out green with no
// advice, and a builder sets another mark only in the branches that need attention. awayCheck
// gathers the rows in display order, and awayCheckReport renders whatever rows it is given.
std::string wholeSeconds(double seconds) {
    // The cast drops the fraction, so 12.9 reads "12 s", and a negative reading is shown as "0 s".
    return std::to_string(static_cast<long long>(std::max(seconds, 0.0))) + " s";
}

const char* methodText(NudgeMethod method) {
    return method == NudgeMethod::pointer ? "pointer nudge" : "F15 key press";
}

// The first matching branch wins, so the order ranks the causes: a switch that is off hides a
// pause, and a timed pause hides the lock pause and the working hours. With the lock pause and
// closed hours both true, only the lock is reported.
AwayCheckRow monitoringRow(const AwayCheckFacts& facts) {
    AwayCheckRow row{.title = "Monitoring"};
    if (!facts.lumetoRunning) {
        row.mark = CheckMark::red;
        row.finding = "Lumeto is not running.";
        row.advice = "Start it from the app menu, or run lumeto.";
    } else if (!facts.engineStateKnown) {
        // The mark stays green because the fields tested below cannot be relied on without the
        // engine's state; this branch must come before them.
        row.finding = "Lumeto is running; its switch, pauses and working hours show in its panel.";
    } else if (!facts.monitoring) {
        row.mark = CheckMark::red;
        row.finding = "Monitoring is off.";
        row.advice = "Turn it on with the switch at the top of the panel.";
    } else if (facts.pausedUntil) {
        row.mark = CheckMark::amber;
        row.finding = "Lumeto is paused until " + *facts.pausedUntil + ".";
        row.advice = "Resume in the panel to be kept present now.";
    } else if (facts.pausedForLock) {
        row.mark = CheckMark::amber;
        row.finding = "Lumeto is paused while the screen is locked.";
        row.advice = "Unlock the screen, or turn off \"Pause while locked\" in the panel.";
    } else if (!facts.withinWorkingHours) {
        row.mark = CheckMark::amber;
        row.finding = "It is outside your working hours, when Lumeto lets you go Away.";
        row.advice = "Change the working hours in the panel if they are not right.";
    } else {
        row.finding = "Lumeto is monitoring, within your working hours.";
    }
    return row;
}

// A missing source is tested first because both later branches dereference idleSource. The
// reading's seconds are used only when it did not fail.
AwayCheckRow idleRow(const AwayCheckFacts& facts) {
    AwayCheckRow row{.title = "Idle time"};
    if (!facts.idleSource) {
        row.mark = CheckMark::red;
        row.finding = "No idle source works on this desktop.";
        row.advice =
            "Without one Lumeto cannot tell that you are away and never nudges; its log lists "
            "the sources it tried.";
    } else if (facts.idleReading.failed()) {
        row.mark = CheckMark::red;
        row.finding = *facts.idleSource + " cannot be read: " + facts.idleReading.error + ".";
        row.advice =
            "Lumeto takes you for active while this lasts; restarting Lumeto "
            "reconnects to it.";
    } else {
        row.finding = *facts.idleSource + " reads " + wholeSeconds(facts.idleReading.seconds) +
                      " since the last input.";
    }
    return row;
}

// Works from the outside in: without an input path nothing can be tested, without a finished check
// there is no verdict, and only then does the verdict decide the row.
AwayCheckRow nudgeRow(const AwayCheckFacts& facts) {
    AwayCheckRow row{.title = "Nudges"};
    if (!facts.inputPath) {
        row.mark = CheckMark::red;
        row.finding = "No input path can move the pointer or press a key in this session.";
        row.advice = "Grant the input permission in Lumeto's first-run window.";
        return row;
    }
    // Set only once an input path exists, so the early return above leaves the row without a test,
    // while all the later outcomes offer one.
    row.offersTest = true;
    const std::string& path = *facts.inputPath;
    if (!facts.lastNudge) {
        row.mark = CheckMark::amber;
        row.finding = "Input goes through " + path + "; no nudge has been checked yet.";
        row.advice = "Use Test now and keep still for 3 s.";
        return row;
    }
    const NudgeCheck& nudge = *facts.lastNudge;
    // Only the counted verdict uses this suffix. Zero adds nothing; 1 gives "; 1 nudge of the last
    // 7 days did not count" and 3 gives "; 3 nudges of the last 7 days did not count". The mark
    // stays green either way, since the last nudge decides it.
    const std::string earlier =
        facts.unverifiedNudgesThisWeek == 0
            ? std::string()
            : "; " + std::to_string(facts.unverifiedNudgesThisWeek) +
                  (facts.unverifiedNudgesThisWeek == 1 ? " nudge" : " nudges") +
                  " of the last 7 days did not count";
    switch (nudge.verdict) {
        case NudgeVerdict::counted:
            // The std::string wrapper is needed because two C strings cannot be joined with +.
            row.finding = "The last " + std::string(methodText(nudge.method)) + " through " + path +
                          " reset the idle time" + earlier + ".";
            break;
        case NudgeVerdict::notCounted:
            row.mark = CheckMark::red;
            // idleAfter is printed as evidence: the idle time found after a nudge that did not
            // reset it.
            row.finding = "Your desktop ignored the last nudge through " + path + " (idle still " +
                          wholeSeconds(nudge.idleAfter) + ").";
            row.advice = facts.wayland
                             ? "Input that reaches Xwayland or a stale session does not count "
                               "on Wayland; restart Lumeto so that it opens the compositor's "
                               "input path again, then use Test now."
                             : "The X server did not take the synthetic input as activity; make "
                               "sure the XTEST extension is enabled, then use Test now.";
            break;
        case NudgeVerdict::cannotVerify:
            row.mark = CheckMark::amber;
            row.finding = "The last nudge went through " + path +
                          ", but the idle source cannot show whether it counted.";
            row.advice = "Watch your chat app's status after two minutes without input.";
            break;
    }
    return row;
}

// Applies the nudge verdict to the clock that chat apps read, whose name depends on the session
// type. Having no verdict and having one that cannot be verified both end in the last branch, as
// neither shows whether the nudge arrives.
AwayCheckRow clockRow(const AwayCheckFacts& facts) {
    AwayCheckRow row{.title = "Chat apps' idle clock"};
    const std::string clock =
        facts.wayland ? "the compositor's idle notifications (on GNOME, Mutter's IdleMonitor)"
                      : "the X server's idle time (XScreenSaver)";
    const std::string reads = "Chat apps built on Electron or Chromium read " + clock;
    const bool counted = facts.lastNudge && facts.lastNudge->verdict == NudgeVerdict::counted;
    const bool ignored = facts.lastNudge && facts.lastNudge->verdict == NudgeVerdict::notCounted;
    if (counted) {
        row.finding = reads + ", and Lumeto's nudge resets it.";
    } else if (ignored) {
        row.mark = CheckMark::red;
        row.finding = reads + ", and Lumeto's nudge does not reach it.";
        row.advice = "See Nudges above.";
    } else {
        row.mark = CheckMark::amber;
        row.finding = reads + "; whether Lumeto's nudge reaches it is not known yet.";
        row.advice = "Use Test now and keep still for 3 s.";
    }
    return row;
}

AwayCheckRow sleepRow(const AwayCheckFacts& facts) {
    AwayCheckRow row{.title = "Sleep"};
    // A pause, timed or while locked, lets go of the inhibitor.
    const bool meantToHold =
        facts.lumetoRunning && facts.monitoring && !facts.pausedUntil && !facts.pausedForLock;
    // A missing inhibitor is a problem only while Lumeto should be holding one. When it is paused,
    // switched off or not running, the row is amber and says so instead of blaming a refusal.
    if (!facts.sleepInhibitor) {
        row.mark = meantToHold ? CheckMark::red : CheckMark::amber;
        row.finding = "Nothing keeps this computer from sleeping.";
        row.advice = meantToHold ? "Every sleep inhibitor refused Lumeto; its log says why."
                                 : "Lumeto holds sleep off only while it monitors.";
    } else if (facts.inhibitorListed == false) {
        // The optional equals false only when it holds false. An unknown listing is empty, fails
        // this test and falls through to the green findings below.
        row.mark = CheckMark::red;
        row.finding = *facts.sleepInhibitor + " no longer lists Lumeto's inhibitor.";
        row.advice = "Lumeto takes it again at its next check; restart Lumeto if this stays.";
    } else if (!facts.engineStateKnown) {
        // Without the engine's state the text says only that the service is available, not that
        // Lumeto holds anything with it.
        row.finding = *facts.sleepInhibitor + " is there for Lumeto to keep the computer awake.";
    } else {
        row.finding = *facts.sleepInhibitor + " keeps the computer awake for Lumeto.";
    }
    return row;
}

// The switch names every client and has no default, so compilers that warn about unhandled
// enumerators can point here when one is added. The plain "Teams" after it covers none.
std::string teamsName(TeamsClient client) {
    switch (client) {
        case TeamsClient::teamsForLinux:
            return "teams-for-linux";
        case TeamsClient::teamsForLinuxFlatpak:
            return "teams-for-linux (Flatpak)";
        case TeamsClient::classicTeams:
            return "Microsoft Teams (classic)";
        case TeamsClient::webApp:
            return "The Microsoft Teams web app";
        case TeamsClient::none:
            break;
    }
    return "Teams";
}

// With no client found, the row is amber only if Keep Teams open is on, because that setting then
// has nothing to start. With a client, the reminder about Teams' own rules is given whether it
// runs or not, so a green row can carry advice.
AwayCheckRow teamsRow(const AwayCheckFacts& facts) {
    AwayCheckRow row{.title = "Teams"};
    const std::string outOfReach =
        "Teams' own rules are out of Lumeto's reach: a status set by hand (such as Appear "
        "away) or a busy calendar wins.";
    if (facts.teams == TeamsClient::none) {
        if (facts.keepTeamsOpen) {
            row.mark = CheckMark::amber;
            row.finding = "Keep Teams open is on, but no Teams app is installed.";
            row.advice = "Install teams-for-linux, or turn Keep Teams open off.";
        } else {
            row.finding = "No Teams app is installed; other chat apps read the same idle clock.";
        }
        return row;
    }
    const std::string name = teamsName(facts.teams);
    if (facts.teamsRunning) {
        row.finding = name + " is running.";
        row.advice = outOfReach;
    } else {
        row.mark = CheckMark::amber;
        row.finding = name + " is installed but not running, so it shows you offline or Away.";
        // The parentheses matter: ?: binds more loosely than +, so without them outOfReach would
        // be added to the second sentence only.
        row.advice = (facts.keepTeamsOpen ? "Keep Teams open starts it at the next check. "
                                          : "Open it, or turn on Keep Teams open. ") +
                     outOfReach;
    }
    return row;
}

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not replaced again. An empty search text would match at every position and, with a non-empty
// replacement, never finish, hence the early return.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) {
        return;
    }
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

// One amber row is enough to make this false. With no rows it is true, which matches the report's
// closing line for an empty check.
bool AwayCheck::allWell() const {
    return std::all_of(rows.begin(), rows.end(),
                       [](const AwayCheckRow& row) { return row.mark == CheckMark::green; });
}

// The order is what users see, and the clock row's advice "See Nudges above." depends on the nudge
// row coming before it.
AwayCheck awayCheck(const AwayCheckFacts& facts) {
    AwayCheck check;
    check.rows = {monitoringRow(facts), idleRow(facts),  nudgeRow(facts),
                  clockRow(facts),      sleepRow(facts), teamsRow(facts)};
    return check;
}

// The return after the switch is reached only by a value outside the enumerators, and gives an
// empty word rather than a null pointer.
const char* markWord(CheckMark mark) {
    switch (mark) {
        case CheckMark::green:
            return "OK";
        case CheckMark::amber:
            return "CHECK";
        case CheckMark::red:
            return "PROBLEM";
    }
    return "";
}

std::string awayCheckReport(const AwayCheck& check, const std::string& homeFolder) {
    std::string text = check.title + "\n\n";
    for (const AwayCheckRow& row : check.rows) {
        std::string word = markWord(row.mark);
        // Pads the word to nine columns, the same width as the indent of the lines below, so the
        // title, finding and advice line up. "PROBLEM" has seven letters and keeps two spaces; a
        // mark word of nine letters or more would touch the title.
        word.resize(9, ' ');
        text += word + row.title + "\n";
        text += "         " + row.finding + "\n";
        if (!row.advice.empty()) {
            text += "         " + row.advice + "\n";
        }
    }
    // Amber and red count alike: two amber rows and one red give "3 things to look at."
    const auto attention = std::count_if(check.rows.begin(), check.rows.end(),
                                         [](const auto& r) { return r.mark != CheckMark::green; });
    text += "\n";
    text += attention == 0 ? std::string("All is well.")
                           : std::to_string(attention) +
                                 (attention == 1 ? " thing to look at." : " things to look at.");
    text += "\n";
    // Trailing slashes go first, so that with a home of "/home/user/" the path "/home/user/x"
    // becomes "~/x" and not "~x". The loop keeps at least one character, so "/" stays as it is.
    std::string home = homeFolder;
    while (home.size() > 1 && home.back() == '/') {
        home.pop_back();
    }
    // An empty home or "/" is skipped; replacing "/" would turn every slash in the report into
    // "~". The replacement runs on the finished text, so it covers titles and advice as well as
    // findings.
    if (home.size() > 1) {
        replaceAll(text, home, "~");
    }
    return text;
}

}  // namespace lumeto::ui
