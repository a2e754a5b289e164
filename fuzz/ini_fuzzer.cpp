// libFuzzer target for the INI reader and writer ("Globals.dat" and the other
// settings files).
//
// The input up to its first NUL byte is an INI text; the rest is a value.
// Each run checks that:
// - the text read and written, read and written again, is the same text;
// - the value written under a key reads back unchanged, also after the file
//   is written and read again, and writing it changes no other key's value
//   (a value cannot add a line, a key or a section).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "foundation/IniFile.h"

namespace {

using namespace quillon;
using quillon::fuzz::Require;

// Keys whose values the written value must leave alone.
constexpr std::string_view kSections[] = {"Fuzz", "Other", ""};
constexpr std::string_view kKeys[] = {"Key", "Next", "Value"};

// The values of the keys above but the written one.
std::string OtherValues(const TIniFile& ini) {
    std::string out;
    for (const std::string_view section : kSections)
        for (const std::string_view key : kKeys) {
            if (section == "Fuzz" && key == "Key") continue;
            const auto value = ini.Read(section, key);
            out += std::string(section) + "/" + std::string(key) + "=" +
                   (value ? "[" + *value + "]" : "none") + "\n";
        }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string_view text = input.substr(0, nul);
    const std::string value(nul == std::string_view::npos ? std::string_view()
                                                          : input.substr(nul + 1));

    const std::string once = TIniFile::Parse(text).Text();
    const std::string twice = TIniFile::Parse(once).Text();
    Require(twice == once, "an INI text read and written again changed", once, twice);

    TIniFile ini = TIniFile::Parse(text);
    const std::string before = OtherValues(ini);
    ini.Write("Fuzz", "Key", value);
    const auto read = ini.Read("Fuzz", "Key");
    Require(read && *read == value, "a written value does not read back", value,
            read.value_or("(none)"));

    const TIniFile reread = TIniFile::Parse(ini.Text());
    const auto readAgain = reread.Read("Fuzz", "Key");
    Require(readAgain && *readAgain == value, "a written value does not read back from the file",
            value, readAgain.value_or("(none)"));
    Require(OtherValues(reread) == before, "writing a value changed other keys", before,
            OtherValues(reread));
    return 0;
}
