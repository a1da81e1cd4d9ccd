// SPDX-License-Identifier: MIT
#include "system/update/update_feed_reader.h"

namespace lumeto {

std::optional<UpdatePublicKey> LinkedUpdateFeedReader::publicKey(std::string_view base64) {
    return parseUpdatePublicKey(base64);
}

std::optional<Appcast> LinkedUpdateFeedReader::parseFeed(std::string_view xml, std::string& error) {
    return parseAppcast(xml, error);
}

bool LinkedUpdateFeedReader::verifyArchive(const UpdatePublicKey& key,
                                           std::string_view signatureBase64,
                                           std::string_view data) {
    const auto signature = parseUpdateSignature(signatureBase64);
    return signature && verifyUpdateSignature(key, *signature, data);
}

}  // namespace lumeto
