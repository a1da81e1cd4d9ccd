// SPDX-License-Identifier: MIT
#include "platform/linux/shortcut/x11_key_grab_shortcut.h"

#include <QSocketNotifier>
#include <variant>

#include "platform/linux/shortcut/shortcut_keys.h"

// Xlib last: its macros (None, Bool, KeyPress...) would clash with the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace lumeto::linux_platform {

namespace {

// The modifier bit Num Lock sits on in the server's map (usually Mod2); 0 when none.
unsigned numLockMaskOf(Display* display) {
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    // Zero means that no key gives Num Lock. It must not be searched for below, because unused
    // slots of the modifier map are zero too and would match.
    if (numLock == 0) {
        return 0;
    }
    XModifierKeymap* map = XGetModifierMapping(display);
    if (map == nullptr) {
        return 0;
    }
    unsigned mask = 0;
    // The map has eight rows, one per modifier, of max_keypermod keycodes each, and the row number
    // is the bit number. Num Lock found in row 4 gives 1 << 4 = 16, which is Mod2Mask.
    for (int modifier = 0; modifier < 8 && mask == 0; ++modifier) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            if (map->modifiermap[modifier * map->max_keypermod + i] == numLock) {
                mask = 1U << static_cast<unsigned>(modifier);
                break;
            }
        }
    }
    // Xlib allocated the map for the caller, who has to free it.
    XFreeModifiermap(map);
    return mask;
}

}  // namespace

X11KeyGrabShortcut::X11KeyGrabShortcut(const std::string& displayName) : display_(displayName) {}

X11KeyGrabShortcut::~X11KeyGrabShortcut() {
    // The notifier goes first, so no event is read while the grab is being released, and it does
    // not outlive the connection whose descriptor it watches.
    notifier_.reset();
    ungrab();
}

bool X11KeyGrabShortcut::isAvailable() {
    return display_.isUsable();
}

void X11KeyGrabShortcut::bind(const std::string& trigger, const std::string& /*description*/) {
    // The old grab must be released before the fields below change: ungrab() uses the stored
    // keycode, modifiers and Num Lock mask to name what it gives back.
    ungrab();
    const auto parsed = parseShortcut(trigger);
    if (const auto* why = std::get_if<std::string>(&parsed)) {
        setStatus({ShortcutStatus::Phase::failed, {}, *why});
        return;
    }
    const auto& keys = std::get<ShortcutKeys>(parsed);
    trigger_ = keys.text();
    if (!display_.isUsable()) {
        setStatus({ShortcutStatus::Phase::failed,
                   {},
                   "Cannot grab " + trigger_ + ": " + display_.unusableReason()});
        return;
    }
    Display* display = display_.get();
    keysym_ = keys.keysym;
    keycode_ = XKeysymToKeycode(display, keys.keysym);
    // Keycode 0 is AnyKey to XGrabKey, so going on would ask for every key with these modifiers.
    if (keycode_ == 0) {
        setStatus({ShortcutStatus::Phase::failed,
                   {},
                   "Cannot grab " + trigger_ + ": no key of this keyboard gives " + keys.keyName});
        return;
    }
    // Alt is taken to be Mod1 and Super to be Mod4, the usual layout. Ctrl+Alt+Shift gives 4 | 8 |
    // 1 = 13.
    modifiers_ = (keys.ctrl ? ControlMask : 0U) | (keys.alt ? Mod1Mask : 0U) |
                 (keys.shift ? ShiftMask : 0U) | (keys.super ? Mod4Mask : 0U);
    numLockMask_ = numLockMaskOf(display);
    if (!grab()) {
        setStatus({ShortcutStatus::Phase::failed,
                   {},
                   "Cannot grab " + trigger_ +
                       ": another program holds these keys (the X server refused the grab)"});
        return;
    }
    // Holding the keys sends presses without releases; one toggle per press.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    // Created at the first successful grab and kept for later ones; unbind() only disables it, so
    // it is enabled again below.
    if (!notifier_) {
        notifier_ =
            std::make_unique<QSocketNotifier>(ConnectionNumber(display), QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
    }
    notifier_->setEnabled(true);
    setStatus({ShortcutStatus::Phase::bound, trigger_, {}});
}

// Asks for one grab per lock state and judges them together, since X errors arrive later than the
// requests that caused them. It needs keycode_, modifiers_ and numLockMask_ to be set.
bool X11KeyGrabShortcut::grab() {
    Display* display = display_.get();
    const Window root = DefaultRootWindow(display);
    X11Display::ErrorTrap trap(display_);
    // With Num Lock on bit 16 the extra masks are 0, 2, 16 and 18. Without a Num Lock bit they are
    // 0, 2, 0 and 2, and repeating our own grab does no harm.
    for (const unsigned locks : {0U, static_cast<unsigned>(LockMask), numLockMask_,
                                 static_cast<unsigned>(LockMask) | numLockMask_}) {
        XGrabKey(display, static_cast<int>(keycode_), modifiers_ | locks, root, False,
                 GrabModeAsync, GrabModeAsync);
    }
    // Set before the result is known, because ungrab() returns early without it and a partly
    // granted set would stay held.
    grabbed_ = true;
    keyDown_ = false;
    if (trap.succeeded()) {
        return true;
    }
    // Some variants may have been granted: give back whatever we hold.
    ungrab();
    return false;
}

void X11KeyGrabShortcut::ungrab() {
    if (!grabbed_) {
        return;
    }
    // Cleared before the connection check, so that after a lost connection the object no longer
    // counts as holding keys, and no requests are sent on it.
    grabbed_ = false;
    if (!display_.isUsable()) {
        return;
    }
    Display* display = display_.get();
    const Window root = DefaultRootWindow(display);
    X11Display::ErrorTrap trap(display_);
    for (const unsigned locks : {0U, static_cast<unsigned>(LockMask), numLockMask_,
                                 static_cast<unsigned>(LockMask) | numLockMask_}) {
        XUngrabKey(display, static_cast<int>(keycode_), modifiers_ | locks, root);
    }
    (void)trap.succeeded();  // waits for the server; an ungrab of a key we lacked is harmless
}

void X11KeyGrabShortcut::unbind() {
    ungrab();
    if (notifier_) {
        notifier_->setEnabled(false);
    }
    if (status_.phase != ShortcutStatus::Phase::unbound) {
        setStatus({});
    }
}

void X11KeyGrabShortcut::readEvents() {
    if (!display_.isUsable()) {
        // A broken connection's socket stays readable, so a notifier left enabled would fire over
        // and over.
        notifier_->setEnabled(false);
        grabbed_ = false;
        setStatus({ShortcutStatus::Phase::failed, {}, display_.unusableReason()});
        return;
    }
    Display* display = display_.get();
    const unsigned ignored = static_cast<unsigned>(LockMask) | numLockMask_;
    int presses = 0;
    // Empties the queue instead of reading one event: Xlib may take several off the socket at
    // once, and the notifier does not fire for those already in memory.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MappingNotify) {
            // Must come before the lookups below, since XKeysymToKeycode answers from Xlib's
            // cached copy of the keyboard map.
            XRefreshKeyboardMapping(&event.xmapping);
            // A new layout may put our key elsewhere: grab it there.
            if (grabbed_ && event.xmapping.request == MappingKeyboard &&
                XKeysymToKeycode(display, keysym_) != keycode_) {
                // Released while keycode_ still names the old key; the next line overwrites it.
                ungrab();
                keycode_ = XKeysymToKeycode(display, keysym_);
                if (keycode_ == 0 || !grab()) {
                    setStatus({ShortcutStatus::Phase::failed,
                               {},
                               "Lost " + trigger_ + " after the keyboard layout changed"});
                    return;
                }
            }
            continue;
        }
        if (!grabbed_ || event.xkey.keycode != keycode_) {
            continue;
        }
        // The modifiers may be let go first: any release of the key ends the press.
        if (event.type == KeyRelease) {
            keyDown_ = false;
        } else if (event.type == KeyPress && !keyDown_ &&
                   (event.xkey.state & ~ignored) == modifiers_) {
            keyDown_ = true;
            ++presses;
        }
    }
    // Handlers run only after the queue is drained, so one that calls bind() or unbind() cannot
    // change the grab in the middle of the loop. The handler is checked again before each call, as
    // it may be replaced meanwhile.
    for (; presses > 0 && handlers_.activated; --presses) {
        handlers_.activated();
    }
}

// The new status is stored first, so status() already agrees with what the handler is told.
void X11KeyGrabShortcut::setStatus(ShortcutStatus status) {
    status_ = std::move(status);
    if (handlers_.statusChanged) {
        handlers_.statusChanged(status_);
    }
}

}  // namespace lumeto::linux_platform
