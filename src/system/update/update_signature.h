// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumeto {

// Ed25519 as the update feed uses it: a 32-byte public key and 64-byte detached signatures,
// both written in standard base64 (padding optional, spaces and line breaks ignored).
constexpr std::size_t kUpdatePublicKeyBytes = 32;
constexpr std::size_t kUpdateSignatureBytes = 64;

using UpdatePublicKey = std::array<unsigned char, kUpdatePublicKeyBytes>;
using UpdateSignature = std::array<unsigned char, kUpdateSignatureBytes>;

// The bytes `text` encodes, or nothing when it is not base64.
std::optional<std::string> decodeBase64(std::string_view text);

// The key, or nothing unless `base64` decodes to exactly 32 bytes.
std::optional<UpdatePublicKey> parseUpdatePublicKey(std::string_view base64);
// The signature, or nothing unless `base64` decodes to exactly 64 bytes.
std::optional<UpdateSignature> parseUpdateSignature(std::string_view base64);

// True when `signature` is the key holder's signature of exactly `data`.
bool verifyUpdateSignature(const UpdatePublicKey& key, const UpdateSignature& signature,
                           std::string_view data);

}  // namespace lumeto
