// SPDX-License-Identifier: MIT
#include "app/doctor_command.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/away_check_facts.h"
#include "app/linux_services.h"
#include "app/single_instance.h"
#include "base/random_source.h"
#include "base/thread_serial_queue.h"
#include "engine/nudge_check.h"

namespace lumeto {

namespace {

constexpr long long keepStillMicroseconds = 3'000'000;

// Whether another Lumeto holds the per-user lock; the probe lets go of it at once.
bool anotherLumetoRuns() {
    std::string why;
    return !SingleInstance::acquire(why).has_value();
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : "";
}

}  // namespace

int runDoctor(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lumeto"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("lumeto.org"));

    const bool lumetoRuns = anotherLumetoRuns();
    // The report says what the log would; its lines stay out of the way.
    Log quiet([](std::string_view) {});
    LinuxServices services(quiet, /*bindsShortcut=*/false);
    ui::AwayCheckFacts facts = awayCheckFacts(services, lumetoRuns);

    std::fputs("Keep still for 3 seconds while Lumeto tests a nudge...\n", stderr);
    ThreadSleeper sleeper;
    sleeper.sleepMicroseconds(keepStillMicroseconds);
    SystemRandomSource random;
    facts.lastNudge = nudgeAndCheck(services.idleTime(), services.inputPoster(), random, sleeper,
                                    quiet, services.clock());

    const ui::AwayCheck check = ui::awayCheck(facts);
    std::fputs(ui::awayCheckReport(check, homeFolder()).c_str(), stdout);
    return check.allWell() ? 0 : 1;
}

}  // namespace lumeto
