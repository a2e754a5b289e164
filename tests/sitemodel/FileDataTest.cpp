/*
 * Checks the text forms of FileStatus: the name, short text and long text of a few values, and
 * that no two values share a name.
 */
#include "sitemodel/FileData.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(FileStatus, NamesAndTextsOfSomeValues) {
    EXPECT_EQ(FileStatusName(FileStatus::NewWaiting), "NewWaiting");
    EXPECT_EQ(FileStatusName(FileStatus::Downloadingupdate), "Downloadingupdate");
    EXPECT_EQ(FileStatusShortText(FileStatus::StreamError), "Disk error");
    EXPECT_EQ(FileStatusLongText(FileStatus::CreateError),
              "There was an error creating a component I needed to use");
    EXPECT_EQ(FileStatusShortText(FileStatus::OldWaiting), "Queued, waiting");
}

TEST(FileStatus, EveryValueHasItsOwnName) {
    // Casts each int from 0 to kFileStatusCount - 1 to FileStatus and compares each pair once,
    // with a below b, so every status must have a value in that range.
    for (int a = 0; a < kFileStatusCount; ++a)
        for (int b = a + 1; b < kFileStatusCount; ++b)
            EXPECT_NE(FileStatusName(static_cast<FileStatus>(a)),
                      FileStatusName(static_cast<FileStatus>(b)));
}

}  // namespace
}  // namespace quillon
