// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/export.h"
#include "ui/menubar/schedule_section_model.h"

namespace lumeto::ui {

// What the More menu reads from the software updater.
struct UpdateMenuState {
    bool isConfigured = false;        // updates are set up for this build
    bool canCheckForUpdates = false;  // a user-initiated check can start now
    bool checksAutomatically = false;
};

// What the More menu reads of the global shortcut that switches monitoring on or off.
struct HotkeyMenuState {
    bool isAvailable = false;  // this desktop lets a program bind a global shortcut
    bool isOn = false;         // a shortcut is set
    // The keys: the desktop's own name for them once bound, else the setting (the suggestion
    // while off).
    std::string keys;
    std::string failure;  // why the shortcut set does not work; empty when it does
};

// The commands of the More menu; `globalShortcutNote` is a line of text, never enabled.
enum class FooterCommand {
    about,
    awayCheck,
    checkForUpdates,
    checkAutomatically,
    globalShortcut,
    globalShortcutNote,
    debug
};

struct FooterMenuEntry {
    enum class Kind { command, checkToggle, separator };
    Kind kind = Kind::command;
    FooterCommand command = FooterCommand::about;  // meaningless for a separator
    std::string title;
    bool isEnabled = true;
    bool isChecked = false;  // the check mark of a toggle
};

// A keyboard shortcut: the platform's command modifier (Command on macOS, Ctrl elsewhere) and a
// key.
struct CommandShortcut {
    char key = 'Q';
};

struct FooterLayout {
    double paddingHorizontal = 14;
    double paddingVertical = 10;
    TextStyle font = TextStyle::callout;
};

struct Footer {
    FooterLayout layout;
    std::string moreSymbol = "ellipsis.circle";  // borderless menu button, no menu arrow
    std::string moreTooltip = "More";
    std::vector<FooterMenuEntry> menu;
    std::string quitTitle = "Quit";  // borderless button
    ColorRole quitColor = ColorRole::secondary;
    CommandShortcut quitShortcut;
};

// What the More menu offers besides About and the update commands.
struct FooterOffers {
    UpdateMenuState updates = {};
    bool debug = false;                                    // the debug window
    bool awayCheck = false;                                // the "Why do I still show Away?" check
    std::optional<HotkeyMenuState> hotkey = std::nullopt;  // the global shortcut's entries
};

// The More menu: About, the check when offered, the update commands, the global shortcut's
// entries when given, and the debug window when offered.
Footer makeFooter(const FooterOffers& offers);

// What the footer's entries do; the application supplies them. An empty `onDebug` means the
// menu offers no debug window, an empty `onAwayCheck` no check (the header's nudge warning opens
// the check through it too). `setChecksAutomatically` writes the updater's automatic-check
// setting; `setHotkeyOn` turns the global shortcut on or off.
struct FooterActions {
    std::function<void()> onAbout;
    std::function<void()> onCheckForUpdates;
    std::function<void()> onDebug;
    std::function<void()> onQuit;
    std::function<void(bool)> setChecksAutomatically;
    std::function<void()> onAwayCheck;
    std::function<void(bool)> setHotkeyOn{};
};

// The footer of the panel: the More menu and Quit. Main thread only.
class LUMETO_EXPORT FooterMenuModel {
  public:
    // `updates` and `hotkey` are read each time the menu is drawn or used; without `hotkey` the
    // menu has no shortcut entries.
    FooterMenuModel(FooterActions actions, std::function<UpdateMenuState()> updates,
                    std::function<HotkeyMenuState()> hotkey = {});

    Footer footer() const;
    // Runs the entry's action when the menu offers it enabled; otherwise does nothing.
    void choose(FooterCommand command);
    void quit();

  private:
    FooterOffers offers() const;

    FooterActions actions_;
    std::function<UpdateMenuState()> updates_;
    std::function<HotkeyMenuState()> hotkey_;
};

}  // namespace lumeto::ui
