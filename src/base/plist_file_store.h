#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "base/defaults_store.h"
#include "base/log.h"

namespace lumeto {

// The defaults store kept as a property-list file (binary or XML on reading; binary on writing,
// as macOS writes it). Every write rewrites the file atomically: temporary file in the same
// folder, fsync, rename; mode 0600. A file that does not parse is copied aside as
// "<file>.corrupt-<timestamp>" with one WARNING line, and the store starts empty.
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
};

}  // namespace lumeto
