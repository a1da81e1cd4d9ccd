// SPDX-License-Identifier: MIT
#include "platform/linux/apps/desktop_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace lumeto::linux_platform {

namespace {

// Reads, caches, decodes and encodes desktop entries. readDesktopEntry checks the file's identity
// against a process-wide cache guarded by a mutex, and only on a miss reads the file and runs
// parseDesktopEntry, which stores the main group's values still escaped. Decoding has a fixed
// order: DesktopEntry::string undoes the string escapes, then parseExecLine undoes the quoting and
// handles the field codes. Writing needs the opposite order, quoteExecArgument first and
// escapeDesktopString second.
constexpr std::string_view kMainGroup = "Desktop Entry";
constexpr std::string_view kBlanks = " \t";
// Characters that only mean themselves inside a quoted Exec argument.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
// Characters that take a backslash inside a quoted Exec argument.
constexpr std::string_view kQuotedEscapes = "\"`$\\";

std::string_view trimLeft(std::string_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

std::string_view trimRight(std::string_view text) {
    const auto last = text.find_last_not_of(kBlanks);
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

bool isValidGroupName(std::string_view name) {
    for (const char c : name) {
        // The cast matters where char is signed: bytes of UTF-8 names would be negative and look
        // like control characters.
        if (c == '[' || c == ']' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return false;
        }
    }
    return !name.empty();
}

// Splits on blanks and undoes the quoting; an empty quoted argument stays.
std::variant<std::vector<std::string>, std::string> splitExec(std::string_view exec) {
    std::vector<std::string> arguments;
    // Empty optional means no argument has begun; an empty string means one has. That is how ""
    // yields an argument while extra blanks yield none.
    std::optional<std::string> current;
    std::size_t i = 0;
    while (i < exec.size()) {
        const char c = exec[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (current) {
                arguments.push_back(std::move(*current));
                current.reset();
            }
            ++i;
            continue;
        }
        if (!current) {
            current.emplace();
        }
        // A quote opens a section and does not end the argument, so ab"c d"e is the single
        // argument abc de.
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < exec.size()) {
                const char q = exec[i];
                if (q == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                // In quotes a backslash must precede one of the four escapable characters; others
                // make the whole line an error.
                if (q == '\\') {
                    if (i + 1 >= exec.size() ||
                        kQuotedEscapes.find(exec[i + 1]) == std::string_view::npos) {
                        return std::string("a backslash in quotes escapes nothing");
                    }
                    current->push_back(exec[i + 1]);
                    i += 2;
                    continue;
                }
                current->push_back(q);
                ++i;
            }
            if (!closed) {
                return std::string("unterminated quote");
            }
            continue;
        }
        // The percent sign is not reserved, so field codes pass through to expandFieldCodes.
        if (kReserved.find(c) != std::string_view::npos) {
            return std::string("unquoted reserved character '") + c + "'";
        }
        current->push_back(c);
        ++i;
    }
    // The last argument has no blank after it to push it.
    if (current) {
        arguments.push_back(std::move(*current));
    }
    return arguments;
}

// Expands the field codes of one argument into `out`; returns the error, if any. `removed` is
// set when the argument held nothing but dropped codes.
std::optional<std::string> expandFieldCodes(const std::string& argument, std::string& out,
                                            bool& removed) {
    bool dropped = false;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        if (argument[i] != '%') {
            out.push_back(argument[i]);
            continue;
        }
        if (i + 1 >= argument.size()) {
            return std::string("a lone % at the end of an argument");
        }
        // Stepping past the code here keeps the second sign of %% from starting another code.
        const char code = argument[++i];
        switch (code) {
            case '%':
                out.push_back('%');
                break;
            // Files and URLs (none are passed), icon, name and location; and the deprecated
            // codes, which are to be ignored.
            case 'f':
            case 'F':
            case 'u':
            case 'U':
            case 'i':
            case 'c':
            case 'k':
            case 'd':
            case 'D':
            case 'n':
            case 'N':
            case 'v':
            case 'm':
                dropped = true;
                break;
            default:
                return std::string("unknown field code %") + code;
        }
    }
    // "%U" alone disappears, "--file=%f" stays as "--file=", and an argument that was empty from
    // the start stays, since no code was dropped.
    removed = dropped && out.empty();
    return std::nullopt;
}

}  // namespace

std::optional<std::string> DesktopEntry::string(const std::string& key) const {
    const auto found = values.find(key);
    if (found == values.end()) {
        return std::nullopt;
    }
    // Values are stored raw and decoded on each call, so code reading `values` directly still sees
    // the escapes.
    return unescapeDesktopString(found->second);
}

std::optional<bool> DesktopEntry::boolean(const std::string& key) const {
    const auto found = values.find(key);
    if (found == values.end()) {
        return std::nullopt;
    }
    // The parser leaves trailing blanks in values, so they are removed here before comparing.
    const std::string_view value = trimRight(found->second);
    if (value == "true" || value == "1") {
        return true;
    }
    if (value == "false" || value == "0") {
        return false;
    }
    // An unrecognised word reads like a missing key, which lets the caller's default apply.
    return std::nullopt;
}

// Parsing is strict: a malformed line in any group, or a key before the first group, rejects the
// whole text. Blank lines and comments are skipped.
std::optional<DesktopEntry> parseDesktopEntry(std::string_view text) {
    DesktopEntry entry;
    bool inAnyGroup = false;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
        // Accepts files with CRLF line ends.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        line = trimLeft(line);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            const std::string_view header = trimRight(line);
            if (header.back() != ']') {
                return std::nullopt;
            }
            // The header has at least two characters here, since a lone "[" already failed the
            // check for the closing bracket.
            const std::string_view name = header.substr(1, header.size() - 2);
            if (!isValidGroupName(name)) {
                return std::nullopt;
            }
            inAnyGroup = true;
            // A second [Desktop Entry] group is not read: the first one is the entry.
            inMainGroup = name == kMainGroup && !sawMainGroup;
            // Must come after inMainGroup is set; the other way round, the first main group would
            // look like a repeated one.
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos || !inAnyGroup) {
            return std::nullopt;
        }
        const std::string_view key = trimRight(line.substr(0, equals));
        if (key.empty()) {
            return std::nullopt;
        }
        if (inMainGroup) {
            // A key given twice keeps its last value. Keys of other groups are checked for form
            // but not stored.
            entry.values[std::string(key)] = std::string(trimLeft(line.substr(equals + 1)));
        }
    }
    if (!sawMainGroup) {
        return std::nullopt;
    }
    return entry;
}

namespace {

// What says a file is unchanged: the same file (device, inode), size and modification time.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedSeconds = 0;
    // Tells apart two versions of equal size written within the same second, where the file system
    // records such fine times.
    long modifiedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The entries read so far, by path, each with the identity of the file it came from. Checks
// repeat every few seconds over the same few files: an unchanged file is not read again.
class DesktopEntryCache {
  public:
    // The outer optional says whether the cache knows this version of the file; the inner one is
    // empty when that version did not parse.
    std::optional<std::optional<DesktopEntry>> find(const std::string& path,
                                                    const FileIdentity& identity) {
        const std::lock_guard lock(mutex_);
        const auto found = entries_.find(path);
        if (found == entries_.end() || !(found->second.first == identity)) {
            return std::nullopt;
        }
        // Returns a copy, so the result does not depend on the map once the lock is released.
        return found->second.second;
    }
    void keep(const std::string& path, const FileIdentity& identity,
              const std::optional<DesktopEntry>& entry) {
        const std::lock_guard lock(mutex_);
        // A full cache is emptied when a new path arrives, which bounds its size; replacing a
        // known path needs no room and clears nothing.
        if (entries_.size() >= kMaxEntries && !entries_.contains(path)) {
            entries_.clear();
        }
        entries_.insert_or_assign(path, std::pair(identity, entry));
    }

  private:
    static constexpr std::size_t kMaxEntries = 256;
    std::mutex mutex_;
    std::map<std::string, std::pair<FileIdentity, std::optional<DesktopEntry>>> entries_;
};

DesktopEntryCache& desktopEntryCache() {
    // Built on first use; C++ guarantees that concurrent first calls construct it once.
    static DesktopEntryCache cache;
    return cache;
}

}  // namespace

// Returns nothing alike for a missing, non-regular, empty, oversized or malformed file, so callers
// cannot tell these apart.
std::optional<DesktopEntry> readDesktopEntry(const std::string& path) {
    // Never blocks (a FIFO waits for a writer) and never reads more than the cap.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    // Zeroed so that the identity below can be built even when fstat() fails; `readable` is then
    // false and the identity goes unused.
    struct stat info {};
    std::string contents;
    // The check uses the open descriptor, not the path, so it describes the very file that is read
    // even if the path is replaced meanwhile.
    bool readable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
                    static_cast<std::uint64_t>(info.st_size) <= kMaxDesktopEntryBytes;
    const FileIdentity identity{info.st_dev, info.st_ino, info.st_size,
                                static_cast<std::int64_t>(info.st_mtim.tv_sec),
                                info.st_mtim.tv_nsec};
    if (readable) {
        // A hit may hold an empty entry: a file known to be malformed is not parsed again until it
        // changes.
        if (auto cached = desktopEntryCache().find(path, identity)) {
            ::close(fd);
            return *cached;
        }
        contents.resize(static_cast<std::size_t>(info.st_size));
        std::size_t filled = 0;
        // read() may return less than asked, so it repeats until the recorded size is filled.
        // Bytes added to the file later are not read.
        while (filled < contents.size()) {
            const ssize_t got = ::read(fd, contents.data() + filled, contents.size() - filled);
            if (got > 0) {
                filled += static_cast<std::size_t>(got);
            } else if (got == 0) {
                // The file shrank after fstat(); the resize below drops the unfilled rest.
                break;
            } else if (errno != EINTR) {
                readable = false;
                break;
            }
        }
        contents.resize(filled);
    }
    ::close(fd);
    // These failures are not cached, so the next call tries the file again.
    if (!readable || contents.empty()) {
        return std::nullopt;
    }
    auto entry = parseDesktopEntry(contents);
    desktopEntryCache().keep(path, identity, entry);
    return entry;
}

std::string unescapeDesktopString(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (raw[i] != '\\' || i + 1 >= raw.size()) {
            out.push_back(raw[i]);
            continue;
        }
        switch (raw[i + 1]) {
            case 's':
                out.push_back(' ');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case '\\':
                out.push_back('\\');
                break;
            default:
                // Not a string escape: left for the Exec quoting rules to read.
                out.push_back('\\');
                out.push_back(raw[i + 1]);
                break;
        }
        // Skips the escaped character too; otherwise the second backslash of an escaped pair would
        // start a new escape with whatever follows.
        ++i;
    }
    return out;
}

// Splitting comes before expansion, so what a field code leaves behind is not split or unquoted
// again. The second alternative of the result is the error text.
std::variant<std::vector<std::string>, std::string> parseExecLine(std::string_view exec) {
    auto split = splitExec(exec);
    if (auto* error = std::get_if<std::string>(&split)) {
        return *error;
    }
    std::vector<std::string> arguments;
    for (const std::string& raw : std::get<std::vector<std::string>>(split)) {
        std::string expanded;
        bool removed = false;
        if (auto error = expandFieldCodes(raw, expanded, removed)) {
            return *error;
        }
        if (!removed) {
            arguments.push_back(std::move(expanded));
        }
    }
    // Callers may rely on this: a returned list has a first element, and it is not empty.
    if (arguments.empty() || arguments.front().empty()) {
        return std::string("no program");
    }
    return arguments;
}

// Quotes are added even where not needed, which spares a check for reserved characters. The
// percent sign is doubled so that it is not read as a field code: 50% becomes "50%%".
std::string quoteExecArgument(std::string_view argument) {
    std::string out = "\"";
    for (const char c : argument) {
        if (kQuotedEscapes.find(c) != std::string_view::npos) {
            out.push_back('\\');
        }
        if (c == '%') {
            out.push_back('%');
        }
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::string escapeDesktopString(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case ' ':
                // Only a leading space needs the escape, because the parser trims blanks on the
                // left of a value; spaces further in survive unescaped.
                out += i == 0 ? "\\s" : " ";
                break;
            default:
                out.push_back(c);
                break;
        }
    }
    return out;
}

}  // namespace lumeto::linux_platform
