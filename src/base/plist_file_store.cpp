// SPDX-License-Identifier: MIT
#include "base/plist_file_store.h"

#include "base/plist_codec.h"

#include <fcntl.h>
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
    enum class Status { ok, missing, failed, notRegular, tooLarge } status = Status::ok;
    std::string bytes;
    int error = 0;
};

// Reads the file without ever blocking on it: opened non-blocking (a FIFO would otherwise
// wait for a writer), and only a regular file of a sane size is read.
FileRead readSettingsFile(const fs::path& file) {
    FileRead result;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        result.error = errno;
        // ENOTDIR: a parent of the path is a file, so there is no settings file either.
        const bool missing = result.error == ENOENT || result.error == ENOTDIR;
        result.status = missing ? FileRead::Status::missing : FileRead::Status::failed;
        // EISDIR: a folder at the path.
        if (result.error == EISDIR) {
            result.status = FileRead::Status::notRegular;
        }
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        result.error = errno;
        result.status = FileRead::Status::failed;
    } else if (!S_ISREG(info.st_mode)) {
        result.status = FileRead::Status::notRegular;
    } else if (static_cast<std::uint64_t>(info.st_size) > kMaxSettingsFileBytes) {
        result.status = FileRead::Status::tooLarge;
    } else {
        result.bytes.reserve(static_cast<std::size_t>(info.st_size));
        char buffer[16384];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                result.bytes.append(buffer, static_cast<std::size_t>(got));
                if (result.bytes.size() > kMaxSettingsFileBytes) {
                    result.bytes.clear();
                    result.status = FileRead::Status::tooLarge;
                    break;
                }
            } else if (got == 0) {
                break;
            } else if (errno != EINTR) {
                result.error = errno;
                result.status = FileRead::Status::failed;
                break;
            }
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

// Where saves land: the file itself or, when the path is a symbolic link (dotfiles kept
// elsewhere), the file the chain of links ends at, which need not exist yet.
fs::path followLinks(const fs::path& file) {
    fs::path current = file;
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error))) {
            return current;
        }
        const fs::path target = fs::read_symlink(current, error);
        if (error) {
            return current;
        }
        current = target.is_absolute() ? target : folderOf(current) / target;
    }
    return current;
}

// The temporary files saves of `file` make ("." + name + ".tmp-" + six characters).
bool isTemporaryOf(const fs::path& file, std::string_view name) {
    const std::string prefix = "." + file.filename().string() + ".tmp-";
    return name.size() == prefix.size() + 6 && name.starts_with(prefix);
}

// Removes what interrupted saves of `file` left: regular files of our naming and our own.
// Only one Lumeto runs per user, so no save is in flight while this runs.
void removeStaleTemporaries(const fs::path& file) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folderOf(file), error)) {
        const std::string name = entry.path().filename().string();
        if (!isTemporaryOf(file, name)) {
            continue;
        }
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::geteuid()) {
            ::unlink(entry.path().c_str());
        }
    }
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

PlistFileStore::PlistFileStore(std::filesystem::path file, Log& log, MainQueue* saveQueue)
    : file_(std::move(file)), log_(log), saveQueue_(saveQueue) {
    load();
}

PlistFileStore::~PlistFileStore() {
    flush();
}

void PlistFileStore::flush() {
    if (unsaved_) {
        save();
    }
}

void PlistFileStore::changed() {
    unsaved_ = true;
    if (saveQueue_ == nullptr) {
        save();
        return;
    }
    if (savePosted_) {
        return;
    }
    savePosted_ = true;
    saveQueue_->post([this, alive = std::weak_ptr<char>(life_)] {
        if (alive.expired()) {
            return;
        }
        savePosted_ = false;
        flush();
    });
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
    setInDocument(document_, std::string(key), value);
    values_.insert_or_assign(std::string(key), std::move(value));
    changed();
}

void PlistFileStore::removeValue(std::string_view key) {
    if (values_.erase(std::string(key)) > 0) {
        removeFromDocument(document_, std::string(key));
        changed();
    }
}

void PlistFileStore::load() {
    const fs::path target = followLinks(file_);
    removeStaleTemporaries(target);
    if (target != file_) {
        removeStaleTemporaries(file_);
    }

    const FileRead read = readSettingsFile(file_);
    if (read.status == FileRead::Status::missing) {
        return;
    }
    std::string why;
    if (read.status == FileRead::Status::ok) {
        auto decoded = decodeSettings(read.bytes);
        if (decoded.settings) {
            values_ = std::move(decoded.settings->values);
            document_ = std::move(decoded.settings->document);
            return;
        }
        if (!decoded.problem.empty()) {
            why = ": " + decoded.problem;
        }
    } else if (read.status == FileRead::Status::failed) {
        why = ": " + std::string(std::strerror(read.error));
    } else if (read.status == FileRead::Status::tooLarge) {
        why = ": it is larger than " + std::to_string(kMaxSettingsFileBytes) + " bytes";
    }

    // The file is there but gives us no settings. Move it aside once, so that nothing is lost
    // and the next start does not meet it again; a folder or other special file at the path is
    // left where it is.
    std::string line = "Settings file " + file_.string() + " could not be read" + why;
    if (read.status == FileRead::Status::notRegular) {
        line += "; left it in place, as it is not a regular file";
    } else {
        const fs::path aside = asidePath(target);
        if (::rename(target.c_str(), aside.c_str()) == 0) {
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
    unsaved_ = false;
    const fs::path target = followLinks(file_);
    if (target != file_ && !announcedLink_) {
        announcedLink_ = true;
        log_.info("Settings file " + file_.string() + " is a link; saving to its target " +
                  target.string());
    }
    std::optional<std::string> failure;
    if (const auto encoded = encodeSettings(document_); !encoded) {
        failure = "the settings could not be encoded";
    } else {
        failure = makeFolders(folderOf(target));
        if (!failure) {
            failure = replaceFile(target, *encoded);
        }
    }
    if (failure) {
        log_.error("Could not save settings to " + file_.string() + ": " + *failure);
    }
}

}  // namespace lumeto
