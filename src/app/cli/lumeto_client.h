// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/cli/bus_value.h"

struct sd_bus;
struct sd_bus_message;
struct sd_bus_slot;

namespace lumeto::cli {

// How a call to the running Lumeto ended.
struct CallError {
    enum class Kind { none, notRunning, noAnswer, failed };
    Kind kind = Kind::none;
    std::string message;  // what the bus or Lumeto said (a sentence for a refused argument)

    explicit operator bool() const { return kind != Kind::none; }
};

// The running Lumeto's front door (org.lumeto.Lumeto1 on the session bus) as the commands use
// it, on sd-bus: a command maps no Qt and starts in a few milliseconds. Calls block until the
// answer or the timeout.
class LumetoClient {
  public:
    // Connects to the session bus; null, with the reason, when there is none to reach.
    static std::unique_ptr<LumetoClient> connect(std::string& whyNot);
    ~LumetoClient();
    LumetoClient(const LumetoClient&) = delete;
    LumetoClient& operator=(const LumetoClient&) = delete;

    // How long a call waits for its answer (5 s unless set).
    void setTimeout(std::chrono::milliseconds timeout);

    // All properties in one round trip.
    std::optional<BusMap> properties(CallError& error);
    std::optional<BusMap> statistics(CallError& error);
    CallError setEnabled(bool enabled);
    CallError pause(std::uint32_t seconds);
    CallError pauseUntil(const std::string& isoTime);
    CallError pauseUntilTomorrow();
    CallError resume();
    CallError showPanel();

    // For following the status: `onOwnerChanged` hears whether a Lumeto now owns the name,
    // `onChanged` the properties that the owner announces as changed (announcements from any
    // other sender are ignored). False, with the reason, when the bus refuses the watch.
    bool watch(std::function<void(bool running)> onOwnerChanged,
               std::function<void(const BusMap& changed)> onChanged, std::string& whyNot);
    // Handles what has arrived, then waits up to `timeout` (without one: until something comes)
    // for more and handles that. False, with the reason, when the connection to the bus is lost.
    bool dispatchFor(std::optional<std::chrono::milliseconds> timeout, std::string& whyNot);

  private:
    explicit LumetoClient(sd_bus* bus);
    // Calls `member` of the front door with the arguments `append` adds; the answer, if wanted,
    // goes to `reply` (the caller unreferences it).
    CallError callLumeto(const char* interface, const char* member,
                         const std::function<int(sd_bus_message*)>& append,
                         sd_bus_message** reply = nullptr);
    std::optional<BusMap> mapAnswer(const char* interface, const char* member,
                                    const std::function<int(sd_bus_message*)>& append,
                                    CallError& error);
    struct Signals;  // the handlers of the watched signals
    friend struct Signals;

    sd_bus* bus_;
    std::uint64_t timeoutMicroseconds_;
    std::string owner_;  // the unique name of the Lumeto that owns the name, while watching
    std::function<void(bool)> onOwnerChanged_;
    std::function<void(const BusMap&)> onChanged_;
    sd_bus_slot* ownerSlot_ = nullptr;
    sd_bus_slot* changedSlot_ = nullptr;
};

}  // namespace lumeto::cli
