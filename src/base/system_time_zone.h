// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

namespace lumeto {

// Where the system names its time zone: the /etc/localtime link, whose target ends in
// ".../zoneinfo/<id>", else Debian's plain-text copy of the id.
struct SystemZoneFiles {
    std::string localtimeLink = "/etc/localtime";
    std::string timezoneFile = "/etc/timezone";
};

// An IANA zone id is a few ASCII words joined by '/' ("America/Argentina/Buenos_Aires",
// "Etc/GMT+5"): anything else read from a file or the environment is not one.
bool looksLikeZoneId(const std::string& id);

// The zone the system names now; empty when neither file names one.
std::string namedSystemZone(const SystemZoneFiles& files = {});

// The zone this process lives in, as the C library sees it: TZ when it is set (a leading ':'
// dropped; empty means UTC), else the zone the system names. Empty when nothing names one.
std::string processTimeZoneId(const std::optional<std::string>& tzVariable,
                              const SystemZoneFiles& files = {});

// TZ of this process, if set.
std::optional<std::string> tzVariable();

}  // namespace lumeto
