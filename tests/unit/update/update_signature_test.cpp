// SPDX-License-Identifier: MIT
#include "system/update/update_signature.h"

#include <gtest/gtest.h>

#include <string>

#include "support/update_feed_builder.h"

namespace lumeto::testing {
namespace {

class UpdateSignatureTest : public ::testing::Test {
  protected:
    const std::string archive = std::string("PK\x03\x04 an archive body\x00\xff", 22);
    TestSigningKey signer;
    UpdatePublicKey key = *parseUpdatePublicKey(signer.publicKeyBase64());
    UpdateSignature signature = *parseUpdateSignature(signer.signatureBase64(archive));
};

TEST_F(UpdateSignatureTest, AcceptsTheSignedBytes) {
    EXPECT_TRUE(verifyUpdateSignature(key, signature, archive));
}

TEST_F(UpdateSignatureTest, RefusesAnyChange) {
    std::string tampered = archive;
    tampered[5] = static_cast<char>(tampered[5] ^ 0x01);
    auto badSignature = signature;
    badSignature[10] = static_cast<unsigned char>(badSignature[10] ^ 0x80);
    const TestSigningKey otherSigner;
    const auto otherKey = *parseUpdatePublicKey(otherSigner.publicKeyBase64());

    EXPECT_FALSE(verifyUpdateSignature(key, signature, tampered)) << "tampered byte";
    EXPECT_FALSE(verifyUpdateSignature(key, signature, archive.substr(0, archive.size() - 1)))
        << "truncated";
    EXPECT_FALSE(verifyUpdateSignature(key, signature, archive + "x")) << "extended";
    EXPECT_FALSE(verifyUpdateSignature(key, signature, "")) << "empty archive";
    EXPECT_FALSE(verifyUpdateSignature(key, badSignature, archive)) << "altered signature";
    EXPECT_FALSE(verifyUpdateSignature(otherKey, signature, archive)) << "wrong key";
    EXPECT_FALSE(verifyUpdateSignature(key, UpdateSignature{}, archive)) << "zero signature";
}

TEST_F(UpdateSignatureTest, ParsesOnlyExactSizes) {
    const std::string goodSignature = signer.signatureBase64(archive);
    const std::string unpadded = goodSignature.substr(0, goodSignature.find('='));
    struct Case {
        std::string text;
        bool key;
        bool signature;
    };
    const Case cases[] = {
        {signer.publicKeyBase64(), true, false},
        {goodSignature, false, true},
        {unpadded, false, true},
        {goodSignature.substr(0, 40) + "\n" + goodSignature.substr(40), false, true},
        {"", false, false},
        {"not base64 at all!", false, false},
        {goodSignature.substr(0, goodSignature.size() - 4), false, false},  // 61 bytes
        {goodSignature + "AAAA", false, false},                             // 67 bytes
        {toBase64(std::string(31, 'k')), false, false},
        {toBase64(std::string(33, 'k')), false, false},
        {"-_-_" + goodSignature.substr(4), false, false},  // URL-safe alphabet is not accepted
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseUpdatePublicKey(c.text).has_value(), c.key) << "'" << c.text << "'";
        EXPECT_EQ(parseUpdateSignature(c.text).has_value(), c.signature) << "'" << c.text << "'";
    }
    EXPECT_EQ(*parseUpdateSignature(unpadded), signature);
}

TEST(Base64, DecodesStandardText) {
    EXPECT_EQ(decodeBase64("aGVsbG8="), "hello");
    EXPECT_EQ(decodeBase64("aGVsbG8"), "hello");
    EXPECT_EQ(decodeBase64(" aGVs\r\nbG8= "), "hello");
    EXPECT_EQ(decodeBase64(""), "");
    EXPECT_FALSE(decodeBase64("aGVsbG8=x").has_value());
    EXPECT_FALSE(decodeBase64("a").has_value());
}

}  // namespace
}  // namespace lumeto::testing
