// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>

namespace lumeto {

// Where a global shortcut stands.
struct ShortcutStatus {
    enum class Phase {
        unbound,  // none asked for, or given up
        binding,  // asked for; the desktop has not answered yet
        bound,    // the keys trigger it whatever window has the focus
        failed,   // the desktop or the X server refused it; `failure` says why
    };
    Phase phase = Phase::unbound;
    // The keys that trigger it as the desktop names them once bound (the user may have chosen
    // others than we asked for); empty until then.
    std::string trigger;
    // One sentence, for the log and the menu; empty unless failed.
    std::string failure;
};

// A key combination that works whatever window has the focus, for one action of ours.
// Main thread only; the handlers run on the main thread.
class GlobalShortcut {
  public:
    struct Handlers {
        std::function<void()> activated;                           // each press
        std::function<void(const ShortcutStatus&)> statusChanged;  // after each change
    };

    virtual ~GlobalShortcut() = default;
    // Whether this backend can bind a shortcut in this session. The composition root asks once,
    // right after making it (app/linux_backends.cpp); may probe the service, changes nothing.
    virtual bool isAvailable() = 0;
    virtual void setHandlers(Handlers handlers) = 0;
    // Asks for the keys `trigger` ("Ctrl+Alt+Shift+L": modifiers Ctrl, Alt, Shift, Super, then
    // one key by its keysym name, either case), described to the user as `description`;
    // replaces an earlier binding. Returns at once; the outcome comes through statusChanged,
    // possibly before bind() returns.
    virtual void bind(const std::string& trigger, const std::string& description) = 0;
    // Gives the binding up (statusChanged: unbound). Nothing happens when there is none.
    virtual void unbind() = 0;
    virtual ShortcutStatus status() const = 0;
};

}  // namespace lumeto
