// SPDX-License-Identifier: MIT
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace lumeto::testing {

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// A private folder, removed with what it holds when the object goes.
class TempDir {
  public:
    explicit TempDir(std::string pattern) {
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// KWin shows its fake input only to a client whose installed desktop file lists the
// interface in X-KDE-Wayland-Interfaces and names the client's executable in Exec. The client
// here is this test program, so it gets such a file, installed in a private XDG_DATA_HOME that
// the compositor inherits.
class KWinDesktopFile {
  public:
    // This program's real path.
    static std::filesystem::path self() { return std::filesystem::canonical("/proc/self/exe"); }

    // `exec` is the Exec line's value; `allowFakeInput` adds the interface.
    KWinDesktopFile(const std::string& exec, bool allowFakeInput)
        : dataHome_("/tmp/lumeto-wl-data-XXXXXX") {
        const std::filesystem::path applications = dataHome_.path() / "applications";
        std::filesystem::create_directories(applications);
        std::ofstream file(applications / "org.lumeto.Lumeto.desktop");
        file << "[Desktop Entry]\n"
                "Type=Application\n"
                "Name=Lumeto\n"
             << "Exec=" << exec << "\n";
        if (allowFakeInput) {
            file << "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n";
        }
        env_ = std::make_unique<ScopedEnv>("XDG_DATA_HOME", dataHome_.path().string());
    }

  private:
    TempDir dataHome_;
    std::unique_ptr<ScopedEnv> env_;
};

}  // namespace lumeto::testing
