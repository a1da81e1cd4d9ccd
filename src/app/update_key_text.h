// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string_view>

#include "system/update/update_signature.h"

namespace lumeto {

// The build's Ed25519 public key from its base64 text, on Qt Core: the same texts as the feed
// reader's own decoder takes (spaces, tabs and line breaks anywhere are ignored; the canonical
// text of 32 bytes, with its one '=' or without it), so that the key can be checked at start
// without the reader's libraries. Empty for anything else.
std::optional<UpdatePublicKey> updatePublicKeyFromText(std::string_view base64);

}  // namespace lumeto
