// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "base/export.h"

namespace lumeto::linux_platform {

// A key combination as the settings write it: modifiers and one key joined by "+"
// ("Ctrl+Alt+Shift+L"). Modifiers: Ctrl (or Control), Alt, Shift, Super (or Meta, Logo, Win), in
// any order and case; the key is an XKB keysym name in either case ("L", "F12", "Pause").
struct LUMETO_EXPORT ShortcutKeys {
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool super = false;
    std::uint32_t keysym = 0;
    std::string keyName;  // the keysym's own name ("l", "F12")

    // The combination in the settings' form, modifiers in a fixed order and a single letter in
    // capitals: "Ctrl+Alt+Shift+L".
    std::string text() const;
    // The form the desktop portal takes as a preferred trigger (modifiers in capitals, the key
    // as its keysym name): "CTRL+ALT+SHIFT+l".
    std::string portalTrigger() const;
};

// The keys of `text`, or one sentence saying why it names none.
LUMETO_EXPORT std::variant<ShortcutKeys, std::string> parseShortcut(const std::string& text);

}  // namespace lumeto::linux_platform
