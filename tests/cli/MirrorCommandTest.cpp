#include "cli/MirrorCommand.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(MirrorCommand, TakesWebAddressesWithOrWithoutTheirScheme) {
    struct Case {
        const char* typed;
        const char* address;
        bool credentials;
        const char* user;
        const char* password;
    };
    const Case cases[] = {
        {"example.com/docs/", "http://example.com/docs/", false, "", ""},
        {"HTTPS://example.com/", "HTTPS://example.com/", false, "", ""},
        {"http://127.0.0.1:8080/a.html", "http://127.0.0.1:8080/a.html", false, "", ""},
        // User info becomes the credentials, decoded; the address keeps none.
        {"http://ann:s3cret@example.com/a@b", "http://example.com/a@b", true, "ann", "s3cret"},
        {"ann:p%40ss%3A1@example.com:81", "http://example.com:81", true, "ann", "p@ss:1"},
        {"https://a:b@c@example.com/?x=@", "https://example.com/?x=@", true, "a", "b@c"},
        {"http://ann@example.com/", "http://example.com/", true, "ann", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TUserInfo credentials;
        EXPECT_EQ(StartAddressOf(c.typed, credentials), c.address);
        EXPECT_EQ(credentials.Present, c.credentials);
        EXPECT_EQ(credentials.User, c.user);
        EXPECT_EQ(credentials.Password, c.password);
    }
    for (const char* bad : {"ftp://example.com/", "file:///etc/passwd", "http:///path", ""}) {
        SCOPED_TRACE(bad);
        TUserInfo credentials;
        EXPECT_THROW(StartAddressOf(bad, credentials), ECommandLineError);
    }
    // The error names the address without its password.
    TUserInfo credentials;
    try {
        StartAddressOf("ftp://ann:s3cret@example.com/", credentials);
        ADD_FAILURE() << "not refused";
    } catch (const ECommandLineError& error) {
        EXPECT_EQ(std::string(error.what()).find("s3cret"), std::string::npos) << error.what();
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
