#include "html/Identifiers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace quillon {
namespace {

std::string NameNumber(int i) {
    return "name" + std::to_string(i);
}

TEST(Identifiers, NumbersInOrderOfFirstRegistrationIgnoringCase) {
    TIdentifiers identifiers;
    EXPECT_EQ(identifiers.Find("href"), -1);
    EXPECT_EQ(identifiers.Register("HRef"), 0);
    EXPECT_EQ(identifiers.Register("src"), 1);
    EXPECT_EQ(identifiers.Register("href"), 0);
    EXPECT_EQ(identifiers.Find("HREF"), 0);
    EXPECT_EQ(identifiers.Register(std::string_view("src=x").substr(0, 3)), 1);
    EXPECT_EQ(identifiers.Register(""), 2);
    EXPECT_EQ(identifiers.Count(), 3);
    EXPECT_EQ(identifiers.Name(0), "HRef");  // the form first registered
    EXPECT_EQ(identifiers.Name(2), "");
    EXPECT_EQ(identifiers.Name(-1), "");
    EXPECT_EQ(identifiers.Name(3), "");
}

TEST(Identifiers, NamesStayPutAsTheTableGrows) {
    TIdentifiers identifiers;
    const std::string& first = identifiers.Name(identifiers.Register("first"));
    for (int i = 0; i < 5000; ++i) identifiers.Register(NameNumber(i));
    EXPECT_EQ(first, "first");
    EXPECT_EQ(&first, &identifiers.Name(0));
    EXPECT_EQ(identifiers.Find("NAME4999"), 5000);
}

// Threads registering the same names in different orders and cases agree on
// every number, and the numbers are 0 to n-1 without gaps.
TEST(Identifiers, ConcurrentRegistrationGivesOneNumberPerName) {
    constexpr int kNames = 3000;
    constexpr int kThreads = 4;
    TIdentifiers identifiers;
    std::vector<std::vector<std::int32_t>> numbers(kThreads, std::vector<std::int32_t>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<int> order(kNames);
            for (int i = 0; i < kNames; ++i) order[i] = i;
            std::shuffle(order.begin(), order.end(), std::mt19937(t));
            for (const int i : order) {
                std::string name = NameNumber(i);
                if ((i + t) % 2 == 0) name[0] = 'N';
                numbers[t][i] = identifiers.Register(name);
                EXPECT_EQ(identifiers.Find(name), numbers[t][i]);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(identifiers.Count(), kNames);
    std::vector<bool> seen(kNames);
    for (int i = 0; i < kNames; ++i) {
        for (int t = 1; t < kThreads; ++t) ASSERT_EQ(numbers[t][i], numbers[0][i]) << i;
        ASSERT_GE(numbers[0][i], 0);
        ASSERT_LT(numbers[0][i], kNames);
        ASSERT_FALSE(seen[numbers[0][i]]);
        seen[numbers[0][i]] = true;
        std::string stored = identifiers.Name(numbers[0][i]);
        stored[0] = 'n';
        EXPECT_EQ(stored, NameNumber(i));
    }
}

// The cache answers as the table does, also for names that share a slot.
TEST(Identifiers, CacheAgreesWithTheTable) {
    TIdentifiers identifiers;
    TIdentifierCache cache(identifiers);
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 1000; ++i) {
            const std::string name = NameNumber(i % 10 == 0 ? i : i * 7 % 1000);
            const std::int32_t number = cache.Register(round == 0 ? name : "NAME" + name.substr(4));
            ASSERT_EQ(number, identifiers.Find(name)) << name;
        }
    }
    EXPECT_EQ(identifiers.Count(), 1000);
    EXPECT_EQ(cache.Register("brand-new"), 1000);
}

// The cache keeps names by their bytes up to a length, the table beyond it;
// the empty name and the longest ones get their numbers in every spelling.
TEST(Identifiers, CacheTakesNamesOfEveryLength) {
    TIdentifiers identifiers;
    TIdentifierCache cache(identifiers);
    const std::string names[] = {"", "a", std::string(24, 'b'), std::string(25, 'b'),
                                 std::string(300, 'c')};
    for (int round = 0; round < 2; ++round) {
        for (const std::string& name : names) {
            const std::int32_t number = cache.Register(name);
            ASSERT_EQ(number, identifiers.Find(name)) << name.size();
            std::string upper = name;
            for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
            ASSERT_EQ(cache.Register(upper), number) << name.size();
        }
    }
    EXPECT_EQ(identifiers.Count(), 5);
}

// A name read out of a longer text is compared by its own bytes, whatever
// follows it and wherever it stops within the words the cache compares.
TEST(Identifiers, CacheIgnoresTheBytesAfterAName) {
    TIdentifiers identifiers;
    TIdentifierCache cache(identifiers);
    const std::string text = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string other = "abcdefghijklmnopqrstuvwxyz0123456789012345678901234567";
    for (std::size_t length = 1; length <= 26; ++length) {
        const std::int32_t number =
            cache.Register(std::string_view(text).substr(0, length), text.size());
        ASSERT_EQ(number, identifiers.Find(text.substr(0, length))) << length;
        ASSERT_EQ(cache.Register(std::string_view(other).substr(0, length), other.size()), number)
            << length;
        ASSERT_EQ(cache.Register(text.substr(0, length)), number) << length;
    }
    EXPECT_EQ(identifiers.Count(), 26);
}

}  // namespace
}  // namespace quillon
