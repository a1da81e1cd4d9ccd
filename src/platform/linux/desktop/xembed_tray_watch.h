// SPDX-License-Identifier: MIT
#pragma once

namespace lumeto::linux_platform {

// Whether an XEmbed system tray holds its selection on an X display, read on a connection of
// the watch's own whose descriptor the caller polls. The X11 implementation lives with the other
// X11 backends, in the module only X11 sessions load. Main thread only.
class XEmbedTrayWatch {
  public:
    virtual ~XEmbedTrayWatch() = default;

    virtual bool isOpen() const = 0;
    // The connection's descriptor, readable when events arrive; -1 when not open.
    virtual int fileDescriptor() const = 0;
    // A tray holds the selection now.
    virtual bool hasOwner() const = 0;
    // Reads the events that arrived; true when the answer of hasOwner() changed.
    virtual bool processEvents() = 0;
};

}  // namespace lumeto::linux_platform
