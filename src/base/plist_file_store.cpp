#include "base/plist_file_store.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumeto {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFileName = "org.lumeto.Lumeto.plist";
constexpr double kSecondsFrom1970To2001 = 978307200.0;

// ---- property lists ----

struct PlistFree {
    void operator()(void* node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

plist_t toPlist(const PropertyValue& value);

plist_t toPlistDictionary(const PropertyDictionary& dictionary) {
    plist_t node = plist_new_dict();
    for (const auto& [key, item] : dictionary) {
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
        return plist_new_data(reinterpret_cast<const char*>(data->data()), data->size());
    }
    if (const auto* array = value.as<PropertyArray>()) {
        plist_t node = plist_new_array();
        for (const auto& item : *array) {
            plist_array_append_item(node, toPlist(item));
        }
        return node;
    }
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
        if (item == nullptr) {
            std::free(key);
            break;
        }
        if (key != nullptr) {
            if (auto converted = fromPlist(item)) {
                dictionary.insert_or_assign(std::string(key), std::move(*converted));
            }
        }
        std::free(key);
    }
    std::free(iterator);
    return dictionary;
}

// Values our store has no type for are mapped to the nearest one: a date becomes its instant
// in seconds since 1970 (a double), a UID its number. Anything else is left out.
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
            return PropertyValue(static_cast<std::int64_t>(bits));
        }
        case PLIST_REAL: {
            double d = 0.0;
            plist_get_real_val(node, &d);
            return PropertyValue(d);
        }
        case PLIST_STRING: {
            std::uint64_t length = 0;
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
            PropertyArray array;
            const std::uint32_t size = plist_array_get_size(node);
            for (std::uint32_t index = 0; index < size; ++index) {
                if (auto item = fromPlist(plist_array_get_item(node, index))) {
                    array.push_back(std::move(*item));
                }
            }
            return PropertyValue(std::move(array));
        }
        case PLIST_DICT:
            return PropertyValue(fromPlistDictionary(node));
        case PLIST_DATE: {
            std::int32_t seconds = 0;
            std::int32_t microseconds = 0;
            plist_get_date_val(node, &seconds, &microseconds);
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

// The dictionary a settings file holds, or nothing when the bytes are no such property list.
std::optional<PropertyDictionary> parseSettings(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    plist_t parsed = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &parsed);
    const Plist root(parsed);
    if (!PLIST_IS_DICT(root.get())) {
        return std::nullopt;
    }
    return fromPlistDictionary(root.get());
}

std::optional<std::string> toBinaryPlist(const PropertyDictionary& values) {
    const Plist root(toPlistDictionary(values));
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root.get(), &bytes, &length);
    if (bytes == nullptr) {
        return std::nullopt;
    }
    std::string encoded(bytes, length);
    plist_to_bin_free(bytes);
    return encoded;
}

// ---- files ----

std::string describeErrno(std::string_view what, int error) {
    std::string text(what);
    text += ": ";
    text += std::strerror(error);
    return text;
}

void closeQuietly(int fd) {
    if (fd >= 0) {
        ::close(fd);
    }
}

fs::path folderOf(const fs::path& file) {
    const fs::path parent = file.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

struct FileRead {
    enum class Status { ok, missing, failed } status = Status::ok;
    std::string bytes;
    int error = 0;
};

FileRead readWholeFile(const fs::path& file) {
    FileRead result;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.error = errno;
        // ENOTDIR: a parent of the path is a file, so there is no settings file either.
        const bool missing = result.error == ENOENT || result.error == ENOTDIR;
        result.status = missing ? FileRead::Status::missing : FileRead::Status::failed;
        return result;
    }
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            result.bytes.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            result.error = errno;
            result.status = FileRead::Status::failed;
            break;
        }
    }
    closeQuietly(fd);
    return result;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Creates the folder and any missing parents, each with mode 0700. Nothing, or what failed.
std::optional<std::string> makeFolders(const fs::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode)
                   ? std::nullopt
                   : std::optional(describeErrno("cannot use folder " + folder.string(), ENOTDIR));
    }
    const fs::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
        if (auto failure = makeFolders(parent)) {
            return failure;
        }
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return describeErrno("cannot create folder " + folder.string(), errno);
    }
    return std::nullopt;
}

// Puts the bytes at `target` so that a reader sees the old file or the new one, never a mix:
// a temporary file in the same folder (mode 0600), fsync, rename over the target, fsync the
// folder. Nothing, or what failed; a failure before the rename leaves the target as it was.
std::optional<std::string> replaceFile(const fs::path& target, std::string_view bytes) {
    const fs::path folder = folderOf(target);
    std::string temporary = (folder / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return describeErrno("cannot create a temporary file in " + folder.string(), errno);
    }
    const auto abandon = [&](std::string_view what) {
        const int error = errno;
        closeQuietly(fd);
        ::unlink(temporary.c_str());
        return std::optional(describeErrno(what, error));
    };
    if (::fchmod(fd, 0600) != 0) {
        return abandon("cannot set the mode of " + temporary);
    }
    if (!writeAll(fd, bytes)) {
        return abandon("cannot write " + temporary);
    }
    if (::fsync(fd) != 0) {
        return abandon("cannot flush " + temporary);
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return describeErrno("cannot write " + temporary, error);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return describeErrno("cannot replace " + target.string(), error);
    }
    // The rename is only durable once the folder itself is on disk.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        return describeErrno("cannot open folder " + folder.string(), errno);
    }
    const bool flushed = ::fsync(folderFd) == 0 || errno == EINVAL;  // EINVAL: not supported
    const int error = errno;
    closeQuietly(folderFd);
    if (!flushed) {
        return describeErrno("cannot flush folder " + folder.string(), error);
    }
    return std::nullopt;
}

// "20261216T103000Z" for the present moment.
std::string utcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return std::string(text, length);
}

// "<file>.corrupt-<stamp>", with a counter added when that name is already taken.
fs::path asidePath(const fs::path& file) {
    const std::string base = file.string() + ".corrupt-" + utcStamp();
    fs::path candidate = base;
    for (int counter = 2; counter < 1000 && ::access(candidate.c_str(), F_OK) == 0; ++counter) {
        candidate = base + "-" + std::to_string(counter);
    }
    return candidate;
}

std::optional<fs::path> homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return fs::path(home);
    }
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && *found->pw_dir != '\0') {
        return fs::path(found->pw_dir);
    }
    return std::nullopt;
}

}  // namespace

PlistFileStore::PlistFileStore(std::filesystem::path file, Log& log)
    : file_(std::move(file)), log_(log) {
    load();
}

std::filesystem::path PlistFileStore::defaultPath() {
    fs::path configHome;
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME");
        xdg != nullptr && *xdg != '\0' && fs::path(xdg).is_absolute()) {
        configHome = xdg;
    } else {
        configHome = homeFolder().value_or(fs::path()) / ".config";
    }
    return configHome / "lumeto" / kFileName;
}

std::optional<PropertyValue> PlistFileStore::value(std::string_view key) const {
    const auto found = values_.find(std::string(key));
    if (found == values_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void PlistFileStore::setValue(std::string_view key, PropertyValue value) {
    values_.insert_or_assign(std::string(key), std::move(value));
    save();
}

void PlistFileStore::removeValue(std::string_view key) {
    if (values_.erase(std::string(key)) > 0) {
        save();
    }
}

void PlistFileStore::load() {
    const FileRead read = readWholeFile(file_);
    if (read.status == FileRead::Status::missing) {
        return;
    }
    if (read.status == FileRead::Status::ok) {
        if (auto parsed = parseSettings(read.bytes)) {
            values_ = std::move(*parsed);
            return;
        }
    }

    // The file is there but gives us no settings. Keep what it holds before the first save
    // replaces it: a copy of its bytes or, when no copy can be written or the file cannot
    // even be read, the file itself moved aside.
    const bool readable = read.status == FileRead::Status::ok;
    std::string line = "Settings file " + file_.string() + " " +
                       (readable ? std::string("could not be read")
                                 : describeErrno("could not be read", read.error));
    const fs::path aside = asidePath(file_);
    std::optional<std::string> copyFailure;
    if (readable) {
        copyFailure = replaceFile(aside, read.bytes);
    }
    if (readable && !copyFailure) {
        line += "; kept a copy at " + aside.string();
    } else {
        struct stat info {};
        if (::stat(file_.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            line += "; left it in place, as it is not a regular file";
        } else if (::rename(file_.c_str(), aside.c_str()) == 0) {
            line += "; moved it to " + aside.string();
        } else {
            line += "; left it in place (" +
                    describeErrno("cannot move it to " + aside.string(), errno) + ")";
        }
    }
    line += "; starting with default settings";
    log_.warning(line);
}

void PlistFileStore::save() {
    std::optional<std::string> failure;
    if (const auto encoded = toBinaryPlist(values_); !encoded) {
        failure = "the settings could not be encoded";
    } else {
        failure = makeFolders(folderOf(file_));
        if (!failure) {
            failure = replaceFile(file_, *encoded);
        }
    }
    if (failure) {
        log_.error("Could not save settings to " + file_.string() + ": " + *failure);
    }
}

}  // namespace lumeto
