// SPDX-License-Identifier: MIT
#include "platform/linux/input/uinput_device_access.h"

#include <fcntl.h>
#include <unistd.h>

namespace lumeto::linux_platform {

// Opens the uinput node for writing without blocking and closes it at once, so the answer holds
// for that moment only.
bool canOpenUinputDevice() {
    const int fd = ::open(uinputPath, O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

}  // namespace lumeto::linux_platform
