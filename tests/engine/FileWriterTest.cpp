#include "engine/FileWriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "engine/CurlMulti.h"
#include "engine/HttpFile.h"
#include "engine/LoopbackServer.h"
#include "foundation/Exceptions.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// count bytes that depend on their offset and on seed, so that a chunk
// stored twice, lost or out of place shows in the file.
std::string Pattern(std::size_t count, unsigned seed) {
    std::string text(count, '\0');
    for (std::size_t k = 0; k < count; ++k)
        text[k] = static_cast<char>((k * 131 + k / 251 + seed * 17) % 251);
    return text;
}

TEST(TQueuedFileTest, StoresEveryByteInOrder) {
    struct Row {
        const char* Case;
        std::size_t DirectBytes, MaxQueued;
        std::vector<std::size_t> Chunks;
    };
    const Row rows[] = {
        {"all direct", 1 << 20, 1 << 20, {1000, 5000, 7}},
        {"all queued", 0, 1 << 20, {1000, 5000, 7, 300000}},
        {"direct part ends inside a chunk", 4000, 1 << 20, {3000, 3000, 3000}},
        {"each chunk waits for the one before", 0, 1, std::vector<std::size_t>(50, 999)},
        {"a chunk larger than the queue", 100, 1000, {50, 64 * 1024, 10, 64 * 1024}},
        {"empty writes", 10, 100, {0, 20, 0, 200, 0}},
    };
    const testing::TempFolder temp;
    const fs::path folder = temp.Root();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Case);
        const fs::path path = folder / "file";
        std::string expected;
        TQueuedFile file(path.string(), row.DirectBytes, row.MaxQueued);
        unsigned seed = 0;
        for (std::size_t size : row.Chunks) {
            std::string chunk = Pattern(size, ++seed);
            EXPECT_EQ(file.Write(chunk), "");
            expected += chunk;
        }
        EXPECT_EQ(file.Close(), "");
        EXPECT_TRUE(testing::FileText(path) == expected) << fs::file_size(path) << " bytes stored";
    }
}

TEST(TQueuedFileTest, FilesWrittenTogetherKeepTheirOwnBytes) {
    const testing::TempFolder temp;
    const fs::path folder = temp.Root();
    constexpr int kFiles = 4, kChunks = 120;
    std::vector<std::unique_ptr<TQueuedFile>> files;
    std::vector<std::string> expected(kFiles);
    for (int f = 0; f < kFiles; ++f)
        files.push_back(std::make_unique<TQueuedFile>((folder / std::to_string(f)).string(),
                                                      f == 0 ? 30000 : 0, 64 * 1024));
    for (int c = 0; c < kChunks; ++c) {
        for (int f = 0; f < kFiles; ++f) {
            std::string chunk = Pattern(1000 + static_cast<std::size_t>(c * 97 + f), c * 7 + f);
            ASSERT_EQ(files[f]->Write(chunk), "");
            expected[f] += chunk;
        }
    }
    // Closed in another order than they were filled.
    for (int f = kFiles - 1; f >= 0; --f) EXPECT_EQ(files[f]->Close(), "");
    for (int f = 0; f < kFiles; ++f)
        EXPECT_TRUE(testing::FileText(folder / std::to_string(f)) == expected[f]) << "file " << f;
}

TEST(TQueuedFileTest, DestroyedWithoutCloseStillStoresEverything) {
    const testing::TempFolder temp;
    const fs::path folder = temp.Root();
    const fs::path path = folder / "file";
    std::string expected;
    {
        TQueuedFile file(path.string(), 0, 8 << 20);
        for (unsigned c = 0; c < 40; ++c) {
            std::string chunk = Pattern(100 * 1024, c);
            ASSERT_EQ(file.Write(chunk), "");
            expected += chunk;
        }
    }
    EXPECT_TRUE(testing::FileText(path) == expected) << fs::file_size(path) << " bytes stored";
}

TEST(TQueuedFileTest, WriteWaitsWhileTheQueueIsFull) {
    // The file is a pipe nobody reads at first: once the pipe is full the
    // writer thread is stuck, and the writes must stop when the queue is.
    const testing::TempFolder temp;
    const fs::path folder = temp.Root();
    const std::string path = (folder / "fifo").string();
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    constexpr std::size_t kMaxQueued = 64 * 1024, kChunk = 10 * 1024, kChunks = 200;
    const std::string expected = Pattern(kChunk * kChunks, 5);
    std::atomic<std::size_t> accepted = 0;
    std::thread producer([&] {
        TQueuedFile file(path, 0, kMaxQueued);
        for (std::size_t c = 0; c < kChunks; ++c) {
            EXPECT_EQ(file.Write(std::string_view(expected).substr(c * kChunk, kChunk)), "");
            accepted += kChunk;
        }
        EXPECT_EQ(file.Close(), "");
    });

    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto pipeSize = static_cast<std::size_t>(::fcntl(reader, F_GETPIPE_SZ));
    EXPECT_LE(accepted.load(), kMaxQueued + pipeSize);

    ::fcntl(reader, F_SETFL, 0);
    std::string received;
    char buffer[65536];
    for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;)
        received.append(buffer, static_cast<std::size_t>(got));
    producer.join();
    ::close(reader);
    EXPECT_TRUE(received == expected) << received.size() << " bytes received";
}

TEST(TQueuedFileTest, FailedWriteIsReportedByTheNextWriteAndByClose) {
    const std::string full = std::strerror(ENOSPC);
    // Written directly, the failure shows at once. Queued, it shows at the
    // next write: with room for one byte, that write waits for the first.
    struct Row {
        const char* Case;
        std::size_t DirectBytes;
        const char* FirstResult;
    };
    const Row rows[] = {{"direct", 1000, full.c_str()}, {"queued", 0, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Case);
        TQueuedFile file("/dev/full", row.DirectBytes, 1);
        EXPECT_EQ(file.Write("first"), row.FirstResult);
        EXPECT_EQ(file.Write("second"), full);
        EXPECT_EQ(file.Write("third"), full);
        EXPECT_EQ(file.Close(), full);
    }
}

TEST(TQueuedFileTest, UncreatableFileRaisesOSError) {
    const testing::TempFolder temp;
    const fs::path folder = temp.Root();
    const std::string path = (folder / "missing" / "file").string();
    try {
        TQueuedFile file(path);
        FAIL() << "created " << path;
    } catch (const EOSError& error) {
        EXPECT_EQ(error.ErrorCode(), ENOENT);
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file \"" + path + "\": " + std::strerror(ENOENT));
    }
}

TEST(TQueuedFileTest, RemoveDeletesOnlyTheFileItOpened) {
    const testing::TempFolder temp;
    const fs::path folder = temp.Root();
    const fs::path path = folder / "file.temp";
    {
        TQueuedFile file(path.string(), 0);
        EXPECT_EQ(file.Write(Pattern(300 * 1024, 1)), "");
        file.Remove();
        EXPECT_FALSE(fs::exists(path));
    }
    // What was put in its place meanwhile stays: another file, or a link
    // (here to the very file that was opened).
    for (bool link : {false, true}) {
        SCOPED_TRACE(link ? "link" : "file");
        TQueuedFile file(path.string());
        fs::rename(path, folder / "moved");
        if (link)
            fs::create_symlink(folder / "moved", path);
        else
            std::ofstream(path) << "other";
        file.Remove();
        EXPECT_TRUE(fs::exists(fs::symlink_status(path)));
        EXPECT_TRUE(fs::exists(folder / "moved"));
        fs::remove(path);
    }
    // Nor is anything but a regular file removed (a pipe here, in the test's
    // own folder: a device such as /dev/null would be lost if this failed).
    const std::string fifo = (folder / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    TQueuedFile(fifo).Remove();
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// The transfer client over the writer: bodies far beyond the directly written
// part.
class QueuedBodyTest : public ::testing::Test {
protected:
    static constexpr std::size_t kLargeSize = 3 * 1024 * 1024 + 123;

    QueuedBodyTest() {
        test::EnsureApplication();
        request_.TargetFile = (folder_ / "body.temp").string();
        http_.OnDone = [this] {
            ++doneCount_;
            storedAtDone_ = testing::FileText(request_.TargetFile);
        };
    }

    void Fetch(const std::string& path) {
        request_.Address = Server().Url(path);
        int before = doneCount_;
        http_.Start(request_);
        ASSERT_TRUE(test::RunLoopUntil([&] { return doneCount_ > before; })) << "no end";
        EXPECT_EQ(doneCount_, before + 1);
    }

    static const std::string& Large() {
        static const std::string body = Pattern(kLargeSize, 99);
        return body;
    }
    static test::LoopbackServer& Server() {
        static test::LoopbackServer server({
            test::TRoute("/large", Large(), {{"Content-Type", "application/octet-stream"}}),
            // Without Content-Length: the header cannot tell the size.
            test::TRoute("/chunked",
                         [](const httplib::Request&, httplib::Response& response) {
                             response.set_chunked_content_provider(
                                 "application/octet-stream",
                                 [](std::size_t, httplib::DataSink& sink) {
                                     sink.write(Large().data(), Large().size());
                                     sink.done();
                                     return true;
                                 });
                         }),
        });
        return server;
    }

    testing::TempFolder temp_;
    fs::path folder_ = temp_.Root();
    CurlMulti multi_;
    TMyHTTP http_{multi_};
    TURLData request_;
    int doneCount_ = 0;
    std::string storedAtDone_;  // the target file as OnDone found it
};

TEST_F(QueuedBodyTest, LargeBodyIsCompleteWhenOnDoneRuns) {
    Fetch("/large");
    EXPECT_EQ(http_.Result().Status, FileStatus::Success);
    EXPECT_EQ(http_.BytesReceived, static_cast<std::int64_t>(kLargeSize));
    EXPECT_TRUE(storedAtDone_ == Large()) << storedAtDone_.size() << " bytes stored";
}

TEST_F(QueuedBodyTest, AbortedPartHasStoredEveryCountedByte) {
    // A part of a file (a byte range) is kept when aborted: the next run goes
    // on from its size. Well past the direct part, so that queued bytes are
    // pending at the abort.
    request_.RangeBegin = "0";
    http_.OnData = [this](std::int64_t) {
        if (http_.BytesReceived > static_cast<std::int64_t>(TQueuedFile::kDirectBytes) + 512 * 1024)
            http_.Abort();
    };
    Fetch("/large");
    EXPECT_EQ(http_.Result().Status, FileStatus::Aborted);
    ASSERT_LT(http_.BytesReceived, static_cast<std::int64_t>(kLargeSize));
    EXPECT_EQ(static_cast<std::int64_t>(storedAtDone_.size()), http_.BytesReceived);
    EXPECT_TRUE(storedAtDone_ == Large().substr(0, storedAtDone_.size()));
}

TEST_F(QueuedBodyTest, SizeLimitHoldsForQueuedBytes) {
    request_.MaxSizeKB = TQueuedFile::kDirectBytes / 1024 + 256;
    Fetch("/chunked");
    EXPECT_EQ(http_.Result().Status, FileStatus::TooLarge);
    EXPECT_LE(http_.BytesReceived, request_.MaxSizeKB * 1024);
    EXPECT_GT(http_.BytesReceived, static_cast<std::int64_t>(TQueuedFile::kDirectBytes));
    EXPECT_FALSE(fs::exists(request_.TargetFile));
}

TEST_F(QueuedBodyTest, FailedQueuedWriteEndsAsStreamError) {
    // Files may not grow beyond a limit while this test runs, so that the
    // writer thread's writes fail some way after the directly written part.
    const std::size_t limit = TQueuedFile::kDirectBytes + 256 * 1024;
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = limit;
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    Fetch("/large");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(http_.Result().Status, FileStatus::StreamError);
    EXPECT_EQ(http_.Result().StatusCode, isStreamError);
    EXPECT_EQ(http_.Result().ReasonPhrase, std::strerror(EFBIG));
    EXPECT_FALSE(fs::exists(request_.TargetFile));
}

}  // namespace
}  // namespace quillon
