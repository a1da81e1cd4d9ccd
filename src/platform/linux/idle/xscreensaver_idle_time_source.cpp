// SPDX-License-Identifier: MIT
#include "platform/linux/idle/xscreensaver_idle_time_source.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <memory>

namespace lumeto::linux_platform {

// Reads idle time over an X connection held for the object's whole life. The constructor looks for
// the extension once, and isAvailable() and readIdleTime() rely on that stored answer, while they
// ask the display afresh whether it is still usable.
XScreenSaverIdleTimeSource::XScreenSaverIdleTimeSource(const std::string& displayName)
    : display_(displayName) {
    if (display_.isUsable()) {
        int eventBase = 0;
        int errorBase = 0;
        hasExtension_ = XScreenSaverQueryExtension(display_.get(), &eventBase, &errorBase) != False;
    }
}

bool XScreenSaverIdleTimeSource::isAvailable() {
    return display_.isUsable() && hasExtension_;
}

IdleReading XScreenSaverIdleTimeSource::readIdleTime() {
    if (!display_.isUsable()) {
        return IdleReading::failure(display_.unusableReason());
    }
    if (!hasExtension_) {
        return IdleReading::failure("Failed to find the XScreenSaver extension");
    }
    // The structure is allocated by Xlib, so XFree releases it, on the early returns below as
    // well.
    const std::unique_ptr<XScreenSaverInfo, int (*)(void*)> info(XScreenSaverAllocInfo(), XFree);
    if (!info) {
        return IdleReading::failure("Failed to query the XScreenSaver idle time");
    }
    const Status status =
        XScreenSaverQueryInfo(display_.get(), XDefaultRootWindow(display_.get()), info.get());
    display_.dropQueuedEvents();
    // Asked again because the connection may have failed during the query; its own reason then
    // goes out instead of the general message below.
    if (!display_.isUsable()) {
        return IdleReading::failure(display_.unusableReason());
    }
    if (status == False) {
        return IdleReading::failure("Failed to query the XScreenSaver idle time");
    }
    // An idle value of 2500 gives 2.5 seconds.
    return IdleReading::value(static_cast<double>(info->idle) / 1000.0);
}

}  // namespace lumeto::linux_platform
