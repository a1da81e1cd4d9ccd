// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumeto {

// The engine's last verdict on the user.
enum class UserActivityStatus { active, idle, unknown };

// "Active", "Idle", "Unknown".
std::string_view rawValue(UserActivityStatus status);
// Exact, case-sensitive match of a raw value; nothing for any other text.
std::optional<UserActivityStatus> userActivityStatusFromRawValue(std::string_view raw);

}  // namespace lumeto

template <>
struct std::hash<lumeto::UserActivityStatus> {
    std::size_t operator()(lumeto::UserActivityStatus status) const noexcept {
        return std::hash<std::string_view>{}(lumeto::rawValue(status));
    }
};
