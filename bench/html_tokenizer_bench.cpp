// The HTML tokenizer over the pages of a real documentation tree (the corpus
// the round-trip test reads), against a plain scan for "<" as the floor and
// gumbo, a complete HTML5 parser, as a peer. Every benchmark goes through all
// pages once per iteration on one thread and reports bytes per second.

#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "html/FastHTMLParser.h"
#include "html/ParseIterator.h"

namespace {

// Every *.html file under the corpus folder, read into memory once.
const std::vector<std::string>& Pages() {
    static const std::vector<std::string> pages = [] {
        std::vector<std::string> paths;
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator it(QUILLON_HTML_CORPUS, error), end;
             !error && it != end; it.increment(error)) {
            if (it->is_regular_file() && it->path().extension() == ".html") {
                paths.push_back(it->path().string());
            }
        }
        std::sort(paths.begin(), paths.end());
        std::vector<std::string> texts;
        for (const std::string& path : paths) {
            std::ifstream in(path, std::ios::binary);
            std::string& text = texts.emplace_back(std::filesystem::file_size(path), '\0');
            in.read(text.data(), static_cast<std::streamsize>(text.size()));
        }
        return texts;
    }();
    return pages;
}

std::int64_t PageBytes() {
    std::int64_t bytes = 0;
    for (const std::string& page : Pages()) bytes += static_cast<std::int64_t>(page.size());
    return bytes;
}

// Skips the benchmark when there is nothing to read; true when it may run.
bool HavePages(benchmark::State& state) {
    if (!Pages().empty()) return true;
    state.SkipWithError("no pages under " QUILLON_HTML_CORPUS
                        ": install the Debian package " QUILLON_HTML_CORPUS_PACKAGE);
    return false;
}

void Finish(benchmark::State& state) {
    state.SetBytesProcessed(state.iterations() * PageBytes());
    state.counters["pages"] = static_cast<double>(Pages().size());
}

// The floor: find every "<" with memchr and do nothing else.
void BM_ScanForTags(benchmark::State& state) {
    if (!HavePages(state)) return;
    for (auto _ : state) {
        std::int64_t found = 0;
        for (const std::string& page : Pages()) {
            const char* at = page.data();
            const char* const end = at + page.size();
            while ((at = static_cast<const char*>(std::memchr(at, '<', end - at))) != nullptr) {
                ++found;
                ++at;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    Finish(state);
}
BENCHMARK(BM_ScanForTags)->Unit(benchmark::kMillisecond);

// Reading only: tags, attributes, script strings and CSS urls.
void BM_Tokenize(benchmark::State& state) {
    if (!HavePages(state)) return;
    quillon::TFastHTMLParser parser;
    std::int64_t records = 0;
    for (auto _ : state) {
        records = 0;
        for (const std::string& page : Pages()) {
            parser.ReadHTMLString(page, quillon::dtHTML);
            records += parser.TagCount();
        }
    }
    Finish(state);
    state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);

// The link rewriter's work on top: every href and src gets a new value
// through a filtered iterator, and the page is written anew.
void BM_RewriteLinks(benchmark::State& state) {
    if (!HavePages(state)) return;
    quillon::TFastHTMLParser parser;
    quillon::TParseIterator& iterator = parser.NewIterator();
    iterator.FilterParams = true;
    iterator.AddParamName("href");
    iterator.AddParamName("src");
    std::int64_t links = 0;
    for (auto _ : state) {
        links = 0;
        for (const std::string& page : Pages()) {
            parser.ReadHTMLString(page, quillon::dtHTML);
            for (bool found = iterator.FirstParam(); found; found = iterator.NextParam()) {
                iterator.CurrentParam().SetValue("../other/folder/page.html");
                ++links;
            }
            benchmark::DoNotOptimize(parser.WriteHTMLString());
        }
    }
    Finish(state);
    state.counters["links"] = static_cast<double>(links);
}
BENCHMARK(BM_RewriteLinks)->Unit(benchmark::kMillisecond);

// gumbo builds the whole document tree (decoding entities and checking
// UTF-8 on the way) and frees it.
void BM_Gumbo(benchmark::State& state) {
    if (!HavePages(state)) return;
    for (auto _ : state) {
        for (const std::string& page : Pages()) {
            GumboOutput* output =
                gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
            benchmark::DoNotOptimize(output->root);
            gumbo_destroy_output(&kGumboDefaultOptions, output);
        }
    }
    Finish(state);
}
BENCHMARK(BM_Gumbo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
