// SPDX-License-Identifier: MIT
#include "platform/linux/input/uinput_input_poster.h"

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <unistd.h>

#include <cstring>

namespace lumeto::linux_platform {

namespace {

// Posts pointer motion and F15 through one libevdev virtual device shared by the public calls. The
// public methods defined here take mutex_ and then use ensureDevice() and write(), which do not
// lock and so need it held. A requested point goes through motion_, which gives a relative move,
// and then moves_, which gives whole units for write(). A failed write drops the device, and the
// next ensureDevice() makes a new one.
std::string errorText(int negativeErrno) {
    return std::strerror(-negativeErrno);
}

}  // namespace

void UinputInputPoster::DeviceDeleter::operator()(libevdev_uinput* device) const {
    libevdev_uinput_destroy(device);
}

UinputInputPoster::UinputInputPoster() = default;
UinputInputPoster::~UinputInputPoster() = default;

std::optional<std::string> UinputInputPoster::ensureDevice() {
    if (device_) {
        return std::nullopt;
    }
    // The description is only a template: the created device does not depend on it, so it is freed
    // on every return path.
    std::unique_ptr<libevdev, void (*)(libevdev*)> description(libevdev_new(), libevdev_free);
    if (!description) {
        return "Failed to create the uinput device: out of memory";
    }
    libevdev_set_name(description.get(), deviceName);
    libevdev_set_id_bustype(description.get(), BUS_VIRTUAL);
    // Relative axes with a button make a mouse for libinput; a key makes a keyboard.
    libevdev_enable_event_type(description.get(), EV_REL);
    libevdev_enable_event_code(description.get(), EV_REL, REL_X, nullptr);
    libevdev_enable_event_code(description.get(), EV_REL, REL_Y, nullptr);
    libevdev_enable_event_type(description.get(), EV_KEY);
    libevdev_enable_event_code(description.get(), EV_KEY, BTN_LEFT, nullptr);
    libevdev_enable_event_code(description.get(), EV_KEY, KEY_F15, nullptr);

    libevdev_uinput* created = nullptr;
    // In managed mode libevdev opens the uinput node itself and closes it when the device is
    // destroyed, so there is no descriptor to keep here.
    const int result = libevdev_uinput_create_from_device(description.get(),
                                                          LIBEVDEV_UINPUT_OPEN_MANAGED, &created);
    if (result < 0) {
        return "Failed to create the uinput device: " + errorText(result);
    }
    device_.reset(created);
    return std::nullopt;
}

std::optional<std::string> UinputInputPoster::write(unsigned type, unsigned code, int value) {
    if (!device_) {
        return "Failed to write to the uinput device: no device";
    }
    const int result = libevdev_uinput_write_event(device_.get(), type, code, value);
    if (result < 0) {
        // With device_ empty, a further write() fails at its first check until ensureDevice() has
        // run again.
        device_.reset();
        return "Failed to write to the uinput device: " + errorText(result);
    }
    return std::nullopt;
}

InputStatus UinputInputPoster::prepare() {
    std::lock_guard lock(mutex_);
    if (auto failure = ensureDevice()) {
        return InputStatus::failed(std::move(*failure));
    }
    return InputStatus::success();
}

std::optional<std::string> UinputInputPoster::deviceNode() {
    std::lock_guard lock(mutex_);
    if (!device_) {
        return std::nullopt;
    }
    const char* node = libevdev_uinput_get_devnode(device_.get());
    if (node == nullptr) {
        return std::nullopt;
    }
    return std::string(node);
}

InputStatus UinputInputPoster::openPointerSource() {
    std::lock_guard lock(mutex_);
    if (auto failure = ensureDevice()) {
        return InputStatus::failed(std::move(*failure));
    }
    // Both start over together, so that the moves summed in moves_ belong to the same path as the
    // points given to motion_.
    motion_.begin();
    moves_.begin();
    return InputStatus::success();
}

InputStatus UinputInputPoster::postPointerMoved(Point point) {
    std::lock_guard lock(mutex_);
    const Point move = motion_.moveTo(point);
    // Must come before next(), which converts the summed position to int: a NaN or a sum beyond
    // maxOffset is turned away here, before a device is made for it.
    if (!moves_.accepts(move)) {
        return InputStatus::failed("Failed to send uinput pointer motion: move out of range");
    }
    if (auto failure = ensureDevice()) {
        return InputStatus::failed(std::move(*failure));
    }
    const std::optional<IntegerMove> step = moves_.next(move);
    // A move of exactly 0, 0 counts as success and writes nothing, not even an empty report.
    if (!step) {
        return InputStatus::success();
    }
    std::optional<std::string> failure;
    // The axes share one report, so a diagonal step arrives as a single move. A step of 1, 0
    // writes REL_X 1 and then SYN_REPORT, with no REL_Y event.
    if (step->dx != 0) {
        failure = write(EV_REL, REL_X, step->dx);
    }
    if (!failure && step->dy != 0) {
        failure = write(EV_REL, REL_Y, step->dy);
    }
    if (!failure) {
        failure = write(EV_SYN, SYN_REPORT, 0);
    }
    if (failure) {
        return InputStatus::failed(std::move(*failure));
    }
    return InputStatus::success();
}

// Goes further than isAvailable(): it makes the device if there is none, so true means one exists
// now.
bool UinputInputPoster::canPostF15() {
    std::lock_guard lock(mutex_);
    return !ensureDevice().has_value();
}

void UinputInputPoster::postF15(KeyDirection direction) {
    std::lock_guard lock(mutex_);
    if (ensureDevice()) {
        return;
    }
    const int value = direction == KeyDirection::down ? 1 : 0;
    // write() answers nothing on success, so the report is sent only after the key event went
    // through. Failures are not passed on, as this call has no result.
    if (!write(EV_KEY, KEY_F15, value)) {
        write(EV_SYN, SYN_REPORT, 0);
    }
}

}  // namespace lumeto::linux_platform
