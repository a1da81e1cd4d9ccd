// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "platform/idle_time_source.h"
#include "platform/linux/x11/x11_display.h"

namespace lumeto::linux_platform {

// Idle time from the X server's SYNC extension: the IDLETIME system counter, in
// milliseconds since the last input from any device. Real and XTest input both reset it.
class XSyncIdleTimeSource final : public IdleTimeSource {
  public:
    // Connects to `displayName`, or to $DISPLAY when it is empty, and looks up the counter.
    explicit XSyncIdleTimeSource(const std::string& displayName = {});

    // The display answers and has an IDLETIME counter.
    bool isAvailable() override;
    IdleReading readIdleTime() override;

  private:
    X11Display display_;
    unsigned long counter_ = 0;  // the counter's XID; 0 when there is none
};

}  // namespace lumeto::linux_platform
