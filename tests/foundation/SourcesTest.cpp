/*
 * Tests the byte readers: TCharSet membership, the reads of TStringSource that move its position,
 * line-break handling in ReadLnS, line counting in CurrentLine, and the file and stream sources
 * that load their whole input. Reads past the end yield '\0' or empty text rather than failing.
 * Undo moves the position back, but no further than the start.
 */
#include "foundation/Sources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"

namespace quillon {
namespace {

const TCharSet kDigits("0123456789");

TEST(Sources, CharSetHoldsExactlyItsBytes) {
    // The string_view with an explicit length puts the NUL byte into the set. The checks on 'A'
    // and '\xfe' show there is no case folding and no neighbouring bytes.
    const TCharSet set = TCharSet("a\xff") | TCharSet(std::string_view("\0", 1));
    EXPECT_TRUE(set.Contains('a'));
    EXPECT_TRUE(set.Contains('\xff'));
    EXPECT_TRUE(set.Contains('\0'));
    EXPECT_FALSE(set.Contains('b'));
    EXPECT_FALSE(set.Contains('\xfe'));
    EXPECT_FALSE(set.Contains('A'));
}

TEST(Sources, ReadsMoveThePositionAndStopAtTheEnd) {
    TStringSource source("12ab  x-y\nrest");
    EXPECT_EQ(source.TestChar(), '1');
    EXPECT_EQ(source.TestChar(2), 'a');
    // ReadWhileS stops at the first byte outside the set and ReadUntilS at the first byte inside
    // it. Neither consumes the byte it stops at, so the space after "ab" is left for DiscardWhile.
    EXPECT_EQ(source.ReadWhileS(kDigits), "12");
    EXPECT_EQ(source.ReadUntilS(TCharSet(" ")), "ab");
    source.DiscardWhile(TCharSet(" "));
    EXPECT_EQ(source.ReadUntilChar('-'), "x");
    EXPECT_EQ(source.ReadChar(), '-');
    source.DiscardUntil(TCharSet("\n"));
    EXPECT_EQ(source.ReadChar(), '\n');
    EXPECT_EQ(source.ReadCharsS(2), "re");
    EXPECT_EQ(source.ReadChars(10), "st");
    EXPECT_TRUE(source.Eof());
    // At the end ReadChar and TestChar return '\0' and the reads return empty text, and the
    // position stays at 14, the length of the text.
    EXPECT_EQ(source.ReadChar(), '\0');
    EXPECT_EQ(source.TestChar(), '\0');
    EXPECT_EQ(source.ReadUntilS(kDigits), "");
    EXPECT_EQ(source.ReadUntilChar('x'), "");
    EXPECT_EQ(source.Position(), 14u);

    // Undo(4) steps back over "rest". Undo(100) asks for more than the 14 bytes read and stops at
    // position 0.
    source.Undo(4);
    EXPECT_EQ(source.ReadCharsS(4), "rest");
    source.Undo(100);
    EXPECT_EQ(source.Position(), 0u);
    EXPECT_EQ(source.ReadUntilS(TCharSet("z")), "12ab  x-y\nrest");
}

TEST(Sources, ReadLnConsumesOneLineBreak) {
    // Each line break is CR, LF, CR LF or LF CR; two of one kind are two breaks.
    TStringSource source("a\r\nb\n\rc\n\nd\r\re\rf");
    // "\n\n" and "\r\r" each end a line and then an empty one. The trailing "" comes from one more
    // ReadLnS after "f", which meets the end of the text.
    const char* expected[] = {"a", "b", "c", "", "d", "", "e", "f", ""};
    for (const char* line : expected) EXPECT_EQ(source.ReadLnS(), line);
    EXPECT_TRUE(source.Eof());
}

// CurrentLine is one plus the number of CRs before the position when there are any, otherwise one
// plus the number of LFs. In "a\nb\nc\rd", position 7 has one CR before it, giving 2; position 4
// has two LFs and no CR, giving 3.
TEST(Sources, CurrentLineCountsCarriageReturnsWhenThereAreAny) {
    const struct {
        const char* text;
        std::size_t position;
        int line;
    } cases[] = {
        {"", 0, 1},           {"abc", 3, 1},         {"a\nb\nc", 5, 3},
        {"a\nb\nc", 2, 2},    {"a\r\nb\r\nc", 8, 3}, {"a\rb\rc", 5, 3},
        {"a\nb\nc\rd", 7, 2},  // one CR: the line feeds no longer count
        {"a\nb\nc\rd", 4, 3},  // the CR lies after the position
    };
    for (const auto& c : cases) {
        TStringSource source(c.text);
        source.ReadChars(c.position);
        EXPECT_EQ(source.CurrentLine(), c.line) << c.text << " at " << c.position;
    }
}

TEST(Sources, CurrentLineFollowsAPositionThatMovesBack) {
    TStringSource source("1\n2\n3\n4\n5");
    source.ReadChars(8);
    EXPECT_EQ(source.CurrentLine(), 5);
    source.Undo(5);
    EXPECT_EQ(source.CurrentLine(), 2);
    source.ReadChars(2);
    EXPECT_EQ(source.CurrentLine(), 3);
    source.Undo(100);
    EXPECT_EQ(source.CurrentLine(), 1);
}

// The file is deleted before any read, so the source must hold the content once it is constructed.
// The explicit length keeps the NUL in the content.
TEST(Sources, FileSourceReadsTheWholeFileAsBytes) {
    const std::string content("<a b=1>\0\xff\r\nend", 14);
    const std::string name = TemporaryFileName("srctest");
    std::ofstream(name, std::ios::binary) << content;
    TFileSource source(name);
    DeleteFileIfExists(name);
    EXPECT_EQ(source.ReadCharsS(100), content);
}

// A folder is refused with the same message as a missing path.
TEST(Sources, FileSourceRaisesFileNotFound) {
    const std::string missing = TemporaryFolder() + "no-such-dir-quillon/none.dat";
    const std::string folder = TemporaryFolder();
    for (const std::string& name : {missing, folder}) {
        try {
            TFileSource source(name);
            ADD_FAILURE() << "no error for " << name;
        } catch (const Exception& e) {
            EXPECT_EQ(e.what(), "File not found: " + name);
        }
    }
}

// ignore(6) moves the stream past "first ", yet the source still returns the text from its
// beginning.
TEST(Sources, StreamSourceReadsFromTheStartOfTheStream) {
    std::istringstream stream("first second");
    stream.ignore(6);
    TStreamSource source(stream);
    EXPECT_EQ(source.ReadCharsS(100), "first second");
}

}  // namespace
}  // namespace quillon
