// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/child_process.h"
#include "platform/global_shortcut.h"
#include "platform/idle_time_source.h"
#include "platform/input_permission.h"
#include "platform/input_poster.h"
#include "platform/login_item_service.h"
#include "platform/power_assertions.h"
#include "platform/session_events.h"
#include "platform/workspace.h"

namespace lumeto::testing {

// Reads `next`, except that the first reading after input the desktop counts reads
// `afterCountedInput` (the idle clock just reset) and is then forgotten.
class FakeIdleTimeSource final : public IdleTimeSource {
  public:
    bool isAvailable() override { return true; }
    IdleReading readIdleTime() override {
        ++reads;
        if (inputPending) {
            inputPending = false;
            return afterCountedInput;
        }
        return next;
    }
    void setIdle(double seconds) { next = IdleReading::value(seconds); }
    // Synthetic input arrived.
    void noteInput() { inputPending = countsInput; }

    IdleReading next = IdleReading::value(0);
    bool countsInput = true;
    IdleReading afterCountedInput = IdleReading::value(0.3);
    bool inputPending = false;
    int reads = 0;
};

class FakeInputPoster final : public InputPoster {
  public:
    bool isAvailable() override { return true; }
    Point pointerLocation() override { return location; }
    std::optional<double> mainScreenHeight() override { return screenHeight; }
    InputStatus openPointerSource() override { return openStatus; }
    InputStatus postPointerMoved(Point point) override {
        const auto index = static_cast<int>(attemptedMoves++);
        if (failMoveAt && *failMoveAt == index) {
            return InputStatus::failed(moveFailure);
        }
        moves.push_back(point);
        if (onPost) {
            onPost();
        }
        return InputStatus::success();
    }
    bool canPostF15() override { return keysAvailable; }
    void postF15(KeyDirection direction) override {
        keys.push_back(direction);
        if (onPost) {
            onPost();
        }
    }

    Point location{100, 200};
    std::optional<double> screenHeight = 1000;
    InputStatus openStatus = InputStatus::success();
    std::optional<int> failMoveAt;  // index of the move that cannot be made
    std::string moveFailure = "Failed to create pointer event";
    bool keysAvailable = true;
    // Called after each event posted.
    std::function<void()> onPost;

    std::size_t attemptedMoves = 0;
    std::vector<Point> moves;
    std::vector<KeyDirection> keys;
};

// Grants or refuses at once by default; with `answerLater` set, each answer waits in `pending`
// until the test hands it out with answerPending(), as a slow power service would. It speaks
// the Mac's words, as the platform layer there would.
class FakePowerAssertions final : public PowerAssertions {
  public:
    bool isAvailable() override { return true; }
    std::string mechanismName() const override { return "IOKit assertion"; }
    struct Created {
        AssertionType type;
        int level;
        std::string name;
        std::uint32_t id;
    };

    void create(AssertionType type, int level, const std::string& name,
                PowerAssertions::Created done) override {
        auto answer = [this, type, level, name, done = std::move(done)] {
            const bool refuse =
                type == AssertionType::preventUserIdleDisplaySleep ? refuseDisplay : refuseSystem;
            if (refuse) {
                done(AssertionResult{refusalCode, 0});
                return;
            }
            const std::uint32_t id = nextId++;
            created.push_back({type, level, name, id});
            held.insert(id);
            done(AssertionResult{0, id});
        };
        if (answerLater) {
            pending.push_back(std::move(answer));
        } else {
            answer();
        }
    }
    void release(std::uint32_t id, Released done) override {
        released.push_back(id);
        const bool wasLost = lost.erase(id) != 0;
        held.erase(id);
        if (done) {
            done(wasLost ? 0 : releaseCode);
        }
    }
    bool isHeld(std::uint32_t id) const override { return held.count(id) != 0; }

    // The service forgets `id` on its own, as a restarted one does.
    void lose(std::uint32_t id) {
        held.erase(id);
        lost.insert(id);
    }
    // Hands out the waiting answers, oldest first.
    void answerPending() {
        auto answers = std::exchange(pending, {});
        for (auto& answer : answers) {
            answer();
        }
    }

    bool refuseDisplay = false;
    bool refuseSystem = false;
    bool answerLater = false;
    std::int32_t refusalCode = -536870201;  // a typical "not permitted" code
    std::int32_t releaseCode = 0;
    std::uint32_t nextId = 101;

    std::vector<Created> created;
    std::vector<std::uint32_t> released;
    std::set<std::uint32_t> held;
    std::set<std::uint32_t> lost;
    std::vector<std::function<void()>> pending;
};

// State shared between a fake child process and the test that launched it.
struct FakeProcessState {
    bool running = true;
    int terminations = 0;
};

class FakeChildProcess final : public ChildProcess {
  public:
    FakeChildProcess(std::shared_ptr<FakeProcessState> state, std::vector<std::string> arguments)
        : state_(std::move(state)), arguments_(std::move(arguments)) {}
    bool isRunning() override { return state_->running; }
    std::vector<std::string> arguments() const override { return arguments_; }
    void terminate() override {
        ++state_->terminations;
        state_->running = false;
    }

  private:
    std::shared_ptr<FakeProcessState> state_;
    std::vector<std::string> arguments_;
};

// Launches a fake process that runs until terminated (or until the test ends it); speaks the
// Mac's words, as the platform layer there would.
class FakeKeepAwakeLauncher final : public KeepAwakeLauncher {
  public:
    LaunchResult launch(const std::vector<std::string>& arguments) override {
        launches.push_back(arguments);
        if (failure) {
            return *failure;
        }
        auto state = std::make_shared<FakeProcessState>();
        processes.push_back(state);
        if (onLaunch) {
            onLaunch(*state);
        }
        return std::unique_ptr<ChildProcess>(std::make_unique<FakeChildProcess>(state, arguments));
    }
    std::string toolName() const override { return "caffeinate"; }

    std::optional<std::string> failure;
    // Runs on each new process, e.g. to have it end at once.
    std::function<void(FakeProcessState&)> onLaunch;
    std::vector<std::vector<std::string>> launches;
    std::vector<std::shared_ptr<FakeProcessState>> processes;
};

class FakeSessionEvents final : public SessionEvents {
  public:
    ObserverToken addObserver(SessionEvent event, std::function<void()> handler) override {
        const ObserverToken token = nextToken++;
        observers[token] = {event, std::move(handler)};
        registrations.push_back(event);
        return token;
    }
    void removeObserver(ObserverToken token) override { observers.erase(token); }

    // Delivers one occurrence to every observer of the event (as the main thread would).
    void deliver(SessionEvent event) {
        auto snapshot = observers;
        for (auto& [token, entry] : snapshot) {
            if (entry.first == event && observers.count(token) != 0) {
                entry.second();
            }
        }
    }

    std::map<ObserverToken, std::pair<SessionEvent, std::function<void()>>> observers;
    std::vector<SessionEvent> registrations;
    ObserverToken nextToken = 1;
};

class FakeWorkspace final : public Workspace {
  public:
    struct Launch {
        std::string location;
        LaunchCompletion completion;
    };

    std::optional<std::string> applicationLocation(const std::string& identifier) override {
        lookups.push_back(identifier);
        auto found = installed.find(identifier);
        if (found == installed.end()) {
            return std::nullopt;
        }
        return found->second;
    }
    std::vector<RunningApplication> runningApplications() override { return running; }
    void openApplicationInBackground(const std::string& location,
                                     LaunchCompletion completion) override {
        launches.push_back({location, std::move(completion)});
    }
    bool openURL(const std::string& url) override {
        openedURLs.push_back(url);
        return true;
    }

    std::map<std::string, std::string> installed;  // identifier -> location
    std::vector<RunningApplication> running;
    std::vector<std::string> lookups;
    std::vector<Launch> launches;
    std::vector<std::string> openedURLs;
};

// Input permission: granted unless a test says otherwise, with the settings page a test gives;
// records whether each check was allowed to prompt.
class FakeInputPermission final : public InputPermission {
  public:
    bool isTrusted(bool mayPrompt) override {
        checks.push_back(mayPrompt);
        return trusted;
    }
    std::optional<std::string> settingsURL() const override { return url; }

    bool trusted = true;
    std::optional<std::string> url;
    std::vector<bool> checks;  // mayPrompt of each check, oldest first
};

// Login items: register/unregister succeed unless an error is set; counts the calls.
class FakeLoginItemService final : public LoginItemService {
  public:
    std::optional<std::string> registerLoginItem() override {
        ++registrations;
        if (!registerError) {
            current = LoginItemStatus::enabled;
        }
        return registerError;
    }
    std::optional<std::string> unregisterLoginItem() override {
        ++removals;
        if (!unregisterError) {
            current = LoginItemStatus::notRegistered;
        }
        return unregisterError;
    }
    LoginItemStatus status() override { return current; }

    LoginItemStatus current = LoginItemStatus::notRegistered;
    std::optional<std::string> registerError;
    std::optional<std::string> unregisterError;
    int registrations = 0;
    int removals = 0;
};

// A global shortcut the test drives: bind() records the keys and, unless `answerAtOnce` is
// false or `refuseWith` is set, reports them bound; press() is the user pressing them.
class FakeGlobalShortcut final : public GlobalShortcut {
  public:
    bool isAvailable() override { return true; }
    void setHandlers(Handlers handlers) override { handlers_ = std::move(handlers); }
    void bind(const std::string& trigger, const std::string& description) override {
        binds.push_back(trigger);
        lastDescription = description;
        if (!refuseWith.empty()) {
            report({ShortcutStatus::Phase::failed, {}, refuseWith});
        } else if (answerAtOnce) {
            report({ShortcutStatus::Phase::bound,
                    desktopTrigger.empty() ? trigger : desktopTrigger,
                    {}});
        } else {
            report({ShortcutStatus::Phase::binding, {}, {}});
        }
    }
    void unbind() override {
        ++unbinds;
        if (status_.phase != ShortcutStatus::Phase::unbound) {
            report({});
        }
    }
    ShortcutStatus status() const override { return status_; }

    // What the desktop would send.
    void report(ShortcutStatus status) {
        status_ = std::move(status);
        if (handlers_.statusChanged) {
            handlers_.statusChanged(status_);
        }
    }
    // The user presses the keys: heard only while bound.
    void press() {
        if (status_.phase == ShortcutStatus::Phase::bound && handlers_.activated) {
            handlers_.activated();
        }
    }

    bool answerAtOnce = true;
    std::string refuseWith;      // non-empty: every bind fails with it
    std::string desktopTrigger;  // non-empty: the keys the desktop bound instead
    std::vector<std::string> binds;
    std::string lastDescription;
    int unbinds = 0;

  private:
    Handlers handlers_;
    ShortcutStatus status_;
};

}  // namespace lumeto::testing
