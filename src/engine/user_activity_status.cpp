// SPDX-License-Identifier: MIT
#include "engine/user_activity_status.h"

namespace lumeto {

// Maps each status to a fixed text and back; the reverse lookup compares against this same switch,
// so both directions agree, but a status left out of its loop list would not be found.
std::string_view rawValue(UserActivityStatus status) {
    switch (status) {
        case UserActivityStatus::active:
            return "Active";
        case UserActivityStatus::idle:
            return "Idle";
        case UserActivityStatus::unknown:
            return "Unknown";
    }
    return "Unknown";
}

std::optional<UserActivityStatus> userActivityStatusFromRawValue(std::string_view raw) {
    for (auto status :
         {UserActivityStatus::active, UserActivityStatus::idle, UserActivityStatus::unknown}) {
        if (rawValue(status) == raw) {
            return status;
        }
    }
    return std::nullopt;
}

}  // namespace lumeto
