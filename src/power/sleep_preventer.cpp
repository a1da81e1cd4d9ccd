// SPDX-License-Identifier: MIT
#include "power/sleep_preventer.h"

#include <string>
#include <variant>

namespace lumeto {

namespace {

constexpr const char* displayAssertionName = "Lumeto: Preventing display sleep";
constexpr const char* systemAssertionName = "Lumeto: Preventing system sleep";

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& word : words) {
        if (!text.empty()) {
            text += ' ';
        }
        text += word;
    }
    return text;
}

}  // namespace

SleepPreventer::SleepPreventer(PowerAssertions& assertions, KeepAwakeLauncher& launcher, Log& log)
    : assertions_(assertions), launcher_(launcher), log_(log) {}

bool SleepPreventer::start(PreventionMode mode) {
    stop();
    currentMode_ = mode;

    bool created = true;
    switch (mode) {
        case PreventionMode::displayOnly:
            created = createDisplayAssertion();
            break;
        case PreventionMode::systemOnly:
            created = createSystemAssertion();
            break;
        case PreventionMode::both: {
            // The system assertion is tried even when the display one was refused.
            const bool display = createDisplayAssertion();
            const bool system = createSystemAssertion();
            created = display && system;
            break;
        }
    }

    const std::string activated =
        "Sleep prevention activated successfully (mode: " + toString(mode) + ")";
    if (created) {
        log_.plain(activated);
        return true;
    }

    // Whatever assertion was created stays held beside the process.
    log_.plain("IOKit assertion failed, trying caffeinate as backup");
    startCaffeinate(mode);
    if (caffeinateProcess_) {
        log_.plain(activated);
        return true;
    }
    log_.plain("All sleep prevention methods failed!");
    return false;
}

bool SleepPreventer::stop() {
    bool result = true;
    if (displayAssertionID_ != 0) {
        const std::int32_t code = assertions_.release(displayAssertionID_);
        if (code == 0) {
            log_.plain("Display sleep assertion released successfully");
        } else {
            log_.plain("Failed to release display sleep assertion: " + std::to_string(code));
            result = false;
        }
        displayAssertionID_ = 0;
    }
    if (systemAssertionID_ != 0) {
        const std::int32_t code = assertions_.release(systemAssertionID_);
        if (code == 0) {
            log_.plain("System sleep assertion released successfully");
        } else {
            log_.plain("Failed to release system sleep assertion: " + std::to_string(code));
            result = false;
        }
        systemAssertionID_ = 0;
    }
    stopCaffeinate();
    currentMode_.reset();
    return result;
}

bool SleepPreventer::isActive() const {
    return displayAssertionID_ != 0 || systemAssertionID_ != 0 ||
           (caffeinateProcess_ && caffeinateProcess_->isRunning());
}

bool SleepPreventer::createDisplayAssertion() {
    const AssertionResult result = assertions_.create(
        AssertionType::preventUserIdleDisplaySleep, PowerAssertions::levelOn, displayAssertionName);
    if (result.code == 0) {
        displayAssertionID_ = result.id;
        log_.plain(
            "Display sleep assertion created successfully (ID: " + std::to_string(result.id) + ")");
        return true;
    }
    log_.plain("Failed to create display sleep assertion: " + std::to_string(result.code));
    return false;
}

bool SleepPreventer::createSystemAssertion() {
    const AssertionResult result = assertions_.create(
        AssertionType::preventUserIdleSystemSleep, PowerAssertions::levelOn, systemAssertionName);
    if (result.code == 0) {
        systemAssertionID_ = result.id;
        log_.plain("System sleep assertion created successfully (ID: " + std::to_string(result.id) +
                   ")");
        return true;
    }
    log_.plain("Failed to create system sleep assertion: " + std::to_string(result.code));
    return false;
}

void SleepPreventer::startCaffeinate(PreventionMode mode) {
    stopCaffeinate();
    const std::vector<std::string> arguments = keepAwakeArguments(mode);
    LaunchResult launched = launcher_.launch(arguments);
    if (auto* error = std::get_if<std::string>(&launched)) {
        log_.plain("Failed to start caffeinate: " + *error);
        return;
    }
    auto& process = std::get<std::unique_ptr<ChildProcess>>(launched);
    if (!process) {
        // A launcher that reports success without a process has started nothing we can hold.
        log_.plain("Failed to start caffeinate: no process was started");
        return;
    }
    caffeinateProcess_ = std::move(process);
    log_.plain("Started caffeinate process with args: " + joined(arguments));
}

void SleepPreventer::stopCaffeinate() {
    if (caffeinateProcess_ && caffeinateProcess_->isRunning()) {
        caffeinateProcess_->terminate();
        log_.plain("Terminated caffeinate process");
    }
    caffeinateProcess_.reset();
}

}  // namespace lumeto
