// SPDX-License-Identifier: MIT
#include "platform/linux/idle/xsync_idle_counter.h"

#include <X11/Xlib.h>
#include <X11/extensions/sync.h>

#include <cstring>

namespace lumeto::linux_platform {

// Finds the idle counter by its name in the server's list of system counters. The extension is
// queried and initialised on the connection before the list is asked for, as the SYNC library
// requires.
unsigned long findIdleTimeCounter(Display* display) {
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (XSyncQueryExtension(display, &eventBase, &errorBase) == False ||
        XSyncInitialize(display, &major, &minor) == False) {
        return None;
    }
    int count = 0;
    XSyncSystemCounter* counters = XSyncListSystemCounters(display, &count);
    if (counters == nullptr) {
        return None;
    }
    XSyncCounter found = None;
    for (int i = 0; i < count; ++i) {
        if (counters[i].name != nullptr && std::strcmp(counters[i].name, "IDLETIME") == 0) {
            found = counters[i].counter;
            break;
        }
    }
    // Frees the whole list, names included; found holds a copy of the XID and stays None when no
    // name matched.
    XSyncFreeSystemCounterList(counters);
    return found;
}

}  // namespace lumeto::linux_platform
