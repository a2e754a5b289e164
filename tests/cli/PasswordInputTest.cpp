#include "cli/PasswordInput.h"

#include <gtest/gtest.h>

#include "foundation/Exceptions.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

TEST(PasswordInput, TakesTheFirstLineOfTheFile) {
    testing::TempFolder folder;
    struct TCase {
        const char* Content;
        const char* Password;
    };
    const TCase cases[] = {
        {"s3cret\n", "s3cret"},
        {"s3cret", "s3cret"},
        {"with space\r\nsecond line\n", "with space"},
        {"", ""},
        {"\nlater", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Content);
        EXPECT_EQ(ReadPasswordFile(folder.Write("pw.txt", c.Content)), c.Password);
    }
}

TEST(PasswordInput, AMissingFileIsAnError) {
    testing::TempFolder folder;
    try {
        ReadPasswordFile(folder.Path("none.txt"));
        ADD_FAILURE() << "no error";
    } catch (const EOSError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot read the password file " +
                                             folder.Path("none.txt") +
                                             ": No such file or directory");
    }
}

}  // namespace
}  // namespace quillon
