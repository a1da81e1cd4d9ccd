// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

struct sd_bus_message;

namespace lumeto::cli {

struct BusValue;
// A dictionary of the bus (a{sv}) as the commands read it.
using BusMap = std::map<std::string, BusValue>;

// One value of such a dictionary: the kinds the front door's properties and statistics use.
// A value of any other kind is kept as empty.
struct BusValue {
    std::variant<std::monostate, bool, long long, double, std::string, std::vector<BusMap>> value;

    // The value as the commands use it; a value of another kind reads as false, 0 or "".
    bool toBool() const;
    double toDouble() const;  // integers too
    long long toInteger() const;
    std::string toText() const;
    // A list of dictionaries (aa{sv}); empty for anything else.
    std::vector<BusMap> toMaps() const;
};

// The value under `key`; an empty one when there is none.
const BusValue& valueOf(const BusMap& map, const char* key);

// Reads an a{sv} at the message's read position: 1 when one was read, 0 when there is none left
// (the end of an enclosing array), a negative errno when the message holds something else there.
int readBusMap(sd_bus_message* message, BusMap& into);

}  // namespace lumeto::cli
