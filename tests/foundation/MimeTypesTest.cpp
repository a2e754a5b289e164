/*
 * Tests the table that maps extensions to types from mime.types-style text, a bounded cache in
 * front of any lookup function, and MimeTypeOfExtension, which knows common types and falls back
 * to the shared MIME database. Every lookup ignores case and a leading dot, and an unknown or
 * malformed extension gives the empty string.
 */
#include "foundation/MimeTypes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace quillon {
namespace {

TEST(MimeTable, ReadsTypesAndExtensions) {
    // Each line is a type followed by extensions separated by blanks. A '#' starts a comment
    // anywhere on a line, CRLF, blank lines and a missing final newline are allowed, and the type
    // keeps its own case.
    const TMimeTable table(
        "# a comment line\n"
        "text/html\t\thtml htm\r\n"
        "\n"
        "application/x-first  dup\n"
        "application/x-second dup other # not an extension\n"
        "image/JPEG jpg JPE\n"
        "type/without-extensions\n"
        "   \t  \n"
        "last/line-without-newline end");
    struct Case {
        const char* ext;
        const char* type;
    };
    // A type name is never looked up as an extension, and "htm " with a trailing space or a lone
    // dot finds nothing.
    const Case cases[] = {
        {"html", "text/html"},
        {".htm", "text/html"},
        {"HTML", "text/html"},
        {"dup", "application/x-first"},  // the first line listing it wins
        {"other", "application/x-second"},
        {"not", ""},
        {"extension", ""},
        {"jpe", "image/JPEG"},
        {".Jpg", "image/JPEG"},
        {"type/without-extensions", ""},
        {"end", "last/line-without-newline"},
        {"", ""},
        {".", ""},
        {"htm ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(table.TypeOf(c.ext), c.type) << "'" << c.ext << "'";
}

TEST(MimeTable, EmptyTextListsNothing) {
    // Empty text gives a table with no entries, so any lookup yields the empty string.
    EXPECT_EQ(TMimeTable("").TypeOf("html"), "");
}

// The cache gives its look-up's answers, known and unknown, and asks it once
// per key until it holds capacity keys; past that it asks every time.
TEST(ExtensionTypeCache, GivesTheLookupsAnswersAndAsksOncePerKeyUpToItsCapacity) {
    const TMimeTable table("text/html html htm\nimage/png png\ntext/css css\n");
    std::map<std::string, int> asked;
    // The lookup counts how often each key reaches it, so the cache's hits can be read off
    // afterwards.
    TExtensionTypeCache cache(
        [&](const std::string& key) {
            ++asked[key];
            return table.TypeOf(key);
        },
        3);
    const std::vector<std::string> keys = {"html", "png", "unknown", "css", "htm"};
    for (int round = 0; round < 3; ++round) {
        for (const std::string& key : keys) EXPECT_EQ(cache.TypeOf(key), table.TypeOf(key)) << key;
    }
    // An empty answer is kept like a known one, so "unknown" is asked only once.
    EXPECT_EQ(asked, (std::map<std::string, int>{
                         {"html", 1}, {"png", 1}, {"unknown", 1}, {"css", 3}, {"htm", 3}}));
}

TEST(MimeTypeOfExtension, KnowsCommonTypesIgnoringCaseAndDot) {
    EXPECT_EQ(MimeTypeOfExtension("html"), "text/html");
    EXPECT_EQ(MimeTypeOfExtension(".HTML"), "text/html");
    EXPECT_EQ(MimeTypeOfExtension(".jpg"), "image/jpeg");
    EXPECT_EQ(MimeTypeOfExtension("GIF"), "image/gif");
    EXPECT_EQ(MimeTypeOfExtension("css"), "text/css");
}

TEST(MimeTypeOfExtension, UnknownOrMalformedGiveEmpty) {
    // A lone dot, the empty string and any text holding a slash count as no extension.
    for (const char* ext : {"", ".", "qzxqzxq", ".com/page", "x/y"})
        EXPECT_EQ(MimeTypeOfExtension(ext), "") << ext;
}

// "/etc/mime.types" does not list ".desktop"; shared-mime-info does. The
// second answer comes from the cache.
TEST(MimeTypeOfExtension, FallsBackToTheSharedMimeDatabase) {
    // Expected from the fallback database.
    EXPECT_EQ(MimeTypeOfExtension(".desktop"), "application/x-desktop");
    EXPECT_EQ(MimeTypeOfExtension("DESKTOP"), "application/x-desktop");
}

}  // namespace
}  // namespace quillon
