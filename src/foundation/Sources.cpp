#include "foundation/Sources.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <utility>

#include "foundation/Exceptions.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

std::string ReadWholeFile(const std::string& fileName) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error)) {
        throw Exception("File not found: " + fileName);
    }
    std::ifstream file(fileName, std::ios::binary | std::ios::ate);
    const std::streamoff size = file.tellg();
    if (!file || size < 0) throw Exception("File not found: " + fileName);
    std::string text(static_cast<std::size_t>(size), '\0');
    file.seekg(0);
    file.read(text.data(), size);
    if (file.bad()) throw EOSError("Error reading file: " + fileName, errno);
    text.resize(static_cast<std::size_t>(file.gcount()));
    return text;
}

// The LFs and CRs in text[from, to). Counted in blocks of at most 255 bytes
// with byte-sized counters, which the compiler turns into vector code: a file
// list of several megabytes is counted once at the end of every read.
std::pair<std::size_t, std::size_t> CountLineBreaks(std::string_view text, std::size_t from,
                                                    std::size_t to) {
    std::size_t lineFeeds = 0;
    std::size_t carriageReturns = 0;
    while (from < to) {
        const std::size_t blockEnd = from + std::min<std::size_t>(255, to - from);
        std::uint8_t lf = 0;
        std::uint8_t cr = 0;
        for (; from < blockEnd; ++from) {
            lf = static_cast<std::uint8_t>(lf + (text[from] == '\n'));
            cr = static_cast<std::uint8_t>(cr + (text[from] == '\r'));
        }
        lineFeeds += lf;
        carriageReturns += cr;
    }
    return {lineFeeds, carriageReturns};
}

}  // namespace

std::string TSource::ReadLnS() {
    static constexpr TCharSet kLineBreak("\r\n");
    std::string line(ReadUntil(kLineBreak));
    const char first = ReadChar();
    const char second = TestChar();
    if ((first == '\r' && second == '\n') || (first == '\n' && second == '\r')) ReadChar();
    return line;
}

int TSource::CurrentLine() const {
    const bool forward = pos_ >= countedTo_;
    const auto [lineFeeds, carriageReturns] = forward ? CountLineBreaks(text_, countedTo_, pos_)
                                                      : CountLineBreaks(text_, pos_, countedTo_);
    if (forward) {
        lineFeeds_ += lineFeeds;
        carriageReturns_ += carriageReturns;
    } else {
        lineFeeds_ -= lineFeeds;
        carriageReturns_ -= carriageReturns;
    }
    countedTo_ = pos_;
    return static_cast<int>((carriageReturns_ > 0 ? carriageReturns_ : lineFeeds_) + 1);
}

TFileSource::TFileSource(const std::string& fileName) : TSource(ReadWholeFile(fileName)) {}

TStreamSource::TStreamSource(std::istream& stream) : TSource(StreamToString(stream, -1)) {}

}  // namespace quillon
