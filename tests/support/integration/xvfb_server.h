// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>

#include "support/integration/spawned_process.h"

namespace lumeto::testing {

// A private X server. Xvfb picks a free display number itself (-displayfd), so parallel
// runs never collide; it is stopped by process id when the object goes.
class XvfbServer {
  public:
    explicit XvfbServer(int width = 1280, int height = 800);
    const std::string& display() const { return display_; }  // e.g. ":42"
    pid_t pid() const { return process_->pid(); }

  private:
    std::unique_ptr<SpawnedProcess> process_;
    std::string display_;
};

}  // namespace lumeto::testing
