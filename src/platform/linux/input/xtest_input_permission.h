// SPDX-License-Identifier: MIT
#pragma once

#include "platform/input_permission.h"
#include "platform/input_poster.h"

namespace lumeto::linux_platform {

// On X11 there is nothing to grant: any client may send XTest input. "Trusted" means the
// session's input backend is XTest and the X server offers it.
class XTestInputPermission final : public InputPermission {
  public:
    // `poster` is the session's input backend when it is XTest, else null.
    explicit XTestInputPermission(InputPoster* poster) : poster_(poster) {}

    bool isTrusted(bool /*mayPrompt*/) override {
        return poster_ != nullptr && poster_->isAvailable();
    }
    std::optional<std::string> settingsURL() const override { return std::nullopt; }

  private:
    InputPoster* poster_;
};

}  // namespace lumeto::linux_platform
