// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/export.h"
#include "base/property_value.h"

namespace lumeto {

// The user's settings: typed values under text keys, as a property list. Main thread only.
class LUMETO_EXPORT DefaultsStore {
  public:
    virtual ~DefaultsStore() = default;

    virtual std::optional<PropertyValue> value(std::string_view key) const = 0;
    virtual void setValue(std::string_view key, PropertyValue value) = 0;
    virtual void removeValue(std::string_view key) = 0;

    // Conveniences with the usual readings of absent or other-typed values.
    bool hasValue(std::string_view key) const { return value(key).has_value(); }
    // Absent reads false; numbers read true when non-zero; texts "YES"/"true"/non-zero numbers.
    bool boolValue(std::string_view key) const;
    // Absent or unreadable reads 0.
    double doubleValue(std::string_view key) const;
    // The data under the key, if the value is data.
    std::optional<ByteData> dataValue(std::string_view key) const;
    void setBool(std::string_view key, bool v) { setValue(key, PropertyValue(v)); }
    void setDouble(std::string_view key, double v) { setValue(key, PropertyValue(v)); }
};

}  // namespace lumeto
