// Fetches a list of addresses through the connection pool, the way a site
// download drives it but without any site logic: one slot hands out the
// addresses in order and counts the results. Timed as a whole process by
// bench/transfer_compare.sh next to other download tools.
//
//   fetch_list URLS.txt OUTDIR N
//
// URLS.txt holds one address a line; the k-th address (from 0) is stored as
// OUTDIR/k. N is the number of pool connections.

#include <QCoreApplication>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Downloading.h"

namespace {

using namespace quillon;

constexpr const char* kUsage = "usage: fetch_list URLS.txt OUTDIR CONNECTIONS (1 or more)";

std::vector<std::string> ReadAddresses(const std::string& fileName) {
    std::ifstream in(fileName);
    if (!in) throw std::runtime_error("cannot read " + fileName);
    std::vector<std::string> addresses;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) addresses.push_back(line);
    }
    return addresses;
}

int ParseConnections(const std::string& text) {
    std::size_t used = 0;
    int n = 0;
    try {
        n = std::stoi(text, &used);
    } catch (const std::exception&) {
        return 0;
    }
    return used == text.size() ? n : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << kUsage << '\n';
        return 2;
    }
    const int connections = ParseConnections(argv[3]);
    if (connections < 1) {
        std::cerr << kUsage << '\n';
        return 2;
    }
    std::vector<std::string> addresses;
    const std::filesystem::path outDir = argv[2];
    try {
        addresses = ReadAddresses(argv[1]);
        std::filesystem::create_directories(outDir);
    } catch (const std::exception& error) {
        std::cerr << "fetch_list: " << error.what() << '\n';
        return 2;
    }

    QCoreApplication app(argc, argv);
    TDownloader pool;
    TDownloadClient& slot = pool.NewClient();
    std::size_t next = 0, done = 0, failed = 0;
    slot.OnGetURL = [&](TDownloadClient&, TURLData& data) {
        if (next == addresses.size()) return false;
        data.Address = addresses[next];
        data.TargetFile = (outDir / std::to_string(next)).string();
        data.FileIndex = static_cast<int>(next);
        ++next;
        return true;
    };
    slot.OnFileDone = [&](TDownloadClient&, const TDownloadResult& result) {
        ++done;
        if (result.Status != FileStatus::Success) {
            // The first few failures are enough to see what went wrong.
            if (++failed <= 5)
                std::cerr << "failed: " << addresses[static_cast<std::size_t>(result.FileIndex)]
                          << ": " << result.StatusCode << ' ' << result.ReasonPhrase << '\n';
        }
        if (done == addresses.size()) QCoreApplication::quit();
    };

    pool.SetThreadCount(connections);
    if (done < addresses.size()) app.exec();

    std::printf("%zu files, %zu failed, %lld bytes\n", done, failed,
                static_cast<long long>(pool.BytesReceived));
    return failed == 0 && done == addresses.size() ? 0 : 1;
}
