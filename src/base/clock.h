// SPDX-License-Identifier: MIT
#pragma once

#include "base/date.h"
#include "base/export.h"

namespace lumeto {

// Where "now" comes from. Production uses the system clock; tests use virtual time.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;
};

class LUMETO_EXPORT SystemClock final : public Clock {
  public:
    Date now() const override;
};

}  // namespace lumeto
