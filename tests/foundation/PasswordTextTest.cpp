/*
 * Checks the password text form: each byte becomes "#" and a decimal number (0xff gives "#0", 0x00
 * gives "#255"), all 256 byte values survive encoding and decoding, and decoding skips empty runs
 * but throws EConvertError on any other text.
 */
#include "foundation/PasswordText.h"

#include <gtest/gtest.h>

#include "foundation/Exceptions.h"

namespace quillon {
namespace {

TEST(PasswordText, EncodesEachByteInverted) {
    EXPECT_EQ(EncodePasswordText(""), "");
    EXPECT_EQ(EncodePasswordText("a"), "#158");
    EXPECT_EQ(EncodePasswordText(std::string("\xff\x00", 2)), "#0#255");
}

TEST(PasswordText, EveryByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(DecodePasswordText(EncodePasswordText(all)), all);
}

TEST(PasswordText, DecodingSkipsEmptyRunsAndRejectsOtherText) {
    EXPECT_EQ(DecodePasswordText("##158#"), "a");
    for (const char* bad : {"#15x", "158 ", "#256", "#99999999999"})
        EXPECT_THROW(DecodePasswordText(bad), EConvertError) << bad;
}

}  // namespace
}  // namespace quillon
