// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/input_poster.h"
#include "platform/linux/input/relative_motion.h"
#include "platform/linux/input/uinput_device_access.h"
#include "platform/linux/input/uinput_moves.h"

struct libevdev_uinput;

namespace lumeto::linux_platform {

// Synthetic pointer motion and F15 presses through a virtual input device of the kernel's
// uinput module: the compositor reads it like any mouse and keyboard, so it resets its idle
// clock, whatever the display server. Needs write access to /dev/uinput. The device
// ("Lumeto virtual input": relative X and Y, the left button, F15) is made at first use and
// kept; a device whose writes fail is dropped and made again at the next use. The position
// is unknown: the path is posted as relative moves in whole units (see UinputMoves).
// Safe to call from any thread.
class UinputInputPoster final : public InputPoster {
  public:
    static constexpr const char* deviceName = "Lumeto virtual input";
    static constexpr const char* uinputPath = linux_platform::uinputPath;

    UinputInputPoster();
    ~UinputInputPoster() override;
    UinputInputPoster(const UinputInputPoster&) = delete;
    UinputInputPoster& operator=(const UinputInputPoster&) = delete;

    // /dev/uinput can be opened for writing. Makes no device.
    static bool canOpenDevice() { return canOpenUinputDevice(); }
    bool isAvailable() override { return canOpenDevice(); }

    // Makes the device now rather than at first use. A compositor starts listening to a new
    // input device only once udev has announced it and it has opened the node, and events
    // written before that are lost; made when this backend is chosen, the device is long
    // known by the time the first jiggle comes.
    InputStatus prepare();

    // The device node the compositor reads (/dev/input/eventN), once the device exists.
    std::optional<std::string> deviceNode();

    Point pointerLocation() override { return RelativeMotion::anchor; }
    std::optional<double> mainScreenHeight() override { return RelativeMotion::screenHeight; }

    InputStatus openPointerSource() override;
    InputStatus postPointerMoved(Point point) override;

    bool canPostF15() override;
    void postF15(KeyDirection direction) override;

  private:
    struct DeviceDeleter {
        void operator()(libevdev_uinput* device) const;
    };
    using Device = std::unique_ptr<libevdev_uinput, DeviceDeleter>;

    // Makes the device when there is none; the failure text otherwise.
    std::optional<std::string> ensureDevice();
    // Writes one event; on failure drops the device and answers the text.
    std::optional<std::string> write(unsigned type, unsigned code, int value);

    std::mutex mutex_;
    Device device_;
    RelativeMotion motion_;
    UinputMoves moves_;
};

}  // namespace lumeto::linux_platform
