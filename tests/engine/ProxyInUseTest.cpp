/*
 * Table test for ProxyInUse, which returns the "host:port" of the proxy a transfer to an address
 * would take, or an empty string for a direct connection. The connection settings come first: the
 * HTTP proxy, then the SOCKS server. After them come the environment variables: the scheme's own
 * lower-case variable, upper-case HTTPS_PROXY, then all_proxy or ALL_PROXY, with no_proxy and
 * NO_PROXY able to exclude the host.
 */
#include "engine/ProxyInUse.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quillon {
namespace {

using TVariables = std::map<std::string, std::string>;

TEST(ProxyInUse, NamesTheProxyATransferTakes) {
    struct Row {
        const char* Case;
        TConnectionSettings Connection;
        TVariables Environment;
        std::string Address;
        std::string Proxy;
    };
    TConnectionSettings proxy;
    proxy.ProxyHost = "proxy.lan";
    proxy.ProxyPort = "3128";
    TConnectionSettings socks;
    socks.SocksServer = "socks.lan";
    socks.SocksPort = "1080";
    // The copy keeps the HTTP proxy and adds a SOCKS server with no port; the HTTP proxy is still
    // the one named.
    TConnectionSettings both = proxy;
    both.SocksServer = "socks.lan";
    // Rows that pair settings with these variables show the settings win over the environment.
    const TVariables everything = {
        {"http_proxy", "http://h:1"}, {"https_proxy", "http://s:2"}, {"all_proxy", "socks5://a:3"}};
    const Row rows[] = {
        {"the setting's proxy first", proxy, everything, "http://example.com/", "proxy.lan:3128"},
        {"the HTTP proxy before its SOCKS server",
         both,
         {},
         "http://example.com/",
         "proxy.lan:3128"},
        {"the SOCKS server", socks, everything, "https://example.com/", "socks.lan:1080"},
        {"direct", {}, {}, "http://example.com/", ""},
        {"http_proxy", {}, everything, "http://example.com/a", "h:1"},
        {"https_proxy", {}, everything, "https://example.com/a", "s:2"},
        {"HTTPS_PROXY", {}, {{"HTTPS_PROXY", "S:4"}}, "https://example.com/", "S:4"},
        // libcurl reads no upper-case HTTP_PROXY (a CGI program's request header).
        {"HTTP_PROXY", {}, {{"HTTP_PROXY", "H:4"}}, "http://example.com/", ""},
        {"all_proxy when the scheme has none",
         {},
         {{"all_proxy", "a:3"}},
         "http://example.com/",
         "a:3"},
        {"an empty value is none",
         {},
         {{"http_proxy", ""}, {"ALL_PROXY", "A:5"}},
         "http://example.com/",
         "A:5"},
        {"credentials left out",
         {},
         {{"http_proxy", "http://user:secret@h:1/"}},
         "http://example.com/",
         "h:1"},
        {"no_proxy names the host",
         {},
         {{"http_proxy", "h:1"}, {"no_proxy", "a.org, example.com"}},
         "http://Example.COM/",
         ""},
        {"no_proxy names its domain",
         {},
         {{"http_proxy", "h:1"}, {"no_proxy", ".example.com"}},
         "http://www.example.com/",
         ""},
        {"no_proxy names another domain ending alike",
         {},
         {{"http_proxy", "h:1"}, {"no_proxy", "ample.com"}},
         "http://www.example.com/",
         "h:1"},
        {"NO_PROXY *", {}, {{"http_proxy", "h:1"}, {"NO_PROXY", "*"}}, "http://example.com/", ""},
        {"no_proxy names an IPv6 address",
         {},
         {{"http_proxy", "h:1"}, {"no_proxy", "::1"}},
         "http://[::1]:8080/",
         ""},
        {"no_proxy names an address",
         {},
         {{"http_proxy", "h:1"}, {"no_proxy", "127.0.0.1"}},
         "http://127.0.0.1:8080/",
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Case);
        // Stands in for getenv, returning nullptr for names the row lacks. The pointer refers into
        // the row's map, which outlives the call.
        const auto lookup = [&row](const char* name) -> const char* {
            const auto found = row.Environment.find(name);
            return found == row.Environment.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(ProxyInUse(row.Connection, row.Address, lookup), row.Proxy);
    }
}

}  // namespace
}  // namespace quillon
