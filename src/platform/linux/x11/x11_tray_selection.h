// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "platform/linux/desktop/xembed_tray_watch.h"
#include "platform/linux/x11/x11_display.h"

namespace lumeto::linux_platform {

// Whether an XEmbed system tray runs on an X display: the owner of the selection
// _NET_SYSTEM_TRAY_S<screen>. A tray that starts announces itself with a MANAGER message on the
// root window; one that ends destroys its owner window. Both arrive on a connection of its own,
// whose descriptor the caller watches. Main thread only.
class X11TraySelection final : public XEmbedTrayWatch {
  public:
    // Connects to the display `name`, or to $DISPLAY when `name` is empty.
    explicit X11TraySelection(const std::string& name = {});

    bool isOpen() const override { return display_.isUsable(); }
    // The connection's descriptor, readable when events arrive; -1 when not open.
    int fileDescriptor() const override;
    // A tray holds the selection now.
    bool hasOwner() const override { return owner_ != 0; }
    // Reads the events that arrived and looks at the owner again after any that concern it.
    // True when the answer of hasOwner() changed.
    bool processEvents() override;

  private:
    // Reads the owner and asks to hear of its window's end.
    void lookUpOwner();

    X11Display display_;
    unsigned long selection_ = 0;  // the _NET_SYSTEM_TRAY_S<n> atom
    unsigned long manager_ = 0;    // the MANAGER atom
    unsigned long owner_ = 0;      // the owner's window; 0 when none
};

}  // namespace lumeto::linux_platform
