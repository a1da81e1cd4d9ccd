// SPDX-License-Identifier: MIT
#include "system/update/update_signature.h"

#include <sodium.h>

#include <algorithm>

namespace lumeto {

namespace {

// Decodes base64 keys and signatures and verifies detached Ed25519 signatures with libsodium. The
// library is initialised once, on first use, and the outcome is remembered; if that failed,
// decoding gives nothing and verification gives false. Parsing runs through decodeBase64 and an
// exact size check into a fixed array, so verification gets buffers of the right length by type.
bool sodiumReady() {
    // sodium_init() is safe to call repeatedly and from several threads.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::optional<std::string> decode(std::string_view text, int variant) {
    // Decoded bytes are never more than the characters they come from, so the text's size is
    // enough: 88 characters hold a 64-byte signature. The resize below cuts the rest.
    std::string bytes(text.size(), '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium stops at the first foreign character without failing;
    // comparing that position with the end of the text refuses anything left over.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                          text.size(), " \t\r\n", &length, &end, variant) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    bytes.resize(length);
    return bytes;
}

template <std::size_t N>
std::optional<std::array<unsigned char, N>> decodeExactly(std::string_view base64) {
    const auto bytes = decodeBase64(base64);
    if (!bytes || bytes->size() != N) {
        return std::nullopt;
    }
    std::array<unsigned char, N> out{};
    std::copy(bytes->begin(), bytes->end(), out.begin());
    return out;
}

}  // namespace

std::optional<std::string> decodeBase64(std::string_view text) {
    if (!sodiumReady()) {
        return std::nullopt;
    }
    // Each libsodium variant is strict about padding, so both are tried: a 32-byte key has 44
    // characters with its "=" and 43 without.
    if (auto padded = decode(text, sodium_base64_VARIANT_ORIGINAL)) {
        return padded;
    }
    return decode(text, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
}

std::optional<UpdatePublicKey> parseUpdatePublicKey(std::string_view base64) {
    return decodeExactly<kUpdatePublicKeyBytes>(base64);
}

std::optional<UpdateSignature> parseUpdateSignature(std::string_view base64) {
    return decodeExactly<kUpdateSignatureBytes>(base64);
}

bool verifyUpdateSignature(const UpdatePublicKey& key, const UpdateSignature& signature,
                           std::string_view data) {
    if (!sodiumReady()) {
        return false;
    }
    return crypto_sign_verify_detached(signature.data(),
                                       reinterpret_cast<const unsigned char*>(data.data()),
                                       data.size(), key.data()) == 0;
}

}  // namespace lumeto
