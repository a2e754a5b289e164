// The steps of a re-processing run that rebuild the file list from the disk:
// the recovery log of a download that did not end, and the walk of the site
// folder.

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "foundation/BeneathFiles.h"
#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/NetUtils.h"
#include "foundation/SysUtil2.h"
#include "postprocess/ReProcess.h"
#include "sitemodel/FileLists.h"
#include "sitemodel/SafePaths.h"
#include "sitemodel/Site.h"
#include "sitemodel/UFileTypes.h"

namespace quillon {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTemporaryExtension = ".temp";

// Compares the last five characters with SameText, so "a.html.temp" matches.
bool HasTemporaryExtension(std::string_view path) {
    return path.size() >= kTemporaryExtension.size() &&
           SameText(path.substr(path.size() - kTemporaryExtension.size()), kTemporaryExtension);
}

std::string_view WithoutTemporaryExtension(std::string_view path) {
    if (HasTemporaryExtension(path)) path.remove_suffix(kTemporaryExtension.size());
    return path;
}

// Empty text does not count as all digits.
bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A first folder with such an extension holds the files of another server.
bool NamedLikeServer(std::string_view folder) {
    // Takes the extension from the last dot. A two-letter extension such as ".uk" (size 3 with the
    // dot) or one of the listed names counts, so "host.co.uk" and "host.org" match while "images"
    // and "img.jpeg" do not; an empty folder name has no dot.
    const std::size_t dot = folder.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string extension = LowerCase(folder.substr(dot));
    constexpr std::array<std::string_view, 7> kTopLevel = {".com", ".org", ".net", ".edu",
                                                           ".gov", ".int", ".mil"};
    return extension.size() == 3 ||
           std::find(kTopLevel.begin(), kTopLevel.end(), extension) != kTopLevel.end();
}

// Lines without their CR LF or LF ends.
std::vector<std::string> Lines(const std::string& text) {
    // "a\r\nb\n" gives {"a", "b"}; empty lines in the middle are kept, and empty text gives no
    // lines.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

TDateTime FileDateOf(const std::string& file) {
    struct stat info {};
    // stat follows links, so a link's date is its target's date; a failure throws with errno.
    if (stat(file.c_str(), &info) != 0) throw EOSError("Cannot read " + file, errno);
    return DateTimeFromTimeT(info.st_mtime);
}

}  // namespace

// Rebuilds the address a local file was saved from. The ".temp" is dropped first, then the name
// part is trimmed: when the text between its first dot and the second dot (or the end) is all
// digits, the name is cut at the first dot, otherwise at the second dot if there is one. So
// "page.1" and "page.2.html" give "page", "page.html.bak" gives "page.html", and "page.html"
// stays.
std::string AddressOfLocalFile(std::string_view siteFolder, std::string_view firstStartAddress,
                               std::string_view path) {
    std::string local(WithoutTemporaryExtension(path));
    const std::size_t nameStart = local.find_last_of("/\\") + 1;  // 0 without a separator
    const std::size_t firstDot = local.find('.', nameStart);
    if (firstDot != std::string::npos) {
        const std::size_t secondDot = local.find('.', firstDot + 1);
        const std::size_t end = secondDot == std::string::npos ? local.size() : secondDot;
        if (AllDigits(std::string_view(local).substr(firstDot + 1, end - firstDot - 1)))
            local.resize(firstDot);
        else if (secondDot != std::string::npos)
            local.resize(secondDot);
    }

    // A path outside siteFolder has no address and gives "".
    if (!StartsText(siteFolder, local)) return {};
    const std::string rest = local.substr(siteFolder.size());
    const std::size_t separator = rest.find_first_of("/\\");
    // A file directly in the site folder has no first folder, so it is taken to belong to the
    // start address's server.
    const std::string_view first = separator == std::string::npos
                                       ? std::string_view()
                                       : std::string_view(rest).substr(0, separator);
    std::string address =
        (NamedLikeServer(first) ? std::string("http://") : DirectoryOfAddress(firstStartAddress)) +
        rest;
    // Backslash separators become URL slashes.
    std::replace(address.begin(), address.end(), '\\', '/');
    return address;
}

// Reads the log as pairs of lines, address then local name, and ignores a final odd line. A pair
// is entered, as temporary, only when its ".temp" copy is a regular file. The log is removed
// afterwards even when every pair was skipped.
void TReProcess::ReadRecoverLog(const std::string& logFile) {
    const std::vector<std::string> lines = Lines(ReadWholeFile(logFile));
    const std::string& folder = site_->Folder();
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        const std::string& address = lines[i];
        const std::string& localName = lines[i + 1];
        // A damaged log must not name a file outside the site.
        if (localName.empty() || SafeLocalName(folder, localName) != localName) continue;
        const std::string temporary = localName + std::string(kTemporaryExtension);
        try {
            if (fs::is_regular_file(temporary)) EnterFile(localName, address, temporary, true);
        } catch (const std::exception&) {
            // This pair is skipped.
        }
    }
    TBeneathFolder(folder).Delete(logFile);
}

// Walks the site folder and enters each regular file under its name without ".temp", or with
// TemporaryOnly only files ending in ".temp". Links to files or folders are neither entered nor
// followed, the data folder is skipped whole, and a walk error ends the run quietly. Progress and
// the cancel check run after each file handled.
void TReProcess::FindFiles(TWalk walk) {
    SetState(rpFindingFiles);
    const std::string& folder = site_->Folder();
    const std::string dataFolder = site_->DataFolder();
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                        error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string path = it->path().string();
        std::error_code statusError;
        // A status that cannot be read has a type that is neither a folder nor a regular file, so
        // the entry is skipped.
        const fs::file_status status = it->symlink_status(statusError);
        if (fs::is_directory(status)) {
            // The program's own files of the site are no part of it.
            if (path + "/" == dataFolder) it.disable_recursion_pending();
            continue;
        }
        if (!fs::is_regular_file(status)) continue;
        const bool temporary = HasTemporaryExtension(path);
        if (walk == TWalk::TemporaryOnly && !temporary) continue;
        try {
            const std::string localName(WithoutTemporaryExtension(path));
            EnterFile(localName, AddressOfLocalFile(folder, site_->FirstStartAddress(), path), path,
                      temporary);
        } catch (const std::exception&) {
            // This file is skipped.
        }
        Progress();
        if (cancelled_) return;
    }
}

// A local name already in the list is never entered twice; a temporary copy only adds
// ffTemporaryOnly to it. So when "a.html.temp" is met first, its date and size make the entry, and
// "a.html" found later adds nothing.
void TReProcess::EnterFile(const std::string& localName, const std::string& address,
                           const std::string& diskFile, bool temporary) {
    const int index = files_->IndexOfLocalName(localName);
    if (index >= 0) {
        if (temporary) {
            const TFileDataHandle entry = files_->Get(index);
            entry->SetFlags(entry->GetFlags() | ffTemporaryOnly);
        }
        return;
    }
    // The date is read before NewEntry, so a file that stat cannot read leaves no half-made entry.
    const TDateTime date = FileDateOf(diskFile);
    const TFileDataHandle entry = files_->NewEntry();
    entry->SetURL(address);
    entry->SetLocalName(localName);
    entry->SetStatus(FileStatus::Success);
    entry->SetFileDate(date);
    entry->SetFileSize(FileSizeOf(diskFile));
    // The type comes from the name without ".temp".
    entry->SetFileType(FileTypes().TypeOfExtension(ExtractFileExt(localName)));
    entry->SetFilePresent(true);
    if (temporary) entry->SetFlags(ffTemporaryOnly);
    // Indexed last, so IndexOfLocalName finds the entry from the next call on.
    files_->IndexEntry(*entry);
}

}  // namespace quillon
