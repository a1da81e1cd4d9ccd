// SPDX-License-Identifier: MIT
#include "platform/linux/x11/x11_tray_selection.h"

#include <X11/Xlib.h>

namespace lumeto::linux_platform {

X11TraySelection::X11TraySelection(const std::string& name) : display_(name) {
    if (!display_.isUsable()) {
        return;
    }
    Display* display = display_.get();
    const std::string selectionName = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    selection_ = XInternAtom(display, selectionName.c_str(), False);
    manager_ = XInternAtom(display, "MANAGER", False);
    // MANAGER messages go to the root window with StructureNotifyMask.
    XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask);
    lookUpOwner();
}

int X11TraySelection::fileDescriptor() const {
    return display_.isUsable() ? ConnectionNumber(display_.get()) : -1;
}

void X11TraySelection::lookUpOwner() {
    Display* display = display_.get();
    // Waiting for the server drops the events read meanwhile, and the owner can end or change
    // between the requests; so the owner is read again after the wait, until two reads agree.
    // From then on its end, or a new tray's MANAGER message, arrives as an event.
    for (int attempt = 0; attempt < 8; ++attempt) {
        X11Display::ErrorTrap trap(display_);
        const Window owner = XGetSelectionOwner(display, selection_);
        if (owner != 0) {
            XSelectInput(display, owner, StructureNotifyMask);
        }
        const bool selected = trap.succeeded();
        if (XGetSelectionOwner(display, selection_) == owner && (owner == 0 || selected)) {
            owner_ = owner;
            return;
        }
    }
    owner_ = XGetSelectionOwner(display, selection_);
}

bool X11TraySelection::processEvents() {
    if (!display_.isUsable()) {
        const bool had = owner_ != 0;
        owner_ = 0;
        return had;
    }
    Display* display = display_.get();
    const bool before = owner_ != 0;
    // Looking up the owner reads replies, and with them events that then wait in Xlib's queue
    // rather than on the socket: the loop takes those too.
    do {
        bool look = false;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == manager_ &&
                static_cast<unsigned long>(event.xclient.data.l[1]) == selection_) {
                look = true;
            } else if (event.type == DestroyNotify && event.xdestroywindow.window == owner_) {
                look = true;
            }
        }
        if (look) {
            lookUpOwner();
        }
    } while (display_.isUsable() && XEventsQueued(display, QueuedAlready) > 0);
    return (owner_ != 0) != before;
}

}  // namespace lumeto::linux_platform
