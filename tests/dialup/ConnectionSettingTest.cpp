#include <gtest/gtest.h>

#include "dialup/ConnectionSetting.h"

namespace quillon {
namespace {

TEST(ConnectionSettingTest, AnEntryThatIsGoneIsReplacedByTheFirst) {
    struct Case {
        std::vector<std::string> entries;
        std::string connection, message, after;
    };
    const std::string missing =
        "Dial up connection 'Old modem' not found. Go to Options window to set a new one.";
    const Case cases[] = {
        {{"Mobile", "Old modem"}, "Old modem", "", "Old modem"},
        {{"Mobile", "Office VPN"}, "Old modem", missing, "Mobile"},
        {{}, "Old modem", missing, "Old modem"},
        {{"old modem"}, "Old modem", missing, "old modem"},  // names match exactly
    };
    for (const Case& c : cases) {
        std::string connection = c.connection;
        EXPECT_EQ(CheckConnectionSetting(c.entries, connection), c.message);
        EXPECT_EQ(connection, c.after);
    }
}

}  // namespace
}  // namespace quillon
