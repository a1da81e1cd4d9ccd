// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "base/defaults_store.h"

namespace lumeto::testing {

// An in-memory defaults store that remembers which keys were written, in order.
class MemoryDefaultsStore final : public DefaultsStore {
  public:
    // An absent key yields nullopt; reading is not recorded in writes.
    std::optional<PropertyValue> value(std::string_view key) const override {
        auto found = values.find(std::string(key));
        if (found == values.end()) {
            return std::nullopt;
        }
        return found->second;
    }
    void setValue(std::string_view key, PropertyValue v) override {
        // Logged even when the value is unchanged: setting one key twice leaves two entries here
        // but one in values.
        writes.emplace_back(key);
        values[std::string(key)] = std::move(v);
    }
    void removeValue(std::string_view key) override {
        // A removal counts as a write, even of a key that was never stored.
        writes.emplace_back(key);
        values.erase(std::string(key));
    }

    PropertyDictionary values;
    std::vector<std::string> writes;
};

}  // namespace lumeto::testing
