// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace lumeto {

// A safe bare file name for a downloaded archive: the last path segment of `archiveURL`
// (query and fragment dropped), with every character but letters, digits, '.', '_', '-' and
// '+' replaced by '_', no leading dots, at most 128 characters. Falls back to
// "Lumeto-<version>.update" when nothing usable is left.
std::string archiveFileName(std::string_view archiveURL, std::string_view version);

// A file:// URL of the folder that holds `path` (an absolute path), percent-encoded.
std::string folderURLOf(std::string_view path);

}  // namespace lumeto
