// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the settings-file reader, and what it accepts back through the
// writer: nothing may crash or run away, and what the writer does not refuse must read back as
// settings.
// (Byte-for-byte sameness is not asked: libplist re-encodes text that is not valid UTF-8.)
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/plist_codec.h"
#include "fuzz_require.h"

using lumeto::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto decoded = lumeto::decodeSettings(bytes);
    if (!decoded.settings) {
        return 0;
    }
    lumeto::setInDocument(decoded.settings->document, "fuzzed", lumeto::PropertyValue(true));
    const auto encoded = lumeto::encodeSettings(decoded.settings->document);
    if (!encoded) {
        return 0;  // refused: it would not read back
    }
    const auto again = lumeto::decodeSettings(*encoded);
    require(again.settings.has_value());
    return 0;
}
