// SPDX-License-Identifier: MIT
#include "ui/check/away_check_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace lumeto::ui {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A desktop where everything works: monitoring within working hours, a counted nudge, an
// inhibitor held and listed, Teams running.
AwayCheckFacts allWell() {
    // Whatever is not set here relies on the defaults of AwayCheckFacts, which must describe a
    // running, monitoring Lumeto within working hours on X11. Each case below changes this healthy
    // state, so a changed default would show up in many of them.
    AwayCheckFacts facts;
    facts.idleSource = "XSync IDLETIME";
    // The fraction is there to show that seconds are cut and not rounded: 42.7 is reported as 42
    // s.
    facts.idleReading = IdleReading::value(42.7);
    facts.inputPath = "XTest";
    facts.lastNudge = NudgeCheck{NudgeMethod::pointer, NudgeVerdict::counted, 0.3, Date{}};
    facts.sleepInhibitor = "org.gnome.SessionManager";
    facts.inhibitorListed = true;
    facts.teams = TeamsClient::teamsForLinux;
    facts.teamsRunning = true;
    return facts;
}

// Returns a reference into the given check, which must therefore outlive it. An unknown title
// gives a static placeholder, so a missing row fails the comparisons that follow instead of
// crashing the run.
const AwayCheckRow& rowTitled(const AwayCheck& check, const std::string& title) {
    for (const auto& row : check.rows) {
        if (row.title == title) {
            return row;
        }
    }
    static const AwayCheckRow missing{.title = "<missing>"};
    return missing;
}

TEST(AwayCheckModel, AllWellIsSixGreenRowsInOrder) {
    const AwayCheck check = awayCheck(allWell());
    std::vector<std::string> titles;
    for (const auto& row : check.rows) {
        titles.push_back(row.title);
        EXPECT_EQ(row.mark, CheckMark::green) << row.title << ": " << row.finding;
    }
    // The order is part of the contract, because the rows are listed in it from top to bottom,
    // also in the text report.
    EXPECT_EQ(titles, (std::vector<std::string>{"Monitoring", "Idle time", "Nudges",
                                                "Chat apps' idle clock", "Sleep", "Teams"}));
    EXPECT_TRUE(check.allWell());
    EXPECT_EQ(rowTitled(check, "Idle time").finding,
              "XSync IDLETIME reads 42 s since the last input.");
}

struct VerdictCase {
    const char* name;
    // Edits a fresh copy of the healthy facts, so the cases cannot affect one another.
    std::function<void(AwayCheckFacts&)> change;
    // Names the one row that is compared in full. A change may alter other rows as well: an
    // ignored nudge turns both Nudges and the idle clock row red.
    const char* row;
    CheckMark mark;
    std::string finding;
    // Says whether there is advice, not what it says. Advice is not tied to trouble: a running
    // Flatpak or web app gives a green row that still carries some.
    bool hasAdvice;
};

// Each cause on its own, against an otherwise healthy desktop.
TEST(AwayCheckModel, EachCauseGivesItsRowItsMarkFindingAndAdvice) {
    const std::vector<VerdictCase> cases = {
        {"Lumeto not running", [](auto& f) { f.lumetoRunning = false; }, "Monitoring",
         CheckMark::red, "Lumeto is not running.", true},
        {"the command line beside a running Lumeto",
         [](auto& f) {
             // Without knowledge of the engine, the monitoring flag means nothing and must not
             // turn the row red. The finding sends the reader to the panel instead.
             f.engineStateKnown = false;
             f.monitoring = false;
         },
         "Monitoring", CheckMark::green,
         "Lumeto is running; its switch, pauses and working hours show in its panel.", false},
        {"the command line sees the inhibitor service only",
         [](auto& f) {
             // When the engine's state is unknown too, the finding claims only that the service is
             // available. With a known engine, the same missing listing still reads as keeping the
             // computer awake, as a later case shows.
             f.engineStateKnown = false;
             f.inhibitorListed.reset();
         },
         "Sleep", CheckMark::green,
         "org.gnome.SessionManager is there for Lumeto to keep the computer awake.", false},
        {"monitoring off", [](auto& f) { f.monitoring = false; }, "Monitoring", CheckMark::red,
         "Monitoring is off.", true},
        {"timed pause", [](auto& f) { f.pausedUntil = "2:30 PM"; }, "Monitoring", CheckMark::amber,
         "Lumeto is paused until 2:30 PM.", true},
        {"paused while locked", [](auto& f) { f.pausedForLock = true; }, "Monitoring",
         CheckMark::amber, "Lumeto is paused while the screen is locked.", true},
        {"outside working hours", [](auto& f) { f.withinWorkingHours = false; }, "Monitoring",
         CheckMark::amber, "It is outside your working hours, when Lumeto lets you go Away.", true},
        {"no idle source", [](auto& f) { f.idleSource.reset(); }, "Idle time", CheckMark::red,
         "No idle source works on this desktop.", true},
        {"idle source failing",
         [](auto& f) { f.idleReading = IdleReading::failure("Mutter went away"); }, "Idle time",
         CheckMark::red, "XSync IDLETIME cannot be read: Mutter went away.", true},
        {"no input path", [](auto& f) { f.inputPath.reset(); }, "Nudges", CheckMark::red,
         "No input path can move the pointer or press a key in this session.", true},
        {"no nudge checked yet", [](auto& f) { f.lastNudge.reset(); }, "Nudges", CheckMark::amber,
         "Input goes through XTest; no nudge has been checked yet.", true},
        {"the last nudge ignored",
         [](auto& f) {
             // 121.6 is cut to 121 s in the finding, as with the idle reading. The finding names
             // neither pointer nor key, so the method does not show here.
             f.lastNudge = NudgeCheck{NudgeMethod::key, NudgeVerdict::notCounted, 121.6, Date{}};
         },
         "Nudges", CheckMark::red,
         "Your desktop ignored the last nudge through XTest (idle still 121 s).", true},
        {"the last nudge cannot be verified",
         [](auto& f) { f.lastNudge->verdict = NudgeVerdict::cannotVerify; }, "Nudges",
         CheckMark::amber,
         "The last nudge went through XTest, but the idle source cannot show whether it "
         "counted.",
         true},
        {"a key press counted", [](auto& f) { f.lastNudge->method = NudgeMethod::key; }, "Nudges",
         CheckMark::green, "The last F15 key press through XTest reset the idle time.", false},
        {"earlier nudges of the week not counted", [](auto& f) { f.unverifiedNudgesThisWeek = 3; },
         "Nudges", CheckMark::green,
         "The last pointer nudge through XTest reset the idle time; 3 nudges of the last 7 "
         "days did not count.",
         false},
        {"the clock on X11, nudge ignored",
         [](auto& f) { f.lastNudge->verdict = NudgeVerdict::notCounted; }, "Chat apps' idle clock",
         CheckMark::red,
         "Chat apps built on Electron or Chromium read the X server's idle time "
         "(XScreenSaver), and Lumeto's nudge does not reach it.",
         true},
        {"the clock on Wayland, nudge counted", [](auto& f) { f.wayland = true; },
         "Chat apps' idle clock", CheckMark::green,
         "Chat apps built on Electron or Chromium read the compositor's idle notifications "
         "(on GNOME, Mutter's IdleMonitor), and Lumeto's nudge resets it.",
         false},
        {"the clock not yet known", [](auto& f) { f.lastNudge.reset(); }, "Chat apps' idle clock",
         CheckMark::amber,
         "Chat apps built on Electron or Chromium read the X server's idle time "
         "(XScreenSaver); whether Lumeto's nudge reaches it is not known yet.",
         true},
        {"no inhibitor while monitoring", [](auto& f) { f.sleepInhibitor.reset(); }, "Sleep",
         CheckMark::red, "Nothing keeps this computer from sleeping.", true},
        {"no inhibitor while off",
         [](auto& f) {
             // A missing inhibitor is a fault only while Lumeto should be working: red with
             // monitoring on, amber with it off.
             f.sleepInhibitor.reset();
             f.monitoring = false;
         },
         "Sleep", CheckMark::amber, "Nothing keeps this computer from sleeping.", true},
        {"inhibitor no longer listed", [](auto& f) { f.inhibitorListed = false; }, "Sleep",
         CheckMark::red, "org.gnome.SessionManager no longer lists Lumeto's inhibitor.", true},
        {"inhibitor listing unknown", [](auto& f) { f.inhibitorListed.reset(); }, "Sleep",
         CheckMark::green, "org.gnome.SessionManager keeps the computer awake for Lumeto.", false},
        {"no Teams, nothing asked", [](auto& f) { f.teams = TeamsClient::none; }, "Teams",
         CheckMark::green, "No Teams app is installed; other chat apps read the same idle clock.",
         false},
        {"no Teams but Keep Teams open",
         [](auto& f) {
             // Having no Teams app is fine by itself and gives green. It becomes amber only
             // together with the wish to keep Teams open, which cannot be met.
             f.teams = TeamsClient::none;
             f.keepTeamsOpen = true;
         },
         "Teams", CheckMark::amber, "Keep Teams open is on, but no Teams app is installed.", true},
        {"Microsoft's old client, not running",
         [](auto& f) {
             // The client is named in the finding, and a client that is installed but not running
             // gives amber rather than red.
             f.teams = TeamsClient::classicTeams;
             f.teamsRunning = false;
         },
         "Teams", CheckMark::amber,
         "Microsoft Teams (classic) is installed but not running, so it shows you offline or "
         "Away.",
         true},
        {"the Flatpak, running", [](auto& f) { f.teams = TeamsClient::teamsForLinuxFlatpak; },
         "Teams", CheckMark::green, "teams-for-linux (Flatpak) is running.", true},
        {"the web app, running", [](auto& f) { f.teams = TeamsClient::webApp; }, "Teams",
         CheckMark::green, "The Microsoft Teams web app is running.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AwayCheckFacts facts = allWell();
        c.change(facts);
        const AwayCheck check = awayCheck(facts);
        const AwayCheckRow& row = rowTitled(check, c.row);
        EXPECT_EQ(row.mark, c.mark);
        EXPECT_EQ(row.finding, c.finding);
        EXPECT_EQ(!row.advice.empty(), c.hasAdvice) << row.advice;
        // Ties the overall verdict to the row under test. Amber counts against it just as red
        // does, and a case that expects green also proves that its change disturbed none of the
        // other rows.
        EXPECT_EQ(check.allWell(), c.mark == CheckMark::green);
    }
}

TEST(AwayCheckModel, TeamsRowsRemindThatTeamsOwnRulesAreOutOfReach) {
    const AwayCheck check = awayCheck(allWell());
    // The healthy state has a running Teams client and a green row, so the reminder must appear
    // even when nothing is wrong.
    EXPECT_THAT(rowTitled(check, "Teams").advice, HasSubstr("Appear away"));
}

TEST(AwayCheckModel, TheReportHasEveryRowItsMarkAndNoHomeFolder) {
    AwayCheckFacts facts = allWell();
    // The path puts the home folder into an error text, from where it reaches the finding, so the
    // report has to replace it there as well.
    facts.idleReading = IdleReading::failure("cannot open /home/ada/.cache/x");
    // The folder is given with a trailing slash here and without one in the last check; the first
    // form must still turn /home/ada/.cache/x into ~/.cache/x.
    const std::string report = awayCheckReport(awayCheck(facts), "/home/ada/");
    // Marks are padded to nine columns, and findings and advice are indented by the same nine. A
    // row without advice has no line for it. The closing count is 1 because only Idle time is not
    // green; the advice under the green Teams row does not add to it.
    EXPECT_EQ(report,
              "Why do I still show Away?\n"
              "\n"
              "OK       Monitoring\n"
              "         Lumeto is monitoring, within your working hours.\n"
              "PROBLEM  Idle time\n"
              "         XSync IDLETIME cannot be read: cannot open ~/.cache/x.\n"
              "         Lumeto takes you for active while this lasts; restarting Lumeto "
              "reconnects to it.\n"
              "OK       Nudges\n"
              "         The last pointer nudge through XTest reset the idle time.\n"
              "OK       Chat apps' idle clock\n"
              "         Chat apps built on Electron or Chromium read the X server's idle time "
              "(XScreenSaver), and Lumeto's nudge resets it.\n"
              "OK       Sleep\n"
              "         org.gnome.SessionManager keeps the computer awake for Lumeto.\n"
              "OK       Teams\n"
              "         teams-for-linux is running.\n"
              "         Teams' own rules are out of Lumeto's reach: a status set by hand (such "
              "as Appear away) or a busy calendar wins.\n"
              "\n"
              "1 thing to look at.\n");
    EXPECT_THAT(report, Not(HasSubstr("/home/ada")));
    // With every row green, the closing line says so instead of giving a count.
    EXPECT_THAT(awayCheckReport(awayCheck(allWell()), "/home/ada"), HasSubstr("All is well."));
}

}  // namespace
}  // namespace lumeto::ui
