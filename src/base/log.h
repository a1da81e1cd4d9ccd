// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "base/export.h"

namespace lumeto {

enum class LogLevel { info, warning, error };

// Diagnostic lines, one per call, no timestamp. Product lines read
// "[LEVEL] Lumeto: message"; a few components write plain lines. Safe from any thread.
class LUMETO_EXPORT Log {
  public:
    using Sink = std::function<void(std::string_view line)>;

    // Writes to standard output.
    Log();
    explicit Log(Sink sink);

    void info(std::string_view message) { write(LogLevel::info, message); }
    void warning(std::string_view message) { write(LogLevel::warning, message); }
    void error(std::string_view message) { write(LogLevel::error, message); }
    void write(LogLevel level, std::string_view message);
    // A line without level or product prefix.
    void plain(std::string_view line);

    static std::string format(LogLevel level, std::string_view message);

  private:
    std::mutex mutex_;
    Sink sink_;
};

}  // namespace lumeto
