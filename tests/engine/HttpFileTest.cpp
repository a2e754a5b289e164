/*
 * Drives TMyHTTP through one transfer at a time against a loopback server whose routes answer
 * normally, fail, challenge, redirect or misbehave, plus a raw server for answers that break the
 * protocol. The fixture's Fetch fills request_, starts http_ on the shared CurlMulti and runs the
 * event loop until OnDone has fired once more. The tests then read Result(), the byte counters and
 * the target file. The loopback server is one function-local static for all tests, so Requested()
 * grows over the whole run and tests compare counts taken before and after. Table-driven tests
 * build a fresh TMyHTTP for each row so settings from one row cannot reach the next.
 */
#include "engine/HttpFile.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <filesystem>

#include "engine/CurlMulti.h"
#include "engine/HostileAnswers.h"
#include "engine/LoopbackServer.h"
#include "engine/RawServer.h"
#include "foundation/HttpDate.h"
#include "sitemodel/EvalFilters.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Sent as Last-Modified by /dated. Parsed, it is the stored date in the conditional rows, so equal
// dates mean "not newer".
constexpr const char* kLastModified = "Sun, 06 Nov 1994 08:49:37 GMT";

// Answers with the request's method, body and the headers the client sent.
void EchoRequest(const httplib::Request& request, httplib::Response& response) {
    // The method, the body and four request headers are joined with "|". A header that was not
    // sent shows as "name=", as the GET in SendsRequestHeadersAndPostBody expects.
    std::string text = request.method + "|" + request.body;
    for (const char* name : {"Referer", "Cookie", "User-Agent", "If-Modified-Since"})
        text += std::string("|") + name + "=" + request.get_header_value(name);
    response.set_content(text, "text/plain");
}

// "0123456789"; the server cuts out the part a Range header asks for and
// adds Content-Range, answering 206.
void ServeRange(const httplib::Request& request, httplib::Response& response) {
    // Only the status is set here. The body is the full ten digits, and the range cutting is left
    // to the server library.
    if (request.has_header("Range")) response.status = 206;
    response.set_content("0123456789", "application/octet-stream");
}

// Lowercase hex, the form the Digest response field is compared in.
std::string Md5Hex(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

// The value of name="value" or name=value in a Digest authorization header.
std::string DigestField(const std::string& header, const std::string& name) {
    // Skips a match that starts inside a longer field name by requiring a space or comma before
    // it. For example, looking for "nonce" would first hit the tail of "cnonce=" and move on.
    std::size_t at = header.find(name + "=");
    while (at != std::string::npos && at > 0 && header[at - 1] != ' ' && header[at - 1] != ',')
        at = header.find(name + "=", at + 1);
    if (at == std::string::npos) return "";
    at += name.size() + 1;
    // A quoted value ends at the next quote. A bare value such as nc=00000001 ends at the next
    // comma or at the end of the header.
    bool quoted = header[at] == '"';
    if (quoted) ++at;
    std::size_t end = header.find(quoted ? '"' : ',', at);
    return header.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Digest authentication (MD5, qop=auth) for "user:secret", checked as a
// server does it.
void ServeDigest(const httplib::Request& request, httplib::Response& response) {
    const std::string realm = "test", nonce = "dcd98b7102dd2f0e8b11d0f600bfb0c093";
    std::string header = request.get_header_value("Authorization");
    if (header.starts_with("Digest ")) {
        // The expected response is MD5(ha1:nonce:nc:cnonce:qop:ha2), built from the client's own
        // uri, nc, cnonce and qop, so only the password and the fixed nonce can make it differ.
        std::string ha1 = Md5Hex("user:" + realm + ":secret");
        std::string ha2 = Md5Hex(request.method + ":" + DigestField(header, "uri"));
        std::string expected =
            Md5Hex(ha1 + ":" + nonce + ":" + DigestField(header, "nc") + ":" +
                   DigestField(header, "cnonce") + ":" + DigestField(header, "qop") + ":" + ha2);
        // Any other username or response falls through to the 401 challenge below.
        if (DigestField(header, "username") == "user" &&
            DigestField(header, "response") == expected) {
            response.set_content("private", "application/octet-stream");
            return;
        }
    }
    response.status = 401;
    response.set_header("WWW-Authenticate", "Digest realm=\"" + realm + "\", nonce=\"" + nonce +
                                                "\", qop=\"auth\", algorithm=MD5");
    response.set_content("denied", "text/html");
}

// data as a gzip-encoded body, with a Content-Length or in chunks of 16 KiB.
test::TRoute::HandlerFn Gzipped(const std::string& (*data)(), bool chunked) {
    // data is a function pointer, so the large bodies are only built when a route that uses them
    // is first served.
    return [data, chunked](const httplib::Request&, httplib::Response& response) {
        response.set_header("Content-Encoding", "gzip");
        if (!chunked) {
            response.set_content(data(), "application/octet-stream");
            return;
        }
        response.set_chunked_content_provider(
            "application/octet-stream", [data](std::size_t offset, httplib::DataSink& sink) {
                const std::string& body = data();
                // Each call sends up to 16 KiB from offset. A 40 KiB body goes out as 16, 16 and 8
                // KiB, with done() after the last piece.
                const std::size_t count = std::min<std::size_t>(16 * 1024, body.size() - offset);
                // write returns false once the client has gone, and returning false ends the
                // provider.
                if (!sink.write(body.data() + offset, count)) return false;
                if (offset + count == body.size()) sink.done();
                return true;
            });
    };
}

// Made on first use: only the tests that fetch them pay for compressing.
const std::string& Bomb() {
    // 80 MiB of zeros, about 80 KiB compressed at the 1000:1 ratio GzippedZeros gives with no
    // noise. Being a function-local static, it is built once on first call.
    static const std::string bomb = test::GzippedZeros(80 << 20);
    return bomb;
}
// Past the size at which the ratio is checked, at the ratio of real content.
constexpr std::size_t kDenseSize = (64 << 20) + (2 << 20);
const std::string& Dense() {
    // 66 MiB with 24 noise bytes per KiB, at about 35:1, which is roughly 1.9 MiB on the wire.
    static const std::string dense = test::GzippedZeros(kDenseSize, 24);
    return dense;
}

std::vector<test::TRoute> Routes() {
    // A stored fixture, already gzipped, served as-is under Content-Encoding gzip.
    std::string gzipped =
        testing::FileText(fs::path(QUILLON_TEST_DATA) / "engine" / "zeros-1MiB.gz");
    using test::TRoute;
    auto typed = [](const char* type) {
        return std::vector<TRoute::Header>{{"Content-Type", type}};
    };
    return {
        TRoute("/page", "<p>hello</p>", typed("text/html")),
        TRoute("/big", std::string(3000, 'x'), typed("text/plain")),
        TRoute("/image30k", std::string(30 * 1024, 'i'), typed("image/png")),
        TRoute("/page30k", std::string(30 * 1024, 'p'), typed("text/html")),
        TRoute("/zip", "PK", typed("application/zip")),
        TRoute("/font", "wOF2", typed("font/woff2")),
        TRoute("/untyped", ""),
        TRoute("/pdf", "%PDF", typed("application/pdf")),
        TRoute("/dated", "dated",
               {{"Content-Type", "application/octet-stream"}, {"Last-Modified", kLastModified}}),
        TRoute("/missing", "no", typed("text/html"), 404),
        TRoute("/conditional",
               [](const httplib::Request& request, httplib::Response& response) {
                   // Any If-Modified-Since at all gets 304, whatever its date.
                   if (request.has_header("If-Modified-Since"))
                       response.status = 304;
                   else
                       response.set_content("fresh", "text/plain");
               }),
        TRoute("/gzip", gzipped,
               {{"Content-Type", "application/octet-stream"}, {"Content-Encoding", "gzip"}}),
        TRoute("/echo", EchoRequest),
        TRoute("/digits", ServeRange),
        TRoute("/cookies",
               [](const httplib::Request&, httplib::Response& response) {
                   // Two Set-Cookie headers, one with a Path and one bare. CookiesGoToTheSink
                   // expects them in this order.
                   response.set_header("Set-Cookie", "a=1; Path=/");
                   response.set_header("Set-Cookie", "b=2");
                   response.set_content("ok", "text/plain");
               }),
        TRoute("/moved", "moved", {{"Location", "/target"}}, 302),
        TRoute("/target", "target"),
        TRoute("/private",
               [](const httplib::Request& request, httplib::Response& response) {
                   // "user:secret"
                   if (request.get_header_value("Authorization") == "Basic dXNlcjpzZWNyZXQ=") {
                       response.set_content("private", "application/octet-stream");
                       return;
                   }
                   // Missing or wrong credentials get 401 with a Basic challenge and a text/html
                   // body of "denied", which the client stores.
                   response.status = 401;
                   response.set_header("WWW-Authenticate", "Basic realm=\"test\"");
                   response.set_content("denied", "text/html");
               }),
        TRoute("/digest", ServeDigest),
        TRoute("/bomb", Gzipped(Bomb, false)),
        TRoute("/bomb-chunked", Gzipped(Bomb, true)),
        TRoute("/dense-chunked", Gzipped(Dense, true)),
        TRoute("/endless", test::EndlessBody("application/octet-stream")),
        TRoute("/drip", test::Dripping(1, std::chrono::milliseconds(200))),
        // 10 KB a second, slower than any real link a copy is made over.
        TRoute("/trickle", test::Dripping(1024, std::chrono::milliseconds(100), 20 * 1024)),
        TRoute("/cut",
               [](const httplib::Request&, httplib::Response& response) {
                   // Half of the promised length, then the connection closes.
                   response.set_content_provider(
                       100000, "application/octet-stream",
                       [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                           // The first call writes 50000 bytes. Any later call returns false,
                           // which closes the connection with half of the promised 100000 bytes
                           // unsent.
                           if (offset > 0) return false;
                           return sink.write(std::string(50000, 'c').data(), 50000);
                       });
               }),
        TRoute("/port",
               [](const httplib::Request& request, httplib::Response& response) {
                   // The client's source port. The same value on two fetches means the connection
                   // was reused.
                   response.set_content(std::to_string(request.remote_port), "text/plain");
               }),
    };
}

class HttpFileTest : public ::testing::Test {
protected:
    // Every test writes to body.temp in its own temp folder. OnDone only counts ends, so Fetch can
    // wait for exactly one new one.
    HttpFileTest() {
        test::EnsureApplication();
        request_.TargetFile = (dir_ / "body.temp").string();
        http_.OnDone = [this] { ++doneCount_; };
    }

    // Runs one transfer to its end.
    void Fetch(const std::string& url, std::optional<std::string> post = std::nullopt) {
        request_.Address = url;
        // A snapshot of the count, so the wait ends on this transfer's OnDone and not on an
        // earlier one.
        int before = doneCount_;
        request_.Method = post ? TRequestMethod::Post : TRequestMethod::Get;
        // A GET gets empty PostData, so a previous POST body is not kept in request_.
        request_.PostData = post.value_or("");
        http_.Start(request_);
        ASSERT_TRUE(test::RunLoopUntil([&] { return doneCount_ > before; }))
            << "no end for " << url;
        // Exactly one OnDone per transfer; a second call would already show here.
        EXPECT_EQ(doneCount_, before + 1);
        EXPECT_EQ(http_.Phase, tpIdle);
    }
    std::string Body() const { return testing::FileText(request_.TargetFile); }

    // One server for the whole test run, started on first use. Requested() therefore lists
    // requests from every test.
    static test::LoopbackServer& Server() {
        static test::LoopbackServer server(Routes());
        return server;
    }

    testing::TempFolder temp_;
    // Members are built in declaration order, so temp_ must come before dir_, and multi_ before
    // http_, which is given it.
    fs::path dir_ = temp_.Root();
    CurlMulti multi_;
    TMyHTTP http_{multi_};
    TURLData request_;
    int doneCount_ = 0;
};

// For each row a fresh TMyHTTP fetches one path with one limit. The status, the stored body and
// BytesReceived are then checked, so a refused answer must have received no body bytes.
TEST_F(HttpFileTest, HeaderChecksRunBeforeAnyBodyByte) {
    TFilterList pdfExcluded;
    pdfExcluded.Items().push_back({fkExclude, fldMimeType, fmContains, "pdf"});
    pdfExcluded.ItemsComplete();
    const TDateTime stored = ParseHTTPDate(kLastModified);

    struct Row {
        const char* Path;
        std::function<void(TURLData&)> Setup;
        FileStatus Expected;
        std::string Body;  // what the target file holds afterwards
    };
    // Worked limits: /big has 3000 bytes, which is over 2 KB (2048) and so TooLarge, but within 3
    // KB (3072). The 30 KiB image falls below MinSizeKB 50 and is TooSmall, while a 30 KiB
    // text/html page of the same size is admitted. stored - 1 is one day earlier, so the file
    // counts as newer. The 404 answer still stores its body "no".
    const Row rows[] = {
        {"/page", {}, FileStatus::Success, "<p>hello</p>"},
        {"/big", [](TURLData& h) { h.MaxSizeKB = 2; }, FileStatus::TooLarge, ""},
        {"/big", [](TURLData& h) { h.MaxSizeKB = 3; }, FileStatus::Success, std::string(3000, 'x')},
        {"/image30k", [](TURLData& h) { h.MinSizeKB = 50; }, FileStatus::TooSmall, ""},
        {"/page30k", [](TURLData& h) { h.MinSizeKB = 50; }, FileStatus::Success,
         std::string(30 * 1024, 'p')},
        // Grouped as the site groups the links it admits: "application" is
        // Multimedia, a type of no known family is Others.
        {"/zip", [](TURLData& h) { h.FileTypes = kAllFileTypes & ~FileTypeBit(fgMultimedia); },
         FileStatus::WrongType, ""},
        {"/zip", [](TURLData& h) { h.FileTypes = FileTypeBit(fgMultimedia); }, FileStatus::Success,
         "PK"},
        {"/font", [](TURLData& h) { h.FileTypes = kAllFileTypes & ~FileTypeBit(fgOthers); },
         FileStatus::WrongType, ""},
        {"/image30k", [](TURLData& h) { h.FileTypes = FileTypeBit(fgText); }, FileStatus::WrongType,
         ""},
        {"/untyped", [](TURLData& h) { h.FileTypes = 0; }, FileStatus::Success, ""},
        {"/pdf", [&](TURLData& h) { h.Filters = &pdfExcluded; }, FileStatus::FilteredOut, ""},
        {"/page", [&](TURLData& h) { h.Filters = &pdfExcluded; }, FileStatus::Success,
         "<p>hello</p>"},
        {"/dated", [&](TURLData& h) { h.IfModifiedDate = stored; }, FileStatus::TooOld, ""},
        {"/dated", [&](TURLData& h) { h.IfModifiedDate = stored - 1; }, FileStatus::Success,
         "dated"},
        {"/conditional", [&](TURLData& h) { h.IfModifiedDate = stored; }, FileStatus::TooOld, ""},
        {"/conditional", {}, FileStatus::Success, "fresh"},
        {"/missing", {}, FileStatus::Failed, "no"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Path);
        TMyHTTP http(multi_);
        bool done = false;
        http.OnDone = [&] { done = true; };
        TURLData request;
        // All rows share one target name; each row expects either its body or an empty text there.
        request.TargetFile = (dir_ / "check.temp").string();
        request.Address = Server().Url(row.Path);
        if (row.Setup) row.Setup(request);
        http.Start(request);
        ASSERT_TRUE(test::RunLoopUntil([&] { return done; }));
        EXPECT_EQ(http.Result().Status, row.Expected);
        EXPECT_EQ(testing::FileText(request.TargetFile), row.Body);
        // Every body byte counts, so the refused rows show zero.
        EXPECT_EQ(http.BytesReceived, static_cast<std::int64_t>(row.Body.size()));
    }
}

TEST_F(HttpFileTest, ResponseFieldsAreRead) {
    Fetch(Server().Url("/dated"));
    EXPECT_EQ(http_.Result().StatusCode, 200);
    EXPECT_EQ(http_.Result().ReasonPhrase, "OK");
    EXPECT_EQ(http_.LastModifiedText, kLastModified);
    EXPECT_EQ(http_.Result().LastModified, ParseHTTPDate(kLastModified));
    EXPECT_EQ(http_.Result().ContentType, "application/octet-stream");
    // 5 is the length of "dated", both as parsed and as the raw header text.
    EXPECT_EQ(http_.Result().ContentLength, 5);
    EXPECT_EQ(http_.ContentLengthText, "5");

    Fetch(Server().Url("/missing"));
    EXPECT_EQ(http_.Result().StatusCode, 404);
    EXPECT_EQ(StatusText(http_.Result().Status, http_.Result().StatusCode, 0).second,
              "The server can't find the file.");
}

TEST_F(HttpFileTest, SendsRequestHeadersAndPostBody) {
    request_.Referer = "http://127.0.0.1/from";
    request_.CookieHeader = "session=abc";
    request_.UserAgent = "Marlowe Pro/3.26";
    Fetch(Server().Url("/echo"), std::string("name=value&x=1"));
    EXPECT_EQ(http_.Result().Status, FileStatus::Success);
    EXPECT_EQ(Body(),
              "POST|name=value&x=1|Referer=http://127.0.0.1/from|Cookie=session=abc"
              "|User-Agent=Marlowe Pro/3.26|If-Modified-Since=");

    // The same handle, reused for a GET, carries nothing over from the POST.
    request_.Referer.clear();
    request_.CookieHeader.clear();
    // The expected echo shows this date sent as If-Modified-Since in HTTP date form, in GMT.
    request_.IfModifiedDate = EncodeDateTime(1994, 11, 6, 8, 49, 37, 0);
    Fetch(Server().Url("/echo"));
    EXPECT_EQ(Body(),
              "GET||Referer=|Cookie=|User-Agent=Marlowe Pro/3.26"
              "|If-Modified-Since=Sun, 06 Nov 1994 08:49:37 GMT");
}

TEST_F(HttpFileTest, CredentialsAnswerTheChallenge) {
    for (const char* path : {"/private", "/digest"}) {
        SCOPED_TRACE(path);
        // The challenge's own text/html page must not be checked.
        request_.FileTypes = FileTypeBit(fgMultimedia);
        request_.UserName = "user";
        request_.Password = "secret";
        Fetch(Server().Url(path));
        EXPECT_EQ(http_.Result().Status, FileStatus::Success);
        EXPECT_EQ(Body(), "private");

        // The wrong password ends in 401. FileTypes goes back to all types so the text/html denial
        // page is stored and its body can be checked.
        request_.Password = "wrong";
        request_.FileTypes = kAllFileTypes;
        Fetch(Server().Url(path));
        EXPECT_EQ(http_.Result().Status, FileStatus::Failed);
        EXPECT_EQ(http_.Result().StatusCode, 401);
        EXPECT_EQ(Body(), "denied");
    }
}

TEST_F(HttpFileTest, ByteRanges) {
    // Both ends are inclusive: bytes 2 to 5 of "0123456789" give "2345".
    request_.RangeBegin = "2";
    request_.RangeEnd = "5";
    Fetch(Server().Url("/digits"));
    EXPECT_EQ(http_.Result().StatusCode, 206);
    EXPECT_EQ(Body(), "2345");
    // The total comes from the Content-Range of the 206 answer, both as text and as a number.
    EXPECT_EQ(http_.ContentRangeTotal, "10");
    EXPECT_EQ(http_.ContentRangeTotalValue, 10);

    // With no end, the range runs from 7 to the last byte, giving "789".
    request_.RangeEnd.clear();
    request_.RangeBegin = "7";
    Fetch(Server().Url("/digits"));
    EXPECT_EQ(Body(), "789");

    // A range value holding CR LF is refused before any request is sent, ending as CreateError.
    request_.RangeBegin = "1\r\nX-Evil: 1";
    Fetch(Server().Url("/digits"));
    EXPECT_EQ(http_.Result().Status, FileStatus::CreateError);
}

TEST_F(HttpFileTest, CompressedBodyIsStoredDecodedWithinTheSizeLimit) {
    Fetch(Server().Url("/gzip"));
    EXPECT_EQ(http_.Result().Status, FileStatus::Success);
    // 1048576 bytes is the 1 MiB of zeros the fixture decodes to.
    EXPECT_EQ(Body(), std::string(1048576, '\0'));

    // The header shows about 1 KB; the limit holds for the decoded bytes.
    request_.MaxSizeKB = 100;
    Fetch(Server().Url("/gzip"));
    EXPECT_EQ(http_.Result().Status, FileStatus::TooLarge);
    // A transfer stopped for size leaves no target file.
    EXPECT_FALSE(fs::exists(request_.TargetFile));
}

TEST_F(HttpFileTest, CookiesGoToTheSink) {
    std::vector<std::pair<std::string, std::string>> received;
    // Each Set-Cookie value arrives raw, together with the address that set it.
    http_.CookieSink = [&](const std::string& cookie, const std::string& address) {
        received.emplace_back(cookie, address);
    };
    Fetch(Server().Url("/cookies"));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].first, "a=1; Path=/");
    EXPECT_EQ(received[1].first, "b=2");
    EXPECT_EQ(received[0].second, Server().Url("/cookies"));
}

TEST_F(HttpFileTest, RedirectIsReportedAndNotFollowed) {
    std::vector<std::string> locations;
    http_.OnLocationChange = [&](const std::string& address) { locations.push_back(address); };
    Fetch(Server().Url("/moved"));
    EXPECT_EQ(http_.Result().Status, FileStatus::LocationChange);
    EXPECT_EQ(http_.Result().StatusCode, 404);
    EXPECT_EQ(http_.Result().ReasonPhrase, "The file was redirected to another file");
    EXPECT_EQ(locations, std::vector<std::string>{Server().Url("/target")});
    EXPECT_EQ(Body(), "");
    // Requested() spans the whole run, so this also shows no test fetched /target.
    for (const std::string& path : Server().Requested()) EXPECT_NE(path, "/target");
}

TEST_F(HttpFileTest, AnswersDecidedByTheirHeaderKeepTheConnection) {
    // The redirect and the 304 answer are settled by their headers alone. The same client port on
    // both /port fetches shows the connection stayed open across them.
    Fetch(Server().Url("/port"));
    const std::string port = Body();
    Fetch(Server().Url("/moved"));
    EXPECT_EQ(http_.Result().Status, FileStatus::LocationChange);
    request_.IfModifiedDate = EncodeDate(2020, 1, 1);
    Fetch(Server().Url("/conditional"));
    EXPECT_EQ(http_.Result().Status, FileStatus::TooOld);
    request_.IfModifiedDate = 0;
    Fetch(Server().Url("/port"));
    EXPECT_EQ(Body(), port) << "a new connection was opened";
}

TEST_F(HttpFileTest, SilentServerTimesOut) {
    test::SilentListener silent;
    // The listener never answers, so after one second the transfer must end as TimedOut with the
    // internal code 1005.
    http_.Connection.TimeOutSeconds = 1;
    Fetch("http://127.0.0.1:" + std::to_string(silent.Port()) + "/");
    EXPECT_EQ(http_.Result().Status, FileStatus::TimedOut);
    EXPECT_EQ(http_.Result().StatusCode, 1005);
    EXPECT_EQ(http_.Result().ReasonPhrase, "Operation timed out");
}

TEST_F(HttpFileTest, PoolCheckTimesOutAnIdleTransfer) {
    test::SilentListener silent;
    http_.Connection.TimeOutSeconds = 30;
    request_.Address = "http://127.0.0.1:" + std::to_string(silent.Port()) + "/";
    http_.Start(request_);
    // TDateTime counts days, so 29 / 86400.0 is 29 seconds after the last activity. That is under
    // the 30-second limit, so nothing ends. At 31 seconds the check ends the transfer at once,
    // without the event loop running.
    http_.CheckTimeout(http_.LastActivity + 29 / 86400.0);
    EXPECT_EQ(doneCount_, 0);
    http_.CheckTimeout(http_.LastActivity + 31 / 86400.0);
    EXPECT_EQ(doneCount_, 1);
    EXPECT_EQ(http_.Result().Status, FileStatus::TimedOut);
    EXPECT_EQ(http_.Result().StatusCode, 1005);
}

TEST_F(HttpFileTest, ConnectionFailuresMapToInternalCodes) {
    struct Row {
        std::string Url;
        FileStatus Status;
        int Code;
        std::string Reason;
    };
    const Row rows[] = {
        {"http://no-such-host.invalid/", FileStatus::CantResolve, 1002,
         "can't resolve hostname to IP address"},
        {"http://127.0.0.1:" + std::to_string(test::RefusingPort()) + "/", FileStatus::CantConnect,
         1003, "can't connect: Connection refused"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Url);
        Fetch(row.Url);
        EXPECT_EQ(http_.Result().Status, row.Status);
        EXPECT_EQ(http_.Result().StatusCode, row.Code);
        EXPECT_EQ(http_.Result().ReasonPhrase, row.Reason);
    }
}

// Servers that were reached but broke off or broke the protocol: never a
// failure to connect.
TEST_F(HttpFileTest, BrokenAnswersAreNotConnectFailures) {
    using test::TRawAnswer;
    // Wraps fixed bytes as an Answerer that ignores the request.
    auto fixed = [](std::string bytes) {
        return [bytes](const std::string&) { return TRawAnswer{bytes}; };
    };
    std::string manyLines = "HTTP/1.1 200 OK\r\n";
    // 400 lines of about 1 KB each: roughly 400 KB of header, without any single long line.
    for (int i = 0; i < 400; ++i)
        manyLines += "X-Line-" + std::to_string(i) + ": " + std::string(1000, 'x') + "\r\n";
    struct Row {
        const char* name;
        test::RawServer::Answerer answer;
        FileStatus status;
        int code;
        std::string reasonPart;
    };
    const Row rows[] = {
        {"closes without an answer", fixed(""), FileStatus::NetworkError, isNetworkError,
         "Empty reply from server"},
        {"refuses a long Cookie header by closing",
         [](const std::string& request) {
             // Answers only requests without a Cookie header. With the 5000-byte cookie set below,
             // every request carries one, so this row always gets an empty close.
             return TRawAnswer{request.find("Cookie: ") == std::string::npos
                                   ? "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"
                                   : ""};
         },
         FileStatus::NetworkError, isNetworkError, "Empty reply from server"},
        {"a header line of 100 KB",
         fixed("HTTP/1.1 200 OK\r\nX-Long: " + std::string(100 * 1024, 'a') +
               "\r\nContent-Length: 2\r\n\r\nok"),
         FileStatus::NetworkError, isNetworkError, "Response header too large"},
        {"400 header lines of 1 KB", fixed(manyLines + "Content-Length: 2\r\n\r\nok"),
         FileStatus::NetworkError, isNetworkError, "header"},
        {"a body shorter than its length",
         fixed("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort"), FileStatus::NetworkError,
         isNetworkError, "95 bytes remaining"},
        {"no status line", fixed("garbage\r\n\r\n"), FileStatus::NetworkError, isNetworkError,
         "HTTP/0.9"},
        {"a body that is not the gzip it claims",
         fixed("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 10\r\n\r\n"
               "not gzip!!"),
         FileStatus::NetworkError, isNetworkError, "unencoding"},
        {"resets the connection",
         [](const std::string&) {
             // The second field asks the server to reset the connection. The row expects
             // SocketError with code 0.
             return TRawAnswer{"", true};
         },
         FileStatus::SocketError, 0, "Socket Error"},
    };
    // Set once, so every row's request carries this long Cookie header.
    request_.CookieHeader = "session=" + std::string(5000, 's');
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::RawServer server(row.answer);
        Fetch(server.Url("/file"));
        EXPECT_EQ(http_.Result().Status, row.status);
        EXPECT_EQ(http_.Result().StatusCode, row.code);
        // Only a part of the reason phrase is checked.
        EXPECT_NE(http_.Result().ReasonPhrase.find(row.reasonPart), std::string::npos)
            << http_.Result().ReasonPhrase;
    }
}

TEST_F(HttpFileTest, FailedWriteEndsAsStreamError) {
    // Every write to /dev/full fails with ENOSPC, whose message is expected as the reason.
    request_.TargetFile = "/dev/full";
    Fetch(Server().Url("/page"));
    EXPECT_EQ(http_.Result().Status, FileStatus::StreamError);
    EXPECT_EQ(http_.Result().StatusCode, 1006);
    EXPECT_EQ(http_.Result().ReasonPhrase, "No space left on device");
}

TEST_F(HttpFileTest, StartFailuresEndAsCreateErrorWithoutARequest) {
    // A space, a CR LF and a control byte in the path. Each must be refused before any request is
    // sent.
    const std::string unsafe[] = {"/page x", "/page\r\nX-Evil: 1", std::string("/page\x01")};
    std::size_t requestsBefore = Server().Requested().size();
    for (const std::string& path : unsafe) {
        Fetch(Server().Url(path));
        EXPECT_EQ(http_.Result().Status, FileStatus::CreateError) << path;
    }
    // A target in a folder that does not exist also fails at start.
    request_.TargetFile = (dir_ / "no-such-folder" / "x.temp").string();
    Fetch(Server().Url("/page"));
    EXPECT_EQ(http_.Result().Status, FileStatus::CreateError);
    // None of the start failures reached the server.
    EXPECT_EQ(Server().Requested().size(), requestsBefore);
}

TEST_F(HttpFileTest, AbortFromTheDataHandlerEndsTheTransfer) {
    // Abort is called from inside the first data callback, so the transfer ends with fewer than
    // all 30 KiB received.
    http_.OnData = [this](std::int64_t) { http_.Abort(); };
    Fetch(Server().Url("/page30k"));
    EXPECT_EQ(http_.Result().Status, FileStatus::Aborted);
    EXPECT_EQ(http_.Result().StatusCode, 1001);
    EXPECT_LT(http_.BytesReceived, 30 * 1024);
}

TEST_F(HttpFileTest, CompressedAnswersThatDecodeAbsurdlyStopAsTooLarge) {
    struct Row {
        const char* Path;
        FileStatus Expected;
    };
    // No size limit is set: the ratio alone stops the first two.
    const Row rows[] = {
        {"/bomb", FileStatus::TooLarge},
        {"/bomb-chunked", FileStatus::TooLarge},
        {"/dense-chunked", FileStatus::Success},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Path);
        Fetch(Server().Url(row.Path));
        EXPECT_EQ(http_.Result().Status, row.Expected);
        if (row.Expected == FileStatus::TooLarge) {
            EXPECT_FALSE(fs::exists(request_.TargetFile));
            // Stopped by the decode ratio within kBombCheckBytes received, and the partial file is
            // removed.
            EXPECT_LE(http_.BytesReceived, TMyHTTP::kBombCheckBytes);
        } else {
            // 66 MiB decoded at about 35:1 runs past the checked size and is kept whole.
            EXPECT_EQ(fs::file_size(request_.TargetFile), kDenseSize);
        }
    }
}

TEST_F(HttpFileTest, ADripFeedTimesOutWhileASlowAnswerArrives) {
    struct Row {
        const char* Path;
        FileStatus Expected;
    };
    // Each answer sends something well within every second, so only the
    // rate can end it.
    const Row rows[] = {
        {"/drip", FileStatus::TimedOut},
        {"/trickle", FileStatus::Success},
    };
    // /drip sends one byte every 200 ms, 5 bytes a second, forever, and must time out. /trickle
    // sends 1 KiB every 100 ms, 20 KiB in about 2 s, and succeeds despite the 1-second limit.
    http_.Connection.TimeOutSeconds = 1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Path);
        Fetch(Server().Url(row.Path));
        EXPECT_EQ(http_.Result().Status, row.Expected);
        if (row.Expected == FileStatus::TimedOut) {
            EXPECT_EQ(http_.Result().StatusCode, 1005);
            EXPECT_EQ(http_.Result().ReasonPhrase, "Operation timed out");
            EXPECT_FALSE(fs::exists(request_.TargetFile));
        } else {
            EXPECT_EQ(Body(), std::string(20 * 1024, 'd'));
        }
    }
}

TEST_F(HttpFileTest, ATransferEndedBeforeItsAnswerLeavesNoFile) {
    struct Row {
        const char* Path;
        std::function<void(TMyHTTP&, TURLData&)> Setup;
        FileStatus Expected;
        bool FileKept;
    };
    const Row rows[] = {
        {"/big", [](TMyHTTP&, TURLData& r) { r.MaxSizeKB = 2; }, FileStatus::TooLarge, false},
        {"/endless", [](TMyHTTP&, TURLData& r) { r.MaxSizeKB = 256; }, FileStatus::TooLarge, false},
        {"/zip", [](TMyHTTP&, TURLData& r) { r.FileTypes = FileTypeBit(fgText); },
         FileStatus::WrongType, false},
        {"/dated", [](TMyHTTP&, TURLData& r) { r.IfModifiedDate = ParseHTTPDate(kLastModified); },
         FileStatus::TooOld, false},
        {"/moved", {}, FileStatus::LocationChange, false},
        {"/cut", {}, FileStatus::NetworkError, false},
        {"/page30k", [](TMyHTTP& h, TURLData&) { h.OnData = [&h](std::int64_t) { h.Abort(); }; },
         FileStatus::Aborted, false},
        // Complete answers: the file and the server's error page.
        {"/page", {}, FileStatus::Success, true},
        {"/missing", {}, FileStatus::Failed, true},
        // A part of a file stays for the pool, which keeps it for the next run.
        {"/digits",
         [](TMyHTTP& h, TURLData& r) {
             // A range from byte 2 makes this a partial transfer, which is kept even when aborted.
             r.RangeBegin = "2";
             h.OnData = [&h](std::int64_t) { h.Abort(); };
         },
         FileStatus::Aborted, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Path);
        TMyHTTP http(multi_);
        bool done = false;
        http.OnDone = [&] { done = true; };
        TURLData request;
        request.TargetFile = (dir_ / "stopped.temp").string();
        request.Address = Server().Url(row.Path);
        // The setup may change both the handle and the request, e.g. to install an aborting
        // OnData.
        if (row.Setup) row.Setup(http, request);
        http.Start(request);
        ASSERT_TRUE(test::RunLoopUntil([&] { return done; }));
        EXPECT_EQ(http.Result().Status, row.Expected);
        // The file stays only for complete answers and for the aborted range.
        EXPECT_EQ(fs::exists(request.TargetFile), row.FileKept);
        // Removed so the next row starts without a file.
        fs::remove(request.TargetFile);
    }
}

}  // namespace
}  // namespace quillon
