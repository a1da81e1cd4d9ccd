// SPDX-License-Identifier: MIT
#include "platform/linux/idle/xsync_idle_time_source.h"

#include <X11/Xlib.h>
#include <X11/extensions/sync.h>

#include <cstdint>

#include "platform/linux/idle/xsync_idle_counter.h"

namespace lumeto::linux_platform {

namespace {

// Reads idle time from a SYNC counter over an X connection of its own. The constructor looks the
// counter up once, and each reading queries it by the stored XID, joins the two halves of its
// value and converts milliseconds to seconds.
std::int64_t toInt64(const XSyncValue& value) {
    // The halves are joined as unsigned bits, so no negative number is shifted: hi 1 with lo 500
    // gives 4294967796, and hi -1 with lo 4294967295 gives -1.
    const std::uint64_t high = static_cast<std::uint32_t>(value.hi);
    return static_cast<std::int64_t>((high << 32) | value.lo);
}

}  // namespace

XSyncIdleTimeSource::XSyncIdleTimeSource(const std::string& displayName) : display_(displayName) {
    if (display_.isUsable()) {
        counter_ = findIdleTimeCounter(display_.get());
    }
}

bool XSyncIdleTimeSource::isAvailable() {
    return display_.isUsable() && counter_ != None;
}

IdleReading XSyncIdleTimeSource::readIdleTime() {
    if (!display_.isUsable()) {
        return IdleReading::failure(display_.unusableReason());
    }
    if (counter_ == None) {
        return IdleReading::failure("Failed to find the XSync IDLETIME counter");
    }
    XSyncValue value{};
    const Status status = XSyncQueryCounter(display_.get(), counter_, &value);
    display_.dropQueuedEvents();
    // A display lost during the query is reported with its own reason, ahead of the status.
    if (!display_.isUsable()) {
        return IdleReading::failure(display_.unusableReason());
    }
    if (status == False) {
        return IdleReading::failure("Failed to read the XSync IDLETIME counter");
    }
    const std::int64_t milliseconds = toInt64(value);
    // Counter values are signed; a negative one reads as 0.
    return IdleReading::value(milliseconds > 0 ? static_cast<double>(milliseconds) / 1000.0 : 0.0);
}

}  // namespace lumeto::linux_platform
