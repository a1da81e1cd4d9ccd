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

#include "support/scoped_environment.h"
#include "support/temp_tree.h"

namespace lumeto::testing {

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
        : dataHome_("lumeto-wl-data", "/tmp") {
        const std::filesystem::path applications = dataHome_.folder() / "applications";
        std::filesystem::create_directories(applications);
        std::ofstream file(applications / "org.lumeto.Lumeto.desktop");
        file << "[Desktop Entry]\n"
                "Type=Application\n"
                "Name=Lumeto\n"
             << "Exec=" << exec << "\n";
        if (allowFakeInput) {
            file << "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n";
        }
        env_ = std::make_unique<ScopedEnvironment>("XDG_DATA_HOME", dataHome_.folder().string());
    }

  private:
    TempTree dataHome_;
    std::unique_ptr<ScopedEnvironment> env_;
};

}  // namespace lumeto::testing
