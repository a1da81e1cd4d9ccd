// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "base/defaults_store.h"
#include "base/log.h"
#include "base/plist_codec.h"

namespace lumeto {

// The defaults store kept as a property-list file (binary or XML on reading; binary on writing,
// as macOS writes it). Every write rewrites the file atomically: temporary file in the same
// folder, fsync, rename; mode 0600. A path that is a symbolic link is written through: the
// link's final target is replaced, in its own folder (one INFO line). Keys never set in this
// run are written back exactly as read, whatever their type.
//
// A file that gives no settings (does not parse, over 16 MiB, nested deeper than 32 levels,
// more than 2^20 values, unreadable) is moved aside once as "<file>.corrupt-<timestamp>" with
// one WARNING line, and the store starts empty; a folder or special file at the path is left in
// place and never opened blocking. Temporary files left by interrupted saves are removed on
// loading.
class PlistFileStore final : public DefaultsStore {
  public:
    PlistFileStore(std::filesystem::path file, Log& log);

    // $XDG_CONFIG_HOME/lumeto/org.lumeto.Lumeto.plist, $XDG_CONFIG_HOME defaulting to ~/.config.
    static std::filesystem::path defaultPath();

    std::optional<PropertyValue> value(std::string_view key) const override;
    void setValue(std::string_view key, PropertyValue value) override;
    void removeValue(std::string_view key) override;

    const std::filesystem::path& path() const { return file_; }

  private:
    void load();
    void save();

    std::filesystem::path file_;
    Log& log_;
    PropertyDictionary values_;
    PlistNode document_ = emptySettingsDocument();
    bool announcedLink_ = false;
};

}  // namespace lumeto
