// SPDX-License-Identifier: MIT
#include "system/update/appcast.h"

#include <pugixml.hpp>

#include <charconv>
#include <cstring>

#include "system/update/update_signature.h"
#include "system/update/version_order.h"

namespace lumeto {

namespace {

// Turns feed XML into a list of releases and picks the newest one. parseAppcast goes through the
// channel's items once: an item whose version cannot be ordered is counted and dropped, while one
// whose download is unusable stays in the list with the reason in its problem field, so that the
// caller decides whether it matters. Selection compares versions only and may return such an item.
// The pointers it returns point into the Appcast passed in, which must outlive them unchanged.
constexpr std::string_view kSpaces = " \t\r\n";

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(kSpaces);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(kSpaces);
    return std::string(text.substr(first, last - first + 1));
}

// The prefix bound to the feed namespace where `node` sits: the nearest xmlns declaration of
// that namespace on the node or an ancestor; "sparkle" when none is declared.
std::string feedPrefix(pugi::xml_node node) {
    // pugixml does not resolve namespaces: names are matched as plain text, prefix included. A
    // feed that declares xmlns:sp for the namespace therefore yields "sp", and its version is
    // looked up as "sp:version".
    for (; node; node = node.parent()) {
        for (const auto& attribute : node.attributes()) {
            const std::string_view name = attribute.name();
            if (name.rfind("xmlns:", 0) == 0 && attribute.value() == kAppcastNamespace) {
                return std::string(name.substr(6));
            }
        }
    }
    return "sparkle";
}

std::string childText(pugi::xml_node parent, const std::string& name) {
    // A missing child is a null handle whose text is "", so an absent element and a blank one give
    // the same result.
    return trimmed(parent.child(name.c_str()).text().get());
}

std::string attributeText(pugi::xml_node node, const std::string& name) {
    return trimmed(node.attribute(name.c_str()).value());
}

// A decimal byte count from 1 up to the archive limit.
std::optional<std::uint64_t> parseLength(const std::string& text) {
    std::uint64_t value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto [stop, status] = std::from_chars(begin, end, value);
    // from_chars takes no sign and no spaces and reports overflow in the status. Comparing the
    // stop position with the end refuses trailing text: "12kb" stops after the 2.
    if (text.empty() || status != std::errc{} || stop != end || value == 0) {
        return std::nullopt;
    }
    return value;
}

// Fills the item as it goes and returns the first problem met, or an empty string. Fields behind
// the failing check keep their defaults: without a length, the length stays 0 and the signature
// empty.
std::string enclosureProblem(pugi::xml_node enclosure, const std::string& prefix,
                             AppcastItem& item) {
    if (!enclosure) {
        return "The update has no download in the feed.";
    }
    item.archiveURL = attributeText(enclosure, "url");
    if (item.archiveURL.empty()) {
        return "The update's download has no address in the feed.";
    }
    const std::string lengthText = attributeText(enclosure, "length");
    if (lengthText.empty()) {
        return "The update's download has no length in the feed.";
    }
    const auto length = parseLength(lengthText);
    if (!length) {
        return "The update's download has an invalid length in the feed.";
    }
    // parseLength accepts larger numbers; the limit is applied here, with a message of its own.
    if (*length > kMaxArchiveBytes) {
        return "The update's download is larger than an update can be.";
    }
    item.length = *length;
    item.signature = attributeText(enclosure, prefix + ":edSignature");
    if (item.signature.empty()) {
        return "The update is not signed.";
    }
    // Only the form is checked, 64 bytes after decoding. Whether it matches the archive can be
    // told only once the archive is there.
    if (!parseUpdateSignature(item.signature)) {
        return "The update's signature in the feed is malformed.";
    }
    return {};
}

}  // namespace

std::optional<Appcast> parseAppcast(std::string_view xml, std::string& error) {
    if (xml.size() > kMaxAppcastBytes) {
        error = "The update feed is too large.";
        return std::nullopt;
    }
    pugi::xml_document document;
    // Default options: entities beyond the five predefined ones are never expanded.
    const auto parsed =
        document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto);
    if (!parsed) {
        error = std::string("The update feed is not valid XML (") + parsed.description() + ").";
        return std::nullopt;
    }
    const auto rss = document.document_element();
    const auto channel = rss.child("channel");
    if (std::strcmp(rss.name(), "rss") != 0 || !channel) {
        error = "The update feed is not an RSS channel.";
        return std::nullopt;
    }

    Appcast appcast;
    // Tells a channel without items, which is a valid empty result, from one whose items were all
    // skipped, which is an error.
    std::size_t seen = 0;
    for (const auto node : channel.children("item")) {
        ++seen;
        // Looked up for each item, since the declaration may sit on the item itself.
        const std::string prefix = feedPrefix(node);
        const auto enclosure = node.child("enclosure");
        AppcastItem item;
        item.title = childText(node, "title");
        item.version = childText(node, prefix + ":version");
        if (item.version.empty()) {
            // The enclosure may be a null handle here; its attributes then read as empty and the
            // item is skipped below.
            item.version = attributeText(enclosure, prefix + ":version");
        }
        item.shortVersion = childText(node, prefix + ":shortVersionString");
        if (item.shortVersion.empty()) {
            item.shortVersion = attributeText(enclosure, prefix + ":shortVersionString");
        }
        if (!isWellFormedVersion(item.version)) {
            ++appcast.skippedItems;
            continue;
        }
        item.releaseNotesURL = childText(node, prefix + ":releaseNotesLink");
        item.problem = enclosureProblem(enclosure, prefix, item);
        appcast.items.push_back(std::move(item));
    }
    if (seen > 0 && appcast.items.empty()) {
        error = "The update feed has no release with a valid version.";
        return std::nullopt;
    }
    return appcast;
}

}  // namespace lumeto
