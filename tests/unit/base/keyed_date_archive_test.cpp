// SPDX-License-Identifier: MIT
#include "base/keyed_date_archive.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace lumeto::testing {
namespace {

// Seconds from 1970-01-01 to 2001-01-01, 11323 days of 86400 s. NS.time counts from 2001 and Date
// from 1970, so the two differ by exactly this whole number.
constexpr double kOffset2001 = 978307200.0;

// Frees a whole libplist tree through its root. A child that was put into a dictionary or array
// belongs to that parent, so only root nodes may be held in a Plist. unique_ptr skips the deleter
// when the pointer is null.
struct PlistFree {
    void operator()(void* node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

// Leaves ownership of the tree with the caller and returns a copy of the encoded bytes.
ByteData encode(plist_t root, bool xml = false) {
    char* bytes = nullptr;
    std::uint32_t length = 0;
    if (xml) {
        plist_to_xml(root, &bytes, &length);
    } else {
        plist_to_bin(root, &bytes, &length);
    }
    const auto* first = reinterpret_cast<const std::uint8_t*>(bytes);
    ByteData data(first, first + length);
    // The library allocated this buffer, so it is released here, after its bytes were copied into
    // data.
    std::free(bytes);
    return data;
}

// The root starts out null, so bytes that do not parse give an empty Plist, which the
// PLIST_IS_DICT check in the shape test turns into a test failure.
Plist decode(const ByteData& data) {
    plist_t root = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(data.data()),
                      static_cast<std::uint32_t>(data.size()), &root);
    return Plist(root);
}

// Building a std::string from the null pointer that libplist returns for another node type would
// be undefined. The type check gives a marker text instead, so the caller's comparison fails with
// a readable message.
std::string textOf(plist_t node) {
    if (!PLIST_IS_STRING(node)) {
        return "<not a string>";
    }
    return plist_get_string_ptr(node, nullptr);
}

// EXPECT is used because the ASSERT macros return without a value and do not compile in a function
// that returns one. On a wrong node type the result stays 0, which is the index of the "$null"
// entry and matches neither UID expected below.
std::uint64_t uidOf(plist_t node) {
    std::uint64_t value = 0;
    EXPECT_TRUE(PLIST_IS_UID(node));
    plist_get_uid_val(node, &value);
    return value;
}

// The archive of one date as macOS writes it for the working-hours settings, built by hand.
Plist macDateArchive(double nsTime) {
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "$version", plist_new_uint(100000));
    plist_dict_set_item(root, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_t top = plist_new_dict();
    // A UID is an index into $objects. The root points to entry 1, the date, whose $class points
    // to entry 2.
    plist_dict_set_item(top, "root", plist_new_uid(1));
    plist_dict_set_item(root, "$top", top);

    // The order of the appends fixes the indexes: 0 is "$null", 1 the date, 2 its class. Adding an
    // entry in between would break the UIDs as well as dateOf and classOf.
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));
    plist_t date = plist_new_dict();
    plist_dict_set_item(date, "NS.time", plist_new_real(nsTime));
    plist_dict_set_item(date, "$class", plist_new_uid(2));
    plist_array_append_item(objects, date);
    plist_t dateClass = plist_new_dict();
    plist_dict_set_item(dateClass, "$classname", plist_new_string("NSDate"));
    plist_t classes = plist_new_array();
    plist_array_append_item(classes, plist_new_string("NSDate"));
    plist_array_append_item(classes, plist_new_string("NSObject"));
    plist_dict_set_item(dateClass, "$classes", classes);
    plist_array_append_item(objects, dateClass);
    plist_dict_set_item(root, "$objects", objects);
    // Each node above was handed to its parent, so owning the root is enough to free them all.
    return Plist(root);
}

// This accessor and the three below return pointers borrowed from the tree. They must not be freed
// and become invalid when the entry is replaced.
plist_t objectsOf(plist_t root) {
    return plist_dict_get_item(root, "$objects");
}
// Relies on the date being at index 1, as macDateArchive lays it out.
plist_t dateOf(plist_t root) {
    return plist_array_get_item(objectsOf(root), 1);
}
plist_t classOf(plist_t root) {
    return plist_array_get_item(objectsOf(root), 2);
}
plist_t topOf(plist_t root) {
    return plist_dict_get_item(root, "$top");
}

// Compares representations, since == would accept -0.0 for 0.0.
bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The trip subtracts and adds back kOffset2001. From half the offset upwards, the difference is no
// larger in magnitude than the instant itself, so a double holds it without rounding. Earlier
// whole seconds survive too, because integers of this size are exact: 0 becomes -978307200 and
// returns as 0.
TEST(KeyedDateArchiveTest, RoundTripKeepsTheInstantBitForBit) {
    const std::vector<double> instants = {
        1765881000.0,                              // a recent whole second
        1765881000.123456,                         // with a fraction
        1765881000.987654321,                      // with more digits than a double keeps
        std::nextafter(1765881000.5, 0.0),         // the neighbour of a round value
        kOffset2001,                               // NS.time 0
        kOffset2001 / 2.0,                         // 1985-07-02, where exactness begins
        kOffset2001 / 2.0 + 0.3,                   //
        4102444800.25,                             // 2100
        1.0e12 + 0.5,                              // far future
        0.0,                                       // 1970, a whole second
        -62135596800.0,                            // year 1, a whole second
        -62135596800.0 + 32400.0 + 2.0 * 60 + 4.0  // 09:02:04 local mean time, year 1
    };
    for (const double unix : instants) {
        const auto back = unarchiveDate(archiveDate(Date::fromUnix(unix)));
        ASSERT_TRUE(back.has_value()) << std::to_string(unix);
        EXPECT_TRUE(sameBits(back->secondsSince1970, unix))
            << std::to_string(unix) << " came back as " << std::to_string(back->secondsSince1970);
    }
}

TEST(KeyedDateArchiveTest, RoundTripIsExactForEveryInstantFromMid1985On) {
    // A fixed seed draws the same sequence in each run, so a failing instant can be reproduced.
    std::mt19937_64 random(20261216);
    // The lower bound is the point where the subtraction stops rounding. Values below it belong in
    // the tolerance test that follows.
    std::uniform_real_distribution<double> between(kOffset2001 / 2.0, 8.0e9);
    for (int i = 0; i < 5000; ++i) {
        const double unix = between(random);
        const auto back = unarchiveDate(archiveDate(Date::fromUnix(unix)));
        ASSERT_TRUE(back.has_value());
        ASSERT_TRUE(sameBits(back->secondsSince1970, unix)) << std::to_string(unix);
    }
}

// Below half the offset, NS.time is larger in magnitude than the instant and has fewer bits left
// for the fraction. For 0.1 it is about -978307199.9, between 2^29 and 2^30, where neighbouring
// doubles lie 2^-23 apart.
TEST(KeyedDateArchiveTest, FractionalInstantsBefore1985StayWithinTheArchiveResolution) {
    // NS.time near -9.8e8 s has a resolution of 2^-23 s, so these cannot all come back exact.
    for (const double unix : {0.1, 123456.789, 400000000.000001}) {
        const auto back = unarchiveDate(archiveDate(Date::fromUnix(unix)));
        ASSERT_TRUE(back.has_value());
        EXPECT_NEAR(back->secondsSince1970, unix, std::ldexp(1.0, -23)) << unix;
    }
}

// Reads the result with libplist instead of unarchiveDate, so a mistake made the same way in both
// directions, which a round trip would hide, shows up here.
TEST(KeyedDateArchiveTest, ArchiveHasTheKeyedArchiverShape) {
    const ByteData data = archiveDate(Date::fromUnix(1765881000.5));
    // Must stop the test on failure, because the next line reads eight bytes without a further
    // check.
    ASSERT_GE(data.size(), 8u);
    EXPECT_EQ(std::string(data.begin(), data.begin() + 8), "bplist00");

    const Plist root = decode(data);
    ASSERT_TRUE(PLIST_IS_DICT(root.get()));
    std::uint64_t version = 0;
    plist_get_uint_val(plist_dict_get_item(root.get(), "$version"), &version);
    EXPECT_EQ(version, 100000u);
    EXPECT_EQ(textOf(plist_dict_get_item(root.get(), "$archiver")), "NSKeyedArchiver");
    EXPECT_EQ(uidOf(plist_dict_get_item(topOf(root.get()), "root")), 1u);

    // Three entries are required before the lookups by fixed index that follow.
    ASSERT_EQ(plist_array_get_size(objectsOf(root.get())), 3u);
    EXPECT_EQ(textOf(plist_array_get_item(objectsOf(root.get()), 0)), "$null");
    plist_t time = plist_dict_get_item(dateOf(root.get()), "NS.time");
    // Checked first because a number stored as an integer would have to be read by another
    // function and would leave nsTime at 0.
    ASSERT_TRUE(PLIST_IS_REAL(time));
    double nsTime = 0.0;
    plist_get_real_val(time, &nsTime);
    // Exact comparison is right here: the stored value is 787573800.5, and a double represents
    // halves of this size without rounding.
    EXPECT_EQ(nsTime, 1765881000.5 - kOffset2001);
    EXPECT_EQ(uidOf(plist_dict_get_item(dateOf(root.get()), "$class")), 2u);

    EXPECT_EQ(textOf(plist_dict_get_item(classOf(root.get()), "$classname")), "NSDate");
    plist_t classes = plist_dict_get_item(classOf(root.get()), "$classes");
    ASSERT_EQ(plist_array_get_size(classes), 2u);
    EXPECT_EQ(textOf(plist_array_get_item(classes, 0)), "NSDate");
    EXPECT_EQ(textOf(plist_array_get_item(classes, 1)), "NSObject");
}

// One edit of a good archive. The change works in place on a borrowed root, and xml selects the
// encoding used afterwards.
struct Variant {
    const char* name;
    std::function<void(plist_t root)> change;
    bool xml = false;
};

// Each case edits a fresh archive, encodes it and expects a given Unix time, so the reader has to
// accept layouts that archiveDate itself does not produce.
TEST(KeyedDateArchiveTest, ArchivesWrittenByMacOsUnarchive) {
    const double nsTime = 787000000.25;
    const std::vector<std::pair<Variant, double>> cases = {
        {{"as written", [](plist_t) {}}, nsTime + kOffset2001},
        {{"private class name",
          [](plist_t root) {
              // Only $classname changes; $classes still lists NSDate and NSObject.
              plist_dict_set_item(classOf(root), "$classname", plist_new_string("__NSDate"));
          }},
         nsTime + kOffset2001},
        {{"integer time",
          [](plist_t root) {
              // The integer replaces the real and so loses the quarter second: 787000000 +
              // 978307200 gives 1765307200 instead of 1765307200.25.
              plist_dict_set_item(dateOf(root), "NS.time", plist_new_uint(787000000));
          }},
         787000000.0 + kOffset2001},
        {{"negative integer time",
          [](plist_t root) {
              // The cast turns -1 into 2^64 - 1. It has to be read back as signed, giving
              // 978307199, one second before 2001, and not a huge positive time.
              plist_dict_set_item(dateOf(root), "NS.time",
                                  plist_new_uint(static_cast<std::uint64_t>(std::int64_t{-1})));
          }},
         kOffset2001 - 1.0},
        {{"converted to XML", [](plist_t) {}, true}, nsTime + kOffset2001},
        {{"objects in another order",
          [](plist_t root) {
              plist_t objects = objectsOf(root);
              // Copies are needed because plist_array_set_item frees the entry it replaces, which
              // would leave a borrowed pointer dangling.
              plist_t dateClass = plist_copy(plist_array_get_item(objects, 2));
              plist_t date = plist_copy(plist_array_get_item(objects, 1));
              // The class moves to index 1 and the date to index 2, so both references must move
              // with them. A reader that assumed fixed positions instead of following the UIDs
              // would fail this case.
              plist_dict_set_item(date, "$class", plist_new_uid(1));
              plist_array_set_item(objects, dateClass, 1);
              plist_array_set_item(objects, date, 2);
              plist_dict_set_item(topOf(root), "root", plist_new_uid(2));
          }},
         nsTime + kOffset2001},
    };
    for (const auto& [variant, expected] : cases) {
        // Built anew for each case, as the change edits the tree in place.
        const Plist archive = macDateArchive(nsTime);
        variant.change(archive.get());
        const auto date = unarchiveDate(encode(archive.get(), variant.xml));
        ASSERT_TRUE(date.has_value()) << variant.name;
        EXPECT_EQ(date->secondsSince1970, expected) << variant.name;
    }
}

TEST(KeyedDateArchiveTest, PlistsThatAreNoDateArchiveGiveNothing) {
    // Returns an edit that puts make() under key in the dictionary chosen by where. The node is
    // created when the edit runs because the dictionary takes ownership of it.
    const auto set = [](auto where, const char* key, auto make) {
        return [=](plist_t root) { plist_dict_set_item(where(root), key, make()); };
    };
    const auto remove = [](auto where, const char* key) {
        return [=](plist_t root) { plist_dict_remove_item(where(root), key); };
    };
    // Lets set and remove address the root dictionary in the same way as the nested ones.
    const auto self = [](plist_t root) { return root; };
    // Each entry breaks one link of the chain from $archiver over $top, $objects and $class to
    // NS.time, and leaves the rest valid. UID 3 is the first index past the three entries, and the
    // plain number 1 has the right value but is not a UID. NaN and infinity are well-formed reals
    // that still must not become a Date.
    const std::vector<Variant> cases = {
        {"no archiver", remove(self, "$archiver")},
        {"another archiver", set(self, "$archiver", [] { return plist_new_string("NSArchiver"); })},
        {"no top", remove(self, "$top")},
        {"root is a number", set(topOf, "root", [] { return plist_new_uint(1); })},
        {"root is the null object", set(topOf, "root", [] { return plist_new_uid(0); })},
        {"root out of range", set(topOf, "root", [] { return plist_new_uid(3); })},
        {"objects not an array", set(self, "$objects", [] { return plist_new_dict(); })},
        {"no class", remove(dateOf, "$class")},
        {"class is the object itself", set(dateOf, "$class", [] { return plist_new_uid(1); })},
        {"class out of range", set(dateOf, "$class", [] { return plist_new_uid(99); })},
        {"another class", set(classOf, "$classname", [] { return plist_new_string("NSString"); })},
        {"no class name", remove(classOf, "$classname")},
        {"no time", remove(dateOf, "NS.time")},
        {"time is text", set(dateOf, "NS.time", [] { return plist_new_string("787000000"); })},
        {"time is not a number",
         set(dateOf, "NS.time",
             [] { return plist_new_real(std::numeric_limits<double>::quiet_NaN()); })},
        {"time is infinite",
         set(dateOf, "NS.time",
             [] { return plist_new_real(std::numeric_limits<double>::infinity()); })},
    };
    for (const auto& variant : cases) {
        const Plist archive = macDateArchive(787000000.25);
        variant.change(archive.get());
        EXPECT_FALSE(unarchiveDate(encode(archive.get())).has_value()) << variant.name;
    }

    // A valid plist whose root is not a dictionary, so none of the keys can be looked up.
    const Plist array(plist_new_array());
    plist_array_append_item(array.get(), plist_new_real(787000000.25));
    EXPECT_FALSE(unarchiveDate(encode(array.get())).has_value()) << "an array";
}

TEST(KeyedDateArchiveTest, BytesThatAreNoPlistGiveNothing) {
    EXPECT_FALSE(unarchiveDate({}).has_value()) << "empty";

    // Fixed seed, so the round number in a failure message identifies the same noise when the test
    // is run again.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 50; ++round) {
        // Sizes run from 1 to 344 bytes in steps of 7.
        ByteData noise(static_cast<std::size_t>(1 + round * 7));
        for (auto& b : noise) {
            // Drawn as int and narrowed, because the standard does not allow
            // uniform_int_distribution over a byte type.
            b = static_cast<std::uint8_t>(byte(random));
        }
        EXPECT_FALSE(unarchiveDate(noise).has_value()) << "noise " << round;
        // The same noise behind a binary plist header.
        ByteData headed = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
        // With the header in front, the data is recognised as a binary plist, so it has to be
        // rejected for its structure and not for its first bytes.
        headed.insert(headed.end(), noise.begin(), noise.end());
        EXPECT_FALSE(unarchiveDate(headed).has_value()) << "headed noise " << round;
    }

    const ByteData whole = archiveDate(Date::fromUnix(1765881000.5));
    // Stops one byte short of the full size, as the whole archive would decode. A binary plist
    // ends in a 32-byte trailer that locates its contents, so each cut loses at least part of it.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        const ByteData cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(unarchiveDate(cut).has_value()) << "cut to " << length;
    }
}

}  // namespace
}  // namespace lumeto::testing
