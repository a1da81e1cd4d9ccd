// SPDX-License-Identifier: MIT
#include "system/update/archive_file_name.h"

#include <cstddef>

namespace lumeto {

namespace {

constexpr std::size_t kMaxFileName = 128;

bool isPlainCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-' || c == '+';
}

std::string sanitized(std::string_view text) {
    std::string name;
    for (const char c : text) {
        if (name.size() == kMaxFileName) {
            break;
        }
        // Dots are dropped only while the name is still empty: "..a.b" becomes "a.b", and ".."
        // becomes empty, which leads to the fallback name.
        if (name.empty() && c == '.') {
            continue;
        }
        name += isPlainCharacter(c) ? c : '_';
    }
    return name;
}

}  // namespace

std::string archiveFileName(std::string_view archiveURL, std::string_view version) {
    std::string_view path = archiveURL;
    if (const auto scheme = path.find("://"); scheme != std::string_view::npos) {
        path.remove_prefix(scheme + 3);
        const auto slash = path.find('/');
        // With no slash after the host the path is empty, so a host is never taken for a file
        // name.
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash);
    }
    // Cut before the last slash is sought, as a query may hold slashes: "/a.zip?x=/b" gives
    // "a.zip".
    path = path.substr(0, path.find_first_of("?#"));
    const auto lastSlash = path.rfind('/');
    const auto segment = lastSlash == std::string_view::npos ? path : path.substr(lastSlash + 1);
    std::string name = sanitized(segment);
    // True for an empty name as well as for one of underscores only.
    if (name.find_first_not_of('_') == std::string::npos) {
        name = sanitized("Lumeto-" + std::string(version) + ".update");
    }
    return name;
}

std::string folderURLOf(std::string_view path) {
    const auto lastSlash = path.rfind('/');
    std::string_view folder = lastSlash == std::string_view::npos ? std::string_view{"."}
                              : lastSlash == 0                    ? std::string_view{"/"}
                                                                  : path.substr(0, lastSlash);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : folder) {
        if (isPlainCharacter(c) || c == '/' || c == '~') {
            url += c;
        } else {
            // Where char is signed, bytes from 0x80 up would be negative and index outside kHex. A
            // space, 0x20, becomes "%20".
            const auto byte = static_cast<unsigned char>(c);
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 0x0f];
        }
    }
    return url;
}

}  // namespace lumeto
