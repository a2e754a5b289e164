// The tag reader on a file list of 20,000 entries in the form the program
// saves it: one "file" tag with 16 quoted attributes and its closing tag per
// entry, 7.5 MB (373 bytes an entry). Reports bytes per second.
//
// BM_ReadString   reads the text from memory with a tag handler that reads
//                 every attribute value, as the file list's loader does.
// BM_ReadBare     the same without any handler: the reader's own cost.
// BM_ReadFile     the handler of BM_ReadString, with the text read from a file.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <fstream>
#include <string>

#include "foundation/BkParseHTML.h"
#include "foundation/FileUtils.h"

namespace {

constexpr int kEntries = 20'000;

std::string MakeFileList() {
    std::string text;
    for (int i = 0; i < kEntries; ++i) {
        const std::string n = std::to_string(i);
        const std::string page = "Section" + std::to_string(i % 97) + "/page" + n + ".html";
        text += "<file URL=\"http://www.site.example.com/" + page + "\"\r\n";
        text += " HumanStatus=\"Success\"\r\n";
        text += " StatusCode=\"200\"\r\n";
        text += " ReasonPhrase=\"OK\" Destination=\"www.site.example.com/" + page +
                "\" Status=\"2\" Retries=\"0\" Level=\"" + std::to_string(i % 5) +
                "\" ServerHops=\"0\" SubServerLevel=\"0\" FileDate=\"45123." + n +
                "\" FileSize=\"" + std::to_string(1000 + i * 7) +
                "\" FileType=\"text/html\" Referer=\"" + std::to_string(i / 3) +
                "\" RedirectsTo=\"-1\" RedirectsTo2=\"-1\"></file>\r\n";
    }
    return text;
}

const std::string& FileList() {
    static const std::string text = MakeFileList();
    return text;
}

// Reads the values of every tag; returns a checksum so nothing is optimised away.
void HandleTags(quillon::TParseHTML& parser, std::size_t& checksum) {
    parser.OnTagDone = [&checksum](quillon::TParseHTML&, quillon::TTag& tag) {
        for (const quillon::TAttr& attr : tag.Attrs()) checksum += attr.value.AsString().size();
    };
}

void Finish(benchmark::State& state, std::size_t checksum) {
    benchmark::DoNotOptimize(checksum);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(FileList().size()));
}

void BM_ReadString(benchmark::State& state) {
    std::size_t checksum = 0;
    quillon::TParseHTML parser;
    HandleTags(parser, checksum);
    for (auto _ : state) parser.ReadString(FileList());
    Finish(state, checksum);
}

void BM_ReadBare(benchmark::State& state) {
    quillon::TParseHTML parser;
    for (auto _ : state) parser.ReadString(FileList());
    Finish(state, 0);
}

void BM_ReadFile(benchmark::State& state) {
    const std::string name = quillon::TemporaryFileName("tagbench");
    std::ofstream(name, std::ios::binary) << FileList();
    std::size_t checksum = 0;
    quillon::TParseHTML parser;
    HandleTags(parser, checksum);
    for (auto _ : state) parser.ReadFile(name);
    quillon::DeleteFileIfExists(name);
    Finish(state, checksum);
}

BENCHMARK(BM_ReadString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
