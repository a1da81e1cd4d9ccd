// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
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
// document as read. Saves change only the keys that were set or removed in the document, so
// keys nobody sets are written back exactly as they were (dates, UIDs, unsigned integers above
// 2^63 and strings with NUL have no exact PropertyValue).
struct DecodedSettings {
    PropertyDictionary values;
    PlistNode document;
};

// The settings in `bytes` (binary or XML), or nothing: when the bytes are over a limit (too
// large, too deep, too many values) `problem` says which; bytes that are no property list with a
// dictionary at their root leave it empty.
struct DecodeResult {
    std::optional<DecodedSettings> settings;
    std::string problem;
};
DecodeResult decodeSettings(std::string_view bytes);

// An empty document.
PlistNode emptySettingsDocument();
void setInDocument(PlistNode& document, const std::string& key, const PropertyValue& value);
void removeFromDocument(PlistNode& document, const std::string& key);

// The document as a binary property list, or nothing when libplist cannot encode it or could
// not read back what it encoded.
std::optional<std::string> encodeSettings(const PlistNode& document);

}  // namespace lumeto
