// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/menubar/schedule_section_model.h"

namespace lumeto::ui {

// What the More menu reads from the software updater.
struct UpdateMenuState {
    bool isConfigured = false;        // updates are set up for this build
    bool canCheckForUpdates = false;  // a user-initiated check can start now
    bool checksAutomatically = false;
};

// The commands of the More menu.
enum class FooterCommand { about, awayCheck, checkForUpdates, checkAutomatically, debug };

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

// The More menu: About, the "Why do I still show Away?" check when offered, the update commands,
// and the debug window when offered.
Footer makeFooter(const UpdateMenuState& updates, bool offersDebug, bool offersAwayCheck = false);

// What the footer's entries do; the application supplies them. An empty `onDebug` means the
// menu offers no debug window, an empty `onAwayCheck` no check (the header's nudge warning opens
// the check through it too). `setChecksAutomatically` writes the updater's automatic-check
// setting.
struct FooterActions {
    std::function<void()> onAbout;
    std::function<void()> onCheckForUpdates;
    std::function<void()> onDebug;
    std::function<void()> onQuit;
    std::function<void(bool)> setChecksAutomatically;
    std::function<void()> onAwayCheck;
};

// The footer of the panel: the More menu and Quit. Main thread only.
class FooterMenuModel {
  public:
    // `updates` is read each time the menu is drawn or used.
    FooterMenuModel(FooterActions actions, std::function<UpdateMenuState()> updates);

    Footer footer() const;
    // Runs the entry's action when the menu offers it enabled; otherwise does nothing.
    void choose(FooterCommand command);
    void quit();

  private:
    FooterActions actions_;
    std::function<UpdateMenuState()> updates_;
};

}  // namespace lumeto::ui
