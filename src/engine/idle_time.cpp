// SPDX-License-Identifier: MIT
#include "engine/idle_time.h"

namespace lumeto {

// Takes one idle reading and turns a failed or negative one into 0, so callers never see a
// negative time.
double readSystemIdleSeconds(IdleTimeSource& source, Log& log) {
    const IdleReading reading = source.readIdleTime();
    if (reading.failed()) {
        log.error(reading.error);
        return 0.0;
    }
    return reading.seconds < 0.0 ? 0.0 : reading.seconds;
}

}  // namespace lumeto
