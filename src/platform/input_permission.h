// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

namespace lumeto {

// Whether this session lets us post synthetic input, and where the user can grant it.
class InputPermission {
  public:
    virtual ~InputPermission() = default;
    // Never shows anything when `mayPrompt` is false; with it, the system may ask the user.
    virtual bool isTrusted(bool mayPrompt) = 0;
    // The page that explains or grants the permission, if this system has one.
    virtual std::optional<std::string> settingsURL() const = 0;
};

}  // namespace lumeto
