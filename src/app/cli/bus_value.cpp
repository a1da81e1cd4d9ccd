// SPDX-License-Identifier: MIT
#include "app/cli/bus_value.h"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstring>

namespace lumeto::cli {

bool BusValue::toBool() const {
    const bool* flag = std::get_if<bool>(&value);
    return flag != nullptr && *flag;
}

double BusValue::toDouble() const {
    if (const double* number = std::get_if<double>(&value)) {
        return *number;
    }
    if (const long long* whole = std::get_if<long long>(&value)) {
        return static_cast<double>(*whole);
    }
    return 0.0;
}

long long BusValue::toInteger() const {
    if (const long long* whole = std::get_if<long long>(&value)) {
        return *whole;
    }
    if (const double* number = std::get_if<double>(&value)) {
        return static_cast<long long>(*number);
    }
    return 0;
}

std::string BusValue::toText() const {
    const std::string* text = std::get_if<std::string>(&value);
    return text == nullptr ? std::string() : *text;
}

std::vector<BusMap> BusValue::toMaps() const {
    const auto* maps = std::get_if<std::vector<BusMap>>(&value);
    return maps == nullptr ? std::vector<BusMap>() : *maps;
}

const BusValue& valueOf(const BusMap& map, const char* key) {
    static const BusValue none;
    const auto found = map.find(key);
    return found == map.end() ? none : found->second;
}

namespace {

// Reads one basic value of type `type` into `into`.
template <typename Wire, typename Kept>
int readBasic(sd_bus_message* message, char type, BusValue& into) {
    Wire wire{};
    const int read = sd_bus_message_read_basic(message, type, &wire);
    if (read < 0) {
        return read;
    }
    into.value = static_cast<Kept>(wire);
    return 0;
}

// Reads the variant at the read position; a kind the commands do not use is skipped.
int readVariant(sd_bus_message* message, BusValue& into) {
    char type = 0;
    const char* contents = nullptr;
    int result = sd_bus_message_peek_type(message, &type, &contents);
    if (result < 0) {
        return result;
    }
    if (type != SD_BUS_TYPE_VARIANT || contents == nullptr) {
        return -EBADMSG;
    }
    result = sd_bus_message_enter_container(message, SD_BUS_TYPE_VARIANT, contents);
    if (result < 0) {
        return result;
    }
    if (std::strcmp(contents, "b") == 0) {
        int flag = 0;
        result = sd_bus_message_read_basic(message, 'b', &flag);
        into.value = flag != 0;
    } else if (std::strcmp(contents, "s") == 0) {
        const char* text = nullptr;
        result = sd_bus_message_read_basic(message, 's', &text);
        into.value = std::string(text == nullptr ? "" : text);
    } else if (std::strcmp(contents, "d") == 0) {
        result = readBasic<double, double>(message, 'd', into);
    } else if (std::strcmp(contents, "x") == 0) {
        result = readBasic<int64_t, long long>(message, 'x', into);
    } else if (std::strcmp(contents, "t") == 0) {
        result = readBasic<uint64_t, long long>(message, 't', into);
    } else if (std::strcmp(contents, "i") == 0) {
        result = readBasic<int32_t, long long>(message, 'i', into);
    } else if (std::strcmp(contents, "u") == 0) {
        result = readBasic<uint32_t, long long>(message, 'u', into);
    } else if (std::strcmp(contents, "aa{sv}") == 0) {
        std::vector<BusMap> maps;
        result = sd_bus_message_enter_container(message, SD_BUS_TYPE_ARRAY, "a{sv}");
        while (result >= 0) {
            BusMap map;
            result = readBusMap(message, map);
            if (result <= 0) {
                break;
            }
            maps.push_back(std::move(map));
        }
        if (result >= 0) {
            result = sd_bus_message_exit_container(message);
            into.value = std::move(maps);
        }
    } else {
        result = sd_bus_message_skip(message, contents);
    }
    if (result < 0) {
        return result;
    }
    return sd_bus_message_exit_container(message);
}

}  // namespace

// Returns 1 when a dictionary was read, 0 at the end of an enclosing array.
int readBusMap(sd_bus_message* message, BusMap& into) {
    int result = sd_bus_message_enter_container(message, SD_BUS_TYPE_ARRAY, "{sv}");
    if (result <= 0) {
        return result == 0 ? 0 : result;
    }
    for (;;) {
        result = sd_bus_message_enter_container(message, SD_BUS_TYPE_DICT_ENTRY, "sv");
        if (result < 0) {
            return result;
        }
        if (result == 0) {
            break;
        }
        const char* key = nullptr;
        result = sd_bus_message_read_basic(message, 's', &key);
        if (result < 0) {
            return result;
        }
        BusValue value;
        result = readVariant(message, value);
        if (result < 0) {
            return result;
        }
        into[key == nullptr ? std::string() : std::string(key)] = std::move(value);
        result = sd_bus_message_exit_container(message);
        if (result < 0) {
            return result;
        }
    }
    result = sd_bus_message_exit_container(message);
    return result < 0 ? result : 1;
}

}  // namespace lumeto::cli
