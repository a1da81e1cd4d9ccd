// SPDX-License-Identifier: MIT
#pragma once

#include "base/clock.h"
#include "base/log.h"
#include "base/random_source.h"
#include "base/serial_queue.h"
#include "engine/nudge_verification.h"
#include "platform/idle_time_source.h"
#include "platform/input_poster.h"

namespace lumeto {

// One nudge and its check from start to end on the calling thread, for a caller without an
// engine (`lumeto doctor`): the pointer, the settle, the idle time read again; when that did
// not count, F15 the same way. Logs as the engine does; records nothing.
NudgeCheck nudgeAndCheck(IdleTimeSource& idle, InputPoster& input, RandomSource& random,
                         Sleeper& sleeper, Log& log, const Clock& clock);

}  // namespace lumeto
