#pragma once

// The texts shown for a finished transfer and the file-type group a response's
// content type belongs to.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "sitemodel/FileData.h"

namespace quillon {

// Bits of TMyHTTP::FileTypes.
enum TFileTypeGroup : std::uint8_t {
    ftText = 1,
    ftGraphics = 2,
    ftMultimedia = 4,
    ftOthers = 8,
};

// The explanation of an HTTP status code ("The server can't find the file.").
std::string_view HttpStatusExplanation(int code);

// The short text and explanation shown for a finished transfer: the FileStatus
// texts, with the HTTP code's explanation for Failed and the system's text of
// the socket error for SocketError.
std::pair<std::string, std::string> StatusText(FileStatus status, int httpCode,
                                               int socketErrorCode);

// The group bit a Content-Type needs in FileTypes; 0 for an empty type (always
// accepted).
std::uint8_t FileTypeGroupOf(std::string_view contentType);

}  // namespace quillon
