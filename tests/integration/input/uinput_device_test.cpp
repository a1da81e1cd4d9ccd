// SPDX-License-Identifier: MIT
// The uinput poster against the kernel: the device it makes is read back through libevdev
// from its own node. Needs a writable /dev/uinput (as root: the node only has to exist; a user
// needs the udev rule); where the kernel offers none, every case reports itself skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/activity_simulation.h"
#include "platform/linux/input/relative_motion.h"
#include "platform/linux/input/uinput_input_poster.h"
#include "support/wait_until.h"

namespace lumeto::testing {
namespace {

using linux_platform::RelativeMotion;
using linux_platform::UinputInputPoster;
using namespace std::chrono_literals;

// Posts pointer moves and F15 through a uinput device and reads them back from the kernel's event
// node. The fixture first asks whether uinput can be opened and skips the test with a reason if
// not; otherwise it prepares the poster, waits for the node and opens a reader on it. The reader
// has to be open before a test posts, since an event node delivers only what happens after it was
// opened. Events are then judged in frames, each closed by a SYN_REPORT.
std::optional<std::string> whyNoUinput() {
    if (UinputInputPoster::canOpenDevice()) {
        return std::nullopt;
    }
    // Saved at once, because the access() call below may overwrite errno before the message is
    // built.
    const int error = errno;
    if (::access(UinputInputPoster::uinputPath, F_OK) != 0) {
        return std::string("this kernel offers no uinput device (/dev/uinput is missing)");
    }
    return std::string("/dev/uinput cannot be opened for writing: ") + std::strerror(error);
}

// Reads the poster's device from its node, as a compositor would.
class DeviceReader {
  public:
    // A failed open or a node libevdev rejects leaves device() null, which the fixture checks
    // before any test reads. O_NONBLOCK lets readFrames() run out of events and return to its time
    // limit instead of blocking in a read.
    explicit DeviceReader(const std::string& node) {
        fd_ = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ >= 0 && libevdev_new_from_fd(fd_, &device_) != 0) {
            device_ = nullptr;
        }
    }
    ~DeviceReader() {
        // libevdev does not own the descriptor, so it is closed separately afterwards. Freeing a
        // null device does nothing.
        libevdev_free(device_);
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    DeviceReader(const DeviceReader&) = delete;
    DeviceReader& operator=(const DeviceReader&) = delete;

    libevdev* device() const { return device_; }

    // The events up to the `frames`-th SYN_REPORT, waiting a bounded time for them.
    std::vector<input_event> readFrames(int frames) {
        std::vector<input_event> events;
        int seen = 0;
        waitUntil(
            [&] {
                input_event event{};
                int result = 0;
                // Takes everything queued now, then leaves the loop when nothing more is ready.
                // The count of frames lives outside the lambda, so a frame that arrives in a later
                // round adds to those already seen.
                while ((result = libevdev_next_event(device_, LIBEVDEV_READ_FLAG_NORMAL, &event)) ==
                       LIBEVDEV_READ_STATUS_SUCCESS) {
                    events.push_back(event);
                    if (event.type == EV_SYN && event.code == SYN_REPORT) {
                        ++seen;
                    }
                }
                return seen >= frames;
            },
            5s);
        // On a timeout this is whatever came so far, so callers have to check the content. It can
        // also hold more than the requested frames if they were already queued.
        return events;
    }

  private:
    int fd_ = -1;
    libevdev* device_ = nullptr;
};

class UinputDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const auto reason = whyNoUinput()) {
            // Skipping in SetUp also keeps the test body from running, so no test meets a null
            // reader.
            GTEST_SKIP() << *reason;
        }
        ASSERT_TRUE(poster.prepare().ok);
        std::optional<std::string> node;
        // The node can appear, or become readable, some time after the device is made, so both its
        // path and its read permission are polled for.
        ASSERT_TRUE(waitUntil(
            [&] {
                node = poster.deviceNode();
                return node && ::access(node->c_str(), R_OK) == 0;
            },
            5s))
            << "the device's node did not appear";
        reader = std::make_unique<DeviceReader>(*node);
        ASSERT_NE(reader->device(), nullptr) << "cannot read " << *node;
    }

    // Declared before the reader, so it is destroyed after it: the node is closed while the device
    // still exists.
    UinputInputPoster poster;
    std::unique_ptr<DeviceReader> reader;
};

TEST_F(UinputDeviceTest, TheDeviceIsAMouseWithF15) {
    libevdev* device = reader->device();
    EXPECT_STREQ(libevdev_get_name(device), "Lumeto virtual input");
    EXPECT_TRUE(libevdev_has_event_code(device, EV_REL, REL_X));
    EXPECT_TRUE(libevdev_has_event_code(device, EV_REL, REL_Y));
    EXPECT_TRUE(libevdev_has_event_code(device, EV_KEY, BTN_LEFT));
    EXPECT_TRUE(libevdev_has_event_code(device, EV_KEY, KEY_F15));
    EXPECT_TRUE(poster.canPostF15());
}

TEST_F(UinputDeviceTest, AJiggleArrivesAsWholeMovesThatReturnToTheStart) {
    // 30 degrees, about 0.524 radians, is a slanted direction that lies on neither axis.
    const double angle = 30.0 * std::numbers::pi / 180.0;
    const std::vector<Point> path = jigglePath(RelativeMotion::start(), 1.0, angle, 4);
    ASSERT_TRUE(poster.openPointerSource().ok);
    for (const Point& point : path) {
        const InputStatus posted = poster.postPointerMoved(point);
        ASSERT_TRUE(posted.ok) << posted.failure;
    }
    const std::vector<input_event> events = reader->readFrames(static_cast<int>(path.size()));

    int frames = 0;
    int frameX = 0;
    int frameY = 0;
    int sumX = 0;
    int sumY = 0;
    // Relative events are added up per frame and the frame is added to the total at its
    // SYN_REPORT. Frames of (2, 1) and (-2, -1) would each count as a move and leave totals of 0
    // and 0, which is the return to the start.
    for (const input_event& event : events) {
        if (event.type == EV_REL && event.code == REL_X) {
            frameX += event.value;
        } else if (event.type == EV_REL && event.code == REL_Y) {
            frameY += event.value;
        } else if (event.type == EV_SYN && event.code == SYN_REPORT) {
            ++frames;
            EXPECT_TRUE(frameX != 0 || frameY != 0) << "frame " << frames << " does not move";
            sumX += frameX;
            sumY += frameY;
            frameX = 0;
            frameY = 0;
        }
    }
    EXPECT_EQ(frames, static_cast<int>(path.size()));
    EXPECT_EQ(sumX, 0);
    EXPECT_EQ(sumY, 0);
}

TEST_F(UinputDeviceTest, F15GoesDownAndUp) {
    poster.postF15(KeyDirection::down);
    poster.postF15(KeyDirection::up);
    std::vector<int> values;
    for (const input_event& event : reader->readFrames(2)) {
        if (event.type == EV_KEY && event.code == KEY_F15) {
            values.push_back(event.value);
        }
    }
    // The kernel reports 1 for a press and 0 for a release; a repeat would show up as 2 and break
    // the match.
    EXPECT_EQ(values, (std::vector<int>{1, 0}));
}

TEST_F(UinputDeviceTest, TheDeviceIsKeptAcrossJiggles) {
    // The node's path stands for the device's identity: a device made anew by either open would
    // normally show up under another path or none yet.
    const std::optional<std::string> node = poster.deviceNode();
    ASSERT_TRUE(poster.openPointerSource().ok);
    ASSERT_TRUE(poster.openPointerSource().ok);
    EXPECT_EQ(poster.deviceNode(), node);
}

}  // namespace
}  // namespace lumeto::testing
