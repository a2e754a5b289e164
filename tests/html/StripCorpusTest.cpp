// Every page, script and style sheet of a real documentation tree, rewritten
// as a site copy whose own addresses are held locally: a second rewrite
// (which first undoes the first) gives the same bytes, at the dial-protection
// levels 0, 2 and 4; and a discover walk before the rewrite walk of one reading
// changes nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "StripTestSupport.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

constexpr const char* kRoot = "http://docs.example/";

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PointAtCorpusSite(TFastStripParser& parser) {
    parser.SiteFolder = "/site/";
    parser.RootAddress = kRoot;
    parser.DialProtectPage = "/site/Quillon/protected.html";
    parser.OnLocalName = [](TAbstractStripParser& sender, const std::string& address,
                            const std::string&, std::string& localName, bool& isLocal) {
        isLocal = address.starts_with(kRoot);
        if (isLocal) localName = sender.ProposedLocalName(address);
    };
}

TEST(StripCorpus, SecondRewriteGivesTheSameBytes) {
    ASSERT_TRUE(std::filesystem::is_directory(QUILLON_HTML_CORPUS))
        << "The HTML corpus " QUILLON_HTML_CORPUS
           " is missing: install the Debian package " QUILLON_HTML_CORPUS_PACKAGE;
    TFastStripParser parser;
    PointAtCorpusSite(parser);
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
        parser.DialProtection = static_cast<TDialProtection>(level);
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

// The download job reads a page once, walks it in discover mode and then in
// rewrite mode; that must write what a rewrite of its own would. Pages that
// were rewritten before take part too (the undo runs once, before both).
TEST(StripCorpus, ADiscoverWalkBeforeTheRewriteWalkChangesNothing) {
    ASSERT_TRUE(std::filesystem::is_directory(QUILLON_HTML_CORPUS));
    testing::TempFolder temp;
    TFastStripParser parser;
    PointAtCorpusSite(parser);
    int links = 0;
    parser.OnLink = [&links](TAbstractStripParser&, const std::string&, const std::string&, int,
                             std::uint8_t, std::uint8_t, const std::string&) { ++links; };
    int seen = 0;
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(QUILLON_HTML_CORPUS)) {
        const std::string extension = entry.path().extension().string();
        const TDataType type = extension == ".js" ? dtScript : extension == ".css" ? dtCSS : dtHTML;
        if ((type == dtHTML && extension != ".html") || seen++ % 4 != 1) continue;
        const std::string name =
            std::filesystem::relative(entry.path(), QUILLON_HTML_CORPUS).generic_string();
        parser.DialProtection = static_cast<TDialProtection>(2 * (files % 3));
        std::string text = ReadFile(entry.path());
        if (files % 2 == 1)
            text = parser.ParseText(pmRewrite, type, text, 0, kRoot + name, "/site/" + name);
        const std::string alone =
            parser.ParseText(pmRewrite, type, text, 0, kRoot + name, "/site/" + name);

        const std::string input = temp.Path("page");
        std::ofstream(input, std::ios::binary) << text;
        parser.Read(type, input, 0, kRoot + name, "/site/" + name);
        parser.Walk(pmDiscover);
        parser.Walk(pmRewrite);
        ASSERT_EQ(parser.HTMLParser().WriteHTMLString(), alone) << name;
        ++files;
    }
    EXPECT_GT(files, 50);
    EXPECT_GT(links, 1000);
}

}  // namespace
}  // namespace quillon
