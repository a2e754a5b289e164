/*
 * Tests the CurlMulti wrapper, which runs libcurl easy handles on the Qt event loop. The first
 * test maps each libcurl poll action to a pair of read and write notifier flags. The second
 * fetches two paths from a loopback server one after the other, starting the second from the first
 * one's completion callback on the same handle. It checks the results, the joined body and that
 * the connection is reused. The third removes a transfer that is still connecting to a listener
 * that never answers, then checks that its callback never runs and that no socket stays watched.
 */
#include "engine/CurlMulti.h"

#include <gtest/gtest.h>

#include "engine/LoopbackServer.h"

namespace quillon {
namespace {

TEST(CurlMultiTest, PollFlagsSetTheNotifierPair) {
    struct Row {
        int What;
        TNotifierState Expected;
    };
    const Row rows[] = {
        {CURL_POLL_NONE, {false, false}},   {CURL_POLL_IN, {true, false}},
        {CURL_POLL_OUT, {false, true}},     {CURL_POLL_INOUT, {true, true}},
        {CURL_POLL_REMOVE, {false, false}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(NotifierStateForPoll(row.What), row.Expected) << "what=" << row.What;
}

// libcurl write callback that appends size*count bytes to the std::string given as WRITEDATA.
// Returning the full count tells libcurl that every byte was taken; a smaller return would make
// libcurl abort the transfer.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// Two transfers over the Qt loop; the second is started from the first one's
// done callback on the same easy handle, as a pool connection does.
TEST(CurlMultiTest, RunsTransfersOnTheQtLoopAndReusesTheHandle) {
    test::LoopbackServer server({{"/a", "first"}, {"/b", "second"}});
    test::EnsureApplication();
    CurlMulti multi;
    CURL* easy = curl_easy_init();
    std::string body;
    std::vector<CURLcode> results;
    auto configure = [&](const std::string& url) {
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        // An empty proxy string makes libcurl skip any proxy taken from the environment, so the
        // request goes straight to the loopback server.
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    };
    configure(server.Url("/a"));
    multi.Add(easy, [&](CURLcode first) {
        results.push_back(first);
        configure(server.Url("/b"));
        multi.Add(easy, [&](CURLcode second) { results.push_back(second); });
    });
    ASSERT_TRUE(test::RunLoopUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(results[0], CURLE_OK);
    EXPECT_EQ(results[1], CURLE_OK);
    EXPECT_EQ(body, "firstsecond");
    // The -1 start means a getinfo that fills nothing fails the check. CURLINFO_NUM_CONNECTS
    // counts the new connections made by the last transfer, so 0 means /b went over the connection
    // left open by /a.
    long connects = -1;
    curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects);
    EXPECT_EQ(connects, 0) << "the second transfer should reuse the kept-alive connection";
    // The idle connection in the cache is not watched between transfers.
    EXPECT_EQ(multi.WatchedSockets(), 0u);
    curl_easy_cleanup(easy);
}

TEST(CurlMultiTest, RemovedTransferNeverCallsBack) {
    test::SilentListener silent;
    test::EnsureApplication();
    CurlMulti multi;
    CURL* easy = curl_easy_init();
    std::string url = "http://127.0.0.1:" + std::to_string(silent.Port()) + "/";
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    bool called = false;
    multi.Add(easy, [&](CURLcode) { called = true; });
    // Gives the connect attempt to the silent listener up to 2000 ms to register a socket. The
    // outcome is checked on the next line rather than asserted here.
    test::RunLoopUntil([&] { return multi.WatchedSockets() > 0; }, 2000);
    EXPECT_GT(multi.WatchedSockets(), 0u);
    multi.Remove(easy);
    EXPECT_EQ(multi.WatchedSockets(), 0u);
    // Spins the loop for 100 ms on a condition that never holds, so a late completion would still
    // have time to fire the callback.
    test::RunLoopUntil([] { return false; }, 100);
    EXPECT_FALSE(called);
    curl_easy_cleanup(easy);
}

}  // namespace
}  // namespace quillon
