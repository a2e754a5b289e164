/*
 * Runs single transfers through TMyHTTP against local servers to check TLS trust and proxy
 * routing. Each test builds its servers first, then a CurlMulti and a TMyHTTP client. It runs
 * transfers with RunTransfer and checks each result's status, its reason phrase and the body
 * written to the fixture's temporary file. The HTTPS test uses a loopback server signed by a
 * generated CA. The proxy tests start tinyproxy or microsocks as child processes and check what
 * the origin server saw and the Via header it echoes. They also cover proxies named by environment
 * variables and how failures on the way to a proxy are reported.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/CurlMulti.h"
#include "engine/HelperProcess.h"
#include "engine/HttpFile.h"
#include "engine/LoopbackServer.h"
#include "engine/TestCertificates.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

// Names a program the fixture runs and the Debian package that provides it.
struct TProgram {
    const char* Name;
    const char* Package;
};

// Finds the program, or fails the calling test naming the package to install.
std::string RequireProgram(const TProgram& program) {
    // An empty path means the program was not found. ADD_FAILURE marks the test failed but lets it
    // go on, so callers check for the empty result and stop themselves.
    std::string path = test::FindProgram(program.Name);
    if (path.empty())
        ADD_FAILURE() << program.Name << " is not installed: install the Debian package \""
                      << program.Package << "\" (scripts/install-deps.sh lists it)";
    return path;
}

// Runs one transfer of request with http to its end.
void RunTransfer(TMyHTTP& http, TURLData request, const std::string& url) {
    bool done = false;
    // OnDone is replaced on each call, so the flag belongs to this transfer alone.
    http.OnDone = [&] { done = true; };
    request.Address = url;
    http.Start(std::move(request));
    // A fatal assertion in a helper returns only from the helper, so the calling test keeps
    // running after a timeout.
    ASSERT_TRUE(test::RunLoopUntil([&] { return done; })) << "no end for " << url;
}

// Each test makes its servers first and its client after them, so the client's
// kept-alive connections close before the servers stop: a server waits for
// its open connections when it stops.
class TransferFixture : public ::testing::Test {
protected:
    TransferFixture() { test::EnsureApplication(); }
    TURLData Request() const {
        TURLData request;
        // Every request writes to the same body.temp, so Body() gives the last transfer's body.
        request.TargetFile = folder_.Path("body.temp");
        return request;
    }
    std::string Body() const { return folder_.Read("body.temp"); }

    testing::TempFolder folder_;
};

class HttpsTest : public TransferFixture {};

TEST_F(HttpsTest, SelfSignedServerIsTrustedOnlyThroughItsCA) {
    test::TCertificates certificates(folder_);
    std::string problem = certificates.Make();
    ASSERT_EQ(problem, "");

    httplib::SSLServer server(certificates.Certificate().c_str(), certificates.Key().c_str());
    ASSERT_TRUE(server.is_valid());
    std::atomic<int> requests = 0;  // counted on the server's thread
    server.Get("/secret", [&](const httplib::Request&, httplib::Response& response) {
        ++requests;
        response.set_content("over tls", "text/plain");
    });
    // Binds a free port on the loopback address; the rows below reach that port both by address
    // and by name.
    int port = server.bind_to_any_port("127.0.0.1");
    test::ServerThread running(server);
    const std::string byAddress = "https://127.0.0.1:" + std::to_string(port) + "/secret";
    const std::string byName = "https://localhost:" + std::to_string(port) + "/secret";

    struct Row {
        const char* Case;
        std::string URL;
        std::string ConnectionCA, RequestCA;
        bool Insecure;
        bool Trusted;
    };
    // From the rows below, ca is the CA that signed the server's certificate and otherCA is one
    // that did not.
    const std::string ca = certificates.CA("ca"), otherCA = certificates.CA("other-ca");
    // A CA on the request replaces the connection's: otherCA on the connection with ca on the
    // request is trusted, the reverse is not. Insecure skips every check, even a host-name
    // mismatch together with a wrong CA.
    const Row rows[] = {
        {"system CAs only", byAddress, "", "", false, false},
        {"another CA", byAddress, otherCA, "", false, false},
        {"the signing CA", byAddress, ca, "", false, true},
        // The certificate names 127.0.0.1 only.
        {"the signing CA, other host name", byName, ca, "", false, false},
        {"the request's CA before the connection's", byAddress, otherCA, ca, false, true},
        {"the request's other CA", byAddress, ca, otherCA, false, false},
        {"no checks", byAddress, "", "", true, true},
        {"no checks, other host name", byName, otherCA, "", true, true},
    };
    // One client for all rows, so each row sets the connection's CA again instead of inheriting
    // the last one.
    CurlMulti multi;
    TMyHTTP http(multi);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Case);
        http.Connection.CAFile = row.ConnectionCA;
        TURLData request = Request();
        request.CAFile = row.RequestCA;
        request.Insecure = row.Insecure;
        // The count before this row, so an untrusted row can show the server handled no request.
        int before = requests;
        RunTransfer(http, std::move(request), row.URL);
        if (row.Trusted) {
            EXPECT_EQ(http.Result().Status, FileStatus::Success);
            EXPECT_EQ(http.Result().StatusCode, 200);
            EXPECT_EQ(Body(), "over tls");
            EXPECT_EQ(requests, before + 1);
        } else {
            // An untrusted certificate ends as a connect error, with isConnectError as the status
            // code.
            EXPECT_EQ(http.Result().Status, FileStatus::ConnectError);
            EXPECT_EQ(http.Result().StatusCode, isConnectError);
            // curl's own words for what is wrong with the certificate.
            EXPECT_TRUE(http.Result().ReasonPhrase.starts_with("SSL"))
                << http.Result().ReasonPhrase;
            EXPECT_NE(http.Result().ReasonPhrase.find("certificate"), std::string::npos)
                << http.Result().ReasonPhrase;
            EXPECT_EQ(requests, before) << "a request crossed an untrusted connection";
            EXPECT_EQ(http.BytesReceived, 0);
        }
    }
}

// The origin server the proxied transfers go to: it answers with the Via
// header the request arrived with.
test::LoopbackServer OriginServer() {
    // The body is "via=" followed by the request's Via header, which is empty when the request
    // came straight from the client.
    return test::LoopbackServer(
        {test::TRoute("/via", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content("via=" + request.get_header_value("Via"), "text/plain");
        })});
}

class HttpProxyTest : public TransferFixture {
protected:
    // Starts tinyproxy on a free port of 127.0.0.1 and gives the port;
    // extraConfig goes at the end of its configuration.
    int StartTinyproxy(const std::string& extraConfig = "") {
        // Returns 0 after recording a failure when tinyproxy is missing or does not start; callers
        // ASSERT on the 0.
        const std::string program = RequireProgram({"tinyproxy", "tinyproxy"});
        if (program.empty()) return 0;
        // A port that is free when asked, then handed to tinyproxy through its configuration.
        const int port = test::FreeLoopbackPort();
        // Listens on and admits the loopback address only, logs into the fixture's folder, and
        // puts extraConfig last, after the fixed settings.
        const std::string config = folder_.Write(
            "tinyproxy.conf", "Port " + std::to_string(port) +
                                  "\n"
                                  "Listen 127.0.0.1\n"
                                  "Allow 127.0.0.1\n"
                                  "Timeout 30\n"
                                  "LogLevel Info\n"
                                  "LogFile \"" +
                                  folder_.Path("tinyproxy.log") + "\"\n" + extraConfig);
        proxy_ = std::make_unique<test::ServerProcess>(
            program, std::vector<std::string>{"-d", "-c", config}, folder_.Path("tinyproxy.out"));
        // On a failed start, both the process output and tinyproxy's own log are reported.
        if (!proxy_->WaitUntilAccepting(port)) {
            ADD_FAILURE() << "tinyproxy did not start: " << proxy_->Log()
                          << folder_.Read("tinyproxy.log");
            return 0;
        }
        return port;
    }

    // Held by the fixture, so the proxy keeps running until the test ends.
    std::unique_ptr<test::ServerProcess> proxy_;
};

TEST_F(HttpProxyTest, TransferGoesThroughTinyproxy) {
    const int port = StartTinyproxy();
    ASSERT_NE(port, 0);
    test::LoopbackServer origin = OriginServer();
    CurlMulti multi;
    TMyHTTP http(multi);

    // The proxy here comes from the connection settings, not the environment.
    http.Connection.ProxyHost = "127.0.0.1";
    http.Connection.ProxyPort = std::to_string(port);
    RunTransfer(http, Request(), origin.Url("/via"));
    EXPECT_EQ(http.Result().Status, FileStatus::Success);
    EXPECT_EQ(origin.Requested(), std::vector<std::string>{"/via"});
    // tinyproxy names itself in the Via header it adds.
    EXPECT_NE(Body().find("tinyproxy"), std::string::npos) << Body();
}

// Sets an environment variable for the life of the object.
class TEnvironmentVariable {
public:
    // A null from getenv means the variable was unset; old_ then stays empty and the destructor
    // unsets it again instead of restoring a value.
    TEnvironmentVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~TEnvironmentVariable() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // Not copyable, so the restore happens once per variable.
    TEnvironmentVariable(const TEnvironmentVariable&) = delete;
    TEnvironmentVariable& operator=(const TEnvironmentVariable&) = delete;

private:
    // Kept as a pointer, so the name must outlive the object; the tests pass string literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(HttpProxyTest, WithoutAProxySettingTheEnvironmentsProxyIsUsedUnlessNoProxyNamesTheHost) {
    const int port = StartTinyproxy();
    ASSERT_NE(port, 0);
    test::LoopbackServer origin = OriginServer();
    // Set for the whole test while no proxy setting is given, so the environment decides the
    // route.
    const TEnvironmentVariable proxy("http_proxy", "http://127.0.0.1:" + std::to_string(port));
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct);
        const TEnvironmentVariable noProxy("no_proxy", direct ? "127.0.0.1" : "");
        // A fresh client per pass, so no connection made through the proxy is reused.
        CurlMulti multi;
        TMyHTTP http(multi);
        RunTransfer(http, Request(), origin.Url("/via"));
        EXPECT_EQ(http.Result().Status, FileStatus::Success);
        EXPECT_EQ(Body().find("tinyproxy") == std::string::npos, direct) << Body();
    }
}

TEST_F(HttpProxyTest, ATransferThatFailsOnTheWayToItsProxyNamesTheProxy) {
    // Skips instead of failing when tinyproxy is missing, unlike the tests that use
    // RequireProgram.
    if (test::FindProgram("tinyproxy").empty())
        GTEST_SKIP() << "tinyproxy is not installed (Debian package \"tinyproxy\")";
    // Tunnels only to port 443: a CONNECT to the origin's port is refused.
    const int proxyPort = StartTinyproxy("ConnectPort 443\n");
    ASSERT_NE(proxyPort, 0);
    test::LoopbackServer origin = OriginServer();
    const std::string proxy = "127.0.0.1:" + std::to_string(proxyPort);
    // A port free when asked with nothing started on it, so a proxy named there cannot be reached.
    const std::string closed = "127.0.0.1:" + std::to_string(test::FreeLoopbackPort());
    // The origin's ":port" part, taken from the last colon of its address.
    const std::string originPort = origin.Url("").substr(origin.Url("").rfind(':'));
    // HTTPS to the plain-HTTP origin: the transfer must open a CONNECT tunnel through the proxy,
    // which ConnectPort 443 refuses for this port.
    const std::string secureOrigin = "https://127.0.0.1" + originPort + "/via";

    struct Row {
        const char* Case;
        std::string ProxyHost, ProxyPort;
        std::string EnvironmentProxy;
        std::string URL;
        FileStatus Status;
        std::string Reason;  // the start of it
    };
    const Row rows[] = {
        {"the setting's proxy is not listening", "127.0.0.1", closed.substr(10), "",
         origin.Url("/via"), FileStatus::CantConnect, "proxy " + closed + " cannot be reached: "},
        {"the environment's proxy is not listening", "", "", "http://user:secret@" + closed,
         origin.Url("/via"), FileStatus::CantConnect, "proxy " + closed + " cannot be reached: "},
        {"the setting's proxy has no address", "no-such-proxy.invalid", "8080", "",
         origin.Url("/via"), FileStatus::CantResolve,
         "proxy no-such-proxy.invalid:8080 cannot be found: "},
        {"the proxy refuses the tunnel", "127.0.0.1", std::to_string(proxyPort), "", secureOrigin,
         FileStatus::ConnectError,
         "proxy " + proxy + " refused the transfer: CONNECT tunnel failed, response 403"},
        {"the environment's proxy refuses the tunnel", "", "", "http://" + proxy, secureOrigin,
         FileStatus::ConnectError,
         "proxy " + proxy + " refused the transfer: CONNECT tunnel failed, response 403"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Case);
        // Both proxy variables get the row's value and no_proxy is cleared; rows that use the
        // setting's proxy set both variables to empty strings.
        const TEnvironmentVariable httpProxy("http_proxy", row.EnvironmentProxy);
        const TEnvironmentVariable httpsProxy("https_proxy", row.EnvironmentProxy);
        const TEnvironmentVariable noProxy("no_proxy", "");
        CurlMulti multi;
        TMyHTTP http(multi);
        http.Connection.ProxyHost = row.ProxyHost;
        http.Connection.ProxyPort = row.ProxyPort;
        RunTransfer(http, Request(), row.URL);
        EXPECT_EQ(http.Result().Status, row.Status);
        EXPECT_TRUE(http.Result().ReasonPhrase.starts_with(row.Reason))
            << http.Result().ReasonPhrase;
        EXPECT_EQ(http.Result().ReasonPhrase.find("secret"), std::string::npos);
    }
    // No row's request got as far as the origin.
    EXPECT_TRUE(origin.Requested().empty());
}

class SocksProxyTest : public TransferFixture {};

TEST_F(SocksProxyTest, TransferGoesThroughMicrosocksWithPassword) {
    std::string program = RequireProgram({"microsocks", "microsocks"});
    ASSERT_FALSE(program.empty());
    int port = test::FreeLoopbackPort();
    test::ServerProcess socks(
        program, {"-i", "127.0.0.1", "-p", std::to_string(port), "-u", "user", "-P", "pass"},
        folder_.Path("microsocks.out"));
    ASSERT_TRUE(socks.WaitUntilAccepting(port)) << "microsocks did not start: " << socks.Log();
    test::LoopbackServer origin = OriginServer();
    CurlMulti multi;
    TMyHTTP http(multi);

    // SOCKS version 5 with user name and password authentication.
    http.Connection.SocksServer = "127.0.0.1";
    http.Connection.SocksPort = std::to_string(port);
    http.Connection.SocksLevel = "5";
    http.Connection.SocksAuthentication = true;
    http.Connection.SocksUsercode = "user";

    // A wrong password first: the proxy refuses and the origin sees no request.
    http.Connection.SocksPassword = "wrong";
    RunTransfer(http, Request(), origin.Url("/via"));
    EXPECT_EQ(http.Result().Status, FileStatus::ConnectError);
    EXPECT_EQ(http.Result().StatusCode, isConnectError);
    EXPECT_TRUE(http.Result().ReasonPhrase.starts_with("proxy 127.0.0.1:" + std::to_string(port) +
                                                       " refused the transfer: "))
        << http.Result().ReasonPhrase;
    EXPECT_TRUE(origin.Requested().empty());

    // The same client with the right password then gets through.
    http.Connection.SocksPassword = "pass";
    RunTransfer(http, Request(), origin.Url("/via"));
    EXPECT_EQ(http.Result().Status, FileStatus::Success);
    // The Via header is empty: unlike tinyproxy, the SOCKS proxy adds none.
    EXPECT_EQ(Body(), "via=");
    EXPECT_EQ(origin.Requested(), std::vector<std::string>{"/via"});
}

}  // namespace
}  // namespace quillon
