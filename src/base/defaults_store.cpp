// SPDX-License-Identifier: MIT
#include "base/defaults_store.h"

#include <cstdlib>

namespace lumeto {

namespace {

// Typed readings of stored settings: each reader fetches the value once through the virtual
// value(), then tries the stored types in turn, ending in false, 0 or nothing when none fits. The
// bool and double readers share this strict text-to-number parser.
std::optional<double> numberFromText(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    // The number must span the whole text: "12" gives 12, while "12abc" gives nothing.
    if (end != text.c_str() + text.size()) {
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

bool DefaultsStore::boolValue(std::string_view key) const {
    const auto stored = value(key);
    if (!stored) {
        return false;
    }
    if (const auto* b = stored->as<bool>()) {
        return *b;
    }
    if (const auto* i = stored->as<std::int64_t>()) {
        return *i != 0;
    }
    if (const auto* d = stored->as<double>()) {
        return *d != 0.0;
    }
    if (const auto* text = stored->as<std::string>()) {
        // Matching is exact, so "Yes" goes on to the number parser, fails there and reads false.
        if (*text == "YES" || *text == "yes" || *text == "true" || *text == "TRUE") {
            return true;
        }
        const auto number = numberFromText(*text);
        return number && *number != 0.0;
    }
    return false;
}

double DefaultsStore::doubleValue(std::string_view key) const {
    const auto stored = value(key);
    if (!stored) {
        return 0.0;
    }
    if (const auto* d = stored->as<double>()) {
        return *d;
    }
    if (const auto* i = stored->as<std::int64_t>()) {
        // Integers beyond 2^53 in magnitude may be rounded.
        return static_cast<double>(*i);
    }
    if (const auto* b = stored->as<bool>()) {
        return *b ? 1.0 : 0.0;
    }
    if (const auto* text = stored->as<std::string>()) {
        // Words have no numeric reading: "YES" gives 0 here, though boolValue reads it as true.
        return numberFromText(*text).value_or(0.0);
    }
    return 0.0;
}

std::optional<ByteData> DefaultsStore::dataValue(std::string_view key) const {
    const auto stored = value(key);
    if (!stored) {
        return std::nullopt;
    }
    if (const auto* data = stored->as<ByteData>()) {
        return *data;
    }
    return std::nullopt;
}

}  // namespace lumeto
