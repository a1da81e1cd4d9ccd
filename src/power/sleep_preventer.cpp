// SPDX-License-Identifier: MIT
#include "power/sleep_preventer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <variant>

namespace lumeto {

namespace {

// Asks the power service for one assertion per kind of sleep the mode covers, and turns to a
// launched process only when one of them is refused. An attempt runs through callbacks: start()
// sends the requests, onAssertionAnswered() counts the answers down, assertionsAnswered() judges
// them, fallBack() and onProbationOver() deal with the process, and finish() reports. An attempt
// carries the generation number current when it began, and stop() raises that number, so a late
// answer or timer is told from a current one. An assertion ID of 0 means that none is held.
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

// Both tests work by exclusion: a mode that is neither systemOnly nor displayOnly wants both
// assertions, so start() awaits two answers for it and one for either single mode.
bool wantsDisplay(PreventionMode mode) {
    return mode != PreventionMode::systemOnly;
}

bool wantsSystem(PreventionMode mode) {
    return mode != PreventionMode::displayOnly;
}

}  // namespace

SleepPreventer::SleepPreventer(PowerAssertions& assertions, KeepAwakeLauncher& launcher,
                               MainQueue& mainQueue, const Clock& clock, Log& log)
    : assertions_(assertions),
      launcher_(launcher),
      mainQueue_(mainQueue),
      clock_(clock),
      log_(log),
      self_(std::make_shared<SleepPreventer*>(this)) {}

SleepPreventer::~SleepPreventer() {
    if (probation_) {
        probation_->invalidate();
    }
}

void SleepPreventer::start(PreventionMode mode, Done done) {
    // This has to come before generation_ is read: stop() raises the number, and the attempt must
    // carry the raised one. On a new object the first start() therefore runs as generation 1.
    stop();
    currentMode_ = mode;
    const std::uint64_t generation = generation_;
    attempt_.emplace();
    attempt_->generation = generation;
    attempt_->mode = mode;
    attempt_->done = std::move(done);
    // Set before the first request because an answer may arrive inside create(). With both wanted
    // it is 2, so an immediate display answer leaves 1 and cannot end the attempt before the
    // system assertion is asked for.
    attempt_->awaited = (wantsDisplay(mode) ? 1 : 0) + (wantsSystem(mode) ? 1 : 0);
    // Both are asked before either answer is read: the system assertion is tried even when
    // the display one is refused, and neither waits for the other.
    if (wantsDisplay(mode)) {
        requestAssertion(AssertionType::preventUserIdleDisplaySleep, generation);
    }
    // create() may run other code before it returns. If that called stop() or start(), attempt_ is
    // now empty or of another generation, and this request would belong to nobody.
    if (wantsSystem(mode) && attempt_ && attempt_->generation == generation) {
        requestAssertion(AssertionType::preventUserIdleSystemSleep, generation);
    }
}

void SleepPreventer::requestAssertion(AssertionType type, std::uint64_t generation) {
    const char* name = type == AssertionType::preventUserIdleDisplaySleep ? displayAssertionName
                                                                          : systemAssertionName;
    std::weak_ptr<SleepPreventer*> weak = self_;
    assertions_.create(type, PowerAssertions::levelOn, name,
                       [weak, generation, type](AssertionResult result) {
                           if (auto self = weak.lock()) {
                               (*self)->onAssertionAnswered(generation, type, result);
                           }
                       });
}

void SleepPreventer::onAssertionAnswered(std::uint64_t generation, AssertionType type,
                                         AssertionResult result) {
    // Say generation 1 was replaced by a second start(), which runs as 2. A grant for 1 arriving
    // now fails this test, so its ID never reaches the fields that hold the assertions of attempt
    // 2.
    if (!attempt_ || attempt_->generation != generation) {
        // Asked for by a start() that stop() has since abandoned: give it back unannounced.
        if (result.code == 0) {
            assertions_.release(result.id, {});
        }
        return;
    }
    (type == AssertionType::preventUserIdleDisplaySleep ? attempt_->display : attempt_->system) =
        result;
    // A refusal counts as an answer too. The last answer leads on to finish(), which clears
    // attempt_, so nothing may read it after this call.
    if (--attempt_->awaited == 0) {
        assertionsAnswered();
    }
}

void SleepPreventer::assertionsAnswered() {
    // The lines come in a fixed order, display first, whatever order the answers came in.
    bool created = true;
    if (attempt_->display) {
        created = takeDisplayAssertion(*attempt_->display) && created;
    }
    if (attempt_->system) {
        // The call stands left of && so that it runs even when the display assertion was refused.
        // The other way round, short-circuiting would skip it, and a granted system ID would never
        // be stored for stop() to release.
        created = takeSystemAssertion(*attempt_->system) && created;
    }
    if (created) {
        log_.plain("Sleep prevention activated successfully (mode: " + toString(attempt_->mode) +
                   ")");
        finish(true);
        return;
    }
    // Whatever assertion was created stays held beside the process.
    fallBack();
}

bool SleepPreventer::takeDisplayAssertion(const AssertionResult& result) {
    if (result.code == 0) {
        displayAssertionID_ = result.id;
        log_.plain(
            "Display sleep assertion created successfully (ID: " + std::to_string(result.id) + ")");
        return true;
    }
    log_.plain("Failed to create display sleep assertion: " + std::to_string(result.code));
    return false;
}

bool SleepPreventer::takeSystemAssertion(const AssertionResult& result) {
    if (result.code == 0) {
        systemAssertionID_ = result.id;
        log_.plain("System sleep assertion created successfully (ID: " + std::to_string(result.id) +
                   ")");
        return true;
    }
    log_.plain("Failed to create system sleep assertion: " + std::to_string(result.code));
    return false;
}

// Needs attempt_ still set. Each path either calls finish() at once or leaves the attempt open for
// onProbationOver() to close.
void SleepPreventer::fallBack() {
    const PreventionMode mode = attempt_->mode;
    const std::string tool = launcher_.toolName();
    log_.plain(assertions_.mechanismName() + " failed, trying " + tool + " as backup");
    const Date now = clock_.now();
    if (now < launchAllowedFrom_) {
        // Rounded up so that the line does not say 0 s while the back-off still runs: 0.4 s left
        // reads as 1 s, 119.2 s as 120 s.
        const auto wait = static_cast<long long>(std::ceil(launchAllowedFrom_ - now));
        log_.plain("Failed to start " + tool + ": it ended within its first second, next try in " +
                   std::to_string(wait) + " s");
        log_.plain("All sleep prevention methods failed!");
        finish(false);
        return;
    }
    startKeepAwakeProcess(mode);
    // A null pointer is how startKeepAwakeProcess() reports failure. A launch that fails outright
    // sets no back-off, so the next start() may try again at once.
    if (!keepAwakeProcess_) {
        log_.plain("All sleep prevention methods failed!");
        finish(false);
        return;
    }
    std::weak_ptr<SleepPreventer*> weak = self_;
    const std::uint64_t generation = attempt_->generation;
    // The second counts from the time read before the launch, so time spent launching is part of
    // it.
    probation_ = mainQueue_.scheduleAt(now + keepAwakeProbationSeconds, [weak, generation] {
        if (auto self = weak.lock()) {
            (*self)->onProbationOver(generation);
        }
    });
}

void SleepPreventer::onProbationOver(std::uint64_t generation) {
    if (!attempt_ || attempt_->generation != generation) {
        return;
    }
    probation_.reset();
    if (keepAwakeProcess_ && keepAwakeProcess_->isRunning()) {
        // Outliving the second clears earlier failures: the next early exit waits 120 s again, not
        // the doubled figure.
        nextBackOff_ = firstBackOffSeconds;
        log_.plain("Sleep prevention activated successfully (mode: " + toString(attempt_->mode) +
                   ")");
        finish(true);
        return;
    }
    // It held nothing worth the name (no inhibitor service to ask, for one): launching it
    // again at every check would only repeat that.
    keepAwakeProcess_.reset();
    launchAllowedFrom_ = clock_.now() + nextBackOff_;
    // Doubled only after use, so early exits in a row wait 120, 240, 480 and 960 s, then 1800 s,
    // because 1920 is cut to the limit.
    nextBackOff_ = std::min(nextBackOff_ * 2, longestBackOffSeconds);
    log_.plain("Failed to start " + keepAwakeToolName_ + ": it ended within its first second");
    log_.plain("All sleep prevention methods failed!");
    finish(false);
}

void SleepPreventer::finish(bool prevented) {
    // The callback is moved out and the attempt cleared before the call. Inside it isStarting() is
    // already false, and it may call start() or stop() without meeting the old attempt.
    Done done = std::move(attempt_->done);
    attempt_.reset();
    if (done) {
        done(prevented);
    }
}

void SleepPreventer::stop() {
    // Raised even when nothing is running, so two attempts never share a number.
    ++generation_;
    attempt_.reset();
    if (probation_) {
        probation_->invalidate();
        probation_.reset();
    }
    if (displayAssertionID_ != 0) {
        // The field is zeroed before the release is asked for, so a stop() entered again from
        // there finds nothing to release twice.
        releaseAssertion(std::exchange(displayAssertionID_, 0), true);
    }
    if (systemAssertionID_ != 0) {
        releaseAssertion(std::exchange(systemAssertionID_, 0), false);
    }
    stopKeepAwakeProcess();
    currentMode_.reset();
}

void SleepPreventer::releaseAssertion(std::uint32_t id, bool display) {
    const std::string subject = display ? "Display sleep assertion" : "System sleep assertion";
    if (!assertions_.isHeld(id)) {
        // The service dropped it on its own (it restarted): nothing is left to release.
        log_.plain(subject + " lost (ID: " + std::to_string(id) + ")");
        assertions_.release(id, {});
        return;
    }
    std::weak_ptr<SleepPreventer*> weak = self_;
    assertions_.release(id, [weak, display, subject](std::int32_t code) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        if (code == 0) {
            (*self)->log_.plain(subject + " released successfully");
        } else {
            const std::string object =
                display ? "display sleep assertion" : "system sleep assertion";
            (*self)->log_.plain("Failed to release " + object + ": " + std::to_string(code));
        }
    });
}

bool SleepPreventer::isActive() const {
    // An ID of 0 was never held and so cannot be lost. A loss outweighs the rest: with the display
    // assertion lost and the system one still held, the answer is false.
    const auto lost = [this](std::uint32_t id) { return id != 0 && !assertions_.isHeld(id); };
    if (lost(displayAssertionID_) || lost(systemAssertionID_)) {
        return false;
    }
    return displayAssertionID_ != 0 || systemAssertionID_ != 0 ||
           (keepAwakeProcess_ && keepAwakeProcess_->isRunning());
}

bool SleepPreventer::isBackingOff() const {
    return clock_.now() < launchAllowedFrom_;
}

void SleepPreventer::startKeepAwakeProcess(PreventionMode mode) {
    stopKeepAwakeProcess();
    // Read after the old process is stopped, so that its termination line still carries the name
    // it was started under. onProbationOver() uses the saved name as well.
    keepAwakeToolName_ = launcher_.toolName();
    LaunchResult launched = launcher_.launch(keepAwakeArguments(mode));
    if (auto* error = std::get_if<std::string>(&launched)) {
        log_.plain("Failed to start " + keepAwakeToolName_ + ": " + *error);
        return;
    }
    auto& process = std::get<std::unique_ptr<ChildProcess>>(launched);
    if (!process) {
        // A launcher that reports success without a process has started nothing we can hold.
        log_.plain("Failed to start " + keepAwakeToolName_ + ": no process was started");
        return;
    }
    keepAwakeProcess_ = std::move(process);
    log_.plain("Started " + keepAwakeToolName_ +
               " process with args: " + joined(keepAwakeProcess_->arguments()));
}

void SleepPreventer::stopKeepAwakeProcess() {
    // A process that has already ended is dropped without a log line.
    if (keepAwakeProcess_ && keepAwakeProcess_->isRunning()) {
        keepAwakeProcess_->terminate();
        log_.plain("Terminated " + keepAwakeToolName_ + " process");
    }
    keepAwakeProcess_.reset();
}

}  // namespace lumeto
