// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

namespace lumeto {

// Where a verified update archive is kept for the user to open.
class DownloadFolder {
  public:
    virtual ~DownloadFolder() = default;
    // Writes `bytes` under `fileName` (a bare name, no folders), replacing an earlier copy
    // atomically. The full path, or nothing when it could not be written; `error` says why.
    virtual std::optional<std::string> save(const std::string& fileName, const std::string& bytes,
                                            std::string& error) = 0;
};

}  // namespace lumeto
