#pragma once

// File and folder helpers on local paths. Paths are the bytes of the file
// system's names; "/" is the separator.

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

// The path with every byte that cannot stand in a file name on common file
// systems replaced by its two uppercase hexadecimal digits (no "%" in front):
// bytes below 32, "\"", "%", "&", "*", ":", "<", ">", "?", "|" and "\\", and a
// "/" that is directly followed by another "/" or "\\". A single "/" stays (it
// separates folders) and so does a ":" as the second byte.
std::string LegalFileName(std::string_view path);

// True when LegalFileName would leave every byte alone, where a doubled
// separator is tolerated at the very start.
bool IsValidPath(std::string_view path);

// The folder without a trailing separator, followed by "(2)", "(3)", ... when
// needed, so that nothing of that name exists yet.
std::string UniqueFolderName(std::string_view folder);

// Removes a file (not a folder). True when no file is left at path, also
// when there was none.
bool DeleteFileIfExists(const std::string& path);

// Removes an empty folder; true on success.
bool RemoveFolder(const std::string& path);

// Creates the folder and every missing folder above it; true when the folder
// exists afterwards.
bool ForceDirectories(const std::string& path);

// Empty when a file can be made in folder (created with the folders above it
// when missing); otherwise the system's reason ("Permission denied", "Not a
// directory", ...).
std::string FolderWriteProblem(const std::string& folder);

// The size of the file in bytes, or -1 when it is missing, is not a regular
// file or cannot be opened.
std::int64_t FileSizeOf(const std::string& path);

// Whether path names a regular file (following symbolic links); never raises.
bool IsRegularFile(const std::string& path);

// The folder with one "/" at its end; an empty folder stays empty.
std::string WithTrailingSlash(std::string folder);

// Writes all of content to fd. 0, or the system's error code of the failure.
int WriteAllBytes(int fd, std::string_view content);

// Whether the file open as fd has lost its last name: it was deleted, or
// another file was renamed over it. False when fd cannot be examined.
bool IsUnlinked(int fd);

// Writes all of content to fd, flushes it to the disk and closes fd. 0, or the
// system's error code of the first failure.
int WriteAllDurablyAndClose(int fd, std::string_view content);

// Writes content to path (replacing it) with the given permission bits and
// flushes it to the disk before returning. Raises EOSError with the system's
// error text when the file cannot be created or written; a failed write
// removes the partial file.
void WriteFileDurably(const std::string& path, std::string_view content, unsigned mode = 0644);

// Replaces path as one step: writes content durably to "<path>.tmp" and renames
// it over path, then flushes the folder, so that a failure leaves the previous
// file and the new one survives a crash. Raises EOSError ("Cannot replace
// \"<path>\": <system text>" when the rename fails, the temporary file then
// removed).
void ReplaceFileDurably(const std::string& path, std::string_view content, unsigned mode = 0644);

// The whole content of a file; raises EOSError when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// The system's temporary folder with a trailing "/". Raises EOSError "Error
// finding temporary folder" when it does not exist or is not a folder.
std::string TemporaryFolder();

// Creates a new empty file with a unique name beginning with prefix (a plain
// name, no separators) in the temporary folder and returns its full path.
// Raises EOSError "Error creating temporary file" with the system's error code
// on failure.
std::string TemporaryFileName(std::string_view prefix);

// The program's per-user data folder, $XDG_DATA_HOME/Quillon/ (by default
// ~/.local/share/Quillon/), created when missing.
std::string AppDataFolder();

// The default root of site copies: the user's documents folder + "Quillon/",
// or ~/Quillon/ when there is no documents folder; created when missing.
std::string DocumentsFolder();

}  // namespace quillon
