// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <utility>

#include "platform/global_shortcut.h"
#include "platform/idle_time_source.h"
#include "platform/input_poster.h"
#include "platform/power_assertions.h"

namespace lumeto::linux_platform {

// What serves a port when no backend of this desktop can: every call fails with the reason,
// so the logic takes its usual fallbacks (idle reads 0, the key press, the keep-awake process).

class NullIdleTimeSource final : public IdleTimeSource {
  public:
    bool isAvailable() override { return false; }
    IdleReading readIdleTime() override {
        return IdleReading::failure(
            "No idle time source: no X server with XSync or XScreenSaver, and no GNOME or KDE "
            "idle service on the session bus");
    }
};

// Both pointer calls report their failure, but postF15() has no result and drops the key silently.
// A caller learns that from canPostF15().
class NullInputPoster final : public InputPoster {
  public:
    bool isAvailable() override { return false; }
    Point pointerLocation() override { return {}; }
    std::optional<double> mainScreenHeight() override { return std::nullopt; }
    InputStatus openPointerSource() override {
        return InputStatus::failed("Failed to open an input device: no X server with XTest");
    }
    InputStatus postPointerMoved(Point) override {
        return InputStatus::failed("Failed to send pointer motion: no input device");
    }
    bool canPostF15() override { return false; }
    void postF15(KeyDirection) override {}
};

class NullPowerAssertions final : public PowerAssertions {
  public:
    // The result code that create() and release() both hand to their callbacks.
    static constexpr std::int32_t unavailable = -1;
    bool isAvailable() override { return false; }
    std::string mechanismName() const override { return "Sleep inhibitor (none on this desktop)"; }
    // The callback runs inside this call, before it returns, so a caller must have its own state
    // ready and hold no lock that the callback takes. An empty callback is skipped.
    void create(AssertionType, int, const std::string&, Created done) override {
        if (done) {
            done(AssertionResult{unavailable, 0});
        }
    }
    // Answers with the failure code whatever the id, since create() never gives out an assertion
    // that could be released.
    void release(std::uint32_t, Released done) override {
        if (done) {
            done(unavailable);
        }
    }
    bool isHeld(std::uint32_t) const override { return false; }
};

// No portal with global shortcuts and no X server: the desktop's own keyboard settings can run
// `lumeto toggle` instead.
class NullGlobalShortcut final : public GlobalShortcut {
  public:
    bool isAvailable() override { return false; }
    // Only stores the handlers and does not report the current status. Handlers set after a bind()
    // hear nothing of its failure, which status() still returns.
    void setHandlers(Handlers handlers) override { handlers_ = std::move(handlers); }
    void bind(const std::string& trigger, const std::string&) override {
        // Stored before the handler is called, so a handler that asks status() sees the same
        // failure. The trigger goes into the text: F9 gives "Cannot bind F9: ...". Each bind()
        // reports again, even when the status was already failed.
        status_ = {ShortcutStatus::Phase::failed,
                   {},
                   "Cannot bind " + trigger +
                       ": this desktop offers programs no global shortcuts (no desktop portal "
                       "with GlobalShortcuts, and not an X11 session)"};
        if (handlers_.statusChanged) {
            handlers_.statusChanged(status_);
        }
    }
    void unbind() override {
        // A failed bind() leaves the phase at failed, so the unbind() after it resets the status
        // and reports that. When the phase is already unbound, the handler is not called.
        if (status_.phase != ShortcutStatus::Phase::unbound) {
            status_ = {};
            if (handlers_.statusChanged) {
                handlers_.statusChanged(status_);
            }
        }
    }
    ShortcutStatus status() const override { return status_; }

  private:
    Handlers handlers_;
    ShortcutStatus status_;
};

}  // namespace lumeto::linux_platform
