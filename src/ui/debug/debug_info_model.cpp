// SPDX-License-Identifier: MIT
#include "ui/debug/debug_info_model.h"

#include <cmath>
#include <limits>
#include <tuple>

namespace lumeto::ui {

namespace {

// Truncates towards zero; values beyond the range of long long (or not numbers at all) are
// held at its ends instead of overflowing.
long long truncated(double value) {
    // NaN compares false with both bounds and would reach the cast, which is undefined for it. It
    // reads as 0.
    if (std::isnan(value)) {
        return 0;
    }
    constexpr auto lowest = static_cast<double>(std::numeric_limits<long long>::min());
    // The largest long long has no exact double and rounds up to 2^63, one beyond the range. The
    // test below must therefore be >=, since a value equal to this bound would already overflow
    // the cast.
    constexpr auto highest = static_cast<double>(std::numeric_limits<long long>::max());
    if (value <= lowest) {
        return std::numeric_limits<long long>::min();
    }
    if (value >= highest) {
        return std::numeric_limits<long long>::max();
    }
    return static_cast<long long>(value);
}

std::string yesNo(bool value) {
    return value ? "Yes" : "No";
}

std::string hoursText(const DebugEngineValues& engine) {
    if (!engine.useWorkingHours) {
        return "Off";
    }
    return engine.isWithinWorkingHours ? "In" : "Out";
}

// "(paused)" is derived from the lock and the setting alone; the engine's own pause state is not
// consulted.
std::string lockedText(const DebugEngineValues& engine) {
    if (!engine.isScreenLocked) {
        return "No";
    }
    return engine.pauseWhenLocked ? "Yes (paused)" : "Yes";
}

std::string screenText(const DebugSystemFacts& system) {
    // A missing screen takes the default size and reads "0x0".
    const auto size = system.mainScreen.value_or(DebugSystemFacts::ScreenSize{});
    return std::to_string(truncated(size.width)) + "x" + std::to_string(truncated(size.height));
}

}  // namespace

// The units change at 60 and 3600 whole seconds: 59.9 reads "59s ago", 60 reads "1m ago", 3599
// reads "59m ago" and 7199 reads "1h ago". Negative ages fall into the first branch.
std::string relativeAgoText(Date moment, Date now) {
    const long long seconds = truncated(now - moment);
    if (seconds <= 59) {
        return std::to_string(seconds) + "s ago";
    }
    if (seconds >= 3600) {
        return std::to_string(seconds / 3600) + "h ago";
    }
    return std::to_string(seconds / 60) + "m ago";
}

// Reads digits, one dot, then digits again, and ignores the rest: "6.1.0-18-amd64" gives 6 and 1,
// "5" gives 5 and 0, and text that starts with no digit gives 0 and 0.
std::pair<int, int> majorMinorVersion(std::string_view release) {
    int parts[2] = {0, 0};
    std::size_t at = 0;
    for (int& part : parts) {
        long long number = 0;
        bool any = false;
        while (at < release.size() && release[at] >= '0' && release[at] <= '9') {
            // Once the number has seven significant digits, further ones are consumed but not
            // added. It stays at or below 9,999,999, which fits an int, and the scan still reaches
            // the dot: "12345678.2" gives 1234567 and 2.
            if (number < 1'000'000) {
                number = number * 10 + (release[at] - '0');
            }
            any = true;
            ++at;
        }
        // No digit where a number should start: this part and any after it keep their 0, so "14."
        // gives 14 and 0.
        if (!any) {
            break;
        }
        part = static_cast<int>(number);
        if (at >= release.size() || release[at] != '.') {
            break;
        }
        ++at;
    }
    return {parts[0], parts[1]};
}

DebugSystemFacts linuxSystemFacts(std::string_view kernelName, std::string_view kernelRelease,
                                  std::optional<DebugSystemFacts::ScreenSize> mainScreen,
                                  const BuildVersion& version) {
    DebugSystemFacts facts;
    facts.systemName = kernelName.empty() ? std::string("Linux") : std::string(kernelName);
    std::tie(facts.majorVersion, facts.minorVersion) = majorMinorVersion(kernelRelease);
    facts.mainScreen = mainScreen;
    // An empty string becomes an absent value here, because debugInfo tests only for presence and
    // would otherwise show an "App" pair with blanks in it.
    const auto present = [](const std::optional<std::string>& value) -> std::optional<std::string> {
        return value && !value->empty() ? value : std::nullopt;
    };
    facts.shortVersion = present(version.shortVersion);
    facts.buildVersion = present(version.buildNumber);
    return facts;
}

// Works from its arguments alone, including the time, so equal inputs give equal rows. The pairs
// are added in the order they are shown.
DebugInfo debugInfo(const DebugEngineValues& engine, bool accessibilityGranted,
                    const DebugSystemFacts& system, Date now) {
    DebugInfo info;
    info.heading = "Debug";
    info.firstRow = {
        {"Running", yesNo(engine.isRunning)},
        {"Interval", std::to_string(truncated(engine.checkInterval)) + "s"},
        {"Last jiggle", engine.lastSimulationDate ? relativeAgoText(*engine.lastSimulationDate, now)
                                                  : std::string("never")},
        {"Display", engine.keepDisplayOn ? "On" : "Off"},
        {"Unverified", std::to_string(engine.unverifiedNudgesToday) + " today"},
    };
    info.secondRow = {
        {"Hours", hoursText(engine)},
        {"Locked", lockedText(engine)},
        {"Accessibility", accessibilityGranted ? "OK" : "No"},
        {system.systemName,
         std::to_string(system.majorVersion) + "." + std::to_string(system.minorVersion)},
        {"Screen", screenText(system)},
    };
    if (system.shortVersion && system.buildVersion) {
        info.secondRow.push_back({"App", *system.shortVersion + " (" + *system.buildVersion + ")"});
    }
    info.closeButtonTitle = "Close";
    return info;
}

// The engine, clock and permissions handler are held by reference and must outlive the model.
// engineSubscription_ is declared after announcer_, so it is destroyed first and no engine change
// can reach a dead announcer.
DebugInfoModel::DebugInfoModel(ScriptRunner& engine, const Clock& clock,
                               PermissionsHandler& permissions, SystemFactsSource systemFacts,
                               std::function<void()> closeWindow)
    : engine_(engine),
      clock_(clock),
      permissions_(permissions),
      systemFacts_(std::move(systemFacts)),
      closeWindow_(std::move(closeWindow)) {
    // The subscription ends with this model, so the captured pointer never outlives it.
    engineSubscription_ = engine_.objectWillChange().subscribe([this] { announcer_.announce(); });
}

// Engine values are read anew on each call, while the permission and the system facts date from
// the last appear(). A permission granted while the window is open therefore shows only after the
// next appear().
DebugInfo DebugInfoModel::info() const {
    const DebugEngineValues values{
        .isRunning = engine_.isRunning(),
        .checkInterval = engine_.checkInterval(),
        .lastSimulationDate = engine_.lastSimulationDate(),
        .keepDisplayOn = engine_.keepDisplayOn(),
        .useWorkingHours = engine_.useWorkingHours(),
        .isWithinWorkingHours = engine_.isWithinWorkingHours(),
        .isScreenLocked = engine_.isScreenLocked(),
        .pauseWhenLocked = engine_.pauseWhenLocked(),
        .unverifiedNudgesToday = engine_.usageStats().totals(1, clock_.now()).unverifiedNudges,
    };
    return debugInfo(values, accessibilityGranted_, facts_, clock_.now());
}

void DebugInfoModel::appear() {
    // The facts are stored before the published flag, so a redraw set off by the flag already
    // finds them. Without a source they return to the defaults.
    facts_ = systemFacts_ ? systemFacts_() : DebugSystemFacts{};
    accessibilityGranted_ = permissions_.isAccessibilityTrusted();
}

void DebugInfoModel::close() {
    // A copy is called because the host may destroy this model, and closeWindow_ with it, during
    // the call. No member may be used afterwards.
    const auto closeWindow = closeWindow_;
    if (closeWindow) {
        closeWindow();
    }
}

}  // namespace lumeto::ui
