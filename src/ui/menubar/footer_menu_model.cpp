// SPDX-License-Identifier: MIT
#include "ui/menubar/footer_menu_model.h"

#include <utility>

namespace lumeto::ui {

namespace {

// Builds the footer's More menu as plain data and runs the action behind a chosen entry.
// makeFooter() works from the offers alone, and FooterMenuModel reads the updater and shortcut
// states afresh through offers() both for drawing and for choosing. A choice is therefore checked
// against the menu as it stands at that moment, not as it looked when it was opened. Toggles take
// no value from the caller: the new one is the opposite of the state just read.
FooterMenuEntry command(FooterCommand which, std::string title, bool enabled) {
    FooterMenuEntry entry;
    entry.command = which;
    entry.title = std::move(title);
    entry.isEnabled = enabled;
    return entry;
}

// The entry keeps the default `command`, which is `about`, so code that looks an entry up by
// command has to test `kind` first, as choose() does.
FooterMenuEntry separator() {
    FooterMenuEntry entry;
    entry.kind = FooterMenuEntry::Kind::separator;
    entry.isEnabled = false;
    return entry;
}

void addHotkeyEntries(std::vector<FooterMenuEntry>& menu, const HotkeyMenuState& hotkey) {
    menu.push_back(separator());
    // Without support the section is one disabled note and no toggle, so choose(globalShortcut)
    // finds no entry and does nothing.
    if (!hotkey.isAvailable) {
        menu.push_back(command(FooterCommand::globalShortcutNote,
                               "For a shortcut, bind \u201Clumeto toggle\u201D in the keyboard "
                               "settings",
                               false));
        return;
    }
    FooterMenuEntry shortcut =
        command(FooterCommand::globalShortcut, "Global Shortcut (" + hotkey.keys + ")", true);
    shortcut.kind = FooterMenuEntry::Kind::checkToggle;
    shortcut.isChecked = hotkey.isOn;
    menu.push_back(std::move(shortcut));
    if (hotkey.isOn && !hotkey.failure.empty()) {
        menu.push_back(command(FooterCommand::globalShortcutNote, hotkey.failure, false));
    }
}

}  // namespace

Footer makeFooter(const FooterOffers& offers) {
    const UpdateMenuState& updates = offers.updates;
    Footer footer;
    footer.menu.push_back(command(FooterCommand::about, "About Lumeto", true));
    if (offers.awayCheck) {
        footer.menu.push_back(command(FooterCommand::awayCheck, "Why Do I Still Show Away?", true));
    }
    footer.menu.push_back(separator());
    // The entry stays in the menu when updates are not configured; it is only disabled.
    footer.menu.push_back(command(FooterCommand::checkForUpdates, "Check for Updates\u2026",
                                  updates.isConfigured && updates.canCheckForUpdates));
    FooterMenuEntry automatic =
        command(FooterCommand::checkAutomatically, "Check Automatically", updates.isConfigured);
    automatic.kind = FooterMenuEntry::Kind::checkToggle;
    automatic.isChecked = updates.checksAutomatically;
    footer.menu.push_back(std::move(automatic));
    if (offers.hotkey) {
        addHotkeyEntries(footer.menu, *offers.hotkey);
    }
    if (offers.debug) {
        footer.menu.push_back(separator());
        footer.menu.push_back(command(FooterCommand::debug, "Debug\u2026", true));
    }
    return footer;
}

FooterMenuModel::FooterMenuModel(FooterActions actions, std::function<UpdateMenuState()> updates,
                                 std::function<HotkeyMenuState()> hotkey)
    : actions_(std::move(actions)), updates_(std::move(updates)), hotkey_(std::move(hotkey)) {}

Footer FooterMenuModel::footer() const {
    return makeFooter(offers());
}

FooterOffers FooterMenuModel::offers() const {
    // A missing `hotkey_` gives nullopt, which drops the whole shortcut section; a state with
    // `isAvailable` false still leaves the note.
    return {.updates = updates_ ? updates_() : UpdateMenuState{},
            .debug = static_cast<bool>(actions_.onDebug),
            .awayCheck = static_cast<bool>(actions_.onAwayCheck),
            .hotkey = hotkey_ ? std::optional(hotkey_()) : std::nullopt};
}

void FooterMenuModel::choose(FooterCommand which) {
    // One reading serves both the check and the flips below, so a toggle is inverted from the same
    // state that found it enabled.
    const FooterOffers offered = offers();
    const Footer drawn = makeFooter(offered);
    bool isOffered = false;
    for (const FooterMenuEntry& entry : drawn.menu) {
        if (entry.kind != FooterMenuEntry::Kind::separator && entry.command == which) {
            isOffered = entry.isEnabled;
        }
    }
    // A command absent from the menu, such as `debug` without `onDebug`, leaves the flag false and
    // ends here too.
    if (!isOffered) {
        return;
    }
    const auto run = [](const std::function<void()>& action) {
        if (action) {
            action();
        }
    };
    switch (which) {
        case FooterCommand::about:
            run(actions_.onAbout);
            return;
        case FooterCommand::awayCheck:
            run(actions_.onAwayCheck);
            return;
        case FooterCommand::checkForUpdates:
            run(actions_.onCheckForUpdates);
            return;
        case FooterCommand::checkAutomatically:
            if (actions_.setChecksAutomatically) {
                // With automatic checks on, the action receives false.
                actions_.setChecksAutomatically(!offered.updates.checksAutomatically);
            }
            return;
        case FooterCommand::globalShortcut:
            if (actions_.setHotkeyOn && offered.hotkey) {
                actions_.setHotkeyOn(!offered.hotkey->isOn);
            }
            return;
        // Notes are built disabled, so the check above has already returned; the case keeps the
        // switch complete.
        case FooterCommand::globalShortcutNote:
            return;
        case FooterCommand::debug:
            run(actions_.onDebug);
            return;
    }
}

void FooterMenuModel::quit() {
    if (actions_.onQuit) {
        actions_.onQuit();
    }
}

}  // namespace lumeto::ui
