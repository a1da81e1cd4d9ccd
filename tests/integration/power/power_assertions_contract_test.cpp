// SPDX-License-Identifier: MIT
// What every inhibitor behind PowerAssertions promises, run against each of them over its
// python-dbusmock peer: ids, holding until release, one release per id, and failures as codes.
// What is particular to one inhibitor (its flags, cookies, descriptors) is in inhibitors_test.cpp.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/linux/power/gnome_session_inhibitor.h"
#include "platform/linux/power/kde_power_inhibitor.h"
#include "platform/linux/power/logind_inhibitor.h"
#include "power_test_support.h"

namespace lumeto::testing {
namespace {

using linux_platform::assertionNotHeld;
using linux_platform::assertionServiceFailed;

constexpr auto display = AssertionType::preventUserIdleDisplaySleep;
constexpr auto system = AssertionType::preventUserIdleSystemSleep;
constexpr const char* displayName = "Lumeto: Preventing display sleep";
constexpr const char* systemName = "Lumeto: Preventing system sleep";

// One inhibitor and its service. The bus is the private bus the service lives on (the system
// bus for logind, the session bus otherwise).
struct Inhibitor {
    const char* name;
    std::function<DbusMock(const PrivateBus& bus, const std::string& parameters)> startService;
    std::function<std::unique_ptr<PowerAssertions>(const PrivateBus& bus)> make;
    // The reasons the service holds inhibitors for now, sorted.
    std::function<std::vector<std::string>(const PrivateBus& bus, const DbusMock& service)> held;
    // Parameters that make the service refuse every request, where its peer can.
    std::string refusing;
};

void PrintTo(const Inhibitor& inhibitor, std::ostream* out) {
    *out << inhibitor.name;
}

std::vector<std::string> sorted(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

const Inhibitor gnome{
    .name = "GnomeSession",
    .startService = startGnomeSession,
    .make = [](const PrivateBus& bus) -> std::unique_ptr<PowerAssertions> {
        return std::make_unique<linux_platform::GnomeSessionInhibitor>(adapterBus(bus));
    },
    .held =
        [](const PrivateBus&, const DbusMock& service) {
            std::vector<std::string> reasons;
            for (const GnomeEntry& entry : gnomeInhibitors(service)) {
                reasons.push_back(entry.reason);
            }
            return sorted(reasons);
        },
    .refusing = R"({"Refuse": true})",
};

const Inhibitor kde{
    .name = "Kde",
    .startService = startKde,
    .make = [](const PrivateBus& bus) -> std::unique_ptr<PowerAssertions> {
        return std::make_unique<linux_platform::KdePowerInhibitor>(adapterBus(bus));
    },
    .held =
        [](const PrivateBus&, const DbusMock& service) {
            std::vector<std::string> reasons;
            for (const QString& interface : {kdeScreenSaverInterface, kdePowerInterface}) {
                for (const KdeEntry& entry : kdeInhibitors(service, interface)) {
                    reasons.push_back(entry.reason);
                }
            }
            return sorted(reasons);
        },
    .refusing = R"({"Refuse": true})",
};

const Inhibitor logind{
    .name = "Logind",
    .startService = [](const PrivateBus& bus, const std::string&) { return startLogind(bus); },
    .make = [](const PrivateBus& bus) -> std::unique_ptr<PowerAssertions> {
        return std::make_unique<linux_platform::LogindInhibitor>(adapterBus(bus));
    },
    .held =
        [](const PrivateBus& bus, const DbusMock&) {
            std::vector<std::string> reasons;
            for (const LogindEntry& entry : logindInhibitors(bus)) {
                reasons.push_back(entry.why);
            }
            return sorted(reasons);
        },
    .refusing = {},  // the packaged template cannot refuse
};

class PowerAssertionsContract : public ::testing::TestWithParam<Inhibitor> {
  protected:
    // Whether the service comes to hold exactly these (logind notices a closed descriptor on
    // its own time).
    bool holds(const DbusMock& service, std::vector<std::string> reasons) const {
        reasons = sorted(reasons);
        return waitUntilWithEvents([&] { return GetParam().held(bus, service) == reasons; });
    }

    PrivateBus bus;
};

TEST_P(PowerAssertionsContract, EachAssertionIsHeldUntilItsIdIsReleasedOnce) {
    const DbusMock service = GetParam().startService(bus, {});
    const auto inhibitor = GetParam().make(bus);
    ASSERT_TRUE(inhibitor->isAvailable());

    const AssertionResult first = createNow(*inhibitor, display, displayName);
    const AssertionResult second = createNow(*inhibitor, system, systemName);
    ASSERT_EQ(first.code, 0);
    ASSERT_EQ(second.code, 0);
    EXPECT_NE(first.id, 0u);
    EXPECT_NE(second.id, 0u);
    EXPECT_NE(first.id, second.id);
    EXPECT_TRUE(holds(service, {displayName, systemName}));

    // Releasing one assertion ends that one only.
    EXPECT_EQ(releaseNow(*inhibitor, first.id), 0);
    EXPECT_TRUE(holds(service, {systemName}));
    EXPECT_EQ(releaseNow(*inhibitor, second.id), 0);
    EXPECT_TRUE(holds(service, {}));
    // An id is good for one release.
    EXPECT_EQ(releaseNow(*inhibitor, second.id), assertionNotHeld);
    EXPECT_EQ(releaseNow(*inhibitor, first.id), assertionNotHeld);
}

TEST_P(PowerAssertionsContract, WithoutTheServiceNothingIsCreated) {
    const auto inhibitor = GetParam().make(bus);
    EXPECT_FALSE(inhibitor->isAvailable());
    for (const AssertionType type : {display, system}) {
        const AssertionResult result =
            createNow(*inhibitor, type, type == display ? displayName : systemName);
        EXPECT_EQ(result.code, assertionServiceFailed);
        EXPECT_EQ(result.id, 0u);
    }
    EXPECT_EQ(releaseNow(*inhibitor, 1), assertionNotHeld);
}

TEST_P(PowerAssertionsContract, APeerThatNeverAnswersIsAFailureNotAHang) {
    const DbusMock service = GetParam().startService(bus, {});
    const auto inhibitor = GetParam().make(bus);
    ASSERT_TRUE(inhibitor->isAvailable());

    // A stopped process keeps its name on the bus but answers nothing: the call returns at
    // once, and its answer is the failure the timeout brings.
    ASSERT_EQ(kill(service.pid(), SIGSTOP), 0);
    std::optional<AssertionResult> result;
    inhibitor->create(system, PowerAssertions::levelOn, systemName,
                      [&](AssertionResult answer) { result = answer; });
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(waitUntilWithEvents([&] { return result.has_value(); }, std::chrono::seconds(30)));
    kill(service.pid(), SIGCONT);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->code, assertionServiceFailed);
    EXPECT_EQ(result->id, 0u);
}

// The services whose test peer can refuse (logind's packaged template cannot).
class RefusingService : public PowerAssertionsContract {};

TEST_P(RefusingService, RefusalsAreServiceFailures) {
    const DbusMock service = GetParam().startService(bus, GetParam().refusing);
    const auto inhibitor = GetParam().make(bus);

    for (const AssertionType type : {display, system}) {
        const AssertionResult result =
            createNow(*inhibitor, type, type == display ? displayName : systemName);
        EXPECT_EQ(result.code, assertionServiceFailed);
        EXPECT_EQ(result.id, 0u);
    }
    EXPECT_TRUE(holds(service, {}));
    EXPECT_EQ(releaseNow(*inhibitor, 7), assertionNotHeld);
}

std::string nameOf(const ::testing::TestParamInfo<Inhibitor>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Inhibitors, PowerAssertionsContract, ::testing::Values(gnome, kde, logind),
                         nameOf);
INSTANTIATE_TEST_SUITE_P(Inhibitors, RefusingService, ::testing::Values(gnome, kde), nameOf);

}  // namespace
}  // namespace lumeto::testing
