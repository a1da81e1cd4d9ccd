// SPDX-License-Identifier: MIT
#include "base/announcer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumeto::testing {
namespace {

// An observable object as the product writes them: an announcer and properties that use it.
struct Observed {
    // Has to stand before the properties: members are built in the order of declaration, and each
    // property is handed the announcer when it is built.
    Announcer announcer;
    Published<int> count{announcer, 0};
    Published<std::string> name{announcer, "first"};
};

// The callback runs before the new value is stored, so writing 1 shows it 0 and writing 2 shows it
// 1.
TEST(AnnouncerTest, SubscribersSeeTheOldValueWhenTold) {
    Observed observed;
    std::vector<int> seen;
    const Subscription subscription =
        observed.announcer.subscribe([&] { seen.push_back(observed.count); });

    observed.count = 1;
    observed.count = 2;

    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
    EXPECT_EQ(observed.count.get(), 2);
}

// Old and new values are not compared before telling. Two writes to the number and two to the text
// make four calls, as both properties share one announcer.
TEST(AnnouncerTest, EveryWriteIsAnnouncedEvenOfAnEqualValue) {
    Observed observed;
    int calls = 0;
    const Subscription subscription = observed.announcer.subscribe([&] { ++calls; });

    observed.count = 0;  // equal to the initial value
    observed.count = 0;
    observed.name = "first";
    observed.name = "second";

    EXPECT_EQ(calls, 4);
    EXPECT_EQ(observed.name.get(), "second");
}

// Comparing the whole list also fixes the order: subscribers are told in the order in which they
// subscribed.
TEST(AnnouncerTest, EverySubscriberIsToldOnce) {
    Observed observed;
    std::vector<std::string> told;
    const Subscription a = observed.announcer.subscribe([&] { told.push_back("a"); });
    const Subscription b = observed.announcer.subscribe([&] { told.push_back("b"); });

    observed.announcer.announce();

    EXPECT_EQ(told, (std::vector<std::string>{"a", "b"}));
}

TEST(AnnouncerTest, EndedSubscriptionsAreNoLongerCalled) {
    enum class End { destroyed, reset, assignedOver };
    for (const End end : {End::destroyed, End::reset, End::assignedOver}) {
        SCOPED_TRACE(static_cast<int>(end));
        Announcer announcer;
        int ended = 0;
        int others = 0;
        const Subscription bystander = announcer.subscribe([&] { ++others; });
        // Held by pointer so that the switch can destroy it at a chosen moment instead of at the
        // end of the scope.
        auto subscription = std::make_unique<Subscription>(announcer.subscribe([&] { ++ended; }));

        switch (end) {
            case End::destroyed:
                // This resets the pointer and so destroys the subscription; the next case calls
                // the subscription's own reset and keeps the object.
                subscription.reset();
                break;
            case End::reset:
                subscription->reset();
                break;
            case End::assignedOver:
                // Assigning another subscription over it ends the one it held.
                *subscription = announcer.subscribe([&] { ++others; });
                break;
        }
        announcer.announce();

        EXPECT_EQ(ended, 0);
        // The bystander is always told once. After assigning over, the replacement adds to the
        // same counter, which makes two.
        EXPECT_EQ(others, end == End::assignedOver ? 2 : 1);
    }
}

TEST(AnnouncerTest, MovedSubscriptionLivesOnInItsNewHolder) {
    Announcer announcer;
    int calls = 0;
    Subscription first = announcer.subscribe([&] { ++calls; });
    Subscription second(std::move(first));
    // If the move had left both objects in charge, this reset would end the subscription and the
    // count below would stay 0.
    first.reset();  // the moved-from one holds nothing

    announcer.announce();
    EXPECT_EQ(calls, 1);

    second.reset();
    announcer.announce();
    EXPECT_EQ(calls, 1);
}

TEST(AnnouncerTest, SubscriberMayEndItsOwnSubscriptionWhileBeingTold) {
    Announcer announcer;
    int calls = 0;
    std::string capturedText = "still here";
    std::string seenText;
    // Declared ahead of the callback, which refers to it in order to end it from within.
    Subscription self;
    // The callback owns a copy of the text; ending the subscription destroys the stored
    // callback, which must not pull the running one out from under itself.
    self = announcer.subscribe([&, capturedText] {
        ++calls;
        self.reset();
        seenText = capturedText;
    });

    announcer.announce();
    announcer.announce();

    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenText, "still here");
}

TEST(AnnouncerTest, SubscriptionEndedByAnEarlierSubscriberIsNotCalledInTheSameRound) {
    // The later subscriber belongs to an object that the earlier one tears down; calling it
    // afterwards would reach into a destroyed object.
    Announcer announcer;
    std::vector<std::string> told;
    // Created empty because the earlier callback has to name it, and filled only afterwards so
    // that it comes second in the round.
    auto later = std::make_unique<Subscription>();
    const Subscription earlier = announcer.subscribe([&] {
        told.push_back("earlier");
        later.reset();
    });
    *later = announcer.subscribe([&] { told.push_back("later"); });

    announcer.announce();

    EXPECT_EQ(told, (std::vector<std::string>{"earlier"}));
}

TEST(AnnouncerTest, SubscribingWhileBeingToldTakesEffectFromTheNextRound) {
    Announcer announcer;
    int added = 0;
    std::optional<Subscription> addedSubscription;
    const Subscription adder = announcer.subscribe([&] {
        // Without this check the second round would assign a new subscription over the first one,
        // perhaps before that had been told.
        if (!addedSubscription) {
            addedSubscription = announcer.subscribe([&] { ++added; });
        }
    });

    announcer.announce();
    EXPECT_EQ(added, 0);
    announcer.announce();
    EXPECT_EQ(added, 1);
}

TEST(AnnouncerTest, SubscriptionMayOutliveItsAnnouncer) {
    int calls = 0;
    Subscription subscription;
    {
        Announcer announcer;
        // The subscription lives outside this block and the announcer inside it, so the resets
        // below run after the announcer is gone.
        subscription = announcer.subscribe([&] { ++calls; });
        announcer.announce();
    }
    subscription.reset();  // nothing left to unsubscribe from
    subscription.reset();
    EXPECT_EQ(calls, 1);
}

TEST(AnnouncerTest, AnnouncerMayOutliveItsSubscriptions) {
    Observed observed;
    int calls = 0;
    {
        const Subscription subscription = observed.announcer.subscribe([&] { ++calls; });
        observed.count = 1;
    }
    observed.count = 2;  // told to nobody
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(observed.count.get(), 2);
}

TEST(AnnouncerTest, WithoutSubscribersWritesStillStore) {
    Observed observed;
    observed.count = 7;
    // Reads the property through its conversion to a plain int, without get().
    const int& read = observed.count;
    EXPECT_EQ(read, 7);
}

}  // namespace
}  // namespace lumeto::testing
