// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "platform/idle_time_source.h"
#include "platform/linux/x11/x11_display.h"

namespace lumeto::linux_platform {

// Idle time from the X server's MIT-SCREEN-SAVER extension (XScreenSaverQueryInfo), in
// milliseconds since the last input. Used where the SYNC IDLETIME counter is missing.
class XScreenSaverIdleTimeSource final : public IdleTimeSource {
  public:
    // Connects to `displayName`, or to $DISPLAY when it is empty.
    explicit XScreenSaverIdleTimeSource(const std::string& displayName = {});

    // The display answers and has the extension.
    bool isAvailable() override;
    IdleReading readIdleTime() override;

  private:
    X11Display display_;
    bool hasExtension_ = false;
};

}  // namespace lumeto::linux_platform
