// SPDX-License-Identifier: MIT
#include "app/update_key_text.h"

#include <QByteArray>
#include <algorithm>

namespace lumeto {

std::optional<UpdatePublicKey> updatePublicKeyFromText(std::string_view base64) {
    QByteArray text;
    for (const char c : base64) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            text.append(c);
        }
    }
    const auto decoded = QByteArray::fromBase64Encoding(
        text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != static_cast<qsizetype>(kUpdatePublicKeyBytes)) {
        return std::nullopt;
    }
    // Only the canonical text: bits left over in the last character must be zero, and padding,
    // when there is any, exactly what the length needs.
    if (text != decoded.decoded.toBase64() &&
        text != decoded.decoded.toBase64(QByteArray::OmitTrailingEquals)) {
        return std::nullopt;
    }
    UpdatePublicKey key{};
    std::copy(decoded.decoded.cbegin(), decoded.decoded.cend(), key.begin());
    return key;
}

}  // namespace lumeto
