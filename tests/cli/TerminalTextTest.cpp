#include "cli/TerminalText.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

TEST(TerminalText, RemovesSequencesAndMasksControls) {
    struct TCase {
        std::string In, Out;
    };
    const TCase cases[] = {
        {"http://example.com/a b", "http://example.com/a b"},
        {"Caf\xc3\xa9 \xe2\x82\xac", "Caf\xc3\xa9 \xe2\x82\xac"},  // UTF-8 stays
        {"red\x1b[31mtext\x1b[0m", "redtext"},
        {"a\x1b[2J\x1b[1;1Hb", "ab"},                                 // clear screen, move cursor
        {"x\x1b]0;new title\x07y", "xy"},                             // window title, BEL ended
        {"x\x1b]8;;http://evil\x1b\\link\x1b]8;;\x1b\\y", "xlinky"},  // hyperlink, ST ended
        {"x\x1bPq#0;1;2\x1b\\y", "xy"},                               // DCS
        {"a\x1b(Bb", "ab"},                                           // charset selection
        {"a\xc2\x9b"
         "31mb",
         "a?b"},  // UTF-8 encoded CSI
        {"line1\r\nline2\tend\x7f", "line1??line2?end?"},
        {"bell\x07", "bell?"},
        {"cut\x1b", "cut"},
        {"cut\x1b[12", "cut"},
    };
    for (const auto& c : cases) EXPECT_EQ(CleanForTerminal(c.In), c.Out) << c.In;
}

}  // namespace
}  // namespace quillon
