// SPDX-License-Identifier: MIT
#include "platform/linux/update/xdg_download_folder.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QString>
#include <utility>

namespace lumeto::linux_platform {

namespace {

// Chooses a folder for update archives and stores an archive there under a vetted name.
// directoryForCurrentUser() only works out a path and creates nothing; save() makes the folder
// when it is missing. save() passes the name through fileNameProblem() before it builds a path
// from it, then writes to a temporary file that takes the final name on commit. A failure at any
// step gives no path and a reason in `error`.
constexpr std::size_t kMaxNameLength = 255;  // NAME_MAX on the usual file systems

std::string toStd(const QString& text) {
    return text.toStdString();
}

std::string failedToSave(const std::string& path, const std::string& why) {
    return "Failed to save the update to " + path + ": " + why;
}

}  // namespace

XdgDownloadFolder::XdgDownloadFolder(std::string directory) : directory_(std::move(directory)) {}

std::string XdgDownloadFolder::directoryForCurrentUser() {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty()) {
        const QFileInfo info(downloads);
        // Canonical paths resolve links and "..", so a download folder that is merely a link to
        // the home folder still counts as home.
        const bool isHome = QDir(downloads).canonicalPath() == QDir::home().canonicalPath();
        if (info.isDir() && !isHome) {
            return toStd(QDir::cleanPath(downloads));
        }
    }
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) {
        cache = QDir::homePath() + QStringLiteral("/.cache");
    }
    return toStd(QDir::cleanPath(cache + QStringLiteral("/lumeto/updates")));
}

XdgDownloadFolder XdgDownloadFolder::forCurrentUser() {
    return XdgDownloadFolder(directoryForCurrentUser());
}

// Checks run in order, and the empty check must stay ahead of front(). Length is counted in bytes,
// not characters: 255 passes, 256 is refused.
std::optional<std::string> XdgDownloadFolder::fileNameProblem(const std::string& fileName) {
    if (fileName.empty()) {
        return "the file name is empty";
    }
    if (fileName.size() > kMaxNameLength) {
        return "the file name is too long";
    }
    if (fileName.find('/') != std::string::npos) {
        return "the file name contains a folder";
    }
    // Covers "." and ".." as well as names the file manager would not show.
    if (fileName.front() == '.') {
        return "the file name starts with a dot";
    }
    for (const char c : fileName) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and so pass for a
        // control character; as unsigned it is 195 and is accepted.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            return "the file name contains control characters";
        }
    }
    return std::nullopt;
}

// Returns the full path and clears `error` on success. A plain file that already has the name is
// replaced, but only by the commit, so an earlier failure leaves it as it was.
std::optional<std::string> XdgDownloadFolder::save(const std::string& fileName,
                                                   const std::string& bytes, std::string& error) {
    if (const auto problem = fileNameProblem(fileName)) {
        error = "Refused to save the update: " + *problem;
        return std::nullopt;
    }
    if (directory_.empty()) {
        error = "Failed to save the update: no download folder is known";
        return std::nullopt;
    }
    const std::string path = directory_ + "/" + fileName;
    // mkpath() also succeeds when the folder already exists.
    if (!QDir().mkpath(QString::fromStdString(directory_))) {
        error = failedToSave(path, "the folder cannot be created");
        return std::nullopt;
    }
    // QSaveFile would write through a link planted under our name; only a plain file of ours
    // may be replaced.
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        error = failedToSave(path, "something other than a plain file has that name");
        return std::nullopt;
    }

    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        error = failedToSave(path, toStd(file.errorString()));
        return std::nullopt;
    }
    const auto size = static_cast<qint64>(bytes.size());
    // A short write counts as a failure too, so a truncated archive is never committed.
    if (file.write(bytes.data(), size) != size) {
        error = failedToSave(path, toStd(file.errorString()));
        file.cancelWriting();
        return std::nullopt;
    }
    // The temporary file's mode is what the renamed file keeps, whatever the umask says.
    if (!file.flush() || ::fchmod(file.handle(), 0644) != 0) {
        error = failedToSave(path, "cannot set the file's permissions");
        file.cancelWriting();
        return std::nullopt;
    }
    if (!file.commit()) {
        error = failedToSave(path, toStd(file.errorString()));
        return std::nullopt;
    }
    error.clear();
    return path;
}

}  // namespace lumeto::linux_platform
