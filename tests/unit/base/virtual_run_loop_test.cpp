// SPDX-License-Identifier: MIT
#include "support/virtual_run_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/manual_serial_queue.h"

namespace lumeto::testing {
namespace {

constexpr Date kStart{1'700'000'000.0};

// What fired, and the loop's now() at that moment, in seconds after kStart.
struct Firing {
    std::string what;
    double at;
    // Compares the moments exactly, without a tolerance. That works because the timers here fire
    // at whole seconds, which a double holds exactly even when added to kStart.
    bool operator==(const Firing&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints entries such
// as a@10 instead of raw bytes.
void PrintTo(const Firing& firing, std::ostream* out) {
    *out << firing.what << "@" << firing.at;
}

class VirtualRunLoopTest : public ::testing::Test {
  protected:
    // The returned task reads now() when it runs, not when it is made, so the entry shows the
    // moment of firing.
    MainQueue::Task record(std::string what) {
        return [this, what = std::move(what)] { fired.push_back({what, loop.now() - kStart}); };
    }

    VirtualRunLoop loop{kStart};
    std::vector<Firing> fired;
};

TEST_F(VirtualRunLoopTest, AdvanceFiresDueTimersInTimeOrderAtTheirOwnMoments) {
    loop.scheduleAt(kStart + 30, record("c"));
    loop.scheduleAt(kStart + 10, record("a"));
    loop.scheduleAt(kStart + 100, record("later"));
    loop.scheduleAt(kStart + 20, record("b"));
    loop.scheduleAt(kStart + 20, record("b2"));  // same moment: scheduling order
    loop.scheduleAt(kStart + 50, record("edge"));

    // The end of the interval is included: the timer at exactly 50 fires, while the one at 100
    // stays behind as the single active timer.
    loop.advance(50);

    EXPECT_EQ(fired,
              (std::vector<Firing>{{"a", 10}, {"b", 20}, {"b2", 20}, {"c", 30}, {"edge", 50}}));
    EXPECT_EQ(loop.now(), kStart + 50);
    EXPECT_EQ(loop.activeTimerCount(), 1u);
}

TEST_F(VirtualRunLoopTest, AdvanceWithoutTimersOnlyMovesTime) {
    loop.advance(12.5);
    loop.advance(0);
    EXPECT_EQ(loop.now(), kStart + 12.5);
    EXPECT_TRUE(fired.empty());
}

TEST_F(VirtualRunLoopTest, RepeatingTimerFiresOncePerPeriod) {
    loop.scheduleRepeating(60, record("check"));
    loop.scheduleRepeating(25, record("refresh"));

    // Stops one second short of the first check at 60, after refresh has fired at 25 and 50.
    loop.advance(59);
    EXPECT_EQ(fired, (std::vector<Firing>{{"refresh", 25}, {"refresh", 50}}));
    fired.clear();

    loop.advance(1);
    EXPECT_EQ(fired, (std::vector<Firing>{{"check", 60}}));
    fired.clear();

    // Runs from 60 to 180. The two periods interleave by due time, and refresh keeps to multiples
    // of 25 whatever the size of the earlier advances.
    loop.advance(120);
    EXPECT_EQ(fired, (std::vector<Firing>{{"refresh", 75},
                                          {"refresh", 100},
                                          {"check", 120},
                                          {"refresh", 125},
                                          {"refresh", 150},
                                          {"refresh", 175},
                                          {"check", 180}}));
    EXPECT_EQ(loop.activeTimerCount(), 2u);
}

TEST_F(VirtualRunLoopTest, RepeatingTimerCountsItsPeriodFromWhenItWasScheduled) {
    loop.advance(7);
    loop.scheduleRepeating(10, record("tick"));

    // Ends at 32: the ticks fall at 7 + 10 = 17 and at 27, and the next one, at 37, is out of
    // reach.
    loop.advance(25);

    EXPECT_EQ(fired, (std::vector<Firing>{{"tick", 17}, {"tick", 27}}));
}

TEST_F(VirtualRunLoopTest, InvalidatedTimersNeverFire) {
    auto oneShot = loop.scheduleAt(kStart + 10, record("one-shot"));
    auto repeating = loop.scheduleRepeating(10, record("repeating"));
    // Fires first at 20 and stops the timer due at the same moment after it.
    std::shared_ptr<Timer> sameMoment;
    // The timer to be stopped does not exist yet, so the handle is captured by reference and
    // filled in below, before time moves. Scheduling the stopper first makes it fire first at 20.
    loop.scheduleAt(kStart + 20, [&] {
        fired.push_back({"stopper", loop.now() - kStart});
        sameMoment->invalidate();
    });
    sameMoment = loop.scheduleAt(kStart + 20, record("same moment"));

    oneShot->invalidate();
    repeating->invalidate();
    EXPECT_FALSE(oneShot->isValid());
    EXPECT_FALSE(repeating->isValid());

    loop.advance(100);

    EXPECT_EQ(fired, (std::vector<Firing>{{"stopper", 20}}));
    EXPECT_FALSE(sameMoment->isValid());
    EXPECT_EQ(loop.activeTimerCount(), 0u);
}

TEST_F(VirtualRunLoopTest, RepeatingTimerInvalidatedByItsOwnActionFiresOnce) {
    std::shared_ptr<Timer> timer;
    // The action needs its own handle, which is assigned only after this call returns; capturing
    // it by reference works because nothing fires before advance. Invalidating during the firing
    // must also prevent the next one, or ten ticks would be recorded.
    timer = loop.scheduleRepeating(30, [&] {
        fired.push_back({"tick", loop.now() - kStart});
        timer->invalidate();
    });

    loop.advance(300);

    EXPECT_EQ(fired, (std::vector<Firing>{{"tick", 30}}));
}

TEST_F(VirtualRunLoopTest, OneShotTimerIsSpentOnceFired) {
    auto timer = loop.scheduleAt(kStart + 5, record("once"));
    EXPECT_TRUE(timer->isValid());
    EXPECT_EQ(loop.activeTimerCount(), 1u);

    loop.advance(60);

    EXPECT_EQ(fired, (std::vector<Firing>{{"once", 5}}));
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(loop.activeTimerCount(), 0u);
}

// Both returned handles are discarded at once, so the loop itself has to keep the timers alive.
TEST_F(VirtualRunLoopTest, DroppingTheHandleDoesNotStopTheTimer) {
    loop.scheduleAt(kStart + 5, record("one-shot"));
    loop.scheduleRepeating(5, record("repeating"));

    loop.advance(10);

    EXPECT_EQ(fired, (std::vector<Firing>{{"one-shot", 5}, {"repeating", 5}, {"repeating", 10}}));
}

TEST_F(VirtualRunLoopTest, WorkPostedDuringATimerRunsAfterItAndBeforeTheNextTimer) {
    loop.scheduleAt(kStart + 10, [&] {
        // Posted work is drained completely after each timer, including work posted by posted
        // work. That is why both posted entries come before the second timer, although it is due
        // at the same moment.
        loop.post([&] {
            fired.push_back({"posted", loop.now() - kStart});
            loop.post(record("posted by posted"));
        });
        fired.push_back({"first", loop.now() - kStart});
    });
    loop.scheduleAt(kStart + 10, record("second, same moment"));
    loop.scheduleAt(kStart + 15, record("third"));

    loop.advance(20);

    EXPECT_EQ(fired, (std::vector<Firing>{{"first", 10},
                                          {"posted", 10},
                                          {"posted by posted", 10},
                                          {"second, same moment", 10},
                                          {"third", 15}}));
}

TEST_F(VirtualRunLoopTest, WorkPostedBeforehandRunsFirstAtTheCurrentMoment) {
    // Scheduled before the post and already due, yet it runs second: pending work goes ahead of
    // due timers.
    loop.scheduleAt(kStart, record("timer due now"));
    loop.post(record("posted"));

    loop.advance(5);

    EXPECT_EQ(fired, (std::vector<Firing>{{"posted", 0}, {"timer due now", 0}}));
}

TEST_F(VirtualRunLoopTest, TimerScheduledByAnotherFiresInTheSameAdvanceWhenDue) {
    loop.scheduleAt(kStart + 10, [&] {
        fired.push_back({"outer", loop.now() - kStart});
        // During an action now() is that timer's moment, 10, and not the end of the advance. The
        // inner timer is therefore due at 15, inside the advance to 30, and the other at 60,
        // beyond it.
        loop.scheduleAt(loop.now() + 5, record("inner"));
        loop.scheduleAt(loop.now() + 50, record("too late"));
    });

    loop.advance(30);

    EXPECT_EQ(fired, (std::vector<Firing>{{"outer", 10}, {"inner", 15}}));
    EXPECT_EQ(loop.activeTimerCount(), 1u);
}

TEST_F(VirtualRunLoopTest, OneShotTimerInThePastFiresAtTheNextRunPendingWithoutMovingTime) {
    loop.advance(100);
    // Already 60 seconds overdue when scheduled. It waits for the loop to be driven and then sees
    // the current time, 100, not its own due time.
    loop.scheduleAt(kStart + 40, record("past"));
    loop.scheduleAt(kStart + 100, record("now"));
    EXPECT_TRUE(fired.empty());

    loop.runPending();

    EXPECT_EQ(fired, (std::vector<Firing>{{"past", 100}, {"now", 100}}));
    EXPECT_EQ(loop.now(), kStart + 100);
}

TEST_F(VirtualRunLoopTest, RunPendingRunsPostedWorkWithoutMovingTime) {
    loop.scheduleAt(kStart + 1, record("not yet"));
    loop.post(record("posted"));

    loop.runPending();

    EXPECT_EQ(fired, (std::vector<Firing>{{"posted", 0}}));
    EXPECT_EQ(loop.now(), kStart);
}

TEST_F(VirtualRunLoopTest, SetNowJumpsWithoutFiring) {
    loop.scheduleAt(kStart + 10, record("one-shot"));
    loop.scheduleRepeating(60, record("repeating"));
    loop.post(record("posted"));

    // Passes the one-shot's moment and sixty periods of the repeating timer, but leaves both
    // timers active and the posted work unrun.
    loop.setNow(kStart + 3630);

    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(loop.now(), kStart + 3630);
    EXPECT_EQ(loop.activeTimerCount(), 2u);
}

TEST_F(VirtualRunLoopTest, RepeatingTimerThatFellBehindFiresOnceThenKeepsItsSchedule) {
    // A machine that slept through sixty periods: the timer fires once on waking, as a real run
    // loop's does, and then again at its next scheduled moment.
    loop.scheduleRepeating(60, record("check"));
    loop.scheduleAt(kStart + 10, record("one-shot"));
    loop.setNow(kStart + 3630);

    // Overdue timers run in order of their original due times, 10 before 60, and both see the time
    // after the jump.
    loop.runPending();
    EXPECT_EQ(fired, (std::vector<Firing>{{"one-shot", 3630}, {"check", 3630}}));
    fired.clear();

    // 3630 lies halfway through the 61st period, so the next firing belongs at 61 * 60 = 3660.
    // Counting a new period from the late firing would give 3690 instead.
    loop.advance(29);
    EXPECT_TRUE(fired.empty());
    loop.advance(1);
    EXPECT_EQ(fired, (std::vector<Firing>{{"check", 3660}}));
}

TEST_F(VirtualRunLoopTest, WorkPostedFromAnotherThreadRunsOnTheMainThread) {
    EXPECT_TRUE(loop.isMainThread());
    // Starts as true so that the check below passes only if the other thread really stored false.
    bool otherIsMain = true;
    std::thread other([&] {
        otherIsMain = loop.isMainThread();
        loop.post([&] {
            fired.push_back({loop.isMainThread() ? "on main" : "elsewhere", loop.now() - kStart});
        });
    });
    // Joining makes the write to otherIsMain visible here and ensures that the work has been
    // posted before the loop runs it.
    other.join();
    EXPECT_FALSE(otherIsMain);
    EXPECT_TRUE(fired.empty());

    loop.runPending();

    EXPECT_EQ(fired, (std::vector<Firing>{{"on main", 0}}));
}

class ManualSerialQueueTest : public ::testing::Test {
  protected:
    SerialQueue::Task record(std::string what) {
        return [this, what = std::move(what)] { ran.push_back(what); };
    }

    // Declared before the queue, which is constructed from it and is destroyed first.
    VirtualRunLoop clock{kStart};
    ManualSerialQueue queue{clock};
    std::vector<std::string> ran;
};

TEST_F(ManualSerialQueueTest, RunDueRunsOnlyWhatTheClockHasReached) {
    queue.submitAfter(5, record("five"));
    queue.submitAfter(0, record("zero"));
    queue.submitAfter(2, record("two"));
    queue.submitAfter(5, record("five again"));
    // Submitted last but run first: a negative delay keeps its place before zero instead of being
    // treated as zero.
    queue.submitAfter(-3, record("negative"));

    EXPECT_EQ(queue.runDue(), 2u);
    EXPECT_EQ(ran, (std::vector<std::string>{"negative", "zero"}));
    EXPECT_EQ(queue.pendingCount(), 3u);

    // One millisecond short of the item due at 2, which must not run early.
    clock.advance(1.999);
    EXPECT_EQ(queue.runDue(), 0u);
    clock.advance(0.001);
    EXPECT_EQ(queue.runDue(), 1u);
    clock.advance(3);
    EXPECT_EQ(queue.runDue(), 2u);

    EXPECT_EQ(ran, (std::vector<std::string>{"negative", "zero", "two", "five", "five again"}));
    EXPECT_EQ(queue.pendingCount(), 0u);
    EXPECT_EQ(queue.runDue(), 0u);
    // The delays are kept as given and in submission order, even after the items have run.
    EXPECT_EQ(queue.submittedDelays(), (std::vector<double>{5, 0, 2, 5, -3}));
}

TEST_F(ManualSerialQueueTest, DelaysCountFromTheMomentOfSubmission) {
    clock.advance(100);
    queue.submitAfter(10, record("ten"));

    // The item is due at 100 + 10 = 110, so it must still wait at 109.
    clock.advance(9);
    EXPECT_EQ(queue.runDue(), 0u);
    clock.advance(1);
    EXPECT_EQ(queue.runDue(), 1u);
}

TEST_F(ManualSerialQueueTest, WorkSubmittedByAnItemRunsWhenDue) {
    queue.submitAfter(0, [&] {
        ran.push_back("outer");
        queue.submitAfter(0, record("follow-up now"));
        queue.submitAfter(1, record("follow-up later"));
    });

    // The count includes the follow-up with no delay, which was submitted while this call was
    // already running.
    EXPECT_EQ(queue.runDue(), 2u);
    EXPECT_EQ(ran, (std::vector<std::string>{"outer", "follow-up now"}));
    EXPECT_EQ(queue.pendingCount(), 1u);
}

TEST_F(ManualSerialQueueTest, RunAllRunsEverythingInDueOrderRegardlessOfTheClock) {
    queue.submitAfter(3600, record("hour"));
    queue.submitAfter(15, [&] {
        ran.push_back("fifteen");
        queue.submitAfter(7200, record("submitted meanwhile"));
    });
    queue.submitAfter(15, record("fifteen again"));
    queue.submitAfter(1, record("one"));

    // The fifth item is submitted during the run. Its delay of 7200 places it after the one at
    // 3600, so new work is sorted in by due time and is still run by the same call.
    EXPECT_EQ(queue.runAll(), 5u);

    EXPECT_EQ(ran, (std::vector<std::string>{"one", "fifteen", "fifteen again", "hour",
                                             "submitted meanwhile"}));
    EXPECT_EQ(queue.pendingCount(), 0u);
    EXPECT_EQ(clock.now(), kStart);
}

}  // namespace
}  // namespace lumeto::testing
