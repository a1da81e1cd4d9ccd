// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/activity_simulation.h"
#include "platform/linux/input/relative_motion.h"
#include "platform/linux/wayland/default_keymap.h"
#include "platform/linux/wayland/fixed_motion.h"
#include "platform/linux/wayland/kwin_fake_input_poster.h"
#include "platform/linux/wayland/reconnect_once.h"
#include "platform/linux/wayland/wlr_virtual_input_poster.h"

namespace lumeto::testing {
namespace {

using linux_platform::FixedMotion;
using linux_platform::KeymapFile;
using linux_platform::KWinFakeInputPoster;
using linux_platform::RelativeMotion;
using linux_platform::SendOutcome;
using linux_platform::WlrVirtualInputPoster;

// --- Fixed-point moves -------------------------------------------------------------------

struct JiggleCase {
    // One path to walk: its length, its direction in degrees (the test converts it to radians) and
    // the step count handed to jigglePath().
    double distance;
    double angleDegrees;
    int steps;
};

class FixedMotionPathTest : public ::testing::TestWithParam<JiggleCase> {};

// The jiggle's path, turned into relative moves and then into fixed-point steps, comes back
// exactly to where it started, and every step stays within rounding of the move it stands for.
TEST_P(FixedMotionPathTest, PathOutAndBackSumsToZero) {
    const JiggleCase c = GetParam();
    const double angle = c.angleDegrees * std::numbers::pi / 180.0;
    RelativeMotion motion;
    FixedMotion fixed;
    motion.begin();
    std::int64_t sumX = 0;
    std::int64_t sumY = 0;
    // The points are absolute positions along a path beginning at RelativeMotion::start().
    // moveTo() turns them into relative moves, so one RelativeMotion and one FixedMotion must see
    // the whole path in order for the remainders to carry over.
    for (const Point& point : jigglePath(RelativeMotion::start(), c.distance, angle, c.steps)) {
        const Point move = motion.moveTo(point);
        const auto step = fixed.add(move);
        ASSERT_TRUE(step.has_value());
        // A step counts 1/256 of a pixel. The tolerance is one whole unit rather than half,
        // because a step holds its own rounding plus the remainder carried in from the moves
        // before it.
        EXPECT_NEAR(step->dx / 256.0, move.x, 1.0 / 256.0);
        EXPECT_NEAR(step->dy / 256.0, move.y, 1.0 / 256.0);
        sumX += step->dx;
        sumY += step->dy;
    }
    // The sums are whole fixed-point units, so they can be compared exactly. An error of a single
    // unit would show here, although the per-step tolerance above lets it pass.
    EXPECT_EQ(sumX, 0);
    EXPECT_EQ(sumY, 0);
}

// The first two cases run along an axis over whole pixels. The others use fractional lengths and
// slanted or nearly axis-aligned angles, so that the steps have remainders to carry.
INSTANTIATE_TEST_SUITE_P(JigglePaths, FixedMotionPathTest,
                         ::testing::Values(JiggleCase{1.0, 0.0, 2}, JiggleCase{4.0, 90.0, 4},
                                           JiggleCase{3.3, 47.0, 3}, JiggleCase{2.71828, 199.9, 3},
                                           JiggleCase{1.0001, 333.3, 4},
                                           JiggleCase{3.999, 271.0, 3}));

// Thirds of a pixel cannot be sent exactly; rounding each move alone would leave the pointer
// 1/256 off after three of them, carrying the remainder lands on the whole pixel.
TEST(FixedMotionTest, CarriesTheRoundingRemainderFromMoveToMove) {
    FixedMotion fixed;
    std::int32_t total = 0;
    for (int i = 0; i < 3; ++i) {
        // One third of a pixel is 85.33 units. With rounding to nearest and a carried remainder
        // the steps are 85, 86 and 85, which add up to 256; rounding each one alone gives 85 three
        // times, or 255.
        const auto step = fixed.add(Point{1.0 / 3.0, 0.0});
        ASSERT_TRUE(step.has_value());
        total += step->dx;
    }
    EXPECT_EQ(total, 256);
}

TEST(FixedMotionTest, RefusesMovesBeyondTheRangeAndForgetsThem) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Both axes and both signs of the limit are tried. NaN needs its own rows because comparisons
    // with it are false, so a plain "greater than the limit" test would let it through.
    const std::vector<Point> refused = {{FixedMotion::maxDistance + 1.0, 0.0},
                                        {0.0, -FixedMotion::maxDistance - 1.0},
                                        {nan, 0.0},
                                        {0.0, nan},
                                        {inf, 0.0},
                                        {0.0, -inf}};
    for (const Point& move : refused) {
        FixedMotion fixed;
        // An accepted move comes first, so that there is a position which the refused move could
        // disturb.
        ASSERT_TRUE(fixed.add(Point{2.0, -3.0}).has_value());
        EXPECT_FALSE(fixed.add(move).has_value()) << move.x << ", " << move.y;
        // The refused move left no trace: going back from the accepted one ends at zero.
        EXPECT_EQ(fixed.add(Point{-2.0, 3.0}), (FixedMotion::Step{-512, 768}));
    }
}

TEST(FixedMotionTest, ResetStartsANewPathAtZero) {
    FixedMotion fixed;
    ASSERT_TRUE(fixed.add(Point{0.3, 0.3}).has_value());
    fixed.reset();
    EXPECT_EQ(fixed.add(Point{1.0, -1.0}), (FixedMotion::Step{256, -256}));
}

// --- Reconnecting once ----------------------------------------------------------------------

struct FakeSession {
    // Tells the sessions apart in the list of sends: 1 is the session held before the call, and
    // those made by connect() are numbered from 11.
    int id = 0;
};

// A scripted run of sendReconnectingOnce(). The two lists hold the answers in call order, and an
// empty list means that the callback must not be called at all.
struct ReconnectCase {
    const char* name;
    bool startWithSession;
    // What connect() answers each time it is called (false: no session).
    std::vector<bool> connects;
    // What send() answers each time it is called.
    std::vector<bool> sends;
    SendOutcome outcome;
    int expectedConnects;
    int expectedSends;
    // Whether the caller's pointer still holds a session afterwards. It is false after a final
    // failure, so a broken session is not left behind for the next call.
    bool sessionKept;
};

class ReconnectOnceTest : public ::testing::TestWithParam<ReconnectCase> {};

TEST_P(ReconnectOnceTest, ReplacesABrokenSessionAtMostOnce) {
    const ReconnectCase c = GetParam();
    std::unique_ptr<FakeSession> session;
    if (c.startWithSession) {
        session = std::make_unique<FakeSession>(FakeSession{1});
    }
    int connects = 0;
    int sends = 0;
    std::vector<int> sentOn;
    const SendOutcome outcome = linux_platform::sendReconnectingOnce(
        session,
        [&]() -> std::unique_ptr<FakeSession> {
            // at() throws when there are more calls than scripted answers, so an extra connection
            // attempt fails the test instead of reading past the list.
            const bool ok = c.connects.at(static_cast<std::size_t>(connects));
            ++connects;
            // The counter has already been raised here, so the first connection gets id 11, which
            // cannot be confused with the initial session's id 1.
            return ok ? std::make_unique<FakeSession>(FakeSession{10 + connects}) : nullptr;
        },
        [&](FakeSession& s) {
            sentOn.push_back(s.id);
            // The counter goes up whatever the answer is, so failed sends are part of the expected
            // count.
            return c.sends.at(static_cast<std::size_t>(sends++));
        });
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(connects, c.expectedConnects);
    EXPECT_EQ(sends, c.expectedSends);
    EXPECT_EQ(session != nullptr, c.sessionKept);
    // A repeated send goes to the new session, never the broken one again.
    for (std::size_t i = 1; i < sentOn.size(); ++i) {
        EXPECT_NE(sentOn[i], sentOn[i - 1]);
    }
}

// What decides on a second try is where the session came from. One that existed before the call
// may be replaced once after a failed send; one that was connected during the call gets no second
// chance. The outcome is noSession when connecting fails and failed when the last send fails. The
// names become part of the test names, so they must be plain alphanumeric words.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReconnectOnceTest,
    ::testing::Values(
        ReconnectCase{"HealthySessionSendsOnce", true, {}, {true}, SendOutcome::sent, 0, 1, true},
        ReconnectCase{
            "NoSessionConnectsFirst", false, {true}, {true}, SendOutcome::sent, 1, 1, true},
        ReconnectCase{"NoCompositor", false, {false}, {}, SendOutcome::noSession, 1, 0, false},
        ReconnectCase{"BrokenSessionIsReplacedAndResent",
                      true,
                      {true},
                      {false, true},
                      SendOutcome::sent,
                      1,
                      2,
                      true},
        ReconnectCase{"BrokenSessionAndNoCompositor",
                      true,
                      {false},
                      {false},
                      SendOutcome::noSession,
                      1,
                      1,
                      false},
        ReconnectCase{"FreshSessionFailingIsNotRetried",
                      false,
                      {true},
                      {false},
                      SendOutcome::failed,
                      1,
                      1,
                      false},
        ReconnectCase{"ReplacementFailingToo",
                      true,
                      {true},
                      {false, false},
                      SendOutcome::failed,
                      1,
                      2,
                      false}),
    [](const ::testing::TestParamInfo<ReconnectCase>& param) { return param.param.name; });

// --- Keymap -----------------------------------------------------------------------------------

TEST(DefaultKeymapTest, CompilesAndTellsWhatKeyF15Types) {
    // The text is built from the keyboard descriptions installed on the machine, so it can be
    // absent; the assertion stops the test before the optional is dereferenced.
    const auto text = linux_platform::defaultKeymapText();
    ASSERT_TRUE(text.has_value()) << "no XKB keyboard descriptions installed";
    EXPECT_NE(text->find("xkb_keymap"), std::string::npos);
    // The default (evdev) keymap gives the kernel's KEY_F15 a launcher keysym, not F15; any
    // key works for the idle clock, and the focused client sees this one.
    EXPECT_EQ(linux_platform::keysymNameOfEvdevKey(*text, WlrVirtualInputPoster::f15Key),
              "XF86Launch6");
    // A key without symbols, and a keymap that does not compile, have no name.
    EXPECT_EQ(linux_platform::keysymNameOfEvdevKey(*text, 0), "");
    EXPECT_EQ(linux_platform::keysymNameOfEvdevKey("not a keymap", 185), "");
}

TEST(KeymapFileTest, HoldsTheTextWithItsTerminatorAndIsSealed) {
    const std::string text = "xkb_keymap { };";
    const KeymapFile file(text);
    ASSERT_TRUE(file.isValid());
    // The size counts the terminating zero byte: 15 characters of text make 16 bytes.
    ASSERT_EQ(file.size(), text.size() + 1);

    // A private, read-only mapping is how a Wayland client reads a keymap it is handed, and the
    // write seal does not stand in its way.
    void* mapped = mmap(nullptr, file.size(), PROT_READ, MAP_PRIVATE, file.fd(), 0);
    ASSERT_NE(mapped, MAP_FAILED);
    // The length is passed explicitly, because building the string from the pointer alone would
    // stop at the zero byte and leave it unchecked.
    EXPECT_EQ(std::string(static_cast<const char*>(mapped), file.size()),
              text + std::string(1, '\0'));
    munmap(mapped, file.size());

    // The mask lets further seals be present, but these three are required: together they keep
    // both the contents and the size fixed while another process has the file mapped.
    const int seals = fcntl(file.fd(), F_GET_SEALS);
    EXPECT_EQ(seals & (F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW),
              F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW);
    // The write seal applies to the descriptor's owner as well, so even this process can no longer
    // change the text.
    EXPECT_LT(pwrite(file.fd(), "x", 1, 0), 0);
    // Close-on-exec keeps the descriptor from leaking into programs that this process starts.
    EXPECT_NE(fcntl(file.fd(), F_GETFD) & FD_CLOEXEC, 0);
}

// --- Without a compositor -----------------------------------------------------------------------

// A socket path where nothing listens.
std::string missingSocket() {
    // The directory does not exist either, so connecting fails even on a machine with a running
    // Wayland session.
    return "/nonexistent-lumeto-dir/wayland-none";
}

TEST(WaylandPostersWithoutCompositorTest, WlrPosterFailsWithTheReason) {
    WlrVirtualInputPoster poster(missingSocket());
    EXPECT_FALSE(poster.isAvailable());
    EXPECT_FALSE(poster.canPostF15());
    // The location and height are RelativeMotion's fixed values, so they can be read without a
    // connection.
    EXPECT_EQ(poster.pointerLocation(), RelativeMotion::anchor);
    EXPECT_EQ(poster.mainScreenHeight(), RelativeMotion::screenHeight);
    const InputStatus opened = poster.openPointerSource();
    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(opened.failure, "Failed to connect to the Wayland compositor");
    // A move after the failed open reports the connection error again, so a caller that ignores
    // the result of openPointerSource() still learns the reason.
    const InputStatus moved = poster.postPointerMoved(Point{1.0, 999.0});
    EXPECT_FALSE(moved.ok);
    EXPECT_EQ(moved.failure, "Failed to connect to the Wayland compositor");
    // Key posts give no status to check here; the calls show that both directions can be made
    // without a connection.
    poster.postF15(KeyDirection::down);
    poster.postF15(KeyDirection::up);
}

TEST(WaylandPostersWithoutCompositorTest, KWinPosterFailsWithTheReason) {
    KWinFakeInputPoster poster(missingSocket());
    EXPECT_FALSE(poster.isAvailable());
    EXPECT_FALSE(poster.canPostF15());
    // Version 0 stands for no bound interface.
    EXPECT_EQ(poster.boundVersion(), 0u);
    const InputStatus opened = poster.openPointerSource();
    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(opened.failure, "Failed to connect to the Wayland compositor");
    EXPECT_EQ(poster.postPointerMoved(Point{1.0, 999.0}).failure,
              "Failed to connect to the Wayland compositor");
    poster.postF15(KeyDirection::down);
    poster.postF15(KeyDirection::up);
}

// A move too far to send fails before the compositor is even asked.
TEST(WaylandPostersWithoutCompositorTest, MoveOutOfRangeIsRefused) {
    WlrVirtualInputPoster wlr(missingSocket());
    KWinFakeInputPoster kwin(missingSocket());
    const Point far{FixedMotion::maxDistance * 2.0, 0.0};
    // The socket is missing here too, so getting the range message instead of the connection
    // message proves which check runs first.
    EXPECT_EQ(wlr.postPointerMoved(far).failure,
              "Failed to send pointer motion to the Wayland compositor: move out of range");
    EXPECT_EQ(kwin.postPointerMoved(far).failure,
              "Failed to send pointer motion to KWin's fake input: move out of range");
}

}  // namespace
}  // namespace lumeto::testing
