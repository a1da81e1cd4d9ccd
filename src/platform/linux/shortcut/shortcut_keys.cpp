// SPDX-License-Identifier: MIT
#include "platform/linux/shortcut/shortcut_keys.h"

#include <xkbcommon/xkbcommon.h>

#include <array>
#include <cctype>
#include <vector>

namespace lumeto::linux_platform {

namespace {

// Turns a written key combination into modifier flags plus an XKB keysym, and writes the result
// back in two spellings. parseShortcut splits the text at "+", takes every part but the last as a
// modifier and looks the last one up in xkbcommon. It returns either the keys or a sentence that
// quotes the input and says what is wrong. The two formatting methods read only the flags and
// keyName, so whatever spelling came in, equal combinations give equal text.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string lowered(std::string text) {
    for (char& c : text) {
        // The cast to unsigned char is needed because tolower is undefined for negative char
        // values, which non-ASCII bytes can be.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Keeps empty parts, so the caller can reject them: "Ctrl+" gives "Ctrl" and "". The result has at
// least one entry, even for empty text, which is why parseShortcut may call back() on it.
std::vector<std::string> partsOf(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == '+') {
            parts.push_back(trimmed(part));
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(trimmed(part));
    return parts;
}

// Sets the modifier `name` names; false when it names none.
bool addModifier(ShortcutKeys& keys, const std::string& name) {
    const std::string word = lowered(name);
    if (word == "ctrl" || word == "control") {
        keys.ctrl = true;
    } else if (word == "alt") {
        keys.alt = true;
    } else if (word == "shift") {
        keys.shift = true;
    } else if (word == "super" || word == "meta" || word == "logo" || word == "win") {
        keys.super = true;
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::string ShortcutKeys::text() const {
    std::string out;
    const std::array<std::pair<bool, const char*>, 4> modifiers{
        {{ctrl, "Ctrl"}, {alt, "Alt"}, {shift, "Shift"}, {super, "Super"}}};
    for (const auto& [held, name] : modifiers) {
        if (held) {
            out += std::string(name) + "+";
        }
    }
    // Only one-character names are capitalized, so "l" becomes "L" while a longer name such as
    // "Pause" keeps its spelling.
    if (keyName.size() == 1) {
        return out + static_cast<char>(std::toupper(static_cast<unsigned char>(keyName[0])));
    }
    return out + keyName;
}

std::string ShortcutKeys::portalTrigger() const {
    std::string out;
    const std::array<std::pair<bool, const char*>, 4> modifiers{
        {{ctrl, "CTRL"}, {alt, "ALT"}, {shift, "SHIFT"}, {super, "LOGO"}}};
    for (const auto& [held, name] : modifiers) {
        if (held) {
            out += std::string(name) + "+";
        }
    }
    // The key stays as xkbcommon names it, without the capitals that text() gives a single letter.
    return out + keyName;
}

std::variant<ShortcutKeys, std::string> parseShortcut(const std::string& text) {
    const std::string quoted = "\"" + text + "\"";
    const std::vector<std::string> parts = partsOf(text);
    ShortcutKeys keys;
    // Writing i + 1 < size leaves out the last part, the key. An empty part in between, as in
    // "Ctrl++L", is no modifier and is refused here.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (!addModifier(keys, parts[i])) {
            return quoted + " is not a key combination: \"" + parts[i] +
                   "\" is not Ctrl, Alt, Shift or Super";
        }
    }
    const std::string& key = parts.back();
    if (key.empty()) {
        return quoted + " is not a key combination: it names no key";
    }
    // Only the return value counts here: "Ctrl+Shift" ends in a modifier, and the flag just set is
    // discarded with keys.
    if (addModifier(keys, key)) {
        return quoted + " is not a key combination: it names modifiers only";
    }
    // Either case: an ambiguous name ("l", "L") gives the lower-case keysym.
    const xkb_keysym_t keysym = xkb_keysym_from_name(key.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
    if (keysym == XKB_KEY_NoSymbol) {
        return quoted + " is not a key combination: there is no key \"" + key + "\"";
    }
    std::array<char, 64> name{};
    // Reading the name back from the keysym gives one spelling for each key, so "f12" is stored as
    // "F12". A result of zero or less means no name was written.
    if (xkb_keysym_get_name(keysym, name.data(), name.size()) <= 0) {
        return quoted + " is not a key combination: there is no key \"" + key + "\"";
    }
    keys.keysym = keysym;
    keys.keyName = name.data();
    return keys;
}

}  // namespace lumeto::linux_platform
