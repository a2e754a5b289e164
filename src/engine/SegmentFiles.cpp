/*
 * Joins the part files of a segmented download into its target, and writes and reads a download
 * client's segment state as CRLF line records. Each segment record is six lines ending in "paused"
 * or "queued"; each check record is six lines giving a paused segment's size and validator.
 * ReadSegments must run before ReadSegmentChecks, since checks apply only to paused segments
 * already listed.
 */
#include "engine/SegmentFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ext/stdio_filebuf.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Downloading.h"
#include "foundation/BeneathFiles.h"
#include "foundation/Exceptions.h"

namespace quillon {

namespace fs = std::filesystem;

std::string PartFileName(const std::string& target, int partNumber) {
    // Part 0 writes straight into the target, so its name has no suffix; part 3 of "a.bin" is
    // "a.bin.3".
    return partNumber == 0 ? target : target + "." + std::to_string(partNumber);
}

bool JoinPartFiles(const std::string& folder, const std::string& target,
                   TFileSegmentList segments) {
    std::sort(segments.begin(), segments.end(),
              [](const TFileSegment& a, const TFileSegment& b) { return a.Start < b.Start; });
    // After sorting, the first part must start at offset 0; an empty list has nothing to join.
    if (segments.empty() || segments.front().Start != 0) return false;
    std::vector<std::int64_t> lengths;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        std::error_code error;
        auto size = fs::file_size(PartFileName(target, segments[k].PartNumber), error);
        if (error) return false;
        // Each part except the last keeps only the bytes up to the next part's start, and a
        // shorter file means a gap. Example: starts 0, 100 and 250 with files of 120, 150 and 80
        // bytes give lengths 100, 150 and 80, a 330-byte result.
        std::int64_t length = static_cast<std::int64_t>(size);
        if (k + 1 < segments.size()) {
            std::int64_t wanted = segments[k + 1].Start - segments[k].Start;
            if (length < wanted) return false;
            length = wanted;
        }
        lengths.push_back(length);
    }
    // Part 0 at offset 0 is the target itself: keep its bytes and append the rest.
    bool inPlace = segments.front().PartNumber == 0;
    std::string output = inPlace ? target : target + ".join";
    const TBeneathFolder beneath(folder);
    // In place, the target is opened for appending without O_CREAT and cut to the first part's
    // length, so whatever it holds past that offset is dropped. Otherwise a fresh ".join" file is
    // created or emptied.
    const int fd = beneath.Open(output, O_WRONLY | (inPlace ? O_APPEND : O_CREAT | O_TRUNC));
    if (inPlace && ::ftruncate(fd, static_cast<off_t>(lengths.front())) != 0) {
        const int code = errno;
        ::close(fd);
        throw EOSError("Cannot write file: " + output, code);
    }
    {
        __gnu_cxx::stdio_filebuf<char> file(fd, std::ios::out);  // closes fd
        std::ostream out(&file);
        std::vector<char> buffer(64 * 1024);
        // The in-place case skips the first segment, whose bytes are already in the target.
        for (std::size_t k = inPlace ? 1 : 0; k < segments.size(); ++k) {
            std::ifstream in(PartFileName(target, segments[k].PartNumber), std::ios::binary);
            std::int64_t left = lengths[k];
            // Reads at most 64 KiB at a time and stops when the length is reached or the stream
            // fails; a part that yields fewer bytes than its length throws.
            while (left > 0 && in) {
                auto chunk = static_cast<std::streamsize>(
                    std::min<std::int64_t>(left, static_cast<std::int64_t>(buffer.size())));
                in.read(buffer.data(), chunk);
                out.write(buffer.data(), in.gcount());
                left -= in.gcount();
            }
            if (left != 0)
                throw EOSError(
                    "Cannot read part file: " + PartFileName(target, segments[k].PartNumber),
                    errno);
        }
        out.flush();
        if (!out) throw EOSError("Cannot write file: " + output, errno);
    }
    // Part files are deleted only after every byte has been written, and the ".join" file replaces
    // the target last, so an exception above leaves the parts in place.
    for (const TFileSegment& segment : segments)
        if (segment.PartNumber != 0) beneath.Delete(PartFileName(target, segment.PartNumber));
    if (!inPlace) beneath.Rename(output, target);
    return true;
}

std::string TDownloadClient::SegmentsText() const {
    std::ostringstream out;
    // Paused segments are written before queued ones, as "segment", file index, start, part
    // number, Reserved and the state word.
    auto write = [&](const TFileSegmentList& list, const char* state) {
        for (const TFileSegment& s : list)
            out << "segment\r\n"
                << s.FileIndex << "\r\n"
                << s.Start << "\r\n"
                << s.PartNumber << "\r\n"
                << s.Reserved << "\r\n"
                << state << "\r\n";
    };
    write(PausedSegments, "paused");
    write(QueuedSegments, "queued");
    return out.str();
}

void TDownloadClient::ReadSegments(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    // A missing or unreadable file leaves both lists unchanged.
    if (!in) return;
    auto line = [&](std::string& text) {
        if (!std::getline(in, text)) return false;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        return true;
    };
    std::string head;
    while (line(head)) {
        // An empty last line ends reading quietly; any other line where "segment" should be is an
        // error.
        if (head.empty() && in.peek() == std::ifstream::traits_type::eof()) break;
        if (head != "segment") throw Exception("Error in Segment file");
        std::string fields[5];
        for (std::string& field : fields)
            if (!line(field)) throw Exception("Error in Segment file");
        TFileSegment segment;
        try {
            segment.FileIndex = std::stoi(fields[0]);
            segment.Start = std::stoll(fields[1]);
            segment.PartNumber = std::stoi(fields[2]);
            segment.Reserved = std::stoi(fields[3]);
        } catch (const std::logic_error&) {
            throw Exception("Error in Segment file");
        }
        (fields[4] == "paused" ? PausedSegments : QueuedSegments).push_back(segment);
    }
}

std::string TDownloadClient::SegmentChecksText() const {
    std::ostringstream out;
    // Only paused segments with a known size or a validator get a check record.
    for (const TFileSegment& s : PausedSegments)
        if (s.FileSize > 0 || !s.Validator.empty())
            out << "check\r\n"
                << s.FileIndex << "\r\n"
                << s.Start << "\r\n"
                << s.PartNumber << "\r\n"
                << s.FileSize << "\r\n"
                << s.Validator << "\r\n";
    return out.str();
}

void TDownloadClient::ReadSegmentChecks(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return;
    const Exception malformed("Error in segment checks file");
    std::vector<std::string> lines;
    for (std::string text; std::getline(in, text);) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        lines.push_back(std::move(text));
    }
    // The file is read whole first; a line count that is not a multiple of six is rejected before
    // any record is applied.
    if (lines.size() % 6 != 0) throw malformed;
    for (std::size_t k = 0; k < lines.size(); k += 6) {
        if (lines[k] != "check") throw malformed;
        TFileSegment key;
        std::int64_t size = 0;
        try {
            key.FileIndex = std::stoi(lines[k + 1]);
            key.Start = std::stoll(lines[k + 2]);
            key.PartNumber = std::stoi(lines[k + 3]);
            size = std::stoll(lines[k + 4]);
        } catch (const std::logic_error&) {
            throw malformed;
        }
        const std::string& validator = lines[k + 5];
        // A negative size, or a validator that SafeHeaderValue rejects, makes the file malformed.
        if (size < 0 || (!validator.empty() && !SafeHeaderValue(validator))) throw malformed;
        // A check applies to every paused segment with the same file index, start and part number;
        // a record matching none is ignored.
        for (TFileSegment& s : PausedSegments)
            if (s.FileIndex == key.FileIndex && s.Start == key.Start &&
                s.PartNumber == key.PartNumber) {
                s.FileSize = size;
                s.Validator = validator;
            }
    }
}

}  // namespace quillon
