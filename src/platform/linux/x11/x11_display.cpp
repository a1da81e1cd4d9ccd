// SPDX-License-Identifier: MIT
#include "platform/linux/x11/x11_display.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace lumeto::linux_platform {

struct X11Display::Record {
    std::atomic<std::uint64_t> errors{0};
    std::atomic<bool> lost{false};
};

namespace {

// Our open connections, so that the process-wide handlers can tell them from others.
std::mutex registryMutex;
std::unordered_map<Display*, std::shared_ptr<X11Display::Record>>& registry() {
    static auto* connections =
        new std::unordered_map<Display*, std::shared_ptr<X11Display::Record>>;
    return *connections;
}

std::shared_ptr<X11Display::Record> recordOf(Display* display) {
    std::lock_guard lock(registryMutex);
    const auto found = registry().find(display);
    return found == registry().end() ? nullptr : found->second;
}

std::atomic<XErrorHandler> previousErrorHandler{nullptr};
std::atomic<XIOErrorHandler> previousIoErrorHandler{nullptr};

// Xlib's own handler prints the error and exits; ours counts it for the connection's
// ErrorTrap and lets the caller carry on.
int recordProtocolError(Display* display, XErrorEvent* event) {
    if (const auto record = recordOf(display)) {
        record->errors.fetch_add(1);
        return 0;
    }
    const XErrorHandler previous = previousErrorHandler.load();
    return previous != nullptr ? previous(display, event) : 0;
}

// Called when a connection breaks (the server went away). Xlib's default prints a line
// and exits; for our connections we only mark them lost.
int recordLostConnection(Display* display) {
    if (const auto record = recordOf(display)) {
        record->lost.store(true);
        return 0;
    }
    const XIOErrorHandler previous = previousIoErrorHandler.load();
    return previous != nullptr ? previous(display) : 0;
}

// Runs after the handler above for our connections only; returning instead of exiting
// leaves the connection marked broken, and later Xlib calls on it fail at once.
void keepRunningAfterLostConnection(Display*, void* data) {
    static_cast<X11Display::Record*>(data)->lost.store(true);
}

void prepareXlib() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Idle time is read on the main thread while input is posted from the simulation
        // worker; Xlib must know that before the first connection is opened.
        XInitThreads();
        previousErrorHandler.store(XSetErrorHandler(recordProtocolError));
        previousIoErrorHandler.store(XSetIOErrorHandler(recordLostConnection));
    });
}

std::string displayNameFromEnvironment() {
    const char* value = std::getenv("DISPLAY");
    return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

X11Display::X11Display(const std::string& name)
    : name_(name.empty() ? displayNameFromEnvironment() : name),
      record_(std::make_shared<Record>()) {
    if (name_.empty()) {
        return;
    }
    prepareXlib();
    display_ = XOpenDisplay(name_.c_str());
    if (display_ == nullptr) {
        return;
    }
    {
        std::lock_guard lock(registryMutex);
        registry().insert_or_assign(display_, record_);
    }
    XSetIOErrorExitHandler(display_, keepRunningAfterLostConnection, record_.get());
}

X11Display::~X11Display() {
    if (display_ == nullptr) {
        return;
    }
    // Stay registered while closing, so that errors met on the way are still ours.
    XCloseDisplay(display_);
    std::lock_guard lock(registryMutex);
    const auto found = registry().find(display_);
    if (found != registry().end() && found->second == record_) {
        registry().erase(found);
    }
}

bool X11Display::isUsable() const {
    return display_ != nullptr && !record_->lost.load();
}

std::string X11Display::unusableReason() const {
    if (name_.empty()) {
        return "Failed to open the X display: DISPLAY is not set";
    }
    if (display_ == nullptr) {
        return "Failed to open the X display " + name_;
    }
    if (record_->lost.load()) {
        return "Failed to reach the X display " + name_ + ": the connection was lost";
    }
    return {};
}

void X11Display::dropQueuedEvents() {
    if (!isUsable()) {
        return;
    }
    while (XEventsQueued(display_, QueuedAlready) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
    }
}

X11Display::ErrorTrap::ErrorTrap(const X11Display& display)
    : display_(display), errorsBefore_(display.record_->errors.load()) {}

bool X11Display::ErrorTrap::succeeded() {
    if (!display_.isUsable()) {
        return false;
    }
    // True: also drop the queued events (see dropQueuedEvents).
    XSync(display_.display_, True);
    return display_.isUsable() && display_.record_->errors.load() == errorsBefore_;
}

}  // namespace lumeto::linux_platform
