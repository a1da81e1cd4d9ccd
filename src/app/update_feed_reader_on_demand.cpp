// SPDX-License-Identifier: MIT
#include "app/update_feed_reader_on_demand.h"

#include "app/network_module.h"
#include "app/update_key_text.h"

namespace lumeto {

std::optional<UpdatePublicKey> UpdateFeedReaderOnDemand::publicKey(std::string_view base64) {
    return updatePublicKeyFromText(base64);
}

std::optional<Appcast> UpdateFeedReaderOnDemand::parseFeed(std::string_view xml,
                                                           std::string& error) {
    std::string whyNot;
    UpdateFeedReader* reader = loaded(whyNot);
    if (reader == nullptr) {
        error = "The network part of Lumeto could not be loaded (" + whyNot + ").";
        return std::nullopt;
    }
    return reader->parseFeed(xml, error);
}

bool UpdateFeedReaderOnDemand::verifyArchive(const UpdatePublicKey& key,
                                             std::string_view signatureBase64,
                                             std::string_view data) {
    std::string whyNot;
    UpdateFeedReader* reader = loaded(whyNot);
    return reader != nullptr && reader->verifyArchive(key, signatureBase64, data);
}

UpdateFeedReader* UpdateFeedReaderOnDemand::loaded(std::string& whyNot) {
    if (!reader_) {
        if (const NetworkModule* network = loadNetworkModule(whyNot)) {
            reader_ = network->makeUpdateFeedReader();
        }
    }
    return reader_.get();
}

}  // namespace lumeto
