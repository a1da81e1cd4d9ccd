// SPDX-License-Identifier: MIT
#include "system/update/update_url_policy.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace lumeto {

namespace {

// Decides from the text of a URL alone whether it may be used; no name is resolved.
// isAllowedUpdateURL checks the characters, then the scheme, then cuts out the authority and has
// parseAuthority split it into host and port. HTTPS passes with any host that gets through this,
// HTTP only when isLoopbackHost agrees. Letters are compared by ASCII ranges, so the locale has no
// influence. The pieces are views into the URL and last no longer than it does.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHexDigit(char c) {
    return isDigit(c) || (lower(c) >= 'a' && lower(c) <= 'f');
}
bool isAlpha(char c) {
    return lower(c) >= 'a' && lower(c) <= 'z';
}

// Keeps empty parts, so callers can refuse them: "127..1" gives "127", "" and "1". Text without a
// separator comes back as one part, even when empty.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) {
            return parts;
        }
        start = at + 1;
    }
}

// Four decimal octets, each 0-255, the first 127.
bool isLoopbackIPv4(std::string_view host) {
    const auto octets = split(host, '.');
    if (octets.size() != 4) {
        return false;
    }
    for (const auto octet : octets) {
        // Three digits at most keep the value below 1000, so the sum cannot overflow before the
        // range check.
        if (octet.empty() || octet.size() > 3 ||
            !std::all_of(octet.begin(), octet.end(), isDigit)) {
            return false;
        }
        int value = 0;
        for (const char c : octet) {
            value = value * 10 + (c - '0');
        }
        if (value > 255) {
            return false;
        }
    }
    return octets[0] == "127";
}

// The groups of an IPv6 address written without "::", or nothing when one is malformed.
bool readGroups(std::string_view text, std::vector<unsigned>& groups) {
    // No text means no groups, which is valid beside "::": in "::1" the part before the gap is
    // empty.
    if (text.empty()) {
        return true;
    }
    for (const auto group : split(text, ':')) {
        // Four hex digits at most, so a group never exceeds 0xffff.
        if (group.empty() || group.size() > 4 ||
            !std::all_of(group.begin(), group.end(), isHexDigit)) {
            return false;
        }
        unsigned value = 0;
        for (const char c : group) {
            value = value * 16 + static_cast<unsigned>(isDigit(c) ? c - '0' : lower(c) - 'a' + 10);
        }
        groups.push_back(value);
    }
    return true;
}

// "::1" in any of its spellings ("0:0:0:0:0:0:0:1", "0::1", ...).
bool isLoopbackIPv6(std::string_view host) {
    const auto gap = host.find("::");
    std::vector<unsigned> head;
    std::vector<unsigned> tail;
    if (gap == std::string_view::npos) {
        if (!readGroups(host, head) || head.size() != 8) {
            return false;
        }
    } else {
        // The search for a second gap starts one character on, not two, so that ":::" is refused
        // too. At most seven written groups are allowed, since "::" has to stand for at least one.
        if (host.find("::", gap + 1) != std::string_view::npos ||
            !readGroups(host.substr(0, gap), head) || !readGroups(host.substr(gap + 2), tail) ||
            head.size() + tail.size() > 7) {
            return false;
        }
        // Fills the gap with zeros up to eight groups: "0::1" has head {0} and tail {1}, so head
        // grows to seven zeros and then takes the 1.
        head.resize(8 - tail.size(), 0);
        head.insert(head.end(), tail.begin(), tail.end());
    }
    return std::all_of(head.begin(), head.end() - 1, [](unsigned g) { return g == 0; }) &&
           head.back() == 1;
}

bool isHostCharacter(char c) {
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.';
}

bool isBracketedAddressCharacter(char c) {
    return isHexDigit(c) || c == ':' || c == '.';
}

// The host is a view into the text given to parseAuthority and must not outlive it.
struct Authority {
    std::string_view host;  // without brackets
    bool bracketed = false;
};

// Splits "host[:port]" or "[v6][:port]". Refuses user information, empty hosts, odd
// characters and ports outside 1-65535, so that no two URL parsers can read a different host.
bool parseAuthority(std::string_view authority, Authority& out) {
    std::string_view rest;
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        out.host = authority.substr(1, close - 1);
        out.bracketed = true;
        if (out.host.empty() ||
            !std::all_of(out.host.begin(), out.host.end(), isBracketedAddressCharacter)) {
            return false;
        }
        rest = authority.substr(close + 1);
    } else {
        const auto colon = authority.find(':');
        out.host = authority.substr(0, colon);
        // The colon stays in the rest, so both host forms share the port check below:
        // "localhost:8080" leaves ":8080".
        rest = colon == std::string_view::npos ? std::string_view{} : authority.substr(colon);
        if (out.host.empty() || !std::all_of(out.host.begin(), out.host.end(), isHostCharacter)) {
            return false;
        }
    }
    if (rest.empty()) {
        return true;
    }
    if (rest.front() != ':') {
        return false;
    }
    const auto port = rest.substr(1);
    // A colon without digits is refused. Five digits at most keep the value below 100000, so only
    // the range remains to be checked.
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), isDigit)) {
        return false;
    }
    long value = 0;
    for (const char c : port) {
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

bool isLoopbackHost(const Authority& authority) {
    if (authority.bracketed) {
        return isLoopbackIPv6(authority.host);
    }
    std::string_view host = authority.host;
    // One trailing dot marks a fully qualified name, so "localhost." counts as "localhost"; with
    // two dots one remains and the host is not loopback.
    if (!host.empty() && host.back() == '.') {
        host.remove_suffix(1);
    }
    return equalsIgnoringCase(host, "localhost") || isLoopbackIPv4(host);
}

}  // namespace

bool isAllowedUpdateURL(const std::string& url) {
    // Printable ASCII only: no spaces, control characters or backslashes anywhere.
    if (!std::all_of(url.begin(), url.end(),
                     [](char c) { return c > ' ' && c < 0x7f && c != '\\'; })) {
        return false;
    }
    const auto schemeEnd = url.find("://");
    // An empty URL passes the character test, as there is no character to fail it, and is refused
    // here.
    if (schemeEnd == std::string::npos) {
        return false;
    }
    const std::string_view view(url);
    const auto scheme = view.substr(0, schemeEnd);
    const bool https = equalsIgnoringCase(scheme, "https");
    const bool http = equalsIgnoringCase(scheme, "http");
    if (!https && !http) {
        return false;
    }
    const auto afterScheme = view.substr(schemeEnd + 3);
    // The authority ends at the first '/', '?' or '#', or with the URL. An '@' further on, in a
    // path or query, is therefore no reason to refuse.
    const auto authorityEnd = afterScheme.find_first_of("/?#");
    const auto authorityText = afterScheme.substr(0, authorityEnd);
    if (authorityText.find('@') != std::string_view::npos) {
        return false;
    }
    Authority authority;
    if (!parseAuthority(authorityText, authority)) {
        return false;
    }
    return https || isLoopbackHost(authority);
}

}  // namespace lumeto
