// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

namespace lumeto {

enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

// The registry of programs started when the user logs in, for this application.
class LoginItemService {
  public:
    virtual ~LoginItemService() = default;
    // Registers the running program; empty on success, else the error's description.
    virtual std::optional<std::string> registerLoginItem() = 0;
    // Removes the registration (succeeds when there is none); empty on success, else the
    // error's description.
    virtual std::optional<std::string> unregisterLoginItem() = 0;
    virtual LoginItemStatus status() = 0;
};

}  // namespace lumeto
