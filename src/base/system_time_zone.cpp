// SPDX-License-Identifier: MIT
#include "base/system_time_zone.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace lumeto {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kZoneInfo = "zoneinfo/";

}  // namespace

bool looksLikeZoneId(const std::string& id) {
    if (id.empty() || id.size() > 64 || id.front() == '/' || id.find("..") != std::string::npos) {
        return false;
    }
    for (const char c : id) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '/' || c == '_' || c == '-' || c == '+';
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::string namedSystemZone(const SystemZoneFiles& files) {
    std::error_code error;
    const fs::path target = fs::read_symlink(files.localtimeLink, error);
    if (!error) {
        const std::string text = target.string();
        if (const auto at = text.rfind(kZoneInfo); at != std::string::npos) {
            const std::string id = text.substr(at + kZoneInfo.size());
            if (looksLikeZoneId(id)) {
                return id;
            }
        }
    }
    std::ifstream file(files.timezoneFile);
    std::string id;
    if (file && std::getline(file, id) && looksLikeZoneId(id)) {
        return id;
    }
    return {};
}

std::string processTimeZoneId(const std::optional<std::string>& tzVariable,
                              const SystemZoneFiles& files) {
    if (!tzVariable) {
        return namedSystemZone(files);
    }
    std::string id = *tzVariable;
    if (!id.empty() && id.front() == ':') {
        id.erase(0, 1);
    }
    if (id.empty()) {
        return "UTC";
    }
    // TZ may name a zone file by its path ("/usr/share/zoneinfo/Europe/Berlin").
    if (const auto at = id.rfind(kZoneInfo); id.front() == '/' && at != std::string::npos) {
        id = id.substr(at + kZoneInfo.size());
    }
    return id;
}

std::optional<std::string> tzVariable() {
    if (const char* tz = std::getenv("TZ"); tz != nullptr) {
        return std::string(tz);
    }
    return std::nullopt;
}

}  // namespace lumeto
