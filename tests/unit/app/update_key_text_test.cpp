// SPDX-License-Identifier: MIT
#include "app/update_key_text.h"

#include <gtest/gtest.h>

#include <string>

#include "system/update/update_signature.h"

namespace lumeto {
namespace {

// The key is checked at start on Qt's base64, the archives later with the feed reader's own
// decoder (libsodium): both must take the same texts, or a key the start accepts could fail
// every download.
TEST(UpdateKeyText, TakesWhatTheFeedReaderTakes) {
    const std::string bytes0to31 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
    const std::string plusAndSlash = "+//7//v/+//7//v/+//7//v/+//7//v/+//7//v/+/8=";
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
    };
    const Case cases[] = {
        {"padded", bytes0to31, true},
        {"unpadded", bytes0to31.substr(0, 43), true},
        {"the alphabet's + and /", plusAndSlash, true},
        {"spaces, tabs and line breaks anywhere",
         " AAECAwQFBgcICQoL\nDA0ODxAREhMU\tFRYXGBkaGxwdHh8=\r\n", true},
        {"the URL alphabet's - and _", "-__7__v_-__7__v_-__7__v_-__7__v_-__7__v_-_8=", false},
        {"two '='", bytes0to31 + "=", false},
        {"'=' inside", "AAECAwQFBgcICQoLDA0O=DxAREhMUFRYXGBkaGxwdHh8", false},
        {"bits left over in the last character",
         "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh9=", false},
        {"31 bytes", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==", false},
        {"33 bytes", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", false},
        {"a character outside base64", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdH*8=", false},
        {"other white space", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=\v", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ours = updatePublicKeyFromText(c.text);
        const auto readers = parseUpdatePublicKey(c.text);
        EXPECT_EQ(ours.has_value(), c.accepted);
        EXPECT_EQ(readers.has_value(), c.accepted);
        if (ours && readers) {
            EXPECT_EQ(*ours, *readers);
        }
    }
    const auto key = updatePublicKeyFromText(bytes0to31);
    ASSERT_TRUE(key);
    for (std::size_t i = 0; i < key->size(); ++i) {
        EXPECT_EQ((*key)[i], i);
    }
}

}  // namespace
}  // namespace lumeto
