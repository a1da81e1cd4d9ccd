// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/defaults_store.h"
#include "base/log.h"
#include "base/main_queue.h"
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
//
// Given a main queue, writes are saved together: the first change in a turn of the queue posts
// one save, which runs once the work of that turn has returned, so an option that sets several
// keys costs one atomic save. flush() saves what is pending at once; destruction flushes too,
// so a clean stop loses nothing. Without a queue every change is saved before it returns.
class PlistFileStore final : public DefaultsStore {
  public:
    PlistFileStore(std::filesystem::path file, Log& log, MainQueue* saveQueue = nullptr);
    ~PlistFileStore() override;
    PlistFileStore(const PlistFileStore&) = delete;
    PlistFileStore& operator=(const PlistFileStore&) = delete;

    // $XDG_CONFIG_HOME/lumeto/org.lumeto.Lumeto.plist, $XDG_CONFIG_HOME defaulting to ~/.config.
    static std::filesystem::path defaultPath();

    std::optional<PropertyValue> value(std::string_view key) const override;
    void setValue(std::string_view key, PropertyValue value) override;
    void removeValue(std::string_view key) override;

    const std::filesystem::path& path() const { return file_; }
    // Saves a change not saved yet; does nothing when there is none.
    void flush();

  private:
    void load();
    void changed();
    void save();

    std::filesystem::path file_;
    Log& log_;
    PropertyDictionary values_;
    PlistNode document_ = emptySettingsDocument();
    bool announcedLink_ = false;
    MainQueue* saveQueue_ = nullptr;
    bool unsaved_ = false;
    bool savePosted_ = false;
    // Held weakly by the posted save, which does nothing once the store is gone.
    std::shared_ptr<char> life_ = std::make_shared<char>(0);
};

}  // namespace lumeto
