/*
 * Turns the outcome of a finished transfer into the pair of texts shown for it.
 * HttpStatusExplanation maps an HTTP code to a fixed sentence. StatusText always takes the short
 * text from the FileStatus, and takes the explanation from the code's sentence, from the system's
 * message for a socket error, or from the FileStatus's own long text.
 */
#include "engine/HttpStatusText.h"

#include <cstring>

namespace quillon {

// Redirects 301 to 303 share one sentence, as do 502 and 504. Any code without a case, such as 0
// or 1005, gets the unknown-response sentence. Every result views a string literal, so it stays
// valid for the whole run.
std::string_view HttpStatusExplanation(int code) {
    switch (code) {
        case 200:
            return "Success.";
        case 201:
            return "POST data sent OK.";
        case 202:
            return "Request accepted but results unknown.";
        case 203:
            return "GET request fulfilled but returned partial information.";
        case 204:
            return "Request flfilled but no new information sent.";
        case 301:
        case 302:
        case 303:
            return "Data has moved.";
        case 304:
            return "Data has not been modifed, so no new data sent.";
        case 400:
            return "Syntax error in request.";
        case 401:
            return "Request requires authentication (username and password).";
        case 403:
            return "File access is forbidden.";
        case 404:
            return "The server can't find the file.";
        case 405:
            return "The server didn't understand the method supplied.";
        case 406:
            return "The type of the resource was incomatible.";
        case 410:
            return "The resource was no longer available.";
        case 500:
            return "An error occured running a server side script.";
        case 501:
            return "Server does not support the method being requested.";
        case 502:
        case 504:
            return "Server tried to get data from another server but this failed.";
        case 503:
            return "The server was too busy.";
        default:
            return "The server generated an unknown response code.";
    }
}

// Example: Failed with 404 gives the Failed short text and "The server can't find the file.".
// httpCode is read only for Failed and socketErrorCode only for SocketError, so other statuses
// ignore both.
std::pair<std::string, std::string> StatusText(FileStatus status, int httpCode,
                                               int socketErrorCode) {
    std::string shortText(FileStatusShortText(status));
    if (status == FileStatus::Failed)
        return {shortText, std::string(HttpStatusExplanation(httpCode))};
    if (status == FileStatus::SocketError) return {shortText, std::strerror(socketErrorCode)};
    return {shortText, std::string(FileStatusLongText(status))};
}

}  // namespace quillon
