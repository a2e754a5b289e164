#pragma once

// What every fuzz target uses to report a broken property: the property, and
// the two texts that should have been equal (or the input that broke it), on
// standard error, then abort() so that libFuzzer keeps the input; and the
// scratch files of targets whose parsers read files.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <stdlib.h>  // mkdtemp

namespace quillon::fuzz {

inline void Require(bool condition, const char* what, std::string_view expected = {},
                    std::string_view actual = {}) {
    if (condition) return;
    // Written whole: the texts may hold NUL bytes.
    std::fprintf(stderr, "%s\n--- expected (%zu bytes)\n", what, expected.size());
    std::fwrite(expected.data(), 1, expected.size(), stderr);
    std::fprintf(stderr, "\n--- actual (%zu bytes)\n", actual.size());
    std::fwrite(actual.data(), 1, actual.size(), stderr);
    std::fputc('\n', stderr);
    std::abort();
}

inline bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Whether path, below folder, names something strictly inside it: it begins
// with folder and no component of the rest is empty, "." or "..".
inline bool StaysBelow(std::string_view path, std::string_view folder) {
    if (!StartsWith(path, folder) || path.size() == folder.size()) return false;
    std::string_view rest = path.substr(folder.size());
    while (true) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) return true;
        rest.remove_prefix(slash + 1);
    }
}

// A folder of this process for the files a target reads and writes, below
// $TMPDIR (else /tmp), removed when the process ends normally.
inline const std::string& ScratchFolder() {
    // Never destroyed: the exit handler below still needs it.
    static const std::string& folder = *new std::string([] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/quillon-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchFolder(), ignored);
        });
        return pattern + "/";
    }());
    return folder;
}

inline void WriteFile(const std::string& name, std::string_view text) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    Require(static_cast<bool>(out), "cannot write a scratch file", "", name);
}

inline std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace quillon::fuzz
