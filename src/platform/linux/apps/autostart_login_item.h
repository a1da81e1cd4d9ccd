// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "platform/login_item_service.h"

namespace lumeto::linux_platform {

// The login item as an XDG autostart entry: $XDG_CONFIG_HOME/autostart/org.lumeto.Lumeto.desktop
// (default ~/.config) that runs this program. It is enabled while the file is there and
// neither Hidden=true nor X-GNOME-Autostart-enabled=false; a file that cannot be read as a
// desktop entry, or whose program is gone, reads as notFound.
class AutostartLoginItem final : public LoginItemService {
  public:
    static constexpr const char* fileName = "org.lumeto.Lumeto.desktop";

    // `autostartDirectory` holds the entry; `programPath` is what it runs.
    AutostartLoginItem(std::string autostartDirectory, std::string programPath);

    // The autostart folder of this user and the running program (/proc/self/exe).
    static AutostartLoginItem forCurrentUser();

    std::optional<std::string> registerLoginItem() override;
    std::optional<std::string> unregisterLoginItem() override;
    LoginItemStatus status() override;

    const std::string& entryPath() const { return entryPath_; }
    // The text of the entry that registerLoginItem writes.
    std::string entryText() const;

  private:
    std::string directory_;
    std::string entryPath_;
    std::string programPath_;
};

}  // namespace lumeto::linux_platform
