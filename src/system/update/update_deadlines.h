// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>

namespace lumeto {

// How long one update request may take in all, redirects included, however steadily bytes
// arrive (the transport's stall timeout only catches silence). The feed is small; an archive
// gets a base time plus its announced size at the slowest rate we still wait for.
struct UpdateDeadlines {
    std::chrono::milliseconds feed{60'000};
    std::chrono::milliseconds archiveBase{60'000};
    std::uint64_t slowestBytesPerSecond = 16 * 1024;

    std::chrono::milliseconds forArchive(std::uint64_t bytes) const {
        // No rate counts as one byte a second; no size waits longer than a week.
        const std::uint64_t rate = slowestBytesPerSecond == 0 ? 1 : slowestBytesPerSecond;
        constexpr std::uint64_t capSeconds = 7ULL * 24 * 3600;
        const std::uint64_t wholeSeconds = bytes / rate;
        if (wholeSeconds >= capSeconds) {
            return archiveBase + std::chrono::seconds(capSeconds);
        }
        // The part second in whole milliseconds, rounded up.
        const auto partMs = static_cast<std::uint64_t>(
            std::ceil(static_cast<double>(bytes % rate) * 1000.0 / static_cast<double>(rate)));
        return archiveBase + std::chrono::milliseconds(wholeSeconds * 1000 + partMs);
    }
};

}  // namespace lumeto
