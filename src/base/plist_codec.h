#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/property_value.h"

namespace lumeto {

struct PlistNodeFree {
    void operator()(void* node) const;
};
// A libplist node and everything under it.
using PlistNode = std::unique_ptr<void, PlistNodeFree>;

// A settings file is refused unread above this size.
constexpr std::size_t kMaxSettingsFileBytes = std::size_t{16} << 20;

// What a settings file holds: each key's value as the store types it and, beside it, the
// node exactly as read, so that keys nobody sets are written back as they were (dates,
// UIDs, unsigned integers above 2^63 and strings with NUL have no exact PropertyValue).
struct DecodedSettings {
    PropertyDictionary values;
    std::map<std::string, PlistNode, std::less<>> nodes;
};

// The settings in `bytes` (binary or XML), or nothing: when the bytes are over a limit (too
// large, too deep, too many values) `problem` says which; bytes that are no property list with a
// dictionary at their root leave it empty.
struct DecodeResult {
    std::optional<DecodedSettings> settings;
    std::string problem;
};
DecodeResult decodeSettings(std::string_view bytes);

// The binary property list of `values`; for a key in `kept`, that node is written instead.
// Nothing when libplist cannot encode them.
std::optional<std::string> encodeSettings(
    const PropertyDictionary& values, const std::map<std::string, PlistNode, std::less<>>& kept);

}  // namespace lumeto
