#pragma once

// Helpers shared by the test programs: a private temporary folder per test and
// a scoped change of an environment variable.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include <string>
#include "foundation/Exceptions.h"

namespace quillon::testing {

// The bytes of a file; empty when it cannot be read.
inline std::string FileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh folder under the system's temporary folder, removed with its contents
// at the end of the scope. Root() ends with "/".
class TempFolder {
public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quillon-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root_ = std::filesystem::canonical(pattern).string() + "/";
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Root() const { return root_; }
    std::string Path(const std::string& name) const { return root_ + name; }

    // Writes the file (creating its folders) and returns its full path.
    std::string Write(const std::string& name, const std::string& content) const {
        const std::string path = Path(name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::string Read(const std::string& name) const { return FileText(Path(name)); }

private:
    std::string root_;
};

// Sets (or with nullopt, unsets) an environment variable and puts the old
// value back at the end of the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        Apply(value);
    }
    ~ScopedEnv() { Apply(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void Apply(const std::optional<std::string>& value) const {
        if (value)
            setenv(name_, value->c_str(), 1);
        else
            unsetenv(name_);
    }

    const char* name_;
    std::optional<std::string> old_;
};

// Expects action to raise a program exception with exactly this message.
template <typename Action>
void ExpectError(Action action, const std::string& text) {
    try {
        action();
        ADD_FAILURE() << "no error, expected \"" << text << "\"";
    } catch (const Exception& e) {
        EXPECT_EQ(e.what(), text);
    }
}

// Fixes the local time zone (TZ) until the end of the scope or the next Set.
class ScopedTimeZone {
public:
    ScopedTimeZone() = default;
    explicit ScopedTimeZone(const char* tz) { Set(tz); }
    ~ScopedTimeZone() {
        zone_.reset();
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

    void Set(const char* tz) {
        zone_.reset();
        zone_.emplace("TZ", tz);
        tzset();
    }

private:
    std::optional<ScopedEnv> zone_;
};

}  // namespace quillon::testing
