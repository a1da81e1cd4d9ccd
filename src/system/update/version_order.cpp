// SPDX-License-Identifier: MIT
#include "system/update/version_order.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace lumeto {

namespace {

// Compares dotted version strings without building copies of them. partsOf trims a version and
// cuts it into views of the caller's text, and compareVersions walks two such lists in step until
// one pair of parts differs. isWellFormedVersion uses the same split, so both functions agree on
// what a part is.
constexpr std::string_view kSpaces = " \t\r\n";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(kSpaces);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(kSpaces);
    return text.substr(first, last - first + 1);
}

// Blank input gives no parts, while empty parts are kept: "1..2" gives "1", "" and "2", and "1."
// ends with an empty part. isWellFormedVersion relies on this to refuse them.
std::vector<std::string_view> partsOf(std::string_view version) {
    std::vector<std::string_view> parts;
    version = trimmed(version);
    if (version.empty()) {
        return parts;
    }
    std::size_t start = 0;
    while (true) {
        const auto dot = version.find('.', start);
        // Without a further dot the count is npos, which makes substr take the rest of the text.
        parts.push_back(version.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    return parts;
}

bool isNumber(std::string_view part) {
    return !part.empty() &&
           std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// string_view::compare promises only the sign of its result, so this reduces it to -1, 0 or 1.
int sign(int value) {
    return (value > 0) - (value < 0);
}

// Digits of any length: drop leading zeros, then the longer is larger, else compare text.
int compareNumbers(std::string_view a, std::string_view b) {
    // For a part of zeros the search returns npos; min turns that into the whole length, so "000"
    // and "0" both become empty and compare equal.
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    return sign(a.compare(b));
}

int compareParts(std::string_view a, std::string_view b) {
    const bool aNumber = isNumber(a);
    const bool bNumber = isNumber(b);
    if (aNumber && bNumber) {
        return compareNumbers(a, b);
    }
    // Exactly one side is a number here, and it is the older one. An empty part is not a number,
    // so it sorts as text.
    if (aNumber != bNumber) {
        return aNumber ? -1 : 1;
    }
    return sign(a.compare(b));
}

}  // namespace

int compareVersions(std::string_view a, std::string_view b) {
    const auto aParts = partsOf(a);
    const auto bParts = partsOf(b);
    const std::size_t count = std::max(aParts.size(), bParts.size());
    for (std::size_t i = 0; i < count; ++i) {
        // The padding "0" is a number, so "1" is older than "1.beta".
        const std::string_view left = i < aParts.size() ? aParts[i] : "0";
        const std::string_view right = i < bParts.size() ? bParts[i] : "0";
        if (const int order = compareParts(left, right); order != 0) {
            return order;
        }
    }
    return 0;
}

bool isWellFormedVersion(std::string_view version) {
    const auto parts = partsOf(version);
    return !parts.empty() && std::none_of(parts.begin(), parts.end(), [](std::string_view part) {
        return part.empty() || part.find_first_of(kSpaces) != std::string_view::npos;
    });
}

}  // namespace lumeto
