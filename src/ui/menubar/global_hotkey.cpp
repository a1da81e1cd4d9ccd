// SPDX-License-Identifier: MIT
#include "ui/menubar/global_hotkey.h"

#include "base/settings_keys.h"
#include "ui/menubar/engine_actions.h"

namespace lumeto::ui {

namespace {

// Keeps a global shortcut in step with its stored setting and flips monitoring when it is pressed.
// The setting decides between on and off: setKeys() stores the trimmed text or removes the value,
// then apply() binds or unbinds through the port. The port answers through onStatus(), and
// menuState() combines setting and port status when read. The constructor installs the handlers,
// so they are in place before start() binds anything.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

GlobalHotkey::GlobalHotkey(GlobalShortcut& shortcut, bool available, ScriptRunner& runner,
                           DefaultsStore& defaults, Log& log)
    : shortcut_(shortcut), available_(available), runner_(runner), defaults_(defaults), log_(log) {
    shortcut_.setHandlers({[this] { toggleMonitoring(); },
                           [this](const ShortcutStatus& status) { onStatus(status); }});
}

GlobalHotkey::~GlobalHotkey() {
    // The handlers capture `this`, so they go first: a status reported during unbind() then finds
    // no handler of this object.
    shortcut_.setHandlers({});
    shortcut_.unbind();
}

void GlobalHotkey::start() {
    apply(keys());
}

std::string GlobalHotkey::keys() const {
    const auto stored = defaults_.value(settings::globalShortcut.name);
    // A missing value, or one that yields no string, reads as off.
    const std::string* text = stored ? stored->as<std::string>() : nullptr;
    return text != nullptr ? trimmed(*text) : std::string();
}

void GlobalHotkey::setKeys(const std::string& keys) {
    const std::string wanted = trimmed(keys);
    announcer_.announce();
    if (wanted.empty()) {
        defaults_.removeValue(settings::globalShortcut.name);
    } else {
        defaults_.setValue(settings::globalShortcut.name, PropertyValue(wanted));
    }
    apply(wanted);
}

void GlobalHotkey::setOn(bool on) {
    setKeys(on ? lastKeys_ : std::string());
}

void GlobalHotkey::apply(const std::string& keys) {
    if (keys.empty()) {
        shortcut_.unbind();
        return;
    }
    // Empty keys never get here, so switching off keeps the last ones: after setKeys("Ctrl+Alt+K")
    // and setOn(false), setOn(true) binds "Ctrl+Alt+K" again.
    lastKeys_ = keys;
    log_.info("Global shortcut: binding " + keys);
    shortcut_.bind(keys, "Turn Lumeto's monitoring on or off");
}

void GlobalHotkey::onStatus(const ShortcutStatus& status) {
    announcer_.announce();
    switch (status.phase) {
        case ShortcutStatus::Phase::bound:
            log_.info("Global shortcut: " + status.trigger + " switches monitoring on or off");
            return;
        case ShortcutStatus::Phase::failed:
            log_.error(status.failure);
            return;
        case ShortcutStatus::Phase::unbound:
        case ShortcutStatus::Phase::binding:
            return;
    }
}

void GlobalHotkey::toggleMonitoring() {
    const bool on = !runner_.isRunning();
    log_.info(std::string("Global shortcut pressed: monitoring ") + (on ? "on" : "off"));
    switchMonitoring(runner_, on);
}

HotkeyMenuState GlobalHotkey::menuState() const {
    HotkeyMenuState state;
    state.isAvailable = available_;
    const std::string set = keys();
    state.isOn = !set.empty();
    if (!state.isOn) {
        // While off, the menu names the keys that setOn(true) would bind.
        state.keys = lastKeys_;
        return state;
    }
    const ShortcutStatus status = shortcut_.status();
    state.keys = status.phase == ShortcutStatus::Phase::bound && !status.trigger.empty()
                     ? status.trigger
                     : set;
    // `isOn` comes from the setting, so a failed shortcut stays checked and the reason appears
    // with it.
    if (status.phase == ShortcutStatus::Phase::failed) {
        state.failure = status.failure;
    }
    return state;
}

}  // namespace lumeto::ui
