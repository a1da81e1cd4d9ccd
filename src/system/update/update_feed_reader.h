// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "system/update/appcast.h"
#include "system/update/update_signature.h"

namespace lumeto {

// Reads what software updates receive: the build's public key, the feed, and the signature of
// a downloaded archive. The updater asks for the key when it is made and for the rest only
// once something has arrived, so a reader may bring its libraries in late.
class UpdateFeedReader {
  public:
    virtual ~UpdateFeedReader() = default;

    // The key from its base64 text (padded or not; spaces and line breaks are ignored); empty
    // unless that is exactly 32 bytes.
    virtual std::optional<UpdatePublicKey> publicKey(std::string_view base64) = 0;
    // The feed, or empty with the reason in `error`.
    virtual std::optional<Appcast> parseFeed(std::string_view xml, std::string& error) = 0;
    // True when `signatureBase64` is the base64 text of a valid Ed25519 signature of `data`
    // made with `key`.
    virtual bool verifyArchive(const UpdatePublicKey& key, std::string_view signatureBase64,
                               std::string_view data) = 0;
};

// The reader on pugixml and libsodium, linked in.
class LinkedUpdateFeedReader final : public UpdateFeedReader {
  public:
    std::optional<UpdatePublicKey> publicKey(std::string_view base64) override;
    std::optional<Appcast> parseFeed(std::string_view xml, std::string& error) override;
    bool verifyArchive(const UpdatePublicKey& key, std::string_view signatureBase64,
                       std::string_view data) override;
};

}  // namespace lumeto
