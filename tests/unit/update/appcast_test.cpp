// SPDX-License-Identifier: MIT
#include "system/update/appcast.h"

#include <gtest/gtest.h>

#include <string>

#include "support/update_feed_builder.h"

namespace lumeto::testing {
namespace {

// Feeds small appcast documents, built as strings, to parseAppcast and checks the items, the
// per-item problems and the overall error that come back. The helpers nest: enclosure makes the
// download element, item wraps it with a version, and feed puts the items into an RSS channel.
// Failures fall on three levels: a bad download leaves its item in the list with a problem text,
// an unusable version drops the item and counts it, and an unusable document yields no appcast but
// an error. This signature is 64 repeated bytes in base64, enough for parsing, which accepts it
// without a problem.
const std::string kSignature = toBase64(std::string(64, 's'));

// The default root attributes bind the sparkle prefix that the other helpers write into their
// elements and attributes. The items are inserted as they are, without escaping, so callers must
// pass finished XML.
std::string feed(const std::string& items, const std::string& rootAttributes =
                                               " xmlns:sparkle=\"http://www.andymatuschak.org/"
                                               "xml-namespaces/sparkle\"") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"" + rootAttributes +
           "><channel><title>Lumeto</title>" + items + "</channel></rss>";
}

// An empty length or signature leaves the whole attribute out instead of writing an empty one,
// which is how the missing-attribute cases are made. The extra text follows the type attribute
// directly, so it has to begin with a space.
std::string enclosure(const std::string& length, const std::string& signature,
                      const std::string& extra = "") {
    std::string xml = "<enclosure url=\"https://example.org/Lumeto-1.4.zip\"";
    if (!length.empty()) {
        xml += " length=\"" + length + "\"";
    }
    if (!signature.empty()) {
        xml += " sparkle:edSignature=\"" + signature + "\"";
    }
    return xml + " type=\"application/octet-stream\"" + extra + "/>";
}

// The body goes in after the version element; left empty, it gives an item without a download.
std::string item(const std::string& version, const std::string& body = "") {
    return "<item><title>Version " + version + "</title><sparkle:version>" + version +
           "</sparkle:version>" + body + "</item>";
}

TEST(Appcast, ReadsAFullItem) {
    // The spaces in the title and the line breaks around 140 are deliberate: both values must come
    // back trimmed. The version and the short version differ, so mixing them up would show.
    const std::string xml = feed(
        "<item><title> Version 1.4 </title>"
        "<sparkle:version>\n  140\n</sparkle:version>"
        "<sparkle:shortVersionString>1.4</sparkle:shortVersionString>"
        "<sparkle:releaseNotesLink>https://example.org/notes/1.4.html</sparkle:releaseNotesLink>"
        "<pubDate>Mon, 01 Jan 2024 10:00:00 +0000</pubDate>" +
        enclosure("123456", kSignature) + "</item>");
    std::string error;
    const auto appcast = parseAppcast(xml, error);
    ASSERT_TRUE(appcast) << error;
    ASSERT_EQ(appcast->items.size(), 1u);
    const auto& got = appcast->items[0];
    EXPECT_EQ(got.title, "Version 1.4");
    EXPECT_EQ(got.version, "140");
    EXPECT_EQ(got.shortVersion, "1.4");
    EXPECT_EQ(got.releaseNotesURL, "https://example.org/notes/1.4.html");
    EXPECT_EQ(got.archiveURL, "https://example.org/Lumeto-1.4.zip");
    EXPECT_EQ(got.length, 123456u);
    EXPECT_EQ(got.signature, kSignature);
    // An empty problem marks a download that passed the checks on its address, length and
    // signature.
    EXPECT_EQ(got.problem, "");
}

// The first item carries its versions only on the enclosure, so they are taken from there. The
// second has 160 as an element and 999 on the enclosure, and the element must win even though 999
// is the higher number.
TEST(Appcast, TakesVersionsFromTheEnclosureWhenTheItemHasNone) {
    const std::string xml = feed(
        "<item>" +
        enclosure("10", kSignature, " sparkle:version=\"150\" sparkle:shortVersionString=\"1.5\"") +
        "</item>"
        "<item><sparkle:version>160</sparkle:version>" +
        enclosure("10", kSignature, " sparkle:version=\"999\"") + "</item>");
    std::string error;
    const auto appcast = parseAppcast(xml, error);
    ASSERT_TRUE(appcast) << error;
    ASSERT_EQ(appcast->items.size(), 2u);
    EXPECT_EQ(appcast->items[0].version, "150");
    EXPECT_EQ(appcast->items[0].shortVersion, "1.5");
    EXPECT_EQ(appcast->items[1].version, "160") << "the element wins";
}

// Elements are recognised by the namespace address and not by the usual prefix: here su is bound
// to it, and both su:version and su:edSignature must still be found.
TEST(Appcast, FollowsTheDeclaredPrefix) {
    const std::string xml =
        "<rss version=\"2.0\" xmlns:su=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
        "<channel><item><su:version>7</su:version>"
        "<enclosure url=\"https://example.org/a.zip\" length=\"5\" su:edSignature=\"" +
        kSignature + "\"/></item></channel></rss>";
    std::string error;
    const auto appcast = parseAppcast(xml, error);
    ASSERT_TRUE(appcast) << error;
    ASSERT_EQ(appcast->items.size(), 1u);
    EXPECT_EQ(appcast->items[0].version, "7");
    EXPECT_EQ(appcast->items[0].problem, "");
}

TEST(Appcast, PicksTheNewestItemAboveOurs) {
    // Versions compare part by part as numbers, so 1.10 is above 1.9 although plain text order
    // says otherwise. The newest item stands in the middle, so taking the first or the last one
    // would fail.
    const std::string xml =
        feed(item("1.9", enclosure("1", kSignature)) + item("1.10", enclosure("2", kSignature)) +
             item("1.2", enclosure("3", kSignature)));
    std::string error;
    const auto appcast = parseAppcast(xml, error);
    ASSERT_TRUE(appcast) << error;
    struct Case {
        const char* ours;
        const char* expected;  // nullptr: nothing newer
    };
    // Only a strictly newer item counts: 1.10 finds nothing for itself. The bare "2" checks
    // versions with different numbers of parts, since its first part already beats 1.10.
    const Case cases[] = {
        {"1.0", "1.10"}, {"1.9", "1.10"}, {"1.10", nullptr}, {"1.11", nullptr}, {"2", nullptr}};
    for (const auto& c : cases) {
        const auto* found = newestItemAbove(*appcast, c.ours);
        if (c.expected == nullptr) {
            EXPECT_EQ(found, nullptr) << "ours " << c.ours;
        } else {
            // Must be ASSERT, because the next line reads through the pointer.
            ASSERT_NE(found, nullptr) << "ours " << c.ours;
            EXPECT_EQ(found->version, c.expected);
        }
    }
    ASSERT_NE(newestItem(*appcast), nullptr);
    EXPECT_EQ(newestItem(*appcast)->version, "1.10");
}

TEST(Appcast, NamesWhatIsWrongWithAnItemsDownload) {
    struct Case {
        const char* name;
        std::string body;
        std::string problemContains;
    };
    // The last two lengths fail for different reasons: 18446744073709551616 is 2^64, one more than
    // 64 bits can hold, while 1099511627776 is 2^40, which fits but exceeds the size limit. The
    // short signature is proper base64 that decodes to 63 bytes, so only the length check can
    // catch it.
    const Case cases[] = {
        {"no enclosure", "", "no download"},
        {"no url", "<enclosure length=\"5\" sparkle:edSignature=\"" + kSignature + "\"/>",
         "no address"},
        {"no length", enclosure("", kSignature), "no length"},
        {"text length", enclosure("12kB", kSignature), "invalid length"},
        {"negative length", enclosure("-5", kSignature), "invalid length"},
        {"zero length", enclosure("0", kSignature), "invalid length"},
        {"overflowing length", enclosure("18446744073709551616", kSignature), "invalid length"},
        {"huge length", enclosure("1099511627776", kSignature), "larger than"},
        {"unsigned", enclosure("5", ""), "not signed"},
        {"signature not base64", enclosure("5", "!!not*base64!!"), "malformed"},
        {"signature too short", enclosure("5", toBase64(std::string(63, 's'))), "malformed"},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto appcast = parseAppcast(feed(item("2", c.body)), error);
        ASSERT_TRUE(appcast) << c.name << ": " << error;
        // The item has to stay in the list, since its version is valid; only the download is
        // marked as unusable.
        ASSERT_EQ(appcast->items.size(), 1u) << c.name;
        EXPECT_NE(appcast->items[0].problem.find(c.problemContains), std::string::npos)
            << c.name << ": " << appcast->items[0].problem;
    }
}

TEST(Appcast, LeavesOutItemsWithoutAUsableVersion) {
    // All three enclosures are valid, so the version alone decides. One item has none and "1..2"
    // has an empty part; both are left out and counted, and the feed as a whole is still accepted.
    const std::string xml =
        feed("<item><title>no version</title>" + enclosure("5", kSignature) + "</item>" +
             item("1..2", enclosure("5", kSignature)) + item("3", enclosure("5", kSignature)));
    std::string error;
    const auto appcast = parseAppcast(xml, error);
    ASSERT_TRUE(appcast) << error;
    ASSERT_EQ(appcast->items.size(), 1u);
    EXPECT_EQ(appcast->items[0].version, "3");
    EXPECT_EQ(appcast->skippedItems, 2u);
}

// A channel without items is a valid answer, and newestItem returns null for it. This differs from
// a channel whose items were all dropped, which is refused as an error.
TEST(Appcast, AnEmptyChannelHasNoItems) {
    std::string error;
    const auto appcast = parseAppcast(feed(""), error);
    ASSERT_TRUE(appcast) << error;
    EXPECT_TRUE(appcast->items.empty());
    EXPECT_EQ(newestItem(*appcast), nullptr);
}

TEST(Appcast, RefusesWhatIsNotAFeed) {
    struct Case {
        const char* name;
        std::string text;
        std::string errorContains;
    };
    // The HTML page is well-formed, so it gets past the XML parser and fails on its root element.
    // "not XML" looks only for "not", which both of those messages contain. The large feed has the
    // maximum size in spaces alone, so its wrapper takes it over the limit. The binary text needs
    // its explicit length of 5, because its first byte is zero and would otherwise end the string.
    const Case cases[] = {
        {"empty", "", "not valid XML"},
        {"not XML", "this is not xml", "not"},
        {"HTML", "<html><body>502 Bad Gateway</body></html>", "not an RSS channel"},
        {"unclosed", "<rss><channel><item>", "not valid XML"},
        {"rss without channel", "<rss version=\"2.0\"></rss>", "not an RSS channel"},
        {"only unusable items",
         feed("<item><title>x</title></item><item><sparkle:version> </sparkle:version></item>"),
         "no release with a valid version"},
        {"too large", feed(std::string(kMaxAppcastBytes, ' ')), "too large"},
        {"binary", std::string("\x00\x01\x02\xff\xfe", 5), "not valid XML"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parseAppcast(c.text, error).has_value()) << c.name;
        EXPECT_NE(error.find(c.errorContains), std::string::npos) << c.name << ": " << error;
    }
}

TEST(Appcast, SurvivesDeepNestingAndManyItems) {
    // These 600,000 bytes are less than the nested feed accepted below, so it is the unclosed
    // elements that cause the refusal and not the size. Parsing has to return an error here
    // instead of running out of stack.
    std::string deep;
    for (int i = 0; i < 200000; ++i) {
        deep += "<a>";
    }
    std::string error;
    EXPECT_FALSE(parseAppcast(deep, error).has_value());

    std::string nestedInItem = "<item><sparkle:version>5</sparkle:version>";
    for (int i = 0; i < 100000; ++i) {
        nestedInItem += "<x>";
    }
    for (int i = 0; i < 100000; ++i) {
        nestedInItem += "</x>";
    }
    // The enclosure comes after 100,000 closed levels of an unknown element, so parsing has to get
    // through them before the item is complete.
    nestedInItem += enclosure("5", kSignature) + "</item>";
    const auto nested = parseAppcast(feed(nestedInItem), error);
    ASSERT_TRUE(nested) << error;
    EXPECT_EQ(nested->items.size(), 1u);

    std::string many;
    for (int i = 0; i < 5000; ++i) {
        many += item(std::to_string(i), enclosure("5", kSignature));
    }
    const auto manyItems = parseAppcast(feed(many), error);
    ASSERT_TRUE(manyItems) << error;
    EXPECT_EQ(manyItems->items.size(), 5000u);
    // Comparing as text would put 999 above 4999, so this also checks the numeric order over a
    // long list.
    EXPECT_EQ(newestItem(*manyItems)->version, "4999");
}

TEST(Appcast, DoesNotExpandDeclaredEntities) {
    // Each entity multiplies the one before: a is 10 characters, b is ten times a, or 100, and c
    // is eight times b, or 800. The limit of fewer than 10 characters for the title rules out even
    // a single expanded a, yet the feed itself must still be accepted.
    const std::string xml =
        "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
        "<rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>"
        "<item><sparkle:version>2</sparkle:version><title>&c;</title></item></channel></rss>";
    std::string error;
    const auto appcast = parseAppcast(xml, error);
    ASSERT_TRUE(appcast) << error;
    ASSERT_EQ(appcast->items.size(), 1u);
    EXPECT_LT(appcast->items[0].title.size(), 10u);
}

}  // namespace
}  // namespace lumeto::testing
