/*
 * Maps each FileStatus to its stored name and to its short and long user-facing texts, through one
 * constant table indexed by the status's numeric value. The three public lookups all go through
 * TextsOf, so they agree on every status, including values outside the enum.
 */
#include "sitemodel/FileData.h"

#include <array>

namespace quillon {
namespace {

// One table row. All three views refer to string literals in static storage, so the returned
// string_views stay valid for the whole run.
struct StatusTexts {
    std::string_view name;
    std::string_view shortText;
    std::string_view longText;
};

// Rows follow the enum's numeric order because the row index is the status value. The array size
// kFileStatusCount must match the number of enumerators for each status to get its own row.
constexpr std::array<StatusTexts, kFileStatusCount> kStatusTexts = {{
    {"NewWaiting", "Queued, waiting", "A newly added file waiting to be downloaded."},
    {"Downloading", "Downloading", "File is currently being downloaded."},
    {"Success", "Successful", "File was downloaded successfully."},
    {"Failed", "Failed", "Failed due to a HTTP error (see HTTP status)."},
    {"TooLarge", "Too large", "File was larger than maximum file size specified."},
    {"TooSmall", "Too small", "File was smaller than minimum file size specified."},
    {"TooOld", "Too old", "File has not been updated since last download."},
    {"WrongType", "Wrong type", "The file is of a type which I was told not to download."},
    {"Aborted", "Aborted", "Operation aborted by the user."},
    {"OldWaiting", "Queued, waiting", "A file waiting to be checked for updates."},
    {"TimedOut", "Timed out", "The operation timed out."},
    {"StreamError", "Disk error", "An error occured writing to disk."},
    {"CantConnect", "Unable to connect", "I was unable to connect to the site."},
    {"SocketError", "Socket error", "A winsock error occured (see Socket error message)."},
    {"FilteredOut", "Filtered out", "The file was removed by a filter on the site."},
    {"CantResolve", "DNS error", "DNS error (I couldn't find the site)."},
    {"NetworkError", "Network error", "A network error occured."},
    {"ConnectError", "Error connecting", "I couldn't connect to the site."},
    {"CreateError", "Creation error", "There was an error creating a component I needed to use"},
    {"LocationChange", "Redirected", "The file was redirected to another file"},
    {"Downloadingupdate", "Downloading", "File is currently being downloaded"},
}};

const StatusTexts& TextsOf(FileStatus status) {
    const auto index = static_cast<std::size_t>(status);
    // A value past the table, such as a byte of 30 cast to FileStatus, falls back to row 0 and
    // reads as NewWaiting instead of indexing past the array.
    return kStatusTexts[index < kStatusTexts.size() ? index : 0];
}

}  // namespace

std::string_view FileStatusName(FileStatus status) {
    return TextsOf(status).name;
}
std::string_view FileStatusShortText(FileStatus status) {
    return TextsOf(status).shortText;
}
std::string_view FileStatusLongText(FileStatus status) {
    return TextsOf(status).longText;
}

}  // namespace quillon
