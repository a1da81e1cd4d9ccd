// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/announcer.h"
#include "base/clock.h"
#include "base/date.h"
#include "base/export.h"
#include "engine/script_runner.h"
#include "system/permissions_handler.h"
#include "ui/menubar/about_text.h"

namespace lumeto::ui {

// The engine's values the debug window shows, read at each redraw.
struct DebugEngineValues {
    bool isRunning = false;
    double checkInterval = 0.0;
    std::optional<Date> lastSimulationDate;
    bool keepDisplayOn = false;
    bool useWorkingHours = false;
    bool isWithinWorkingHours = false;
    bool isScreenLocked = false;
    bool pauseWhenLocked = false;
    // Today's nudges the desktop did not count.
    long long unverifiedNudgesToday = 0;
};

// Facts about the environment, gathered by the platform layer each time the window is shown.
struct DebugSystemFacts {
    // The operating system's name as the row's label ("macOS"; "Linux" with the kernel's
    // version there) and its version numbers; the patch number is not shown.
    std::string systemName = "macOS";
    int majorVersion = 0;
    int minorVersion = 0;
    // The main screen's size in points; absent when there is no screen.
    struct ScreenSize {
        double width = 0.0;
        double height = 0.0;
    };
    std::optional<ScreenSize> mainScreen;
    // The build's version strings; the "App" pair shows only when both are present.
    std::optional<std::string> shortVersion;
    std::optional<std::string> buildVersion;
};

struct DebugInfoPair {
    std::string label;
    std::string value;

    // The label as shown, followed by a colon.
    std::string labelText() const { return label + ":"; }
    bool operator==(const DebugInfoPair&) const = default;
};

enum class DebugTextStyle { headline, caption };
enum class DebugColour { primary, secondary };

// Sizes of the window's content in points, and the styles of its texts.
struct DebugInfoLayout {
    double width = 500;
    double outerSpacing = 0;
    double innerSpacing = 8;
    double rowSpacing = 20;
    double pairSpacing = 4;
    int dividerCount = 2;
    bool standardPadding = true;  // around the rows and around the button bar
    DebugTextStyle headingStyle = DebugTextStyle::headline;
    DebugTextStyle labelStyle = DebugTextStyle::caption;
    DebugColour labelColour = DebugColour::secondary;
    DebugTextStyle valueStyle = DebugTextStyle::caption;
    DebugColour valueColour = DebugColour::primary;
};

// Everything the window shows, top to bottom.
struct DebugInfo {
    std::string heading;
    std::vector<DebugInfoPair> firstRow;
    std::vector<DebugInfoPair> secondRow;
    std::string closeButtonTitle;
};

// The age of a past moment: "42s ago", "5m ago", "2h ago". Whole seconds, truncated towards
// zero; a moment in the future gives a negative count of seconds.
std::string relativeAgoText(Date moment, Date now);

// "14.5" from "14.5.1" or "6.1.0-18-amd64" (the kernel's release): the first two numbers.
// Missing numbers read 0.
std::pair<int, int> majorMinorVersion(std::string_view release);

// The facts of a Linux system. The system pair names the kernel as uname reports it ("Linux"; an
// empty name reads "Linux" too) with the first two numbers of its release: the distribution's
// own version is optional and says less about the input and power backends than the kernel
// does. The "App" pair shows the build's version and build number when it has both.
LUMETO_EXPORT DebugSystemFacts linuxSystemFacts(
    std::string_view kernelName, std::string_view kernelRelease,
    std::optional<DebugSystemFacts::ScreenSize> mainScreen, const BuildVersion& version);

DebugInfo debugInfo(const DebugEngineValues& engine, bool accessibilityGranted,
                    const DebugSystemFacts& system, Date now);

// The debug window's content over the live engine. Changes nothing but its own Accessibility
// flag; re-announces every engine change so the window redraws. Main thread only.
class LUMETO_EXPORT DebugInfoModel {
  public:
    using SystemFactsSource = std::function<DebugSystemFacts()>;

    DebugInfoModel(ScriptRunner& engine, const Clock& clock, PermissionsHandler& permissions,
                   SystemFactsSource systemFacts, std::function<void()> closeWindow);
    DebugInfoModel(const DebugInfoModel&) = delete;
    DebugInfoModel& operator=(const DebugInfoModel&) = delete;

    Announcer& objectWillChange() { return announcer_; }

    bool accessibilityGranted() const { return accessibilityGranted_; }
    DebugInfo info() const;
    static DebugInfoLayout layout() { return {}; }

    // The window is shown: checks the permission once, without a prompt, and reads the system
    // facts, which the redraws until the next showing reuse (none are shown before it).
    void appear();
    // The "Close" button; the host may destroy this model while it runs.
    void close();

  private:
    ScriptRunner& engine_;
    const Clock& clock_;
    PermissionsHandler& permissions_;
    SystemFactsSource systemFacts_;
    DebugSystemFacts facts_;
    std::function<void()> closeWindow_;
    Announcer announcer_;
    Published<bool> accessibilityGranted_{announcer_, false};
    Subscription engineSubscription_;
};

}  // namespace lumeto::ui
