// SPDX-License-Identifier: MIT
// Choosing among a feed's releases: plain C++ over a parsed feed, without the parser's XML
// library, so that what chooses needs nothing of what reads.
#include "system/update/appcast.h"
#include "system/update/version_order.h"

namespace lumeto {

const AppcastItem* newestItemAbove(const Appcast& appcast, std::string_view currentVersion) {
    const AppcastItem* newest = newestItem(appcast);
    if (newest == nullptr || compareVersions(newest->version, currentVersion) <= 0) {
        return nullptr;
    }
    return newest;
}

const AppcastItem* newestItem(const Appcast& appcast) {
    const AppcastItem* newest = nullptr;
    for (const auto& item : appcast.items) {
        // Ties keep the first listed, as feeds list the newest first.
        if (newest == nullptr || compareVersions(item.version, newest->version) > 0) {
            newest = &item;
        }
    }
    return newest;
}

}  // namespace lumeto
