// SPDX-License-Identifier: MIT
#include "platform/linux/apps/app_process_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>

namespace lumeto::linux_platform {

namespace {

// Collects what /proc shows about one user's processes and derives the names by which an
// application can be recognised. scanProcesses walks the numeric directories, drops those of other
// users and fills one ProcessInfo each from the status, exe, cmdline and cgroup files, with the
// small helpers here parsing each text. Control group lines pass through
// applicationIdsFromCgroups, which offers every path component to applicationIdFromUnitName.
// Nothing is kept between calls. A process may end between two reads, so a failed read after the
// first status check leaves its field empty instead of stopping the scan.
std::string fileName(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::optional<pid_t> parsePid(const char* name) {
    pid_t pid = 0;
    if (*name == '\0') {
        return std::nullopt;
    }
    for (const char* c = name; *c != '\0'; ++c) {
        // The limit is tested before the next digit is added, so the result stays at or below
        // 1,000,000,009 and fits a 32-bit pid.
        if (!std::isdigit(static_cast<unsigned char>(*c)) || pid > 100'000'000) {
            return std::nullopt;
        }
        pid = pid * 10 + (*c - '0');
    }
    return pid;
}

// The value of a "Name:\tvalue" line of a status file.
std::optional<std::string_view> statusField(std::string_view status, std::string_view name) {
    std::size_t start = 0;
    while (start < status.size()) {
        auto end = status.find('\n', start);
        if (end == std::string_view::npos) {
            end = status.size();
        }
        const std::string_view line = status.substr(start, end - start);
        // The colon must follow the name directly, so a longer field name that merely begins with
        // it does not match.
        if (line.size() > name.size() && line.substr(0, name.size()) == name &&
            line[name.size()] == ':') {
            std::string_view value = line.substr(name.size() + 1);
            const auto first = value.find_first_not_of(" \t");
            // A field that is present but blank gives an empty view, which callers must tell from
            // a missing field before using front().
            return first == std::string_view::npos ? std::string_view{} : value.substr(first);
        }
        start = end + 1;
    }
    return std::nullopt;
}

// The Uid line lists the real, effective, saved and filesystem ids in that order; reading stops at
// the first non-digit, which leaves the real one.
std::optional<uid_t> realUid(std::string_view status) {
    const auto field = statusField(status, "Uid");
    if (!field || field->empty() || !std::isdigit(static_cast<unsigned char>(field->front()))) {
        return std::nullopt;
    }
    uid_t uid = 0;
    for (const char c : *field) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            break;
        }
        uid = uid * 10 + static_cast<uid_t>(c - '0');
    }
    return uid;
}

std::optional<char> stateLetter(std::string_view status) {
    const auto field = statusField(status, "State");
    if (!field || field->empty()) {
        return std::nullopt;
    }
    // The value reads like "S (sleeping)", so the first character is the letter.
    return field->front();
}

std::string executableName(const std::string& link) {
    std::string target(4096, '\0');
    // readlink() adds no terminating NUL; the returned length is what cuts off the zero fill
    // below. An unreadable link gives an empty name.
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length <= 0) {
        return {};
    }
    target.resize(static_cast<std::size_t>(length));
    // An executable replaced on disk (an upgrade) reads "<path> (deleted)".
    constexpr std::string_view deleted = " (deleted)";
    if (target.size() > deleted.size() &&
        target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0) {
        target.resize(target.size() - deleted.size());
    }
    return fileName(target);
}

std::string unescapeUnitName(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both hex digits are checked before std::stoi sees them, so it cannot throw. A sequence
        // that is cut short or malformed is copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            out.push_back(
                static_cast<char>(std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16)));
            // Three here and one from the loop skip the four characters of the escape.
            i += 3;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The NUL-separated command line without argv[0].
std::vector<std::string> commandLineArguments(std::string_view cmdline) {
    std::vector<std::string> arguments;
    // `start` stays on the NUL before the next argument. For "ls\0-l\0" it goes from 2 to 5,
    // yielding "-l", and the final NUL adds no empty argument; empty arguments between two NULs
    // are kept.
    std::size_t start = cmdline.find('\0');
    while (start != std::string_view::npos && start + 1 < cmdline.size()) {
        const std::size_t end = cmdline.find('\0', start + 1);
        arguments.emplace_back(cmdline.substr(
            start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1));
        start = end;
    }
    return arguments;
}

}  // namespace

std::optional<std::string> readProcFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string contents;
    char buffer[4096];
    while (true) {
        // Files in /proc usually report a size of 0, so the end is found by reading until nothing
        // comes.
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            contents.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0) {
            // An interrupted read is repeated; another error discards what was read so far, so
            // callers never get a partial text.
            break;
        } else if (errno != EINTR) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return contents;
}

// An unknown state counts as ended, because the state is empty once the status file can no longer
// be read.
bool isTerminated(const ProcessInfo& process) {
    return !process.state || *process.state == 'Z' || *process.state == 'X' ||
           *process.state == 'x';
}

// "app-launcher-org.example.App-42.scope" loses its prefix and suffix, then "-42" after the last
// dash, then "launcher-" up to the first dash, leaving "org.example.App".
std::optional<std::string> applicationIdFromUnitName(std::string_view unit) {
    constexpr std::string_view prefix = "app-";
    if (unit.substr(0, prefix.size()) != prefix) {
        return std::nullopt;
    }
    std::string_view body = unit.substr(prefix.size());
    bool scope = false;
    if (endsWith(body, ".scope")) {
        body.remove_suffix(6);
        scope = true;
    } else if (endsWith(body, ".service")) {
        body.remove_suffix(8);
        // Without an '@' the find gives npos and the whole body stays.
        body = body.substr(0, body.find('@'));
    } else {
        return std::nullopt;
    }
    // Dashes within the id are escaped, so the raw dashes separate the launcher, the id and
    // the scope's random part. Ids written without escaping keep their dashes.
    if (scope) {
        const auto lastDash = body.find_last_of('-');
        // A scope must end in a non-empty random part; without one the name does not have the
        // expected form.
        if (lastDash == std::string_view::npos || lastDash + 1 == body.size()) {
            return std::nullopt;
        }
        body = body.substr(0, lastDash);
    }
    const auto firstDash = body.find('-');
    const std::string_view id =
        firstDash == std::string_view::npos ? body : body.substr(firstDash + 1);
    // Unescaping comes after the cuts, or a decoded dash inside the id would be taken for a
    // separator.
    std::string unescaped = unescapeUnitName(id);
    if (unescaped.empty()) {
        return std::nullopt;
    }
    return unescaped;
}

std::vector<std::string> applicationIdsFromCgroups(std::string_view cgroupText) {
    std::vector<std::string> ids;
    std::size_t start = 0;
    while (start < cgroupText.size()) {
        auto end = cgroupText.find('\n', start);
        if (end == std::string_view::npos) {
            end = cgroupText.size();
        }
        const std::string_view line = cgroupText.substr(start, end - start);
        start = end + 1;
        // "hierarchy:controllers:path"
        const auto first = line.find(':');
        // Only the first two colons split the line, so the path may contain colons itself.
        const auto second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) {
            continue;
        }
        std::string_view path = line.substr(second + 1);
        // Components are taken from the right, which puts the innermost unit first.
        while (!path.empty()) {
            const auto slash = path.find_last_of('/');
            const std::string_view component =
                slash == std::string_view::npos ? path : path.substr(slash + 1);
            // A repeated id keeps its first, innermost place.
            if (auto id = applicationIdFromUnitName(component);
                id && std::find(ids.begin(), ids.end(), *id) == ids.end()) {
                ids.push_back(std::move(*id));
            }
            path = slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
        }
    }
    return ids;
}

std::optional<char> readProcessState(const std::string& procRoot, pid_t pid) {
    const auto status = readProcFile(procRoot + "/" + std::to_string(pid) + "/status");
    return status ? stateLetter(*status) : std::nullopt;
}

std::vector<ProcessInfo> scanProcesses(const std::string& procRoot, uid_t uid) {
    std::vector<ProcessInfo> processes;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(procRoot.c_str()), ::closedir);
    if (!dir) {
        // An unreadable root looks the same to the caller as one without matching processes.
        return processes;
    }
    while (const dirent* item = ::readdir(dir.get())) {
        const auto pid = parsePid(item->d_name);
        if (!pid) {
            continue;
        }
        const std::string base = procRoot + "/" + item->d_name;
        const auto status = readProcFile(base + "/status");
        // realUid() may be empty, and an empty optional never equals `uid`, so a process with no
        // readable owner is skipped too.
        if (!status || realUid(*status) != uid) {
            continue;  // gone already, or someone else's
        }
        ProcessInfo process;
        process.pid = *pid;
        process.executableName = executableName(base + "/exe");
        if (const auto cmdline = readProcFile(base + "/cmdline")) {
            // c_str() ends at the first NUL, which leaves just argv[0]; an empty command line
            // gives an empty name.
            process.argv0Name = fileName(std::string_view(cmdline->c_str()));
            process.arguments = commandLineArguments(*cmdline);
        }
        if (const auto cgroups = readProcFile(base + "/cgroup")) {
            process.unitApplicationIds = applicationIdsFromCgroups(*cgroups);
        }
        // Read last: a process that ends while it is being looked at reads as gone.
        process.state = readProcessState(procRoot, *pid);
        processes.push_back(std::move(process));
    }
    return processes;
}

}  // namespace lumeto::linux_platform
