// A site's file list with 1,000,000 entries: filling it with AddFile, looking
// entries up by address and by local name, saving "FileList.dat" (whole, and
// as a running download's checkpoint does: a copy, then its save) and loading
// it again. Addresses are about 60 bytes, local names about 80 (the site
// folder included).
//
// Each benchmark also reports the process's peak resident memory while it ran
// (peak_MiB; the high-water mark is reset before it starts) and the resident
// memory when it started (start_MiB), which includes the shared list of the
// lookup and save benchmarks.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/FileUtils.h"
#include "sitemodel/FileLists.h"

namespace {

constexpr int kEntries = 1'000'000;
const std::string kFolder = "/home/someone/Quillon/Example Site/";

std::string Path(int i) {
    return "www.site" + std::to_string(i % 53) + ".example.com/Section" + std::to_string(i % 997) +
           "/page" + std::to_string(i) + ".html";
}

std::string Address(int i) {
    return "http://" + Path(i);
}

// A value of /proc/self/status in MiB ("VmHWM", "VmRSS").
double StatusMiB(std::string_view field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::stod(line.substr(field.size() + 1)) / 1024.0;  // given in kB
    }
    return 0;
}

// Reports the memory counters of a benchmark around its run.
class MemoryCounters {
public:
    MemoryCounters() : start_(StatusMiB("VmRSS")) {
        std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak to the current size
    }
    void Report(benchmark::State& state) const {
        state.counters["start_MiB"] = start_;
        state.counters["peak_MiB"] = StatusMiB("VmHWM");
    }

private:
    double start_;
};

void Fill(quillon::TFileList& list) {
    for (int i = 0; i < kEntries; ++i) {
        quillon::AddFile(list, Address(i), "", i % 1000 == 0 ? quillon::ffStartAddress : 0, "",
                         i / 2, 1, 0, i % 7, kFolder + Path(i));
    }
}

quillon::TDiskFileList& SharedList() {
    static const std::unique_ptr<quillon::TDiskFileList> list = [] {
        auto made = std::make_unique<quillon::TDiskFileList>("", kFolder);
        Fill(*made);
        return made;
    }();
    return *list;
}

// Entry numbers in a fixed random order, so that lookups jump across the
// indexes as links of a page do.
const std::vector<int>& LookupOrder() {
    static const std::vector<int> order = [] {
        std::vector<int> made(kEntries);
        std::iota(made.begin(), made.end(), 0);
        std::shuffle(made.begin(), made.end(), std::mt19937(12345));
        return made;
    }();
    return order;
}

class TempListFile {
public:
    TempListFile() : folder_(quillon::TemporaryFolder() + "quillon-file-list-bench/") {
        std::filesystem::create_directories(folder_);
    }
    ~TempListFile() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string Name() const { return folder_ + "FileList.cfg"; }
    std::string DatName() const { return folder_ + "FileList.dat"; }

private:
    std::string folder_;
};

void BM_AddFile(benchmark::State& state) {
    const MemoryCounters memory;
    for (auto _ : state) {
        quillon::TDiskFileList list("", kFolder);
        Fill(list);
        benchmark::DoNotOptimize(list.Count());
        state.PauseTiming();  // freeing the list is not timed
        list.Clear();
        state.ResumeTiming();
    }
    memory.Report(state);
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_IndexOf(benchmark::State& state) {
    quillon::TDiskFileList& list = SharedList();
    std::vector<std::string> addresses;
    addresses.reserve(kEntries);
    for (const int i : LookupOrder()) addresses.push_back(Address(i));
    const MemoryCounters memory;
    std::int64_t found = 0;
    for (auto _ : state) {
        for (const std::string& address : addresses) found += list.IndexOf(address, "") >= 0;
    }
    benchmark::DoNotOptimize(found);
    memory.Report(state);
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_IndexOfLocalName(benchmark::State& state) {
    quillon::TDiskFileList& list = SharedList();
    std::vector<std::string> names;
    names.reserve(kEntries);
    for (const int i : LookupOrder()) names.push_back(kFolder + Path(i));
    const MemoryCounters memory;
    std::int64_t found = 0;
    for (auto _ : state) {
        for (const std::string& name : names) found += list.IndexOfLocalName(name) >= 0;
    }
    benchmark::DoNotOptimize(found);
    memory.Report(state);
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_Save(benchmark::State& state) {
    quillon::TDiskFileList& list = SharedList();
    const TempListFile file;
    const MemoryCounters memory;
    for (auto _ : state) list.Save(file.Name());
    memory.Report(state);
    state.counters["file_MiB"] =
        static_cast<double>(std::filesystem::file_size(file.DatName())) / (1024.0 * 1024.0);
    state.SetItemsProcessed(state.iterations() * kEntries);
}

// The part of a checkpoint that a running download waits for: the records
// copied under the list's lock.
void BM_Snapshot(benchmark::State& state) {
    quillon::TDiskFileList& list = SharedList();
    const MemoryCounters memory;
    for (auto _ : state) {
        quillon::TFileListSnapshot snapshot = list.Snapshot();
        benchmark::DoNotOptimize(snapshot.Records.data());
        state.PauseTiming();  // freeing the copy is not timed
        snapshot = {};
        state.ResumeTiming();
    }
    memory.Report(state);
    state.SetItemsProcessed(state.iterations() * kEntries);
}

// The part the checkpoint's own thread does: the copy written as "FileList.dat".
void BM_SaveSnapshot(benchmark::State& state) {
    const quillon::TFileListSnapshot snapshot = SharedList().Snapshot();
    const TempListFile file;
    const MemoryCounters memory;
    for (auto _ : state) quillon::TDiskFileList::SaveSnapshot(snapshot, file.Name());
    memory.Report(state);
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_Load(benchmark::State& state) {
    const TempListFile file;
    {
        quillon::TDiskFileList list("", kFolder);
        Fill(list);
        list.Save(file.Name());
    }
    const MemoryCounters memory;
    for (auto _ : state) {
        quillon::TDiskFileList list("", kFolder);
        list.Load(file.Name(), nullptr);
        benchmark::DoNotOptimize(list.Count());
        state.PauseTiming();
        list.Clear();
        state.ResumeTiming();
    }
    memory.Report(state);
    state.SetItemsProcessed(state.iterations() * kEntries);
}

// Whole-list operations take seconds each: a few iterations are enough.
BENCHMARK(BM_AddFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IndexOf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexOfLocalName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveSnapshot)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
