#include "foundation/MimeTypes.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(MimeTable, ReadsTypesAndExtensions) {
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
    EXPECT_EQ(TMimeTable("").TypeOf("html"), "");
}

TEST(MimeTypeOfExtension, KnowsCommonTypesIgnoringCaseAndDot) {
    EXPECT_EQ(MimeTypeOfExtension("html"), "text/html");
    EXPECT_EQ(MimeTypeOfExtension(".HTML"), "text/html");
    EXPECT_EQ(MimeTypeOfExtension(".jpg"), "image/jpeg");
    EXPECT_EQ(MimeTypeOfExtension("GIF"), "image/gif");
    EXPECT_EQ(MimeTypeOfExtension("css"), "text/css");
}

TEST(MimeTypeOfExtension, UnknownOrMalformedGiveEmpty) {
    for (const char* ext : {"", ".", "qzxqzxq", ".com/page", "x/y"})
        EXPECT_EQ(MimeTypeOfExtension(ext), "") << ext;
}

// "/etc/mime.types" does not list ".desktop"; shared-mime-info does.
TEST(MimeTypeOfExtension, FallsBackToTheSharedMimeDatabase) {
    EXPECT_EQ(MimeTypeOfExtension(".desktop"), "application/x-desktop");
}

}  // namespace
}  // namespace quillon
