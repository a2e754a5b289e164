// libFuzzer target for the reader of the program's tag data files (the sites
// file, "NewData.dat", file lists and filter rules are written in this form).
//
// Each run checks that the tags read from the input, written back with
// TTag::AsText and read again, are the same tags (name, and each attribute's
// name, value, quote and whether it had a value), so a file the program writes
// from what it read reads back the same.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "foundation/BkParseHTML.h"

namespace {

using namespace quillon;
using quillon::fuzz::Require;

// One line per tag and attribute, so that two readings compare as texts.
std::string Describe(const TTag& tag) {
    std::string out = "tag " + tag.Name() + "\n";
    for (const TAttr& attr : tag.Attrs()) {
        out += "  " + attr.name + (attr.hasValue ? "=" : "") + "[" +
               (attr.quote ? std::string(1, attr.quote) : std::string()) + "]" +
               attr.value.AsString() + "\n";
    }
    return out;
}

// The tags of text: their descriptions and their written form.
void ReadTags(std::string_view text, std::string& described, std::string& written) {
    TParseHTML reader;
    reader.OnTagDone = [&](TParseHTML&, TTag& tag) {
        described += Describe(tag);
        written += tag.AsText();
        written += "\r\n";
    };
    reader.ReadString(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string described, written;
    ReadTags(text, described, written);
    std::string describedAgain, writtenAgain;
    ReadTags(written, describedAgain, writtenAgain);
    Require(describedAgain == described, "tags written and read again differ", described,
            describedAgain);
    Require(writtenAgain == written, "tags written a second time differ", written, writtenAgain);
    return 0;
}
