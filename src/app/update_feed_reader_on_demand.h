// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "system/update/update_feed_reader.h"

namespace lumeto {

// The feed's reader from the network module, loaded when the first feed or archive has arrived
// (the transport that fetched it loaded the module already). The build's key, read when the
// updater is made, is decoded here with Qt's base64 (updatePublicKeyFromText), so that start-up
// maps neither pugixml nor libsodium. When the module cannot be loaded, a feed is refused with
// the reason and an archive's signature does not verify. Main thread only.
class UpdateFeedReaderOnDemand final : public UpdateFeedReader {
  public:
    std::optional<UpdatePublicKey> publicKey(std::string_view base64) override;
    std::optional<Appcast> parseFeed(std::string_view xml, std::string& error) override;
    bool verifyArchive(const UpdatePublicKey& key, std::string_view signatureBase64,
                       std::string_view data) override;

  private:
    // The module's reader, or null with the reason in `whyNot`.
    UpdateFeedReader* loaded(std::string& whyNot);

    std::unique_ptr<UpdateFeedReader> reader_;
};

}  // namespace lumeto
