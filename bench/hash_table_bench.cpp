// ThtHashTableLinear against std::unordered_map with address-like keys:
// building a table from its initial size of 1000 (as the file list does), and
// looking keys up in random order, present and absent. The argument is the
// number of keys: 50,000 for a large site, 1,000,000 beyond any cache.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/HashLinP.h"

namespace {

// Both key lists always hold this many keys, so every benchmark size reads a prefix of the same
// vectors; a size argument above this would index past their end.
constexpr std::size_t kMostKeys = 1'000'000;
// Both table kinds start from this size, so the insert benchmarks include every growth step up to
// the key count.
constexpr std::size_t kInitialSize = 1000;

std::vector<std::string> MakeKeys(const std::string& scheme) {
    std::vector<std::string> keys;
    keys.reserve(kMostKeys);
    for (std::size_t i = 0; i < kMostKeys; ++i) {
        keys.push_back(scheme + "www.site" + std::to_string(i % 53) + ".example.com/Section" +
                       std::to_string(i % 997) + "/page" + std::to_string(i) + ".html");
    }
    return keys;
}

const std::vector<std::string>& Keys() {
    static const std::vector<std::string> keys = MakeKeys("http://");
    return keys;
}

// Same shape and lengths as Keys(), none of them present.
const std::vector<std::string>& AbsentKeys() {
    static const std::vector<std::string> keys = MakeKeys("ftp://x");
    return keys;
}

// The first count key numbers in a fixed random order, so that lookups jump
// across the table as links do.
std::vector<std::size_t> LookupOrder(std::size_t count) {
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    // The fixed seed gives the same order on every run, so results compare across runs and across
    // table kinds.
    std::shuffle(order.begin(), order.end(), std::mt19937(12345));
    return order;
}

template <bool CaseSensitive>
class Linear {
public:
    void Insert(const std::string& key, std::int32_t value) { table_.Insert(key, value); }
    bool Contains(const std::string& key) const { return table_.Find(key).has_value(); }

private:
    // The template flag goes to the table's constructor as its second argument, so the two aliases
    // below differ only in that argument.
    quillon::ThtHashTableLinear table_{kInitialSize, CaseSensitive};
};

using LinearCaseSensitive = Linear<true>;
using LinearCaseInsensitive = Linear<false>;

class StdUnorderedMap {
public:
    void Insert(const std::string& key, std::int32_t value) { map_.emplace(key, value); }
    bool Contains(const std::string& key) const { return map_.find(key) != map_.end(); }

private:
    // The constructor argument is the initial bucket count.
    std::unordered_map<std::string, std::int32_t> map_{kInitialSize};
};

std::size_t KeyCount(const benchmark::State& state) {
    return static_cast<std::size_t>(state.range(0));
}

template <typename Table>
void Fill(Table& table, std::size_t count) {
    const std::vector<std::string>& keys = Keys();
    for (std::size_t i = 0; i < count; ++i) table.Insert(keys[i], static_cast<std::int32_t>(i));
}

template <typename Table>
void BM_Insert(benchmark::State& state) {
    const std::size_t count = KeyCount(state);
    // Builds the shared key vector before timing starts, so the first iteration does not pay for
    // making a million strings.
    Keys();
    for (auto _ : state) {
        // A new table each iteration, so every pass inserts into an empty table of the initial
        // size.
        auto table = std::make_unique<Table>();
        Fill(*table, count);
        benchmark::DoNotOptimize(table.get());
        state.PauseTiming();  // freeing the table is not part of inserting
        table.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <typename Table>
void Lookups(benchmark::State& state, const std::vector<std::string>& asked) {
    const std::size_t count = KeyCount(state);
    // The table is filled once before the loop, so only lookups are timed.
    Table table;
    Fill(table, count);
    const std::vector<std::size_t> order = LookupOrder(count);
    for (auto _ : state) {
        std::size_t hits = 0;
        // For absent keys hits stays zero; passing it to DoNotOptimize keeps the lookups from
        // being dropped either way.
        for (const std::size_t i : order) hits += table.Contains(asked[i]) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <typename Table>
void BM_FindPresent(benchmark::State& state) {
    Lookups<Table>(state, Keys());
}

template <typename Table>
void BM_FindAbsent(benchmark::State& state) {
    Lookups<Table>(state, AbsentKeys());
}

void Sizes(benchmark::internal::Benchmark* b) {
    // Each registered benchmark runs once with 50,000 keys and once with kMostKeys.
    b->Arg(50'000)->Arg(kMostKeys)->Unit(benchmark::kMillisecond);
}

BENCHMARK_TEMPLATE(BM_Insert, LinearCaseSensitive)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Insert, LinearCaseInsensitive)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Insert, StdUnorderedMap)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_FindPresent, LinearCaseSensitive)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_FindPresent, LinearCaseInsensitive)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_FindPresent, StdUnorderedMap)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_FindAbsent, LinearCaseSensitive)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_FindAbsent, LinearCaseInsensitive)->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_FindAbsent, StdUnorderedMap)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
