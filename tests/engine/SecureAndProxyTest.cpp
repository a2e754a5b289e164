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
    std::string path = test::FindProgram(program.Name);
    if (path.empty())
        ADD_FAILURE() << program.Name << " is not installed: install the Debian package \""
                      << program.Package << "\" (scripts/install-deps.sh lists it)";
    return path;
}

// Runs one transfer of request with http to its end.
void RunTransfer(TMyHTTP& http, TURLData request, const std::string& url) {
    bool done = false;
    http.OnDone = [&] { done = true; };
    request.Address = url;
    http.Start(std::move(request));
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
        request.TargetFile = folder_.Path("body.temp");
        return request;
    }
    std::string Body() const { return folder_.Read("body.temp"); }

    testing::TempFolder folder_;
};

// A CA and a server certificate it signed for 127.0.0.1, plus a second CA
// that signed nothing the server shows, all made with the openssl tool.
class Certificates {
public:
    explicit Certificates(const testing::TempFolder& folder) : folder_(folder) {}

    // Empty when every step worked; otherwise what went wrong.
    std::string Make() {
        openssl_ = RequireProgram({"openssl", "openssl"});
        if (openssl_.empty()) return "no openssl";
        folder_.Write("server.ext",
                      "subjectAltName=IP:127.0.0.1\n"
                      "basicConstraints=critical,CA:FALSE\n"
                      "keyUsage=critical,digitalSignature\n"
                      "extendedKeyUsage=serverAuth\n");
        // One step after the other: each needs the files of the one before.
        for (const std::string& step : {std::string("ca"), std::string("other-ca")})
            if (std::string problem = MakeCA(step); !problem.empty()) return problem;
        if (std::string problem = Run(
                {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                 "-keyout", Key(), "-out", folder_.Path("server.csr"), "-subj", "/CN=127.0.0.1"});
            !problem.empty())
            return problem;
        return Run({"x509", "-req", "-in", folder_.Path("server.csr"), "-CA", CA("ca"), "-CAkey",
                    folder_.Path("ca.key"), "-CAcreateserial", "-days", "2", "-extfile",
                    folder_.Path("server.ext"), "-out", Certificate()});
    }

    std::string CA(const std::string& name) const { return folder_.Path(name + ".pem"); }
    std::string Certificate() const { return folder_.Path("server.pem"); }
    std::string Key() const { return folder_.Path("server.key"); }

private:
    std::string MakeCA(const std::string& name) {
        return Run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-days", "2", "-keyout", folder_.Path(name + ".key"), "-out",
                    CA(name), "-subj", "/CN=Quillon test " + name, "-addext",
                    "basicConstraints=critical,CA:TRUE", "-addext",
                    "keyUsage=critical,keyCertSign,cRLSign"});
    }
    std::string Run(const std::vector<std::string>& arguments) {
        std::string output;
        if (test::RunProgram(openssl_, arguments, &output) == 0) return "";
        return "openssl " + arguments.front() + " failed: " + output;
    }

    const testing::TempFolder& folder_;
    std::string openssl_;
};

class HttpsTest : public TransferFixture {};

TEST_F(HttpsTest, SelfSignedServerIsTrustedOnlyThroughItsCA) {
    Certificates certificates(folder_);
    std::string problem = certificates.Make();
    ASSERT_EQ(problem, "");

    httplib::SSLServer server(certificates.Certificate().c_str(), certificates.Key().c_str());
    ASSERT_TRUE(server.is_valid());
    std::atomic<int> requests = 0;  // counted on the server's thread
    server.Get("/secret", [&](const httplib::Request&, httplib::Response& response) {
        ++requests;
        response.set_content("over tls", "text/plain");
    });
    int port = server.bind_to_any_port("127.0.0.1");
    test::ServerThread running(server);
    const std::string byAddress = "https://127.0.0.1:" + std::to_string(port) + "/secret";
    const std::string byName = "https://localhost:" + std::to_string(port) + "/secret";

    struct Row {
        const char* Case;
        std::string URL;
        std::string CAFile;
        bool Trusted;
    };
    const Row rows[] = {
        {"system CAs only", byAddress, "", false},
        {"another CA", byAddress, certificates.CA("other-ca"), false},
        {"the signing CA", byAddress, certificates.CA("ca"), true},
        // The certificate names 127.0.0.1 only.
        {"the signing CA, other host name", byName, certificates.CA("ca"), false},
    };
    CurlMulti multi;
    TMyHTTP http(multi);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Case);
        http.Connection.CAFile = row.CAFile;
        int before = requests;
        RunTransfer(http, Request(), row.URL);
        if (row.Trusted) {
            EXPECT_EQ(http.Result().Status, FileStatus::Success);
            EXPECT_EQ(http.Result().StatusCode, 200);
            EXPECT_EQ(Body(), "over tls");
            EXPECT_EQ(requests, before + 1);
        } else {
            EXPECT_EQ(http.Result().Status, FileStatus::ConnectError);
            EXPECT_EQ(http.Result().StatusCode, isConnectError);
            EXPECT_EQ(requests, before) << "a request crossed an untrusted connection";
            EXPECT_EQ(http.BytesReceived, 0);
        }
    }
}

// The origin server the proxied transfers go to: it answers with the Via
// header the request arrived with.
test::LoopbackServer OriginServer() {
    return test::LoopbackServer(
        {test::TRoute("/via", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content("via=" + request.get_header_value("Via"), "text/plain");
        })});
}

class HttpProxyTest : public TransferFixture {
protected:
    // Starts tinyproxy on a free port of 127.0.0.1 and gives the port.
    int StartTinyproxy() {
        const std::string program = RequireProgram({"tinyproxy", "tinyproxy"});
        if (program.empty()) return 0;
        const int port = test::FreeLoopbackPort();
        const std::string config =
            folder_.Write("tinyproxy.conf", "Port " + std::to_string(port) +
                                                "\n"
                                                "Listen 127.0.0.1\n"
                                                "Allow 127.0.0.1\n"
                                                "Timeout 30\n"
                                                "LogLevel Info\n"
                                                "LogFile \"" +
                                                folder_.Path("tinyproxy.log") + "\"\n");
        proxy_ = std::make_unique<test::ServerProcess>(
            program, std::vector<std::string>{"-d", "-c", config}, folder_.Path("tinyproxy.out"));
        if (!proxy_->WaitUntilAccepting(port)) {
            ADD_FAILURE() << "tinyproxy did not start: " << proxy_->Log()
                          << folder_.Read("tinyproxy.log");
            return 0;
        }
        return port;
    }

    std::unique_ptr<test::ServerProcess> proxy_;
};

TEST_F(HttpProxyTest, TransferGoesThroughTinyproxy) {
    const int port = StartTinyproxy();
    ASSERT_NE(port, 0);
    test::LoopbackServer origin = OriginServer();
    CurlMulti multi;
    TMyHTTP http(multi);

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
    TEnvironmentVariable(const TEnvironmentVariable&) = delete;
    TEnvironmentVariable& operator=(const TEnvironmentVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(HttpProxyTest, WithoutAProxySettingTheEnvironmentsProxyIsUsedUnlessNoProxyNamesTheHost) {
    const int port = StartTinyproxy();
    ASSERT_NE(port, 0);
    test::LoopbackServer origin = OriginServer();
    const TEnvironmentVariable proxy("http_proxy", "http://127.0.0.1:" + std::to_string(port));
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct);
        const TEnvironmentVariable noProxy("no_proxy", direct ? "127.0.0.1" : "");
        CurlMulti multi;
        TMyHTTP http(multi);
        RunTransfer(http, Request(), origin.Url("/via"));
        EXPECT_EQ(http.Result().Status, FileStatus::Success);
        EXPECT_EQ(Body().find("tinyproxy") == std::string::npos, direct) << Body();
    }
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

    http.Connection.SocksServer = "127.0.0.1";
    http.Connection.SocksPort = std::to_string(port);
    http.Connection.SocksLevel = "5";
    http.Connection.SocksAuthentication = true;
    http.Connection.SocksUsercode = "user";

    http.Connection.SocksPassword = "wrong";
    RunTransfer(http, Request(), origin.Url("/via"));
    EXPECT_EQ(http.Result().Status, FileStatus::ConnectError);
    EXPECT_EQ(http.Result().StatusCode, isConnectError);
    EXPECT_TRUE(origin.Requested().empty());

    http.Connection.SocksPassword = "pass";
    RunTransfer(http, Request(), origin.Url("/via"));
    EXPECT_EQ(http.Result().Status, FileStatus::Success);
    EXPECT_EQ(Body(), "via=");
    EXPECT_EQ(origin.Requested(), std::vector<std::string>{"/via"});
}

}  // namespace
}  // namespace quillon
