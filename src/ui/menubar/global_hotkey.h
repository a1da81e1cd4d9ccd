// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "base/announcer.h"
#include "base/defaults_store.h"
#include "base/export.h"
#include "base/log.h"
#include "engine/script_runner.h"
#include "platform/global_shortcut.h"
#include "ui/menubar/footer_menu_model.h"

namespace lumeto::ui {

// The keys the More menu's entry sets when the user turns the shortcut on.
inline constexpr const char* suggestedHotkey = "Ctrl+Alt+Shift+L";

// The global shortcut that switches monitoring on or off, as `lumeto toggle` does (a pause
// counts as off: the shortcut ends it). It owns the "globalShortcut" setting (empty: none):
// reads it at start() and binds it through the port; setKeys() and setOn() write it and bind
// the new keys at once. A failed binding is logged once per attempt (ERROR) and shown in the
// menu. Announces before each change of what the menu shows. Main thread only.
class LUMETO_EXPORT GlobalHotkey {
  public:
    // `shortcut` stays bound while this object lives; `available` is what the composition root
    // found (GlobalShortcut::isAvailable()).
    GlobalHotkey(GlobalShortcut& shortcut, bool available, ScriptRunner& runner,
                 DefaultsStore& defaults, Log& log);
    ~GlobalHotkey();
    GlobalHotkey(const GlobalHotkey&) = delete;
    GlobalHotkey& operator=(const GlobalHotkey&) = delete;

    // Binds the keys the settings hold, if any.
    void start();
    // The setting; empty when off.
    std::string keys() const;
    // Writes the setting (empty: off) and binds the keys or gives the binding up.
    void setKeys(const std::string& keys);
    // On: the keys set last in this run, else the suggestion. Off: none.
    void setOn(bool on);

    HotkeyMenuState menuState() const;
    Announcer& announcer() { return announcer_; }

  private:
    void apply(const std::string& keys);
    void onStatus(const ShortcutStatus& status);
    void toggleMonitoring();

    GlobalShortcut& shortcut_;
    bool available_;
    ScriptRunner& runner_;
    DefaultsStore& defaults_;
    Log& log_;
    Announcer announcer_;
    std::string lastKeys_ = suggestedHotkey;
};

}  // namespace lumeto::ui
