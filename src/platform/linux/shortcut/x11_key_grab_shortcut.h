// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <memory>
#include <string>

#include "platform/global_shortcut.h"
#include "platform/linux/x11/x11_display.h"

class QSocketNotifier;

namespace lumeto::linux_platform {

// A global shortcut on an X server: the key is grabbed on the root window (XGrabKey) with our
// modifiers, once for each combination of Caps Lock and Num Lock, so that it works whether
// those are on or not; the key comes from its keysym through the server's keyboard map. A grab
// another client holds makes the server refuse ours (BadAccess): the binding fails with the
// reason. Holding the key down toggles once: the auto-repeat is detected (XKB) and ignored.
// The connection is our own; its events are read on the main thread when it has some.
class X11KeyGrabShortcut final : public QObject, public GlobalShortcut {
    Q_OBJECT

  public:
    // Connects to `displayName`, or to $DISPLAY when it is empty.
    explicit X11KeyGrabShortcut(const std::string& displayName = {});
    ~X11KeyGrabShortcut() override;
    X11KeyGrabShortcut(const X11KeyGrabShortcut&) = delete;
    X11KeyGrabShortcut& operator=(const X11KeyGrabShortcut&) = delete;

    // An X server answers on the connection.
    bool isAvailable() override;
    void setHandlers(Handlers handlers) override { handlers_ = std::move(handlers); }
    void bind(const std::string& trigger, const std::string& description) override;
    void unbind() override;
    ShortcutStatus status() const override { return status_; }

  private:
    // Grabs `keycode_` with `modifiers_`; false (all released again) when the server refused.
    bool grab();
    void ungrab();
    void readEvents();
    void setStatus(ShortcutStatus status);

    X11Display display_;
    Handlers handlers_;
    ShortcutStatus status_;
    std::string trigger_;  // the keys asked for, in the settings' form
    unsigned keysym_ = 0;
    unsigned keycode_ = 0;
    unsigned modifiers_ = 0;
    unsigned numLockMask_ = 0;
    bool grabbed_ = false;
    bool keyDown_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace lumeto::linux_platform
