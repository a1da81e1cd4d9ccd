// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace lumeto {

// Seconds since the last keyboard or pointer input, system-wide; the counter that chat apps
// read and that our synthetic input resets.
struct IdleReading {
    double seconds = 0.0;
    // Non-empty when the reading failed; the text of the one ERROR line the engine logs.
    std::string error;

    static IdleReading value(double s) { return IdleReading{s, {}}; }
    static IdleReading failure(std::string why) { return IdleReading{0.0, std::move(why)}; }
    bool failed() const { return !error.empty(); }
};

class IdleTimeSource {
  public:
    virtual ~IdleTimeSource() = default;
    // Whether this backend works in this session. The composition root asks once, right after
    // making it, and keeps the first candidate that says yes (app/linux_backends.cpp); may
    // probe the service, so it is not const.
    virtual bool isAvailable() = 0;
    // Main thread. A value that is present but unusable reads 0 without an error.
    virtual IdleReading readIdleTime() = 0;
};

}  // namespace lumeto
