// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "support/temp_tree.h"

namespace lumeto::testing {

// A private home for a program a test starts: the folder itself (HOME), config/
// (XDG_CONFIG_HOME) and runtime/ (XDG_RUNTIME_DIR, owner only), removed with everything in it.
// Directly under /tmp, so that socket paths inside stay short.
class ProgramHome {
  public:
    explicit ProgramHome(std::string_view prefix) : tree_(prefix, "/tmp") {
        std::filesystem::create_directories(config());
        std::filesystem::create_directories(runtime());
        std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
    }

    std::filesystem::path path() const { return tree_.folder(); }
    std::filesystem::path config() const { return path() / "config"; }
    std::filesystem::path runtime() const { return path() / "runtime"; }

    // HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR pointing here.
    std::map<std::string, std::string> environment() const {
        return {{"HOME", path().string()},
                {"XDG_CONFIG_HOME", config().string()},
                {"XDG_RUNTIME_DIR", runtime().string()}};
    }

  private:
    TempTree tree_;
};

}  // namespace lumeto::testing
