// A download job's work on each page of a real documentation tree, as one
// reading: the page is read, walked in discover mode (every link reported to
// a handler that counts), walked in rewrite mode (a handler answers from a
// table of the site's own addresses, as the job answers from its file list)
// and written to memory. Beside it the tokenizer alone, the floor of that work.
// Every benchmark goes through all pages once per iteration on one thread and
// reports bytes per second.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "html/FastHTMLParser.h"
#include "html/StripParser.h"

namespace {

using quillon::TAbstractStripParser;
using quillon::TFastStripParser;

constexpr const char* kRoot = "http://docs.example/";
constexpr const char* kSiteFolder = "/site/";

struct Page {
    std::string name;  // below the corpus folder, "/" separated
    std::string text;
};

// Every *.html file under the corpus folder, read into memory once.
const std::vector<Page>& Pages() {
    static const std::vector<Page> pages = [] {
        std::vector<Page> found;
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator it(QUILLON_HTML_CORPUS, error), end;
             !error && it != end; it.increment(error)) {
            if (!it->is_regular_file() || it->path().extension() != ".html") continue;
            Page& page = found.emplace_back();
            page.name = std::filesystem::relative(it->path(), QUILLON_HTML_CORPUS).generic_string();
            std::ifstream in(it->path(), std::ios::binary);
            page.text.resize(std::filesystem::file_size(it->path()));
            in.read(page.text.data(), static_cast<std::streamsize>(page.text.size()));
        }
        std::sort(found.begin(), found.end(),
                  [](const Page& a, const Page& b) { return a.name < b.name; });
        return found;
    }();
    return pages;
}

bool HavePages(benchmark::State& state) {
    if (!Pages().empty()) return true;
    state.SkipWithError("no pages under " QUILLON_HTML_CORPUS
                        ": install the Debian package " QUILLON_HTML_CORPUS_PACKAGE
                        " (bench/mirror.sh installs it)");
    return false;
}

void Finish(benchmark::State& state) {
    std::int64_t bytes = 0;
    for (const Page& page : Pages()) bytes += static_cast<std::int64_t>(page.text.size());
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["pages"] = static_cast<double>(Pages().size());
}

void PointAtSite(TFastStripParser& parser) {
    parser.SiteFolder = kSiteFolder;
    parser.RootAddress = kRoot;
    parser.DialProtectPage = std::string(kSiteFolder) + "Quillon/protected.html";
}

// The local names of the site's own addresses that the pages link to, as the
// file list of a finished download holds them.
const std::unordered_map<std::string, std::string>& LocalNames() {
    static const std::unordered_map<std::string, std::string> names = [] {
        std::unordered_map<std::string, std::string> found;
        TFastStripParser parser;
        PointAtSite(parser);
        parser.OnLink = [&found](TAbstractStripParser& sender, const std::string& address,
                                 const std::string&, int, std::uint8_t, std::uint8_t,
                                 const std::string&) {
            if (address.starts_with(kRoot))
                found.emplace(address, sender.ProposedLocalName(address));
        };
        for (const Page& page : Pages()) {
            parser.ParseText(quillon::pmDiscover, quillon::dtHTML, page.text, 0, kRoot + page.name,
                             kSiteFolder + page.name);
        }
        return found;
    }();
    return names;
}

// Reading only: tags, attributes, script strings and CSS urls.
void BM_Tokenize(benchmark::State& state) {
    if (!HavePages(state)) return;
    quillon::TFastHTMLParser parser;
    for (auto _ : state) {
        for (const Page& page : Pages()) {
            parser.ReadHTMLString(page.text, quillon::dtHTML);
            benchmark::DoNotOptimize(parser.TagCount());
        }
    }
    Finish(state);
}
BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);

// One reading, a discover walk, a rewrite walk and the page written to memory.
void BM_ProcessPage(benchmark::State& state) {
    if (!HavePages(state)) return;
    const auto& localNames = LocalNames();
    TFastStripParser parser;
    PointAtSite(parser);
    std::int64_t links = 0;
    parser.OnLink = [&links](TAbstractStripParser&, const std::string&, const std::string&, int,
                             std::uint8_t, std::uint8_t, const std::string&) { ++links; };
    parser.OnLocalName = [&localNames](TAbstractStripParser&, const std::string& address,
                                       const std::string&, std::string& localName, bool& isLocal) {
        const auto found = localNames.find(address);
        isLocal = found != localNames.end();
        if (isLocal) localName = found->second;
    };
    std::int64_t written = 0;
    for (auto _ : state) {
        links = 0;
        written = 0;
        for (const Page& page : Pages()) {
            parser.ReadText(quillon::dtHTML, page.text, 0, kRoot + page.name,
                            kSiteFolder + page.name);
            parser.Walk(quillon::pmDiscover);
            parser.Walk(quillon::pmRewrite);
            written += static_cast<std::int64_t>(parser.HTMLParser().WriteHTMLString().size());
        }
    }
    Finish(state);
    state.counters["links"] = static_cast<double>(links);
    state.counters["written"] = static_cast<double>(written);
}
BENCHMARK(BM_ProcessPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
