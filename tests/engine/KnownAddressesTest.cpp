/*
 * Tests TKnownAddresses, a bounded cache from an address plus its post data to a remembered entry.
 * A lookup must match both strings exactly. An entry remembered under one count and query flag is
 * not found under a smaller count or the other flag.
 */
#include "engine/KnownAddresses.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

using namespace std::string_literals;

TEST(KnownAddresses, AddressAndPostDataTogetherNameOneEntry) {
    TKnownAddresses known;
    // Embedded NULs keep these pairs apart: each pair finds only its own index, and "a\0b\0c" with
    // empty post data finds nothing.
    known.Remember("a\0b"s, "c", {1, "a"}, 10, false);
    known.Remember("a", "b\0c"s, {2, "a"}, 10, false);
    known.Remember("a", "", {3, "a"}, 10, false);
    struct Case {
        std::string address, postData;
        int index;  // -1: not remembered
    };
    for (const Case& c : {
             Case{"a\0b"s, "c", 1},
             Case{"a", "b\0c"s, 2},
             Case{"a", "", 3},
             Case{"a\0b\0c"s, "", -1},
             Case{"A", "", -1},
         }) {
        // Lookup is case-sensitive, so "A" misses the entry remembered as "a".
        const TKnownAddress* found = known.Find(c.address, c.postData, 10, false);
        EXPECT_EQ(found == nullptr ? -1 : found->Index, c.index) << c.address << "|" << c.postData;
    }
}

TEST(KnownAddresses, ForgetsWhatAShrunkListOrAnotherQueryRuleMayHaveChanged) {
    TKnownAddresses known;
    known.Remember("http://host/a", "", {4, "http://host/a"}, 10, false);
    // Remembered at 10, the entry is still found at 12, but not once the flag is set;
    // re-remembered at 12, a lookup at 3 fails; Clear drops it outright.
    ASSERT_NE(known.Find("http://host/a", "", 12, false), nullptr);
    EXPECT_EQ(known.Find("http://host/a", "", 12, true), nullptr);

    known.Remember("http://host/a", "", {4, "http://host/a"}, 12, false);
    EXPECT_EQ(known.Find("http://host/a", "", 3, false), nullptr);

    known.Remember("http://host/a", "", {4, "http://host/a"}, 12, false);
    known.Clear();
    EXPECT_EQ(known.Find("http://host/a", "", 12, false), nullptr);
}

TEST(KnownAddresses, StaysWithinItsBound) {
    TKnownAddresses known;
    // The loop adds one more than the bound, and the first address added is the one that is gone.
    for (std::size_t i = 0; i <= TKnownAddresses::kMaxKnownAddresses; ++i)
        known.Remember("http://host/" + std::to_string(i), "", {1, ""}, 10, false);
    EXPECT_EQ(known.Find("http://host/0", "", 10, false), nullptr);
    const std::string last = "http://host/" + std::to_string(TKnownAddresses::kMaxKnownAddresses);
    EXPECT_NE(known.Find(last, "", 10, false), nullptr);
}

}  // namespace
}  // namespace quillon
