#pragma once

// A folder walker with file masks, attribute filters and date filters.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "foundation/DateTime.h"

namespace quillon {

// File attributes as a bit set. On Linux they are derived from the entry:
// faReadOnly  the owner has no write permission
// faHidden    the name begins with "."
// faSysFile   neither a regular file, a folder nor a symbolic link
//             (devices, fifos, sockets)
// faVolumeID  never set
// faDirectory a folder
// faArchive   a regular file
// A symbolic link has the attributes of its target; a dangling one has none of
// the type bits.
using TFileAttributes = std::uint32_t;
inline constexpr TFileAttributes faReadOnly = 0x01;
inline constexpr TFileAttributes faHidden = 0x02;
inline constexpr TFileAttributes faSysFile = 0x04;
inline constexpr TFileAttributes faVolumeID = 0x08;
inline constexpr TFileAttributes faDirectory = 0x10;
inline constexpr TFileAttributes faArchive = 0x20;
inline constexpr TFileAttributes faOrdinary =
    faReadOnly | faHidden | faSysFile | faVolumeID | faDirectory | faArchive;

// Which time of a file the date filter looks at. Creation is the birth time
// where the file system records it, else the time of the last status change.
enum TDateField : std::uint8_t { dtLastWrite, dtLastAccess, dtCreation };

enum TDateFilterKind : std::uint8_t {
    dfNone,        // no date filter
    dfRange,       // From to To, both included
    dfLastDays,    // from Count days before the reference to the reference
    dfLastMonths,  // from Count months before the reference to the reference
};

struct TDateFilter {
    TDateFilterKind Kind = dfNone;
    TDateField Field = dtLastWrite;
    TDateTime From = 0;  // dfRange
    TDateTime To = 0;    // dfRange
    int Count = 0;       // dfLastDays, dfLastMonths
    // Compare the calendar days only; otherwise date and time.
    bool DateOnly = true;
    // The "now" the last-N filters count back from; 0 takes the clock when the
    // walk starts.
    TDateTime Reference = 0;
};

struct TDirSearchSettings {
    // Empty means the current folder.
    std::string StartFolder;
    // Masks separated by ";", matched ignoring case with "*" and "?"; a mask
    // without "." gets ".*", and a mask ending in ".*" also matches names that
    // have no ".".
    std::string Masks = "*.*";
    bool Recurse = false;
    // A match has every one of these attributes.
    TFileAttributes MustHaveAll = 0;
    // A match has at least one of these, unless it has none of the ordinary
    // attributes at all. An empty set asks for nothing.
    TFileAttributes MustHaveOneOf = faReadOnly | faArchive;
    // Report "." and ".." of every folder visited whose masks they match; the
    // attribute and date filters do not apply to them.
    bool ReturnDots = false;
    TDateFilter Dates;
};

// Walks the start folder, and with Recurse its sub-folders, returning one
// match per call of Next(). Within a folder the names are taken in byte
// order; a folder's sub-folders are visited after it, in the order they were
// found (breadth first). Symbolic links to folders are reported but never
// entered. Folders that cannot be read are skipped. The settings are read
// when the walk starts (the first Next() after construction or Restart()).
class TDirSearchEx {
public:
    explicit TDirSearchEx(TDirSearchSettings settings = {});

    const TDirSearchSettings& Settings() const { return settings_; }
    // Replaces the settings and starts the walk again.
    void Restart(TDirSearchSettings settings);

    // Moves to the next match; false when there is none left.
    bool Next();

    // The current match: its name, the folder it is in (ending in "/"), both
    // joined, and its attributes.
    const std::string& FileName() const { return name_; }
    const std::string& Folder() const { return folder_; }
    std::string FullPath() const { return folder_ + name_; }
    TFileAttributes Attributes() const { return attributes_; }

private:
    struct Entry {
        std::string name;
        TFileAttributes attributes = 0;
        bool enter = false;  // a real folder to walk when recursing
        bool datesPass = true;
    };

    void Start();
    bool OpenNextFolder();
    // Nothing when the entry has vanished.
    std::optional<Entry> Examine(int folderFd, const std::string& name) const;
    bool MatchesMasks(const std::string& name) const;
    bool Passes(const Entry& entry) const;

    TDirSearchSettings settings_;
    bool started_ = false;
    std::vector<std::string> masks_;
    TDateTime from_ = 0;
    TDateTime to_ = 0;

    std::deque<std::string> pendingFolders_;
    std::vector<Entry> entries_;  // of the folder being walked
    std::size_t nextEntry_ = 0;

    std::string folder_;
    std::string name_;
    TFileAttributes attributes_ = 0;
};

}  // namespace quillon
