// SPDX-License-Identifier: MIT
#include "base/plist_codec.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <limits>

#include "base/plist_shape.h"

namespace lumeto {

// Converts between property-list bytes, a libplist node tree and the store's own typed values.
// Reading runs one way: decodeSettings checks size and shape, lets libplist parse, then copies the
// tree into a PropertyDictionary and hands back both the copy and the tree. Writing does not start
// from that copy: setInDocument and removeFromDocument edit the tree one key at a time, and
// encodeSettings serialises the tree. A caller therefore has to apply each change to both.
// PlistNode owns a whole tree and frees it through this deleter.
void PlistNodeFree::operator()(void* node) const {
    plist_free(node);
}

namespace {

// libplist counts dates from 2001-01-01 UTC. The gap to 1970 is 11323 days of 86400 seconds, which
// makes 978307200.
constexpr double kSecondsFrom1970To2001 = 978307200.0;

// Declared ahead because dictionaries and values convert each other recursively.
plist_t toPlist(const PropertyValue& value);

plist_t toPlistDictionary(const PropertyDictionary& dictionary) {
    plist_t node = plist_new_dict();
    for (const auto& [key, item] : dictionary) {
        // The dictionary takes ownership of the new child node, so freeing the root frees it too.
        plist_dict_set_item(node, key.c_str(), toPlist(item));
    }
    return node;
}

plist_t toPlist(const PropertyValue& value) {
    if (const auto* b = value.as<bool>()) {
        return plist_new_bool(*b ? 1 : 0);
    }
    if (const auto* i = value.as<std::int64_t>()) {
        // libplist keeps integers as 64-bit patterns and writes them signed.
        return plist_new_uint(static_cast<std::uint64_t>(*i));
    }
    if (const auto* d = value.as<double>()) {
        return plist_new_real(*d);
    }
    if (const auto* text = value.as<std::string>()) {
        return plist_new_string(text->c_str());
    }
    if (const auto* data = value.as<ByteData>()) {
        // The length is passed explicitly, so zero bytes inside the data survive.
        return plist_new_data(reinterpret_cast<const char*>(data->data()), data->size());
    }
    if (const auto* array = value.as<PropertyArray>()) {
        plist_t node = plist_new_array();
        for (const auto& item : *array) {
            plist_array_append_item(node, toPlist(item));
        }
        return node;
    }
    // The last alternative is dereferenced without a test. A type added to PropertyValue needs its
    // own branch above, or this line would dereference null.
    return toPlistDictionary(*value.as<PropertyDictionary>());
}

std::optional<PropertyValue> fromPlist(plist_t node);

PropertyDictionary fromPlistDictionary(plist_t node) {
    PropertyDictionary dictionary;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(node, &iterator);
    if (iterator == nullptr) {
        return dictionary;
    }
    for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, iterator, &key, &item);
        // A null item is how libplist reports the end of the iteration.
        if (item == nullptr) {
            std::free(key);
            break;
        }
        if (key != nullptr) {
            // A value with no counterpart is missing only from the returned dictionary; the node
            // tree still holds it, so a later save keeps it.
            if (auto converted = fromPlist(item)) {
                dictionary.insert_or_assign(std::string(key), std::move(*converted));
            }
        }
        // The key is a copy allocated for the caller and has to be freed on each turn, unlike the
        // item, which still belongs to the tree.
        std::free(key);
    }
    std::free(iterator);
    return dictionary;
}

// Values our store has no type for are mapped to the nearest one: a date becomes its instant
// in seconds since 1970 (a double), a UID its number. Anything else is left out. The depth of
// the recursion is bounded by the shape check before parsing.
std::optional<PropertyValue> fromPlist(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return PropertyValue(b != 0);
        }
        case PLIST_UINT: {
            std::uint64_t bits = 0;
            plist_get_uint_val(node, &bits);
            // The bit pattern is reinterpreted as signed: 2^64 - 1 reads back as -1, the reverse
            // of the cast in toPlist.
            return PropertyValue(static_cast<std::int64_t>(bits));
        }
        case PLIST_REAL: {
            double d = 0.0;
            plist_get_real_val(node, &d);
            return PropertyValue(d);
        }
        case PLIST_STRING: {
            std::uint64_t length = 0;
            // The pointer is borrowed from the node. Copying by length rather than up to a
            // terminator keeps any NUL inside the string.
            const char* chars = plist_get_string_ptr(node, &length);
            return PropertyValue(chars == nullptr ? std::string() : std::string(chars, length));
        }
        case PLIST_DATA: {
            std::uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            const auto* first = reinterpret_cast<const std::uint8_t*>(bytes);
            return PropertyValue(bytes == nullptr ? ByteData() : ByteData(first, first + length));
        }
        case PLIST_ARRAY: {
            // Iterated: indexed access walks the list from its head each time.
            PropertyArray array;
            plist_array_iter iterator = nullptr;
            plist_array_new_iter(node, &iterator);
            for (plist_t item = nullptr; iterator != nullptr;) {
                plist_array_next_item(node, iterator, &item);
                if (item == nullptr) {
                    break;
                }
                // An element that cannot be converted is dropped, so those after it move down one
                // index.
                if (auto converted = fromPlist(item)) {
                    array.push_back(std::move(*converted));
                }
            }
            std::free(iterator);
            return PropertyValue(std::move(array));
        }
        case PLIST_DICT:
            return PropertyValue(fromPlistDictionary(node));
        case PLIST_DATE: {
            std::int32_t seconds = 0;
            std::int32_t microseconds = 0;
            plist_get_date_val(node, &seconds, &microseconds);
            // For example, 10 seconds and 500000 microseconds become 10 + 0.5 + 978307200 =
            // 978307210.5.
            return PropertyValue(static_cast<double>(seconds) +
                                 static_cast<double>(microseconds) / 1e6 + kSecondsFrom1970To2001);
        }
        case PLIST_UID: {
            std::uint64_t uid = 0;
            plist_get_uid_val(node, &uid);
            return PropertyValue(static_cast<std::int64_t>(uid));
        }
        case PLIST_KEY:
        case PLIST_NONE:
            break;
    }
    return std::nullopt;
}

}  // namespace

DecodeResult decodeSettings(std::string_view bytes) {
    DecodeResult result;
    if (bytes.empty()) {
        return result;
    }
    // This limit also keeps the later cast to a 32-bit length lossless.
    if (bytes.size() > kMaxSettingsFileBytes) {
        result.problem = "it is larger than " + std::to_string(kMaxSettingsFileBytes) + " bytes";
        return result;
    }
    // Has to come before plist_from_memory, since libplist and the recursive conversion should
    // only meet input that passed these checks.
    if (const auto shape = checkPlistShape(bytes, PlistLimits{});
        shape.verdict != PlistShape::Verdict::fine) {
        // Only limits are explained to the user; the text reads on from "it is", as in "it is a
        // property list nested more than ...". Broken input leaves the problem empty.
        if (shape.verdict == PlistShape::Verdict::overLimit) {
            result.problem = "it is " + shape.problem;
        }
        return result;
    }
    plist_t parsed = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &parsed);
    // Owns the tree from here on, so the early return below frees it. A failed parse leaves the
    // pointer null, which the dictionary test refuses.
    PlistNode root(parsed);
    if (!PLIST_IS_DICT(root.get())) {
        return result;
    }
    DecodedSettings settings;
    settings.values = fromPlistDictionary(root.get());
    // Ownership moves out of root here, so the values have to be read from it first.
    settings.document = PlistNode(root.release());
    result.settings = std::move(settings);
    return result;
}

PlistNode emptySettingsDocument() {
    return PlistNode(plist_new_dict());
}

// Replaces the node of an existing key or adds a new one; the other keys' nodes are not touched.
void setInDocument(PlistNode& document, const std::string& key, const PropertyValue& value) {
    plist_dict_set_item(document.get(), key.c_str(), toPlist(value));
}

void removeFromDocument(PlistNode& document, const std::string& key) {
    if (plist_dict_get_item(document.get(), key.c_str()) != nullptr) {
        plist_dict_remove_item(document.get(), key.c_str());
    }
}

std::optional<std::string> encodeSettings(const PlistNode& document) {
    char* bytes = nullptr;
    std::uint32_t length = 0;
    // On failure the buffer stays null, which is what the next test relies on instead of a status
    // code.
    plist_to_bin(document.get(), &bytes, &length);
    if (bytes == nullptr) {
        return std::nullopt;
    }
    std::string encoded(bytes, length);
    // The buffer is libplist's and goes back through its own function, once the bytes have been
    // copied.
    plist_to_bin_free(bytes);
    // libplist writes some documents it (or our checks) cannot read back, from text that is
    // not valid UTF-8, which its XML reader lets in: such bytes must never replace a readable
    // file.
    if (!decodeSettings(encoded).settings) {
        return std::nullopt;
    }
    return encoded;
}

}  // namespace lumeto
