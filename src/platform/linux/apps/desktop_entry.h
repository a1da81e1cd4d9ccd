// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumeto::linux_platform {

// The [Desktop Entry] group of a .desktop file. Values are kept as written (after trimming the
// blanks around '='); the accessors apply the string escapes.
struct DesktopEntry {
    // Raw values by key; localised keys ("Name[de]") are kept under their full name.
    std::map<std::string, std::string> values;

    // The value with \s \n \t \r \\ decoded; empty when the key is absent.
    std::optional<std::string> string(const std::string& key) const;
    // True only for the value "true", false only for "false"; empty otherwise.
    std::optional<bool> boolean(const std::string& key) const;
};

// Parses a .desktop file's text. Empty when the text is not a well-formed key file (a line
// that is neither a comment, a group header nor "key=value"; a key before the first group)
// or when it has no [Desktop Entry] group. Within a group a repeated key keeps its last value.
std::optional<DesktopEntry> parseDesktopEntry(std::string_view text);

// Desktop entries are a few kilobytes; a larger file is not read.
inline constexpr std::size_t kMaxDesktopEntryBytes = std::size_t{1} << 20;

// Reads and parses the file; empty when it cannot be read, is not a regular file, is larger
// than kMaxDesktopEntryBytes, or is not a desktop entry. A file unchanged since it was last read
// (same device, inode, size and modification time) is not read again. Safe from any thread.
std::optional<DesktopEntry> readDesktopEntry(const std::string& path);

// Decodes the string escapes \s \n \t \r \\; any other backslash is kept as written.
std::string unescapeDesktopString(std::string_view raw);

// Turns a decoded Exec value into the program and its arguments: splits on blanks, undoes the
// double-quote quoting, drops the file, URL, icon, name and location field codes (and the
// deprecated ones) and turns %% into %. An argument that consisted only of dropped field codes
// is removed. A malformed line gives what is wrong with it ("unterminated quote"): a quote
// left open, a backslash before a character that needs no escape, an unquoted reserved
// character, an unknown field code, or no program at all.
std::variant<std::vector<std::string>, std::string> parseExecLine(std::string_view exec);

// The Exec text (before string escaping) that stands for exactly this one argument.
std::string quoteExecArgument(std::string_view argument);

// A value as written in a .desktop file: \ newline tab carriage return escaped, and a leading
// space as \s.
std::string escapeDesktopString(std::string_view value);

}  // namespace lumeto::linux_platform
