#pragma once

// A file made into a FIFO, so that a reader of it (the parse pass) waits
// inside that file until the test releases it. The content is the file's as
// it was, or the one given. A reader still waiting when the holder goes gets
// the content then, so no thread stays blocked.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/TestSupport.h"

namespace quillon::test {

class HeldFile {
public:
    explicit HeldFile(std::string path) : HeldFile(path, testing::FileText(path)) {}
    HeldFile(std::string path, std::string content)
        : path_(std::move(path)), content_(std::move(content)) {
        std::filesystem::remove(path_);
        if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    }
    ~HeldFile() {
        if (fd_ < 0 && std::filesystem::is_fifo(path_)) fd_ = ::open(path_.c_str(), O_RDWR);
        Release();
        if (std::filesystem::is_fifo(path_)) std::filesystem::remove(path_);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // True once someone has opened the file for reading.
    bool ReaderWaiting() {
        if (fd_ < 0) fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
        return fd_ >= 0;
    }
    // Gives the waiting reader the content.
    void Release() {
        if (fd_ < 0) return;
        ::fcntl(fd_, F_SETFL, 0);
        EXPECT_EQ(::write(fd_, content_.data(), content_.size()),
                  static_cast<ssize_t>(content_.size()));
        ::close(fd_);
        fd_ = -1;
    }

private:
    std::string path_;
    std::string content_;
    int fd_ = -1;
};

}  // namespace quillon::test
