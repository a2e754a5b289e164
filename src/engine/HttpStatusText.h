#pragma once

// The texts shown for a finished transfer.

#include <string>
#include <string_view>
#include <utility>

#include "sitemodel/FileData.h"

namespace quillon {

// The explanation of an HTTP status code ("The server can't find the file.").
std::string_view HttpStatusExplanation(int code);

// The short text and explanation shown for a finished transfer: the FileStatus
// texts, with the HTTP code's explanation for Failed and the system's text of
// the socket error for SocketError.
std::pair<std::string, std::string> StatusText(FileStatus status, int httpCode,
                                               int socketErrorCode);

}  // namespace quillon
