// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumeto {

// One inhibitor as logind lists it.
struct ListedInhibitor {
    std::string what, who, why, mode;
    std::uint32_t uid = 0;
    std::uint32_t pid = 0;

    bool operator==(const ListedInhibitor&) const = default;
};

// logind's ListInhibitors on the system bus; none when logind cannot be asked.
std::optional<std::vector<ListedInhibitor>> listLogindInhibitors(const QDBusConnection& systemBus);

// Whether the list holds an inhibitor Lumeto took in this user's name: its own (logind) or the
// keep-awake process's (systemd-inhibit --who=Lumeto).
bool listsLumetoInhibitor(const std::vector<ListedInhibitor>& inhibitors, std::uint32_t uid);

}  // namespace lumeto
