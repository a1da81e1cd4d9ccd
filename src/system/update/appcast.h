// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumeto {

// The namespace of the feed's own elements and attributes.
inline constexpr std::string_view kAppcastNamespace =
    "http://www.andymatuschak.org/xml-namespaces/sparkle";

// The largest feed we read, and the largest archive an item may announce.
constexpr std::size_t kMaxAppcastBytes = 2 * 1024 * 1024;
constexpr std::uint64_t kMaxArchiveBytes = 256ULL * 1024 * 1024;

// One release in the feed. Fields are trimmed of surrounding spaces.
struct AppcastItem {
    std::string title;
    std::string version;       // the build number that orders releases; always well formed
    std::string shortVersion;  // what users read; may be empty
    std::string releaseNotesURL;
    std::string archiveURL;
    std::uint64_t length = 0;  // of the archive, as the enclosure announces it
    std::string signature;     // the enclosure's base64 Ed25519 signature, as written
    // Why the archive cannot be downloaded and verified (no enclosure, no or bad length, no or
    // malformed signature), for the user; empty when it can. An item with a problem may still
    // be announced where nothing is downloaded.
    std::string problem;
};

struct Appcast {
    std::vector<AppcastItem> items;  // in feed order; items without a usable version are left out
    std::size_t skippedItems = 0;    // how many were left out
};

// Reads an RSS 2.0 appcast. Fails (nothing, `error` says why) when the text is not XML, not
// an RSS channel, too large, or when it has items but none with a usable version. The
// version and short version may sit in the item's own elements or on its enclosure; the
// elements win when both are present.
std::optional<Appcast> parseAppcast(std::string_view xml, std::string& error);

// The newest item strictly newer than `currentVersion`, if any.
const AppcastItem* newestItemAbove(const Appcast& appcast, std::string_view currentVersion);
// The newest item of all, if any.
const AppcastItem* newestItem(const Appcast& appcast);

}  // namespace lumeto
