#include "app/AddressSource.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

TEST(GrabbableAddressTest, AcceptsOneWebAddressAndNothingElse) {
    struct Case {
        std::string text;
        std::string address;
    };
    // 19 + 2029 = 2048 bytes, which is accepted; adding one more "a" in the last case makes 2049,
    // which is rejected.
    const std::string longPath(2048 - 19, 'a');  // "http://example.com/" is 19 bytes
    const Case cases[] = {
        {"http://example.com/", "http://example.com/"},
        {"https://example.com/a/b?c=d#e", "https://example.com/a/b?c=d#e"},
        {"HTTPS://Example.com/Path", "HTTPS://Example.com/Path"},
        {"https://[::1]:8080/", "https://[::1]:8080/"},
        {"https://user@example.com/", "https://user@example.com/"},
        {"  \t https://example.com/\r\n", "https://example.com/"},
        {"www.example.com", "http://www.example.com"},
        {"WWW.example.com/page.html", "http://WWW.example.com/page.html"},
        {"http://example.com/" + longPath, "http://example.com/" + longPath},
        // Not an address a site can be copied from.
        {"", ""},
        {"   \n", ""},
        {"example.com", ""},
        {"ftp://example.com/", ""},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"javascript:http://example.com/", ""},
        {"data:text/html,http://example.com/", ""},
        {"mailto:someone@example.com", ""},
        {"see http://example.com/", ""},
        {"http:example.com", ""},
        // No host after the scheme or "www.".
        {"http://", ""},
        {"https:///path", ""},
        {"http://?q", ""},
        {"http://:80/", ""},
        {"www.", ""},
        {"www./path", ""},
        // Not one word on one line.
        {"http://example.com/a b", ""},
        {"http://example.com/a\tb", ""},
        {"http://example.com/\nhttp://example.org/", ""},
        {"http://example.com/\r\nsecond line", ""},
        {std::string("http://example.com/\0x", 21), ""},
        {"http://example.com/\x7f/x", ""},
        {"http://example.com/" + longPath + "a", ""},
    };
    // Streaming the input text names the failing case in the failure message.
    for (const Case& c : cases) EXPECT_EQ(GrabbableAddress(c.text), c.address) << c.text;
}

}  // namespace
}  // namespace quillon
