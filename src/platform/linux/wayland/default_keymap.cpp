// SPDX-License-Identifier: MIT
#include "platform/linux/wayland/default_keymap.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <limits>
#include <memory>

namespace lumeto::linux_platform {

namespace {

// xkbcommon numbers keys as the X server does: the kernel's code plus 8.
constexpr std::uint32_t kXkbKeycodeOffset = 8;

// Deleters that let unique_ptr drop the xkbcommon references on every return path.
struct ContextFree {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct KeymapFree {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
using Context = std::unique_ptr<xkb_context, ContextFree>;
using Keymap = std::unique_ptr<xkb_keymap, KeymapFree>;

Context newContext() {
    return Context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
}

// write() may take fewer bytes than asked, so this goes on from where the last call stopped until
// nothing is left.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

std::optional<std::string> defaultKeymapText() {
    const Context context = newContext();
    if (!context) {
        return std::nullopt;
    }
    // Null names make xkbcommon use its default rules, model and layout.
    const Keymap keymap(
        xkb_keymap_new_from_names(context.get(), nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) {
        return std::nullopt;
    }
    char* text = xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1);
    if (text == nullptr) {
        return std::nullopt;
    }
    std::string result(text);
    free(text);  // NOLINT: xkbcommon hands out malloc'd text
    return result;
}

// Looks the key up in the first layout at its lowest level, that is without Shift. With a US
// keymap, evdev key 30 becomes keycode 38 and gives "a". Returns an empty string when the keymap
// does not parse or the key has no symbol.
std::string keysymNameOfEvdevKey(const std::string& keymapText, std::uint32_t evdevKey) {
    const Context context = newContext();
    if (!context) {
        return {};
    }
    const Keymap keymap(xkb_keymap_new_from_string(
        context.get(), keymapText.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) {
        return {};
    }
    // `syms` will point into memory the keymap owns, so it must not outlive `keymap`.
    const xkb_keysym_t* syms = nullptr;
    const int count =
        xkb_keymap_key_get_syms_by_level(keymap.get(), evdevKey + kXkbKeycodeOffset, 0, 0, &syms);
    if (count < 1 || syms == nullptr) {
        return {};
    }
    std::array<char, 64> name{};
    if (xkb_keysym_get_name(syms[0], name.data(), name.size()) < 0) {
        return {};
    }
    return std::string(name.data());
}

// The size counts the terminating NUL, so a text of 3 bytes makes a file of 4. fd_ and size_ are
// set only once the file is written and sealed; every earlier return leaves them alone.
KeymapFile::KeymapFile(const std::string& keymapText) {
    const std::size_t size = keymapText.size() + 1;
    if (size > std::numeric_limits<std::uint32_t>::max()) {
        return;
    }
    // Without MFD_ALLOW_SEALING the seals below would be refused. They go on after the text is
    // written, since they block writing and growing.
    const int fd = memfd_create("lumeto-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        return;
    }
    // Sealed, the compositor can map it knowing nobody will change or shrink it under it.
    if (!writeAll(fd, keymapText.c_str(), size) ||
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) < 0) {
        close(fd);
        return;
    }
    fd_ = fd;
    size_ = static_cast<std::uint32_t>(size);
}

// Closes only this descriptor; a mapping made from it stays valid.
KeymapFile::~KeymapFile() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

}  // namespace lumeto::linux_platform
