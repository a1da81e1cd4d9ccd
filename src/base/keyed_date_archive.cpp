// SPDX-License-Identifier: MIT
#include "base/keyed_date_archive.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string_view>

namespace lumeto {

namespace {

// NS.time counts from 2001-01-01 00:00:00 UTC; Date counts from 1970-01-01 00:00:00 UTC.
//
// Converting by plain subtraction and addition keeps the instant bit for bit for every date
// from 1985-07-02 (half the offset) on: in that range the subtraction is exact, so adding the
// offset back restores the original double. Whole seconds come back exactly at any date.
// Only earlier instants with a fraction of a second can move, by at most half a unit in the
// last place of NS.time (under 0.12 microseconds for dates after 1970); the archive holds one
// double, so no other choice of NS.time can do better there.
constexpr double kSecondsFrom1970To2001 = 978307200.0;
constexpr std::uint64_t kArchiveVersion = 100000;

struct PlistFree {
    void operator()(void* node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

Plist parse(const ByteData& data) {
    if (data.empty() || data.size() > std::numeric_limits<std::uint32_t>::max()) {
        return nullptr;
    }
    plist_t root = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(data.data()),
                      static_cast<std::uint32_t>(data.size()), &root);
    return Plist(root);
}

bool isText(plist_t node, std::string_view text) {
    if (!PLIST_IS_STRING(node)) {
        return false;
    }
    std::uint64_t length = 0;
    const char* chars = plist_get_string_ptr(node, &length);
    return chars != nullptr && std::string_view(chars, length) == text;
}

// A UID, in binary form, or as the {"CF$UID": n} dictionary that XML archives use.
std::optional<std::uint64_t> uidOf(plist_t node) {
    std::uint64_t value = 0;
    if (PLIST_IS_UID(node)) {
        plist_get_uid_val(node, &value);
        return value;
    }
    if (PLIST_IS_DICT(node) && plist_dict_get_size(node) == 1) {
        plist_t number = plist_dict_get_item(node, "CF$UID");
        if (PLIST_IS_UINT(number)) {
            plist_get_uint_val(number, &value);
            return value;
        }
    }
    return std::nullopt;
}

// The dictionary in $objects that a UID refers to.
plist_t objectFor(plist_t objects, plist_t reference) {
    const auto uid = uidOf(reference);
    if (!uid || *uid >= plist_array_get_size(objects)) {
        return nullptr;
    }
    plist_t object = plist_array_get_item(objects, static_cast<std::uint32_t>(*uid));
    return PLIST_IS_DICT(object) ? object : nullptr;
}

std::optional<double> numberOf(plist_t node) {
    if (PLIST_IS_REAL(node)) {
        double value = 0.0;
        plist_get_real_val(node, &value);
        return value;
    }
    if (PLIST_IS_UINT(node)) {
        std::uint64_t bits = 0;
        plist_get_uint_val(node, &bits);
        // Integers are kept as 64-bit two's complement; negative ones read back signed.
        return static_cast<double>(static_cast<std::int64_t>(bits));
    }
    return std::nullopt;
}

}  // namespace

ByteData archiveDate(Date date) {
    Plist root(plist_new_dict());
    plist_dict_set_item(root.get(), "$version", plist_new_uint(kArchiveVersion));
    plist_dict_set_item(root.get(), "$archiver", plist_new_string("NSKeyedArchiver"));

    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "root", plist_new_uid(1));
    plist_dict_set_item(root.get(), "$top", top);

    plist_t dateObject = plist_new_dict();
    plist_dict_set_item(dateObject, "NS.time",
                        plist_new_real(date.secondsSince1970 - kSecondsFrom1970To2001));
    plist_dict_set_item(dateObject, "$class", plist_new_uid(2));

    plist_t classes = plist_new_array();
    plist_array_append_item(classes, plist_new_string("NSDate"));
    plist_array_append_item(classes, plist_new_string("NSObject"));
    plist_t dateClass = plist_new_dict();
    plist_dict_set_item(dateClass, "$classname", plist_new_string("NSDate"));
    plist_dict_set_item(dateClass, "$classes", classes);

    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));
    plist_array_append_item(objects, dateObject);
    plist_array_append_item(objects, dateClass);
    plist_dict_set_item(root.get(), "$objects", objects);

    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root.get(), &bytes, &length);
    if (bytes == nullptr) {
        return {};
    }
    const auto* first = reinterpret_cast<const std::uint8_t*>(bytes);
    ByteData archive(first, first + length);
    plist_to_bin_free(bytes);
    return archive;
}

std::optional<Date> unarchiveDate(const ByteData& data) {
    const Plist root = parse(data);
    if (!PLIST_IS_DICT(root.get()) ||
        !isText(plist_dict_get_item(root.get(), "$archiver"), "NSKeyedArchiver")) {
        return std::nullopt;
    }
    plist_t top = plist_dict_get_item(root.get(), "$top");
    plist_t objects = plist_dict_get_item(root.get(), "$objects");
    if (!PLIST_IS_DICT(top) || !PLIST_IS_ARRAY(objects)) {
        return std::nullopt;
    }
    plist_t dateObject = objectFor(objects, plist_dict_get_item(top, "root"));
    if (dateObject == nullptr) {
        return std::nullopt;
    }
    plist_t dateClass = objectFor(objects, plist_dict_get_item(dateObject, "$class"));
    if (dateClass == nullptr) {
        return std::nullopt;
    }
    plist_t className = plist_dict_get_item(dateClass, "$classname");
    if (!isText(className, "NSDate") && !isText(className, "__NSDate")) {
        return std::nullopt;
    }
    const auto time = numberOf(plist_dict_get_item(dateObject, "NS.time"));
    // A date that is not a number (NaN or infinite) is no instant at all.
    if (!time || !std::isfinite(*time)) {
        return std::nullopt;
    }
    return Date::fromUnix(*time + kSecondsFrom1970To2001);
}

}  // namespace lumeto
