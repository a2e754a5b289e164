/*
 * Checks the linear-probing string hash table and its helpers: prime sizing, the ELF hash, growing
 * and shrinking, case folding, OnDelete callbacks and slot-order walks. Most tests build a
 * ThtHashTableLinear, insert Url-style keys and check Find, Count and Size after each change. The
 * closing randomized test replays tens of thousands of steps against std::unordered_map, keyed the
 * same way the table compares keys. Errors are checked through ExpectError with the exact message
 * the table raises.
 */
#include "foundation/HashLinP.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/Exceptions.h"

namespace quillon {
namespace {

using testing::ExpectError;

using Items = std::vector<std::pair<std::string, std::int32_t>>;

// Collects every key and value in the order WalkTable visits them.
Items Walk(const ThtHashTableLinear& table) {
    Items items;
    table.WalkTable([&](std::string_view key, std::int32_t value) {
        items.emplace_back(std::string(key), value);
    });
    return items;
}

// i % 37 spreads the keys over 37 directories, so many keys share long prefixes.
std::string Url(int i) {
    return "http://www.example.com/dir" + std::to_string(i % 37) + "/page" + std::to_string(i) +
           ".html";
}

// The size is the smallest prime not below the request, with 2 as the floor; the two largest
// requests come back unchanged although they are even.
TEST(HashLinP, SizeIsTheNextPrimeOfTheRequest) {
    const std::pair<std::size_t, std::size_t> cases[] = {
        {0, 2},
        {1, 2},
        {2, 2},
        {3, 3},
        {4, 5},
        {8, 11},
        {14, 17},
        {1000, 1009},
        {2019, 2027},
        {16'801'793, 16'801'793},
        {16'801'794, 16'801'819},
        {16'801'802, 16'801'802},
        {40'000'000, 40'000'000},
    };
    for (const auto& [requested, expected] : cases) {
        EXPECT_EQ(HashTableSize(requested), expected) << requested;
    }
    // A table built with a requested capacity gets HashTableSize of that request as its slot
    // count.
    EXPECT_EQ(ThtHashTableLinear(1000).Size(), 1009u);
    EXPECT_EQ(ThtHashTableLinear(2).Size(), 2u);
    EXPECT_EQ(ThtHashTableLinear(0).Size(), 2u);
    EXPECT_EQ(TPCHashTableLinear(8).Size(), 11u);
}

// Each byte is added after shifting the hash left by 4: "ab" is 97 * 16 + 98 = 1650. Bytes above
// 127 count as unsigned.
TEST(HashLinP, ElfHashOfKnownKeys) {
    const std::pair<std::string_view, std::uint32_t> cases[] = {
        {"", 0},
        {"a", 97},
        {"ab", 1650},
        {"http://www.example.com/dir/page.html", 38068140},
        {"\xE9\xFF\x80"
         "abcdefgh",
         140757672},
    };
    for (const auto& [key, expected] : cases) EXPECT_EQ(ElfHash(key), expected) << key;
}

// A 1009-slot table holds at most 672 items, since 3 * 672 = 2016 is within 2 * 1009 = 2018; the
// 673rd gives 2019 > 2018 and the table grows to HashTableSize(2019) = 2027.
TEST(HashLinP, The673rdItemGrowsA1000ItemTableTo2027Slots) {
    ThtHashTableLinear table(1000);
    int removed = 0;
    table.OnDelete = [&](std::string_view, std::int32_t) { ++removed; };
    for (int i = 1; i <= 672; ++i) table.Insert(Url(i), i);
    EXPECT_EQ(table.Size(), 1009u);
    table.Insert(Url(673), 673);
    EXPECT_EQ(table.Size(), 2027u);
    EXPECT_EQ(table.Count(), 673u);
    for (int i = 1; i <= 673; ++i) EXPECT_EQ(table.Find(Url(i)), i) << i;
    // Moving items into the larger table must not call OnDelete.
    EXPECT_EQ(removed, 0) << "resizing is no removal";
}

TEST(HashLinP, InsertFindDeleteAndTheirErrors) {
    ThtHashTableLinear table(10);
    table.Insert("one", 1);
    table.Insert("two", -2);
    // The empty key is an ordinary key.
    table.Insert("", 0);
    EXPECT_EQ(table.Find("one"), 1);
    EXPECT_EQ(table.Find("two"), -2);
    EXPECT_EQ(table.Find(""), 0);
    EXPECT_EQ(table.Find("three"), std::nullopt);

    // Inserting an existing key raises instead of overwriting.
    ExpectError([&] { table.Insert("one", 5); }, "ThtHashTableLinear.Insert: duplicate key");
    EXPECT_EQ(table.Find("one"), 1) << "a refused insert leaves the value";

    table.Delete("one");
    EXPECT_EQ(table.Find("one"), std::nullopt);
    EXPECT_EQ(table.Find("two"), -2);
    EXPECT_EQ(table.Count(), 2u);
    // Deleting an absent key raises.
    ExpectError([&] { table.Delete("one"); }, "ThtHashTableLinear.Delete: key not found");

    // A deleted key may be inserted again with a new value.
    table.Insert("one", 11);
    EXPECT_EQ(table.Find("one"), 11);
}

// Case-insensitive tables fold only ASCII letters; tables built with true compare bytes exactly.
TEST(HashLinP, CaseRules) {
    struct Case {
        bool caseSensitive;
        std::string_view stored, asked;
        bool found;
    };
    const Case cases[] = {
        {false, "http://Example.COM/Index.html", "HTTP://example.com/index.HTML", true},
        {false, "abc[]@`{", "ABC[]@`{", true},
        {false, "a@", "a`", false},  // '@' and '`' differ by the case bit but are no letters
        {false, "\xE9t\xE9", "\xC9T\xC9", false},  // only ASCII letters fold
        {false, "abc", "abcd", false},
        {true, "http://Example.COM/", "http://example.com/", false},
        {true, "http://Example.COM/", "http://Example.COM/", true},
    };
    for (const Case& c : cases) {
        // After a successful Find, inserting the other spelling must be refused as a duplicate;
        // after a miss it must succeed.
        ThtHashTableLinear table(100, c.caseSensitive);
        table.Insert(c.stored, 7);
        EXPECT_EQ(table.Find(c.asked).has_value(), c.found) << c.stored << " / " << c.asked;
        if (c.found) {
            ExpectError([&] { table.Insert(c.asked, 8); },
                        "ThtHashTableLinear.Insert: duplicate key");
        } else {
            EXPECT_NO_THROW(table.Insert(c.asked, 8));
        }
    }
}

// Keys differing only in case must meet on the same slot, or most lookups with
// another spelling would miss.
TEST(HashLinP, CaseInsensitiveTablesHashTheFoldedKey) {
    // Both table types are built without the flag and so compare without regard to case.
    ThtHashTableLinear plain(1000);
    TPCHashTableLinear pc(1000);
    for (int i = 0; i < 3000; ++i) {
        const std::string key = "http://Example.com/Dir/Page" + std::to_string(i) + ".HTML";
        plain.Insert(key, i);
        pc.Insert(key, i);
    }
    for (int i = 0; i < 3000; ++i) {
        std::string key = "HTTP://EXAMPLE.COM/DIR/PAGE" + std::to_string(i) + ".html";
        EXPECT_EQ(plain.Find(key), i) << key;
        EXPECT_EQ(pc.Find(key), i) << key;
        // Deleting with the lower-cased spelling must also hit the same slot as the mixed-case
        // insert.
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        plain.Delete(key);
        pc.Delete(key);
    }
    EXPECT_EQ(plain.Count(), 0u);
    EXPECT_EQ(pc.Count(), 0u);
}

// Deletions shrink the table once it is sparse enough, and every remaining key stays reachable
// after each shrink.
TEST(HashLinP, ShrinksWhenSparseAndKeepsTheRest) {
    ThtHashTableLinear table(1000);
    for (int i = 0; i < 170; ++i) table.Insert(Url(i), i);
    table.Delete(Url(0));  // 6 * 170 - 6 = 1014 is not below 1009
    EXPECT_EQ(table.Size(), 1009u);
    table.Delete(Url(1));  // 6 * 169 - 6 = 1008 is
    // One more delete crosses the bound and the 1009-slot table drops to 509 slots.
    EXPECT_EQ(table.Size(), 509u);

    std::size_t smallest = table.Size();
    for (int i = 2; i < 170; ++i) {
        table.Delete(Url(i));
        smallest = std::min(smallest, table.Size());
        EXPECT_EQ(table.Find(Url(i)), std::nullopt);
        // Every sixteenth step, and at each of the last steps, all keys still present are checked.
        if (i % 16 == 0 || i > 160) {
            for (int j = i + 1; j < 170; ++j) ASSERT_EQ(table.Find(Url(j)), j) << i << " " << j;
        }
    }
    // However empty the table gets, it keeps 11 slots, and it still accepts inserts afterwards.
    EXPECT_EQ(smallest, 11u) << "shrinking stops at 11 slots";
    EXPECT_EQ(table.Count(), 0u);
    table.Insert("again", 1);
    EXPECT_EQ(table.Find("again"), 1);
}

// OnDelete receives the key as stored, not as given to Delete; Clear calls it for each item but
// keeps the slot count.
TEST(HashLinP, OnDeleteSeesStoredKeysOnDeleteAndClear) {
    ThtHashTableLinear table(10);
    Items removed;
    table.OnDelete = [&](std::string_view key, std::int32_t value) {
        removed.emplace_back(std::string(key), value);
    };
    table.Insert("Alpha", 1);
    table.Insert("Beta", 2);
    table.Insert("Gamma", 3);
    // Deleted with another spelling, yet the callback sees "Alpha".
    table.Delete("ALPHA");
    EXPECT_EQ(removed, (Items{{"Alpha", 1}}));

    removed.clear();
    const std::size_t size = table.Size();
    table.Clear();
    // Clear visits items in slot order, so both lists are sorted before comparing.
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (Items{{"Beta", 2}, {"Gamma", 3}}));
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_EQ(table.Size(), size);
    EXPECT_EQ(table.Find("Beta"), std::nullopt);
    EXPECT_TRUE(Walk(table).empty());
}

// The callback runs once the table is consistent, so it may use the table.
TEST(HashLinP, OnDeleteMayChangeTheTable) {
    // The callback deletes k1 while k0 is being removed, and for values of 2 or more inserts a new
    // key.
    ThtHashTableLinear table(10);
    for (int i = 0; i < 6; ++i) table.Insert("k" + std::to_string(i), i);
    table.OnDelete = [&](std::string_view key, std::int32_t value) {
        if (key == "k0") table.Delete("k1");
        if (value >= 2) table.Insert("again" + std::string(key), value);
    };
    // Deleting k0 also removes k1 through the callback; k1 has value 1 and triggers nothing more,
    // leaving 6 - 2 = 4 items.
    table.Delete("k0");
    EXPECT_EQ(table.Count(), 4u);
    EXPECT_EQ(table.Find("k1"), std::nullopt);
    // Clear removes k2 to k5 and each callback reinserts an "again" key; those four remain, so
    // Clear empties the table before the callbacks run.
    table.Clear();
    EXPECT_EQ(table.Count(), 4u);
    EXPECT_EQ(table.Find("againk3"), 3);
}

// WalkTable visits slots from 0 upward, so its order comes from hash modulo size and probing, not
// from insertion.
TEST(HashLinP, WalkTableGoesInSlotOrder) {
    // Case-sensitive: "a" = 97 -> slot 9, "b" -> 10, "c" -> 0, "n" -> 0 taken -> 1.
    ThtHashTableLinear table(11, true);
    table.Insert("a", 1);
    table.Insert("b", 2);
    table.Insert("c", 3);
    table.Insert("n", 4);
    EXPECT_EQ(Walk(table), (Items{{"c", 3}, {"n", 4}, {"a", 1}, {"b", 2}}));
    table.Delete("c");
    table.Insert("y", 5);  // 121 -> slot 0: the deleted slot is reused, not slot 2
    EXPECT_EQ(Walk(table), (Items{{"y", 5}, {"n", 4}, {"a", 1}, {"b", 2}}));

    // Hashed upper-cased: "a" as 65 -> slot 10, "B" = 66 -> slot 0.
    ThtHashTableLinear insensitive(11);
    insensitive.Insert("a", 1);
    insensitive.Insert("B", 2);
    EXPECT_EQ(Walk(insensitive), (Items{{"B", 2}, {"a", 1}}));

    // A walk with no callback raises instead of running.
    ExpectError([&] { table.WalkTable(nullptr); }, "WalkTable - OnWalk must be assigned");
}

// Steady churn leaves deleted slots behind without ever making the table sparse
// enough to shrink; lookups of absent keys must still end.
TEST(HashLinP, ChurnAtSteadyCountKeepsLookupsEnding) {
    // Each insert is paired with a delete, so the count stays at 400, below any shrink bound, and
    // deleted slots pile up.
    ThtHashTableLinear table(1000);
    for (int i = 0; i < 400; ++i) table.Insert(Url(i), i);
    for (int i = 400; i < 20'000; ++i) {
        table.Insert(Url(i), i);
        table.Delete(Url(i - 400));
    }
    EXPECT_EQ(table.Size(), 1009u);
    // A lookup for a key that was never stored must still stop and report a miss.
    EXPECT_EQ(table.Find("absent"), std::nullopt);
    for (int i = 19'600; i < 20'000; ++i) ASSERT_EQ(table.Find(Url(i)), i);
}

// Folds ASCII letters to upper case to build the reference key of a case-insensitive table.
std::string Upper(std::string key) {
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

// Random inserts, deletes and lookups over a small key pool, checked against a
// std::unordered_map keyed as the table compares.
void CompareWithUnorderedMap(bool caseSensitive, unsigned seed) {
    // A fixed seed makes every run replay the same sequence of operations.
    std::mt19937 random(seed);
    std::vector<std::string> pool;
    for (int i = 0; i < 1500; ++i) {
        // Every third key ends in mixed case, and every fifth key also gets an all-upper copy in
        // the pool, giving 1800 keys.
        std::string key = "/p" + std::to_string(i) + (i % 3 == 0 ? "/Index.HTML" : "/x");
        pool.push_back(key);
        if (i % 5 == 0) pool.push_back(Upper(key));  // differs only in case
    }
    // The map key equals the table's notion of identity: the key itself, or its upper-cased form
    // when case does not count.
    const auto reference = [&](const std::string& key) { return caseSensitive ? key : Upper(key); };

    // A request of 4 gives a 5-slot table, so growth starts within the first few inserts.
    ThtHashTableLinear table(4, caseSensitive);
    std::unordered_map<std::string, std::int32_t> expected;
    std::size_t deletedByCallback = 0;
    table.OnDelete = [&](std::string_view, std::int32_t) { ++deletedByCallback; };
    std::size_t deletes = 0;

    for (int step = 0; step < 60'000; ++step) {
        // Phases that mostly insert, then mostly delete, so the table grows and shrinks.
        const bool filling = (step / 15'000) % 2 == 0;
        // Steps 0 to 14999 fill and 15000 to 29999 drain, and so on; when filling 60% of steps
        // insert, when draining 20%.
        const std::string& key = pool[random() % pool.size()];
        const std::string ref = reference(key);
        const bool present = expected.count(ref) != 0;
        const unsigned op = random() % 10;
        // Inserts and deletes of keys already present or absent must raise exactly as the map
        // predicts.
        if (op < (filling ? 6u : 2u)) {
            if (present) {
                ExpectError([&] { table.Insert(key, step); },
                            "ThtHashTableLinear.Insert: duplicate key");
            } else {
                table.Insert(key, step);
                expected[ref] = step;
            }
        } else if (op < 8) {
            if (present) {
                table.Delete(key);
                expected.erase(ref);
                ++deletes;
            } else {
                ExpectError([&] { table.Delete(key); }, "ThtHashTableLinear.Delete: key not found");
            }
        } else {
            const auto found = table.Find(key);
            ASSERT_EQ(found.has_value(), present) << key;
            if (present) {
                ASSERT_EQ(*found, expected[ref]) << key;
            }
        }
        ASSERT_EQ(table.Count(), expected.size());
        // After every step the table is at most two thirds full.
        ASSERT_LE(3 * table.Count(), 2 * table.Size());
        // Every 5000 steps the full walk, folded like the map, must equal the map.
        if (step % 5'000 == 0) {
            std::unordered_map<std::string, std::int32_t> walked;
            for (const auto& [k, v] : Walk(table)) walked.emplace(reference(k), v);
            ASSERT_EQ(walked, expected);
        }
    }
    // OnDelete runs once per successful Delete, and failed deletes do not call it.
    EXPECT_EQ(deletedByCallback, deletes);
}

TEST(HashLinP, MatchesUnorderedMapCaseSensitive) {
    CompareWithUnorderedMap(true, 20240611);
}

TEST(HashLinP, MatchesUnorderedMapCaseInsensitive) {
    CompareWithUnorderedMap(false, 77);
}

}  // namespace
}  // namespace quillon
