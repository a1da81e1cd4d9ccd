// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumeto {

// How large a property list may be before the reader refuses it. libplist parses and frees
// recursively, and in a binary list one object may be referenced many times and is parsed once
// per reference; both are checked here, on the bytes, before libplist sees them.
struct PlistLimits {
    std::size_t maxDepth = 32;         // arrays and dictionaries inside each other
    std::size_t maxValues = 1u << 20;  // values once every reference is expanded
};

// Whether the bytes, a binary ("bplist00") or XML property list, are within the limits, over
// one, or (binary only) too broken to walk; `problem` says which. Bytes that are neither kind
// are left to the parser to refuse.
struct PlistShape {
    enum class Verdict { fine, broken, overLimit } verdict = Verdict::fine;
    std::string problem;
};
PlistShape checkPlistShape(std::string_view bytes, const PlistLimits& limits);

}  // namespace lumeto
