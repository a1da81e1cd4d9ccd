// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace lumeto {

// Holds one value of a recursive tree: a flag, a number, a string, bytes, or an array or
// dictionary of further values. The struct is declared ahead of its containers because they name
// it as their element while it stores them in turn. Implicit constructors pick the alternative,
// and as<T>() reads it back.
struct PropertyValue;
using PropertyArray = std::vector<PropertyValue>;
using PropertyDictionary = std::map<std::string, PropertyValue>;
using ByteData = std::vector<std::uint8_t>;

// One property-list value: what the defaults store keeps under a key.
struct PropertyValue {
    std::variant<bool, std::int64_t, double, std::string, ByteData, PropertyArray,
                 PropertyDictionary>
        storage;

    PropertyValue() : storage(false) {}
    PropertyValue(bool v) : storage(v) {}                           // NOLINT
    PropertyValue(std::int64_t v) : storage(v) {}                   // NOLINT
    // Without this overload a plain int would be ambiguous between the bool, int64 and double
    // constructors.
    PropertyValue(int v) : storage(std::int64_t{v}) {}              // NOLINT
    PropertyValue(double v) : storage(v) {}                         // NOLINT
    PropertyValue(std::string v) : storage(std::move(v)) {}         // NOLINT
    // Without this overload a string literal would become a bool, since the built-in pointer
    // conversion beats the one to std::string. `v` must not be null.
    PropertyValue(const char* v) : storage(std::string(v)) {}       // NOLINT
    PropertyValue(ByteData v) : storage(std::move(v)) {}            // NOLINT
    PropertyValue(PropertyArray v) : storage(std::move(v)) {}       // NOLINT
    PropertyValue(PropertyDictionary v) : storage(std::move(v)) {}  // NOLINT

    // Null unless exactly T is stored; nothing is converted, so as<double>() on a stored integer 5
    // gives null.
    template <typename T>
    const T* as() const {
        return std::get_if<T>(&storage);
    }
    bool operator==(const PropertyValue& other) const { return storage == other.storage; }
};

}  // namespace lumeto
