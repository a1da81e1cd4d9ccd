// SPDX-License-Identifier: MIT
#include "platform/linux/wayland/wlr_virtual_input_poster.h"

#include <wayland-client.h>

#include <cerrno>
#include <chrono>

#include "platform/linux/wayland/default_keymap.h"
#include "platform/linux/wayland/reconnect_once.h"
#include "platform/linux/wayland/wayland_connection.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace lumeto::linux_platform {

namespace {

// Request timestamps: milliseconds of the monotonic clock, wrapping as the protocol's do.
std::uint32_t nowMilliseconds() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

const char* const kNoPointerReason = "Failed to create a virtual pointer on the Wayland compositor";
const char* const kMotionFailure = "Failed to send pointer motion to the Wayland compositor";

}  // namespace

// One connection with the managers bound, and the devices made on it so far.
struct WlrVirtualInputPoster::Session {
    explicit Session(const std::string& socketName) : connection(socketName) {}
    ~Session() {
        if (keyboard != nullptr) {
            zwp_virtual_keyboard_v1_destroy(keyboard);
        }
        if (pointer != nullptr) {
            zwlr_virtual_pointer_v1_destroy(pointer);
        }
        if (keyboardManager != nullptr) {
            zwp_virtual_keyboard_manager_v1_destroy(keyboardManager);
        }
        if (pointerManager != nullptr) {
            zwlr_virtual_pointer_manager_v1_destroy(pointerManager);
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The pointer is made at its first use, not at connect time, so that merely asking
    // whether this backend works adds no input device to the compositor.
    void ensurePointer() {
        if (pointer == nullptr) {
            pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointerManager,
                                                                             connection.seat());
        }
    }

    // Makes the keyboard and hands it the keymap; false when the compositor did not take it
    // (then `refused` tells whether it ended the connection with a protocol error for it).
    bool ensureKeyboard(const std::string& keymapText, bool& refused) {
        if (keyboard != nullptr) {
            return true;
        }
        const KeymapFile file(keymapText);
        if (!file.isValid()) {
            return false;
        }
        keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboardManager,
                                                                           connection.seat());
        // The request carries a duplicate of the descriptor; ours closes with `file`.
        zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, file.fd(),
                                       file.size());
        if (!connection.roundtrip()) {
            refused = connection.display() != nullptr &&
                      wl_display_get_error(connection.display()) == EPROTO;
            return false;
        }
        return true;
    }

    WaylandConnection connection;
    zwlr_virtual_pointer_manager_v1* pointerManager = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboardManager = nullptr;
    zwlr_virtual_pointer_v1* pointer = nullptr;
    zwp_virtual_keyboard_v1* keyboard = nullptr;
    bool keyPressed = false;
};

WlrVirtualInputPoster::WlrVirtualInputPoster(const std::string& socketName)
    : socketName_(socketName) {
    session_ = connect();
}

WlrVirtualInputPoster::~WlrVirtualInputPoster() = default;

std::unique_ptr<WlrVirtualInputPoster::Session> WlrVirtualInputPoster::connect() {
    auto session = std::make_unique<Session>(socketName_);
    WaylandConnection& connection = session->connection;
    if (!connection.isConnected()) {
        connectFailure_ = "Failed to connect to the Wayland compositor";
        return nullptr;
    }
    if (connection.seat() == nullptr) {
        connectFailure_ = "Failed to find a seat on the Wayland compositor";
        return nullptr;
    }
    session->pointerManager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        connection.bind(zwlr_virtual_pointer_manager_v1_interface, 1));
    if (session->pointerManager == nullptr) {
        connectFailure_ =
            "Failed to find the virtual pointer manager (zwlr_virtual_pointer_manager_v1) on the "
            "Wayland compositor";
        return nullptr;
    }
    session->keyboardManager = static_cast<zwp_virtual_keyboard_manager_v1*>(
        connection.bind(zwp_virtual_keyboard_manager_v1_interface, 1));
    connectFailure_.clear();
    return session;
}

const std::optional<std::string>& WlrVirtualInputPoster::keymapText() {
    if (!keymapTried_) {
        keymapTried_ = true;
        keymapText_ = defaultKeymapText();
    }
    return keymapText_;
}

bool WlrVirtualInputPoster::isAvailable() {
    std::lock_guard lock(mutex_);
    if (!session_) {
        session_ = connect();
    }
    return session_ != nullptr;
}

InputStatus WlrVirtualInputPoster::openPointerSource() {
    std::lock_guard lock(mutex_);
    motion_.begin();
    fixed_.reset();
    // The roundtrip finds out whether the compositor is still there and took the pointer.
    const SendOutcome outcome = sendReconnectingOnce(
        session_, [this] { return connect(); },
        [](Session& session) {
            session.ensurePointer();
            return session.connection.roundtrip();
        });
    return inputStatusOf(outcome, connectFailure_, kNoPointerReason);
}

InputStatus WlrVirtualInputPoster::postPointerMoved(Point point) {
    std::lock_guard lock(mutex_);
    const std::optional<FixedMotion::Step> step = fixed_.add(motion_.moveTo(point));
    if (!step) {
        return InputStatus::failed(std::string(kMotionFailure) + ": move out of range");
    }
    const std::uint32_t time = nowMilliseconds();
    const SendOutcome outcome = sendReconnectingOnce(
        session_, [this] { return connect(); },
        [&](Session& session) {
            session.ensurePointer();
            zwlr_virtual_pointer_v1_motion(session.pointer, time, step->dx, step->dy);
            zwlr_virtual_pointer_v1_frame(session.pointer);
            // Drains what the compositor sent meanwhile, so its messages never pile up.
            return session.connection.flush() && session.connection.dispatchPending();
        });
    return inputStatusOf(outcome, connectFailure_, kMotionFailure);
}

bool WlrVirtualInputPoster::canPostF15() {
    std::lock_guard lock(mutex_);
    if (keyboardRefused_ || !keymapText()) {
        return false;
    }
    if (!session_) {
        session_ = connect();
    }
    return session_ && session_->keyboardManager != nullptr;
}

void WlrVirtualInputPoster::postF15(KeyDirection direction) {
    std::lock_guard lock(mutex_);
    if (direction == KeyDirection::up) {
        // Only the keyboard that pressed the key releases it; a compositor that went away in
        // between took the pressed key with it.
        if (session_ && session_->keyboard != nullptr && session_->keyPressed) {
            session_->keyPressed = false;
            zwp_virtual_keyboard_v1_key(session_->keyboard, nowMilliseconds(), f15Key,
                                        WL_KEYBOARD_KEY_STATE_RELEASED);
            // Returns once the compositor has the release, so the key is up for everyone.
            session_->connection.roundtrip();
        }
        return;
    }
    if (keyboardRefused_ || !keymapText()) {
        return;
    }
    const std::string& keymap = *keymapText();
    const std::uint32_t time = nowMilliseconds();
    sendReconnectingOnce(
        session_, [this] { return connect(); },
        [&](Session& session) {
            // Nothing to send, or refused already: no reason to connect again.
            if (session.keyboardManager == nullptr || keyboardRefused_) {
                return true;
            }
            if (!session.ensureKeyboard(keymap, keyboardRefused_)) {
                return keyboardRefused_;
            }
            zwp_virtual_keyboard_v1_key(session.keyboard, time, f15Key,
                                        WL_KEYBOARD_KEY_STATE_PRESSED);
            session.keyPressed = true;
            return session.connection.flush() && session.connection.dispatchPending();
        });
}

}  // namespace lumeto::linux_platform
