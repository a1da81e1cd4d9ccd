// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the appcast reader and checks what it promises about its result.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_require.h"
#include "system/update/appcast.h"
#include "system/update/version_order.h"

using lumeto::fuzz::require;

// Parses the input as an appcast and aborts through require when a result breaks a rule. Rejected
// text must come with an error message and then ends the run normally. In accepted text the items
// are checked one by one, then the newest item is compared with the whole list.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto appcast = lumeto::parseAppcast(text, error);
    if (!appcast) {
        require(!error.empty());
        return 0;
    }
    for (const auto& item : appcast->items) {
        require(lumeto::isWellFormedVersion(item.version));
        require(item.length <= lumeto::kMaxArchiveBytes);
        // An item with a problem stays in the list and may lack these values; one without must
        // have all three.
        if (item.problem.empty()) {
            require(item.length > 0 && !item.archiveURL.empty() && !item.signature.empty());
        }
        // The order must be consistent with itself.
        require(lumeto::compareVersions(item.version, item.version) == 0);
    }
    const auto* newest = lumeto::newestItem(*appcast);
    if (newest != nullptr) {
        for (const auto& item : appcast->items) {
            // Asked both ways round, so a comparison that contradicts itself when its arguments
            // are swapped fails too.
            require(lumeto::compareVersions(item.version, newest->version) <= 0);
            require(lumeto::compareVersions(newest->version, item.version) >= 0);
        }
        require(lumeto::newestItemAbove(*appcast, newest->version) == nullptr);
    }
    return 0;
}
