// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/random_source.h"
#include "base/thread_serial_queue.h"
#include "engine/activity_simulation.h"
#include "kwin_desktop_file.h"
#include "platform/linux/idle/xsync_idle_time_source.h"
#include "platform/linux/input/xtest_input_poster.h"
#include "platform/linux/wayland/kwin_fake_input_poster.h"
#include "platform/linux/wayland/wayland_connection.h"
#include "platform/linux/wayland/wayland_idle_time_source.h"
#include "platform/linux/wayland/wlr_virtual_input_poster.h"
#include "support/integration/input_stopwatch.h"
#include "support/integration/wayland_compositor.h"
#include "support/log_capture.h"
#include "support/wait_until.h"

namespace lumeto::testing {
namespace {

namespace fs = std::filesystem;
using linux_platform::KWinFakeInputPoster;
using linux_platform::WaylandConnection;
using linux_platform::WaylandIdleTimeSource;
using linux_platform::WlrVirtualInputPoster;
using linux_platform::XSyncIdleTimeSource;
using linux_platform::XTestInputPoster;

// One compositor with its idle clock reader and the input poster for it.
class CompositorRig {
  public:
    CompositorRig(CompositorKind kind, bool xwayland) : kind_(kind) {
        HeadlessCompositor::Options options;
        options.xwayland = xwayland;
        if (kind == CompositorKind::Kwin) {
            desktopFile_ =
                std::make_unique<KWinDesktopFile>(KWinDesktopFile::self().string() + " %U", true);
        }
        compositor_ = std::make_unique<HeadlessCompositor>(kind, options);
        if (!compositor_->isRunning()) {
            return;
        }
        idle_ = std::make_unique<WaylandIdleTimeSource>(compositor_->socketPath());
        poster_ = makePoster(compositor_->socketPath());
    }

    std::unique_ptr<InputPoster> makePoster(const std::string& socket) const {
        if (kind_ == CompositorKind::Sway) {
            return std::make_unique<WlrVirtualInputPoster>(socket);
        }
        return std::make_unique<KWinFakeInputPoster>(socket);
    }

    HeadlessCompositor& compositor() { return *compositor_; }
    InputPoster& poster() { return *poster_; }
    bool posterAvailable() const {
        if (kind_ == CompositorKind::Sway) {
            return dynamic_cast<WlrVirtualInputPoster&>(*poster_).isAvailable();
        }
        return dynamic_cast<KWinFakeInputPoster&>(*poster_).isAvailable();
    }

    double idleSeconds() {
        const IdleReading reading = idle_->readIdleTime();
        EXPECT_FALSE(reading.failed()) << reading.error;
        return reading.seconds;
    }
    bool waitUntilIdleFor(double seconds) {
        return waitUntil([&] { return idleSeconds() >= seconds; }, std::chrono::seconds(20));
    }
    // The compositor tells of input by an event that may come late: waits until a reading
    // shows input since `sinceInput` started.
    bool waitUntilResetSince(const InputStopwatch& sinceInput) {
        return waitUntil([&] { return sinceInput.covers(idleSeconds()); },
                         std::chrono::seconds(20));
    }

  private:
    CompositorKind kind_;
    std::unique_ptr<KWinDesktopFile> desktopFile_;
    std::unique_ptr<HeadlessCompositor> compositor_;
    std::unique_ptr<WaylandIdleTimeSource> idle_;
    std::unique_ptr<InputPoster> poster_;
};

std::string kindName(const ::testing::TestParamInfo<CompositorKind>& info) {
    return compositorName(info.param);
}

class WaylandInputTest : public ::testing::TestWithParam<CompositorKind> {
  protected:
    // Starts the compositor of this case; null (with a failure recorded) when it does not come up.
    std::unique_ptr<CompositorRig> start(bool xwayland = false) {
        HeadlessCompositor::Options options;
        options.xwayland = xwayland;
        const std::string missing = HeadlessCompositor::unavailableReason(GetParam(), options);
        if (!missing.empty()) {
            return nullptr;
        }
        auto rig = std::make_unique<CompositorRig>(GetParam(), xwayland);
        EXPECT_TRUE(rig->compositor().isRunning()) << rig->compositor().startError();
        if (!rig->compositor().isRunning()) {
            return nullptr;
        }
        return rig;
    }
    std::string skipReason(bool xwayland = false) const {
        HeadlessCompositor::Options options;
        options.xwayland = xwayland;
        return HeadlessCompositor::unavailableReason(GetParam(), options);
    }
};

#define START_RIG(rig, xwayland)                                      \
    if (const std::string why = skipReason(xwayland); !why.empty()) { \
        GTEST_SKIP() << why;                                          \
    }                                                                 \
    const auto rig = start(xwayland);                                 \
    ASSERT_NE(rig, nullptr)

TEST_P(WaylandInputTest, OffersPointerAndKeyToThisClient) {
    START_RIG(rig, false);
    {
        // What the compositor offers us, for the record.
        WaylandConnection client(rig->compositor().socketPath());
        for (const char* name :
             {"zwlr_virtual_pointer_manager_v1", "zwp_virtual_keyboard_manager_v1",
              "org_kde_kwin_fake_input", "ext_idle_notifier_v1", "org_kde_kwin_idle", "wl_seat"}) {
            const auto global = client.global(name);
            std::cout << compositorName(GetParam()) << ": " << name << " "
                      << (global ? "v" + std::to_string(global->version) : "absent") << "\n";
        }
    }
    EXPECT_TRUE(rig->posterAvailable());
    EXPECT_TRUE(rig->poster().canPostF15());
    const InputStatus opened = rig->poster().openPointerSource();
    EXPECT_TRUE(opened.ok) << opened.failure;
}

TEST_P(WaylandInputTest, JiggleResetsTheCompositorsIdleClock) {
    START_RIG(rig, false);
    ASSERT_TRUE(rig->waitUntilIdleFor(2.0));

    SystemRandomSource random;
    ThreadSleeper sleeper;
    LogCapture capture;
    const InputStopwatch sinceJiggle;
    ASSERT_TRUE(jiggleMouse(rig->poster(), random, sleeper, capture.log));

    EXPECT_TRUE(rig->waitUntilResetSince(sinceJiggle));
    const std::vector<std::string> lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("[INFO] Lumeto: Mouse jiggle: ", 0), 0u) << lines[0];
}

TEST_P(WaylandInputTest, F15AloneResetsTheCompositorsIdleClock) {
    START_RIG(rig, false);
    ASSERT_TRUE(rig->waitUntilIdleFor(2.0));

    ThreadSleeper sleeper;
    const InputStopwatch sinceFirst;
    ASSERT_TRUE(pressF15(rig->poster(), sleeper));

    EXPECT_TRUE(rig->waitUntilResetSince(sinceFirst));
    // The key went up again: a second press works the same way.
    ASSERT_TRUE(rig->waitUntilIdleFor(2.0));
    const InputStopwatch sinceSecond;
    ASSERT_TRUE(pressF15(rig->poster(), sleeper));
    EXPECT_TRUE(rig->waitUntilResetSince(sinceSecond));
}

// X11 input into the compositor's Xwayland reaches the X server only: the compositor's own
// clock keeps climbing. A fallback to X11 input on Wayland would leave the user shown away.
TEST_P(WaylandInputTest, XTestIntoXwaylandLeavesTheCompositorsIdleClockRunning) {
    START_RIG(rig, true);
    std::optional<ScopedEnvironment> authority;
    if (!rig->compositor().xAuthority().empty()) {
        authority.emplace("XAUTHORITY", rig->compositor().xAuthority());
    }
    XTestInputPoster xtest(rig->compositor().xDisplay());
    ASSERT_TRUE(xtest.isAvailable()) << rig->compositor().xDisplay();
    XSyncIdleTimeSource xIdle(rig->compositor().xDisplay());
    ASSERT_TRUE(xIdle.isAvailable());
    const auto xIdleSeconds = [&] {
        const IdleReading reading = xIdle.readIdleTime();
        EXPECT_FALSE(reading.failed()) << reading.error;
        return reading.seconds;
    };
    // Both clocks run: the X server's too, so that its reset below shows the input arrived.
    ASSERT_TRUE(rig->waitUntilIdleFor(2.0));
    ASSERT_TRUE(waitUntil([&] { return xIdleSeconds() >= 1.5; }, std::chrono::seconds(10)));
    const double before = rig->idleSeconds();

    SystemRandomSource random;
    ThreadSleeper sleeper;
    LogCapture capture;
    const InputStopwatch sinceXInput;
    ASSERT_TRUE(jiggleMouse(xtest, random, sleeper, capture.log));
    ASSERT_TRUE(pressF15(xtest, sleeper));
    // The X server did get the input.
    const double xIdleAfter = xIdleSeconds();
    EXPECT_TRUE(sinceXInput.covers(xIdleAfter))
        << "X idle reads " << xIdleAfter << " s after input that began "
        << sinceXInput.elapsedSeconds() << " s ago";

    // Watched for a while, the compositor's clock never goes back.
    double last = before;
    const bool reset = waitUntil(
        [&] {
            const double now = rig->idleSeconds();
            const bool wentBack = now < last;
            last = now;
            return wentBack;
        },
        std::chrono::milliseconds(1500));
    EXPECT_FALSE(reset) << "idle went from " << before << " s back to " << last << " s";
    EXPECT_GE(last, before);

    // The same rig sees our own input: the reader was not blind.
    const InputStopwatch sinceOwnInput;
    ASSERT_TRUE(jiggleMouse(rig->poster(), random, sleeper, capture.log));
    EXPECT_TRUE(rig->waitUntilResetSince(sinceOwnInput));
}

// A compositor that restarts on the same socket (here: a link moved to the new one) is reached
// again by the very next jiggle, the broken connection replaced within the call; while no
// compositor is there, posts fail with the reason.
TEST_P(WaylandInputTest, PosterFindsARestartedCompositorAgain) {
    START_RIG(first, false);
    const TempTree linkDir("lumeto-wl-link", "/tmp");
    const fs::path link = linkDir.folder() / "wayland-lumeto";
    fs::create_symlink(first->compositor().socketPath(), link);

    auto poster = first->makePoster(link.string());
    ThreadSleeper sleeper;
    ASSERT_TRUE(poster->openPointerSource().ok);
    ASSERT_TRUE(poster->postPointerMoved(Point{1.0, 999.0}).ok);
    ASSERT_TRUE(pressF15(*poster, sleeper));

    first->compositor().stop();
    const auto second = start(false);
    ASSERT_NE(second, nullptr);
    fs::remove(link);
    fs::create_symlink(second->compositor().socketPath(), link);
    ASSERT_TRUE(second->waitUntilIdleFor(2.0));

    SystemRandomSource random;
    LogCapture capture;
    const InputStopwatch sinceJiggle;
    EXPECT_TRUE(jiggleMouse(*poster, random, sleeper, capture.log));
    EXPECT_TRUE(second->waitUntilResetSince(sinceJiggle));
    ASSERT_TRUE(second->waitUntilIdleFor(2.0));
    const InputStopwatch sinceF15;
    EXPECT_TRUE(pressF15(*poster, sleeper));
    EXPECT_TRUE(second->waitUntilResetSince(sinceF15));

    second->compositor().stop();
    const InputStatus whileGone = poster->openPointerSource();
    EXPECT_FALSE(whileGone.ok);
    EXPECT_EQ(whileGone.failure, "Failed to connect to the Wayland compositor");
    EXPECT_FALSE(poster->postPointerMoved(Point{1.0, 999.0}).ok);
    EXPECT_FALSE(poster->canPostF15());
    poster->postF15(KeyDirection::down);
    poster->postF15(KeyDirection::up);
}

INSTANTIATE_TEST_SUITE_P(Compositors, WaylandInputTest,
                         ::testing::Values(CompositorKind::Sway, CompositorKind::Kwin), kindName);

// How KWin matches a client to its desktop file: the first word of Exec, resolved to a real
// path, against the client's executable; and the interface must be listed.
struct GateCase {
    const char* name;
    // Exec's value, given this program's real path and a link to it.
    std::function<std::string(const fs::path& self, const fs::path& link)> exec;
    bool listsInterface;
    bool visible;
};

class KWinFakeInputGateTest : public ::testing::TestWithParam<GateCase> {};

TEST_P(KWinFakeInputGateTest, ShowsFakeInputOnlyToTheClientItsDesktopFileNames) {
    if (const std::string why = HeadlessCompositor::unavailableReason(CompositorKind::Kwin);
        !why.empty()) {
        GTEST_SKIP() << why;
    }
    const GateCase c = GetParam();
    const TempTree linkDir("lumeto-wl-exe", "/tmp");
    const fs::path link = linkDir.folder() / "lumeto-link";
    fs::create_symlink(KWinDesktopFile::self(), link);
    const KWinDesktopFile desktopFile(c.exec(KWinDesktopFile::self(), link), c.listsInterface);
    // KWin resolves a relative Exec against its own working folder, which it has from us: a
    // folder without this program keeps the bare name from matching by accident (as it would
    // when the test runs beside its binary).
    const fs::path ownFolder = fs::current_path();
    fs::current_path(linkDir.folder());
    HeadlessCompositor kwin(CompositorKind::Kwin);
    fs::current_path(ownFolder);
    ASSERT_TRUE(kwin.isRunning()) << kwin.startError();

    KWinFakeInputPoster poster(kwin.socketPath());
    EXPECT_EQ(poster.isAvailable(), c.visible);
    EXPECT_EQ(poster.canPostF15(), c.visible);
    const InputStatus opened = poster.openPointerSource();
    EXPECT_EQ(opened.ok, c.visible) << opened.failure;
    if (!c.visible) {
        EXPECT_EQ(opened.failure,
                  "Failed to find KWin's fake input (org_kde_kwin_fake_input) on the Wayland "
                  "compositor");
    }
}

INSTANTIATE_TEST_SUITE_P(
    DesktopFiles, KWinFakeInputGateTest,
    ::testing::Values(
        GateCase{"AbsolutePathWithArguments",
                 [](const fs::path& self, const fs::path&) { return self.string() + " %U"; }, true,
                 true},
        GateCase{"PathThroughASymlink",
                 [](const fs::path&, const fs::path& link) { return link.string(); }, true, true},
        GateCase{"InterfaceNotListed",
                 [](const fs::path& self, const fs::path&) { return self.string(); }, false, false},
        GateCase{"BareProgramName",
                 [](const fs::path& self, const fs::path&) { return self.filename().string(); },
                 true, false},
        GateCase{
            "StartedThroughAWrapper",
            [](const fs::path& self, const fs::path&) { return "env LUMETO_X=1 " + self.string(); },
            true, false},
        GateCase{"AnotherProgram",
                 [](const fs::path&, const fs::path&) { return std::string("/usr/bin/true"); },
                 true, false}),
    [](const ::testing::TestParamInfo<GateCase>& param) { return param.param.name; });

}  // namespace
}  // namespace lumeto::testing
