/*
 * Checks the text shown for HTTP status codes and file states. Known codes get fixed explanations
 * and an unknown code such as 418 gets a generic one. StatusText pairs a short file-status text
 * with a long text drawn from the HTTP code, the errno value or the status itself.
 */
#include "engine/HttpStatusText.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace quillon {
namespace {

TEST(HttpStatusTextTest, Explanations) {
    EXPECT_EQ(HttpStatusExplanation(204), "Request flfilled but no new information sent.");
    EXPECT_EQ(HttpStatusExplanation(303), "Data has moved.");
    EXPECT_EQ(HttpStatusExplanation(504),
              "Server tried to get data from another server but this failed.");
    EXPECT_EQ(HttpStatusExplanation(418), "The server generated an unknown response code.");

    EXPECT_EQ(StatusText(FileStatus::Failed, 403, 0).second, "File access is forbidden.");
    EXPECT_EQ(StatusText(FileStatus::Success, 200, 0).second,
              FileStatusLongText(FileStatus::Success));
    // For a socket error the long text comes from the errno value, not from the zero HTTP code.
    EXPECT_EQ(StatusText(FileStatus::SocketError, 0, ECONNRESET).second,
              "Connection reset by peer");
    EXPECT_EQ(StatusText(FileStatus::TimedOut, 1005, 0).first,
              FileStatusShortText(FileStatus::TimedOut));
}

}  // namespace
}  // namespace quillon
