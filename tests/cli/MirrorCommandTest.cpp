#include "cli/MirrorCommand.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(MirrorCommand, TakesWebAddressesWithOrWithoutTheirScheme) {
    EXPECT_EQ(StartAddressOf("example.com/docs/"), "http://example.com/docs/");
    EXPECT_EQ(StartAddressOf("HTTPS://example.com/"), "HTTPS://example.com/");
    EXPECT_EQ(StartAddressOf("http://127.0.0.1:8080/a.html"), "http://127.0.0.1:8080/a.html");
    for (const char* bad : {"ftp://example.com/", "file:///etc/passwd", "http:///path", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(StartAddressOf(bad), ECommandLineError);
    }
}

TEST(MirrorCommand, PutsCategoriesBelowTheRoot) {
    const std::pair<const char*, const char*> cases[] = {
        {"Computers/Linux", "\\Sites\\Computers\\Linux"},
        {"\\Sites\\Computers\\", "\\Sites\\Computers"},
        {"sites/News", "\\sites\\News"},
        {"/Kids//Games/", "\\Sites\\Kids\\Games"},
        {"", "\\Sites"},
    };
    for (const auto& [given, path] : cases) EXPECT_EQ(CategoryTreePath(given), path) << given;
}

}  // namespace
}  // namespace quillon
