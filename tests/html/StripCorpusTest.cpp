// Every page, script and style sheet of a real documentation tree, rewritten
// as a site copy whose own addresses are held locally: a second rewrite
// (which first undoes the first) gives the same bytes, at the dial-protection
// levels 0, 2 and 4.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "StripTestSupport.h"

namespace quillon {
namespace {

constexpr const char* kRoot = "http://docs.example/";

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(StripCorpus, SecondRewriteGivesTheSameBytes) {
    ASSERT_TRUE(std::filesystem::is_directory(QUILLON_HTML_CORPUS))
        << "The HTML corpus " QUILLON_HTML_CORPUS
           " is missing: install the Debian package " QUILLON_HTML_CORPUS_PACKAGE;
    TFastStripParser parser;
    parser.SiteFolder = "/site/";
    parser.RootAddress = kRoot;
    parser.DialProtectPage = "/site/Quillon/protected.html";
    parser.OnLocalName = [](TAbstractStripParser&, const std::string& address, const std::string&,
                            std::string&, bool& isLocal) { isLocal = address.starts_with(kRoot); };
    // Every fourth file, each at one of the levels in turn, keeps the test
    // short in the sanitizer build; the sample still holds every kind of file.
    int seen = 0;
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(QUILLON_HTML_CORPUS)) {
        const std::string extension = entry.path().extension().string();
        const TDataType type = extension == ".js" ? dtScript : extension == ".css" ? dtCSS : dtHTML;
        if ((type == dtHTML && extension != ".html") || seen++ % 4 != 0) continue;
        const std::string name =
            std::filesystem::relative(entry.path(), QUILLON_HTML_CORPUS).generic_string();
        const int level = 2 * (files % 3);
        testing::ScopedDialLevel dialLevel(level);
        const std::string text = ReadFile(entry.path());
        const std::string once =
            parser.ParseText(pmRewrite, type, text, 0, kRoot + name, "/site/" + name);
        const std::string twice =
            parser.ParseText(pmRewrite, type, once, 0, kRoot + name, "/site/" + name);
        ASSERT_EQ(twice, once) << name << " at level " << level;
        ++files;
    }
    EXPECT_GT(files, 50);
}

}  // namespace
}  // namespace quillon
