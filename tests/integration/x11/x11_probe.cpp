// SPDX-License-Identifier: MIT
#include "x11_probe.h"

#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace lumeto::testing {

// The other methods use the connection without checking it, so a probe that cannot connect must
// not come into being.
X11Probe::X11Probe(const std::string& display) : display_(display) {
    if (!display_.isUsable()) {
        throw std::runtime_error("cannot open " + display);
    }
}

PixelPosition X11Probe::pointer() {
    Window root = None;
    Window child = None;
    PixelPosition position;
    int windowX = 0;
    int windowY = 0;
    unsigned mask = 0;
    XQueryPointer(display_.get(), XDefaultRootWindow(display_.get()), &root, &child, &position.x,
                  &position.y, &windowX, &windowY, &mask);
    return position;
}

bool X11Probe::isKeyDown(unsigned keycode) {
    char keys[32] = {};
    XQueryKeymap(display_.get(), keys);
    // The server returns 256 bits, one for each keycode: 200 is byte 25, bit 0, and 193 is byte
    // 24, bit 1. Larger keycodes count as not down, and the range test runs first to keep the
    // index inside the array.
    return keycode < 256 && (static_cast<unsigned char>(keys[keycode / 8]) >> (keycode % 8) & 1u);
}

void X11Probe::mapF15To(std::optional<unsigned> keycode) {
    Display* display = display_.get();
    int minKeycode = 0;
    int maxKeycode = 0;
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    const int count = maxKeycode - minKeycode + 1;
    int perKeycode = 0;
    KeySym* current =
        XGetKeyboardMapping(display, static_cast<KeyCode>(minKeycode), count, &perKeycode);
    std::vector<KeySym> keysyms(current, current + count * perKeycode);
    XFree(current);
    // F15 is removed from every key first, so it ends up on the requested key alone, or nowhere
    // when no keycode is given.
    for (KeySym& keysym : keysyms) {
        if (keysym == XK_F15) {
            keysym = NoSymbol;
        }
    }
    if (keycode) {
        // The table starts at the lowest keycode: with a minimum of 8 and 7 keysyms per key,
        // keycode 200 starts at (200 - 8) * 7 = 1344. The keycode must lie within the server's
        // range.
        const auto row =
            static_cast<std::size_t>((static_cast<int>(*keycode) - minKeycode) * perKeycode);
        for (int column = 0; column < perKeycode; ++column) {
            keysyms[row + static_cast<std::size_t>(column)] = NoSymbol;
        }
        keysyms[row] = XK_F15;
    }
    XChangeKeyboardMapping(display, minKeycode, perKeycode, keysyms.data(), count);
    // Waits until the server has handled the change, so that other connections see the new keymap
    // once this returns.
    XSync(display, False);
}

void X11Probe::sendFailingRequest(linux_platform::X11Display& display) {
    // No client has made a window with this id: BadWindow.
    XMapWindow(display.get(), 0x3fffffff);
}

void X11Probe::sendHarmlessRequest(linux_platform::X11Display& display) {
    XNoOp(display.get());
}

std::string closedDisplayName() {
    // Xvfb -displayfd takes the lowest free numbers, so a high one is never ours to lose.
    for (int number = 59'000; number < 60'000; ++number) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        // A leftover lock file or socket alone is enough to skip a number. Nothing is created, so
        // the name is not reserved.
        if (access(socket.c_str(), F_OK) != 0 && access(lock.c_str(), F_OK) != 0) {
            return ":" + std::to_string(number);
        }
    }
    throw std::runtime_error("no free display number");
}

}  // namespace lumeto::testing
