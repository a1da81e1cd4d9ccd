// SPDX-License-Identifier: MIT
#include "platform/linux/input/xtest_input_poster.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cmath>
#include <limits>

namespace lumeto::linux_platform {

namespace {

// Linux KEY_F15 (185) in the X numbering of evdev keymaps, which adds 8.
constexpr unsigned kEvdevF15Keycode = 193;

// Event coordinates travel as 16-bit signed values.
constexpr double kMinCoordinate = std::numeric_limits<short>::min();
constexpr double kMaxCoordinate = std::numeric_limits<short>::max();

// The height the jiggle assumes for a screen it cannot measure; converting with the same
// value keeps the pointer's way there and back exact.
constexpr double kUnknownScreenHeight = 900.0;

// The first keycode whose keysyms include F15, looking at the plain level of every key
// before the shifted ones (as XKeysymToKeycode does). Read from the server each time, since
// this connection never processes keymap change events.
std::optional<unsigned> keycodeMappedToF15(Display* display, int minKeycode, int maxKeycode) {
    const int count = maxKeycode - minKeycode + 1;
    if (count <= 0) {
        return std::nullopt;
    }
    int perKeycode = 0;
    KeySym* keysyms =
        XGetKeyboardMapping(display, static_cast<KeyCode>(minKeycode), count, &perKeycode);
    if (keysyms == nullptr) {
        return std::nullopt;
    }
    std::optional<unsigned> found;
    for (int column = 0; column < perKeycode && !found; ++column) {
        for (int key = 0; key < count; ++key) {
            if (keysyms[key * perKeycode + column] == XK_F15) {
                found = static_cast<unsigned>(minKeycode + key);
                break;
            }
        }
    }
    XFree(keysyms);
    return found;
}

}  // namespace

std::optional<unsigned> chooseF15Keycode(std::optional<unsigned> mappedKeycode, int minKeycode,
                                         int maxKeycode) {
    if (mappedKeycode) {
        return mappedKeycode;
    }
    const auto fallback = static_cast<int>(kEvdevF15Keycode);
    if (fallback >= minKeycode && fallback <= maxKeycode) {
        return kEvdevF15Keycode;
    }
    return std::nullopt;
}

XTestInputPoster::XTestInputPoster(const std::string& displayName) : display_(displayName) {
    if (display_.isUsable()) {
        int eventBase = 0;
        int errorBase = 0;
        int major = 0;
        int minor = 0;
        hasXTest_ =
            XTestQueryExtension(display_.get(), &eventBase, &errorBase, &major, &minor) != False;
    }
}

bool XTestInputPoster::isAvailable() {
    return display_.isUsable() && hasXTest_;
}

std::optional<double> XTestInputPoster::rootHeight() {
    if (!display_.isUsable()) {
        return std::nullopt;
    }
    // Asked of the server rather than taken from the connection's setup data, which a
    // resolution change leaves stale on a connection that reads no events.
    Window root = None;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (XGetGeometry(display_.get(), XDefaultRootWindow(display_.get()), &root, &x, &y, &width,
                     &height, &border, &depth) == False ||
        !display_.isUsable() || height == 0) {
        return std::nullopt;
    }
    return static_cast<double>(height);
}

Point XTestInputPoster::pointerLocation() {
    std::lock_guard lock(mutex_);
    if (!display_.isUsable()) {
        return Point{};
    }
    Window root = None;
    Window child = None;
    int rootX = 0;
    int rootY = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned mask = 0;
    // The root coordinates are those of the screen the pointer is on, even when the call
    // answers False because that is not the default screen.
    XQueryPointer(display_.get(), XDefaultRootWindow(display_.get()), &root, &child, &rootX, &rootY,
                  &windowX, &windowY, &mask);
    if (!display_.isUsable()) {
        return Point{};
    }
    const double height = rootHeight().value_or(kUnknownScreenHeight);
    return Point{static_cast<double>(rootX), height - static_cast<double>(rootY)};
}

std::optional<double> XTestInputPoster::mainScreenHeight() {
    std::lock_guard lock(mutex_);
    return rootHeight();
}

InputStatus XTestInputPoster::openPointerSource() {
    std::lock_guard lock(mutex_);
    if (!display_.isUsable()) {
        return InputStatus::failed(display_.unusableReason());
    }
    if (!hasXTest_) {
        return InputStatus::failed("Failed to open the XTest input device");
    }
    return InputStatus::success();
}

InputStatus XTestInputPoster::postPointerMoved(Point point) {
    std::lock_guard lock(mutex_);
    if (!display_.isUsable()) {
        return InputStatus::failed(display_.unusableReason());
    }
    if (!hasXTest_) {
        return InputStatus::failed("Failed to open the XTest input device");
    }
    const double x = std::round(point.x);
    const double y = std::round(point.y);
    // Out of range (or not a number at all), the value would wrap to some other place.
    if (!(x >= kMinCoordinate && x <= kMaxCoordinate && y >= kMinCoordinate &&
          y <= kMaxCoordinate)) {
        return InputStatus::failed("Failed to send XTest pointer motion: point out of range");
    }
    X11Display::ErrorTrap trap(display_);
    // Screen -1: the screen the pointer is on.
    const int sent = XTestFakeMotionEvent(display_.get(), -1, static_cast<int>(x),
                                          static_cast<int>(y), CurrentTime);
    if (sent == 0 || !trap.succeeded()) {
        const std::string reason = display_.unusableReason();
        return InputStatus::failed(reason.empty() ? "Failed to send XTest pointer motion" : reason);
    }
    return InputStatus::success();
}

std::optional<unsigned> XTestInputPoster::currentF15Keycode() {
    if (!display_.isUsable() || !hasXTest_) {
        return std::nullopt;
    }
    int minKeycode = 0;
    int maxKeycode = 0;
    XDisplayKeycodes(display_.get(), &minKeycode, &maxKeycode);
    return chooseF15Keycode(keycodeMappedToF15(display_.get(), minKeycode, maxKeycode), minKeycode,
                            maxKeycode);
}

bool XTestInputPoster::canPostF15() {
    std::lock_guard lock(mutex_);
    return currentF15Keycode().has_value() && display_.isUsable();
}

void XTestInputPoster::postF15(KeyDirection direction) {
    std::lock_guard lock(mutex_);
    std::optional<unsigned> keycode;
    if (direction == KeyDirection::up && pressedKeycode_) {
        keycode = pressedKeycode_;
    } else {
        keycode = currentF15Keycode();
    }
    pressedKeycode_ = direction == KeyDirection::down ? keycode : std::nullopt;
    if (!keycode || !display_.isUsable()) {
        return;
    }
    X11Display::ErrorTrap trap(display_);
    XTestFakeKeyEvent(display_.get(), *keycode, direction == KeyDirection::down ? True : False,
                      CurrentTime);
    // Waiting for the server makes the key state visible to others when this returns.
    trap.succeeded();
}

}  // namespace lumeto::linux_platform
