// Peak memory of parsing one large page, as a site download parses each page
// it receives: the page is built in memory, saved as "<local name>.temp" in a
// temporary site folder and read by PageProcess in discover mode. Not a Google
// Benchmark: each run is one page in a process of its own, so that the peak
// resident size (VmHWM) belongs to that page alone; bench/parse_memory.sh runs
// it for every shape and size and prints the table.
//
//   parse_memory SHAPE MIB [rewrite]     SHAPE: links, tags or attributes
//
// With "rewrite" the page is parsed as the parse thread does after a
// download instead (every link then points back at the web: the file list
// holds no other file), and the rewritten page is written beside it.
//
// Prints "<shape> <page bytes> <links found> <RSS before parsing KiB> <peak
// RSS KiB>". The links are counted by the parser's OnLink, without admitting
// them into the file list, so that the figure is the parser's own.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/PageProcess.h"
#include "sitemodel/FileLists.h"
#include "sitemodel/Site.h"

namespace {

using quillon::TAbstractStripParser;

// A field of /proc/self/status ("VmRSS", "VmHWM") in KiB.
long StatusKiB(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':') {
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
        }
    }
    return -1;
}

// One unit of the page's repeated content.
std::string Unit(std::string_view shape, std::uint64_t n) {
    char buffer[256];
    if (shape == "links") {
        std::snprintf(buffer, sizeof buffer, "<a href=\"/p/%07llu.html\">page</a>\n",
                      static_cast<unsigned long long>(n % 10000000));
    } else if (shape == "tags") {
        return "<p>";
    } else {
        std::snprintf(buffer, sizeof buffer,
                      "<div id=d%llu class=c title=t lang=en dir=ltr hidden tabindex=1 "
                      "data-a=1 data-b=2 data-c=3 data-d=4 data-e=5 data-f=6 data-g=7>\n",
                      static_cast<unsigned long long>(n % 10000000));
    }
    return buffer;
}

}  // namespace

int main(int argc, char** argv) {
    const bool rewrite = argc == 4 && std::string_view(argv[3]) == "rewrite";
    if (argc != 3 && !rewrite) {
        std::fprintf(stderr, "usage: parse_memory links|tags|attributes MIB [rewrite]\n");
        return 2;
    }
    const std::string shape = argv[1];
    if (shape != "links" && shape != "tags" && shape != "attributes") {
        std::fprintf(stderr, "unknown shape %s\n", shape.c_str());
        return 2;
    }
    const std::uint64_t size = std::strtoull(argv[2], nullptr, 10) << 20;

    char pattern[] = "/tmp/parse_memory.XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string folder = std::string(pattern) + "/";
    const std::string localName = folder + "page.html";
    std::uint64_t written = 0;
    {
        // Written in pieces, so that the page is never held by this program.
        std::ofstream out(localName + ".temp", std::ios::binary);
        std::string piece;
        for (std::uint64_t n = 0; written < size; ++n) {
            piece += Unit(shape, n);
            if (piece.size() >= (1 << 16) || written + piece.size() >= size) {
                const std::size_t take =
                    static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), size - written));
                out.write(piece.data(), static_cast<std::streamsize>(take));
                written += take;
                piece.clear();
            }
        }
        if (!out) {
            std::fprintf(stderr, "cannot write %s.temp\n", localName.c_str());
            return 1;
        }
    }

    quillon::TSite site;
    site.SetFolder(folder);
    site.SetRemoteRoot("http://host/");
    quillon::TDiskFileList files("", folder);
    const int index =
        quillon::AddFile(files, "http://host/page.html", "", 0, "", -1, 0, 0, 0, localName);
    quillon::TFastStripParser parser;
    quillon::PointParserAtSite(parser, site, quillon::dpNone);
    std::uint64_t links = 0;
    parser.OnLink = [&links](TAbstractStripParser&, const std::string&, const std::string&, int,
                             std::uint8_t, std::uint8_t, const std::string&) { ++links; };

    const long before = StatusKiB("VmRSS");
    quillon::PageProcess(site, files, parser, rewrite ? quillon::pmRewrite : quillon::pmDiscover,
                         index, "http://host/page.html", localName);
    const long peak = StatusKiB("VmHWM");

    std::filesystem::remove_all(folder);
    std::printf("%s %llu %llu %ld %ld\n", shape.c_str(), static_cast<unsigned long long>(written),
                static_cast<unsigned long long>(links), before, peak);
    return 0;
}
