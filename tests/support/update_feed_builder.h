// SPDX-License-Identifier: MIT
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Helpers for tests that need a signed update feed: a fresh Ed25519 key pair, detached
// signatures in the feed's base64 form, and appcast XML. Targets using this header link
// libsodium (PkgConfig::SODIUM).
namespace lumeto::testing {

inline std::string toBase64(std::string_view bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.find('\0'));
    return out;
}

// A key pair made for one test.
class TestSigningKey {
  public:
    TestSigningKey() {
        if (sodium_init() < 0) {
            throw std::runtime_error("libsodium could not be initialised");
        }
        crypto_sign_keypair(publicKey_.data(), secretKey_.data());
    }

    std::string publicKeyBase64() const {
        return toBase64(
            std::string_view(reinterpret_cast<const char*>(publicKey_.data()), publicKey_.size()));
    }
    // The detached signature of `data`, base64 (what an enclosure's edSignature holds).
    std::string signatureBase64(std::string_view data) const {
        std::array<unsigned char, crypto_sign_BYTES> signature{};
        crypto_sign_detached(signature.data(), nullptr,
                             reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                             secretKey_.data());
        return toBase64(
            std::string_view(reinterpret_cast<const char*>(signature.data()), signature.size()));
    }

  private:
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey_{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey_{};
};

// One <item> of a feed. Empty fields are left out of the XML.
struct FeedItem {
    std::string version;
    std::string shortVersion;
    std::string releaseNotesURL;
    std::string archiveURL;
    std::string length;                // as written in the enclosure, e.g. "1234"
    std::string signature;             // base64
    bool versionsOnEnclosure = false;  // write the versions as enclosure attributes instead
};

// A feed item for `archive`, signed with `key`, served at `archiveURL`.
inline FeedItem signedFeedItem(const TestSigningKey& key, std::string version,
                               std::string shortVersion, std::string archiveURL,
                               std::string_view archive) {
    FeedItem item;
    item.version = std::move(version);
    item.shortVersion = std::move(shortVersion);
    item.archiveURL = std::move(archiveURL);
    item.length = std::to_string(archive.size());
    item.signature = key.signatureBase64(archive);
    return item;
}

inline std::string appcastXML(const std::vector<FeedItem>& items) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/"
        "sparkle\">\n<channel>\n<title>Lumeto</title>\n";
    for (const auto& item : items) {
        xml += "<item>\n<title>Version " + item.shortVersion + "</title>\n";
        if (!item.versionsOnEnclosure && !item.version.empty()) {
            xml += "<sparkle:version>" + item.version + "</sparkle:version>\n";
        }
        if (!item.versionsOnEnclosure && !item.shortVersion.empty()) {
            xml += "<sparkle:shortVersionString>" + item.shortVersion +
                   "</sparkle:shortVersionString>\n";
        }
        if (!item.releaseNotesURL.empty()) {
            xml += "<sparkle:releaseNotesLink>" + item.releaseNotesURL +
                   "</sparkle:releaseNotesLink>\n";
        }
        if (!item.archiveURL.empty()) {
            xml += "<enclosure url=\"" + item.archiveURL + "\"";
            if (!item.length.empty()) {
                xml += " length=\"" + item.length + "\"";
            }
            xml += " type=\"application/octet-stream\"";
            if (!item.signature.empty()) {
                xml += " sparkle:edSignature=\"" + item.signature + "\"";
            }
            if (item.versionsOnEnclosure) {
                xml += " sparkle:version=\"" + item.version + "\"";
                xml += " sparkle:shortVersionString=\"" + item.shortVersion + "\"";
            }
            xml += "/>\n";
        }
        xml += "</item>\n";
    }
    xml += "</channel>\n</rss>\n";
    return xml;
}

}  // namespace lumeto::testing
