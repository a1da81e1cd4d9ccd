// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusMessage>
#include <string>

#include "platform/idle_time_source.h"

namespace lumeto::linux_platform {

// Calls to idle-time services wait at most this long; they run on the main thread.
inline constexpr int idleCallTimeoutMs = 2000;

// The reading in an idle-time service's reply, which counts milliseconds. An error (or no
// reply at all) is a failure naming `service` and the D-Bus error; a reply whose first
// argument is not a whole number reads 0 without an error, and so does a negative count.
IdleReading idleReadingFromReply(const QDBusMessage& reply, const std::string& service);

// Whether the reply holds a usable count: the service answers and speaks our language.
bool replyHoldsIdleCount(const QDBusMessage& reply);

}  // namespace lumeto::linux_platform
