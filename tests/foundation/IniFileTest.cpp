/*
 * Checks the INI store in both directions. Values written through Write come back unchanged from
 * Parse of Text, and plain values are printed verbatim. Section and key lookups ignore case, while
 * comments, blank lines and other sections survive a rewrite, and a second parse-and-print gives
 * the same text as the first. Load and Save are checked on disk: saving keeps earlier sections,
 * leaves the file readable by its owner only and leaves no .tmp file beside it. A missing file
 * loads as empty, and a folder that does not exist makes Save throw.
 */
#include "foundation/IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/TestSupport.h"

namespace quillon {
namespace {

TEST(IniFile, ValuesReadBackUnchanged) {
    std::string highBytes;
    // All 128 bytes with the high bit set, so the round trip also covers non-ASCII content.
    for (int b = 128; b < 256; ++b) highBytes.push_back(static_cast<char>(b));
    // Each entry holds something a careless writer would lose: the empty string, edge whitespace,
    // quotes, backslashes, line breaks, extra equals signs, and text that starts like a comment or
    // a section header.
    const std::string values[] = {
        "",        "plain",      "a=b=c",          " leading",     "trailing ",
        "\tboth ", "\"quoted\"", "in\"side",       "C:\\dir\\",    "line\nbreak\r\n",
        "\\n",     highBytes,    "  \"\\\" mix  ", "; not a note", "[not a section]",
    };
    TIniFile ini;
    for (std::size_t i = 0; i < std::size(values); ++i)
        ini.Write("Settings", "Key" + std::to_string(i), values[i]);
    // Reads back only through Text and Parse, so whatever quoting Write chose must be undone
    // exactly by Parse.
    const TIniFile back = TIniFile::Parse(ini.Text());
    for (std::size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(back.Read("Settings", "Key" + std::to_string(i)), values[i]) << i;
}

TEST(IniFile, PlainValuesAreWrittenAsTheyAre) {
    TIniFile ini;
    ini.Write("Settings", "Retries", "3");
    ini.Write("Settings", "ProxyName", "proxy.example.com");
    // Keys keep the order they were written in, and the section header appears once, before the
    // first key.
    EXPECT_EQ(ini.Text(), "[Settings]\nRetries=3\nProxyName=proxy.example.com\n");
}

TEST(IniFile, SectionsAndKeysMatchIgnoringCaseAndOtherLinesStay) {
    TIniFile ini = TIniFile::Parse(
        "; window layout\r\n[Window]\r\nLeft=10\r\n\r\n[settings]\r\nretries = 7\r\n"
        "[Grid]\r\nWidths=1,2,3\r\n");
    // Found although the text spells the section in lower case and puts spaces around the equals
    // sign.
    EXPECT_EQ(ini.Read("SETTINGS", "Retries"), "7");
    EXPECT_EQ(ini.Read("Settings", "Missing"), std::nullopt);
    EXPECT_EQ(ini.Read("Nowhere", "Retries"), std::nullopt);

    ini.Write("Settings", "Retries", "4");
    ini.Write("Window", "Top", "20");
    // An overwritten key keeps its place but takes the caller's spelling and loses the spaces; a
    // new key goes at the end of its section, before the blank line that follows it; CRLF breaks
    // come out as LF.
    EXPECT_EQ(ini.Text(),
              "; window layout\n[Window]\nLeft=10\nTop=20\n\n[settings]\nRetries=4\n"
              "[Grid]\nWidths=1,2,3\n");
}

// A text read and written is written the same way when read again: stray
// carriage returns at the end of a line go with the line break.
TEST(IniFile, TextReadAndWrittenIsStable) {
    const char* texts[] = {
        "[G]\r\n\r\x14[Other]\r\r\nValue=\"a\\\"b\"!\n",
        "key=v\r\r\r\n[S]\r",
    };
    for (const char* text : texts) {
        // Printing the first parse's output again must give the same text, even when the input
        // held lone carriage returns and other odd bytes.
        const std::string once = TIniFile::Parse(text).Text();
        EXPECT_EQ(TIniFile::Parse(once).Text(), once) << text;
    }
    // Carriage returns piled before a line feed, or ending the text, vanish with the line break:
    // the input holds two lines, and the output is the same two lines each ending in LF.
    EXPECT_EQ(TIniFile::Parse("a=1\r\r\nb=2\r").Text(), "a=1\nb=2\n");
}

TEST(IniFile, SaveReplacesTheFileForItsOwnerOnly) {
    testing::TempFolder folder;
    const std::string file = folder.Write("Globals.dat", "[Other]\nx=1\n");
    // Starts readable by group and others, so the mode check below shows Save setting the mode
    // rather than keeping it.
    chmod(file.c_str(), 0644);
    TIniFile ini = TIniFile::Load(file);
    ini.Write("Settings", "Key", "#158");
    ini.Save(file);

    EXPECT_EQ(folder.Read("Globals.dat"), "[Other]\nx=1\n[Settings]\nKey=#158\n");
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // Only the permission bits are compared; 0600 is read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
}

TEST(IniFile, MissingFileIsEmptyAndUnwritableFolderRaises) {
    testing::TempFolder folder;
    EXPECT_EQ(TIniFile::Load(folder.Path("none.ini")).Text(), "");
    TIniFile ini;
    ini.Write("S", "k", "v");
    // The parent folders do not exist, so the file cannot be created and Save must throw rather
    // than fail quietly.
    EXPECT_THROW(ini.Save(folder.Path("no/such/folder.ini")), std::exception);
}

}  // namespace
}  // namespace quillon
