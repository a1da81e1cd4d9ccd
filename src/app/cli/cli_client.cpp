// SPDX-License-Identifier: MIT
#include "app/cli/cli_client.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "app/bus/bus_names.h"
#include "app/cli/cli_output.h"
#include "app/cli/iso_time.h"
#include "app/cli/lumeto_client.h"
#include "base/clock.h"

namespace lumeto::cli {

namespace {

using Verb = CliCommand::Verb;
using std::chrono::milliseconds;

// How often `status --follow` reads the status again for what changes with the clock alone
// ("last jiggle 2m ago").
constexpr milliseconds followRefresh{30'000};
// How often a second launch asks again while the running one has not taken its name yet.
constexpr milliseconds showPanelRetry{50};

int reportError(const CallError& error) {
    switch (error.kind) {
        case CallError::Kind::notRunning:
            std::fputs("Lumeto is not running. Start it with `lumeto`.\n", stderr);
            return exitNotRunning;
        case CallError::Kind::noAnswer:
            std::fputs("lumeto: Lumeto did not answer in time.\n", stderr);
            return exitFailed;
        case CallError::Kind::failed:
        case CallError::Kind::none:
            break;
    }
    std::fprintf(stderr, "lumeto: %s\n", error.message.c_str());
    return exitFailed;
}

std::string statusLine(const BusMap& properties, bool json) {
    const std::string text = statusText(properties);
    return json ? jsonLine(statusJson(properties, text)) : text;
}

int printStatus(LumetoClient& client, bool json) {
    CallError error;
    const auto properties = client.properties(error);
    if (!properties) {
        return reportError(error);
    }
    std::printf("%s\n", statusLine(*properties, json).c_str());
    return exitDone;
}

// One line now and one per change, until stopped; while no Lumeto runs it says so and waits
// for one.
int followStatus(LumetoClient& client, bool json) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string lastLine;
    std::optional<BusMap> known;
    const auto print = [&] {
        const std::string line =
            known ? statusLine(*known, json)
                  : (json ? jsonLine(notRunningJson()) : std::string("Not running"));
        if (line != lastLine) {
            std::printf("%s\n", line.c_str());
            lastLine = line;
        }
    };
    const auto reload = [&] {
        CallError error;
        known = client.properties(error);
        print();
    };
    std::string whyNot;
    const bool watching = client.watch(
        [&](bool running) {
            if (running) {
                reload();
            } else {
                known.reset();
                print();
            }
        },
        [&](const BusMap& changed) {
            if (!known) {
                reload();
                return;
            }
            for (const auto& [name, value] : changed) {
                (*known)[name] = value;
            }
            print();
        },
        whyNot);
    if (!watching) {
        std::fprintf(stderr, "lumeto: cannot follow Lumeto on the session bus (%s)\n",
                     whyNot.c_str());
        return exitFailed;
    }
    reload();
    // While the line can change with the clock alone, it is read again every 30 s; otherwise
    // only what Lumeto announces wakes this loop.
    using Steady = std::chrono::steady_clock;
    auto nextRefresh = Steady::now() + followRefresh;
    for (;;) {
        std::optional<milliseconds> left;
        if (known && textMovesWithTheClock(*known)) {
            left = std::max(milliseconds(0),
                            std::chrono::duration_cast<milliseconds>(nextRefresh - Steady::now()));
        }
        if (!client.dispatchFor(left, whyNot)) {
            std::fprintf(stderr, "lumeto: lost the session bus (%s)\n", whyNot.c_str());
            return exitFailed;
        }
        const auto now = Steady::now();
        if (!left) {
            nextRefresh = now + followRefresh;
        } else if (now >= nextRefresh) {
            reload();
            nextRefresh = now + followRefresh;
        }
    }
}

// Carries out a change and then prints the status it led to.
int change(LumetoClient& client, const CallError& error) {
    if (error) {
        return reportError(error);
    }
    return printStatus(client, false);
}

int pauseUntilClockTime(LumetoClient& client, int hour, int minute) {
    const auto end = nextLocalClockTime(hour, minute, SystemClock().now());
    if (!end) {
        std::fputs("lumeto: the local time cannot be read\n", stderr);
        return exitFailed;
    }
    return change(client, client.pauseUntil(localIsoText(*end)));
}

int printStatistics(LumetoClient& client, bool json) {
    CallError error;
    const auto statistics = client.statistics(error);
    if (!statistics) {
        return reportError(error);
    }
    const std::string line = json ? jsonLine(statsJson(*statistics)) : statsText(*statistics);
    std::printf("%s\n", line.c_str());
    return exitDone;
}

}  // namespace

int runCliCommand(const CliCommand& command) {
    std::string whyNot;
    const auto connection = LumetoClient::connect(whyNot);
    if (!connection) {
        std::fprintf(stderr, "lumeto: cannot reach the session bus (%s)\n", whyNot.c_str());
        return exitFailed;
    }
    LumetoClient& client = *connection;
    switch (command.verb) {
        case Verb::status:
            return command.follow ? followStatus(client, command.json)
                                  : printStatus(client, command.json);
        case Verb::on:
            return change(client, client.setEnabled(true));
        case Verb::off:
            return change(client, client.setEnabled(false));
        case Verb::toggle: {
            CallError error;
            const auto properties = client.properties(error);
            if (!properties) {
                return reportError(error);
            }
            return change(client, client.setEnabled(!valueOf(*properties, "Enabled").toBool()));
        }
        case Verb::pause: {
            // Beyond what a D-Bus uint32 holds is beyond 7 days too: Lumeto refuses it.
            const auto seconds = static_cast<std::uint32_t>(std::min<unsigned long long>(
                command.seconds, static_cast<unsigned long long>(bus::maxPauseSeconds) + 1));
            return change(client, client.pause(seconds));
        }
        case Verb::pauseUntilTime:
            return pauseUntilClockTime(client, command.hour, command.minute);
        case Verb::pauseUntilTomorrow:
            return change(client, client.pauseUntilTomorrow());
        case Verb::resume:
            return change(client, client.resume());
        case Verb::stats:
            return printStatistics(client, command.json);
        case Verb::show: {
            const CallError error = client.showPanel();
            return error ? reportError(error) : exitDone;
        }
    }
    return exitUsage;
}

ShowPanelOutcome showRunningPanel(int timeoutMs, std::string& detail) {
    std::string whyNot;
    const auto client = LumetoClient::connect(whyNot);
    if (!client) {
        detail = "there is no session bus to reach it on";
        return ShowPanelOutcome::noAnswer;
    }
    using Steady = std::chrono::steady_clock;
    const auto deadline = Steady::now() + milliseconds(timeoutMs);
    for (;;) {
        client->setTimeout(std::chrono::duration_cast<milliseconds>(deadline - Steady::now()));
        const CallError error = client->showPanel();
        if (!error) {
            return ShowPanelOutcome::shown;
        }
        if (error.kind != CallError::Kind::notRunning) {
            detail = error.message;
            return error.kind == CallError::Kind::noAnswer ? ShowPanelOutcome::noAnswer
                                                           : ShowPanelOutcome::refused;
        }
        if (Steady::now() >= deadline) {
            detail = "it has not taken its name on the session bus";
            return ShowPanelOutcome::noAnswer;
        }
        std::this_thread::sleep_for(showPanelRetry);
    }
}

}  // namespace lumeto::cli
