#pragma once

// The gate every local name made from an address passes before the program
// writes, reads or records a file under it. Addresses come from web pages, so
// their names must not reach outside the site folder, nor be names the file
// system refuses.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillon {

// The subfolder of a site folder holding the site's own data files.
inline constexpr std::string_view kSiteDataSubfolder = "Quillon/";

// Longest file-name component (NAME_MAX) and longest path, without the
// terminating NUL (PATH_MAX - 1), that the file system accepts.
inline constexpr std::size_t kMaxNameLength = 255;
inline constexpr std::size_t kMaxPathLength = 4095;
// Room a file's name keeps for the suffixes the program puts after it: ".temp"
// while it downloads, followed by a segment's ".<n>" or ".join"; ".tmp" and
// ".bak" of data files.
inline constexpr std::size_t kNameSuffixRoom = 16;
inline constexpr std::size_t kMaxFileNameLength = kMaxNameLength - kNameSuffixRoom;

// candidate made into the path of a file strictly below siteFolder (an
// absolute folder; "/" is appended when it lacks one):
// - a candidate beginning with the folder is taken from below it; any other
//   absolute candidate is put below the folder as a whole ("/etc/passwd" gives
//   "<folder>etc/passwd"), a relative one too;
// - "/" and "\" separate components; empty and "." components are dropped and
//   ".." removes the component before it, never climbing above the folder;
// - bytes below 32 become their two uppercase hexadecimal digits;
// - a folder component longer than kMaxNameLength, and a last component
//   longer than kMaxFileNameLength, becomes its start, "~", eight
//   hexadecimal digits of a hash of the whole component and its extension
//   (when that is at most 16 bytes), that many bytes in all;
// - when the path is still longer than kMaxPathLength less kNameSuffixRoom,
//   the trailing components
//   are replaced by one such name, made from the last component with a hash of
//   all that were replaced;
// - a candidate that names a folder (the site folder itself, or ending in a
//   separator, "." or "..") gets "index.html" appended.
// The result is the same for the same arguments, different candidates do not
// share a shortened name unless their hashes collide, and a result passed in
// again comes back unchanged.
std::string SafeLocalName(std::string_view siteFolder, std::string_view candidate);

// path (below siteFolder) moved out of the site's data subfolder: a first
// component equal to "Quillon" in any case gets "_" appended, so that no
// address can name the program's own files of the site.
std::string OutsideDataSubfolder(std::string_view siteFolder, std::string path);

// candidate made a file name below siteFolder (SafeLocalName) and outside its
// data subfolder (OutsideDataSubfolder).
std::string SafeNameBelow(std::string_view siteFolder, std::string_view candidate);

}  // namespace quillon
