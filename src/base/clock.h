// SPDX-License-Identifier: MIT
#pragma once

#include "base/date.h"

namespace lumeto {

// Where "now" comes from. Production uses the system clock; tests use virtual time.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;
};

class SystemClock final : public Clock {
  public:
    Date now() const override;
};

}  // namespace lumeto
