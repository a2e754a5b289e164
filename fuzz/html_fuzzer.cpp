// libFuzzer target for the HTML tokenizer, its iterator and its writer.
//
// The first input byte selects the data type (HTML, script or CSS, by its
// value modulo 3) and, with the last byte, seeds the choice of iterator
// filters and edits; the rest is the document.
// Each run checks that:
// - the document read and written back unchanged is byte for byte the input;
// - after edits on the parameters the iterator visits (new values, names and
//   quotes, deletions, insertions) and a walk over all tags and the strings
//   and urls inside attributes, the output read again (by the same parser,
//   reusing its records) is written back unchanged byte for byte.
// Anything else the sanitizers or an escaping exception report is a finding.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "html/FastHTMLParser.h"
#include "html/ParseIterator.h"

namespace {

using quillon::TDataType;
using quillon::TFastHTMLParser;
using quillon::TParamData;
using quillon::TParseIterator;
using quillon::TTagData;
using quillon::fuzz::Require;

// Texts that stress the writer: empty, quotes, spaces, tag and CSS syntax.
constexpr std::string_view kTexts[] = {
    "", "x", "new.html", "a b", "\"", "'", ">", "<", "/", "=", "url(a)", "\\", "a\"b'c", " \t\n",
};

// A small deterministic generator (splitmix64) so that a run can be repeated.
class Choices {
public:
    explicit Choices(std::uint64_t seed) : state_(seed) {}
    unsigned Next(unsigned bound) {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return static_cast<unsigned>((z ^ (z >> 31)) % bound);
    }
    std::string Text() { return std::string(kTexts[Next(std::size(kTexts))]); }

private:
    std::uint64_t state_;
};

// Filters for the editing walk, so that the iterator's matching is exercised
// as well as its plain walk.
void ChooseFilters(TParseIterator& iterator, Choices& choices) {
    static constexpr std::string_view kNames[] = {"href", "SRC", "onclick", "style",
                                                  "a",    "img", "script",  "p"};
    if (choices.Next(2) == 0) {
        iterator.FilterParams = true;
        iterator.AddParamName(kNames[choices.Next(std::size(kNames))]);
        iterator.AddParamName(kNames[choices.Next(std::size(kNames))]);
    }
    if (choices.Next(4) == 0) {
        iterator.FilterTags = true;
        iterator.AddTagName(kNames[choices.Next(std::size(kNames))]);
    }
    if (choices.Next(4) == 0) {
        iterator.FilterTagTypes = true;
        iterator.TagTypes = static_cast<std::uint8_t>(choices.Next(32));
    }
    iterator.SkipNew = choices.Next(2) == 0;
}

// One edit where the iterator stands, or none. Insertion applies to tags only,
// not to the strings and urls of ttScript and ttCSS records. With a tag filter
// the walk also stops on a matching tag without parameters, where only
// insertion applies.
void Edit(TParseIterator& iterator, Choices& choices) {
    const bool inside = iterator.SubParamIdx != -1;
    TTagData& tag = iterator.CurrentTag();
    const unsigned edit = choices.Next(8);
    if (edit == 4 && !inside && tag.TagType <= quillon::ttClosed) {
        // Before or after the current parameter; then past the new one, or
        // back onto the current one.
        const int index =
            std::min(iterator.ParamIdx + static_cast<int>(choices.Next(2)), tag.ParamCount());
        TParamData& inserted = tag.InsertParam(index);
        inserted.SetName(choices.Text());
        inserted.SetValue(choices.Text());
        iterator.Skip(1);
        return;
    }
    if (!inside && iterator.ParamIdx >= tag.ParamCount()) return;
    TParamData& param = iterator.CurrentParam();
    (void)param.GetValue();
    switch (edit) {
        case 0:
            param.SetValue(choices.Text());
            break;
        case 1:
            param.SetName(choices.Text());
            break;
        case 2:
            param.SetQuote("\0\"'"[choices.Next(3)]);
            break;
        case 3:
            param.Delete();
            break;
        default:
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto type = static_cast<TDataType>(data[0] % 3);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    TFastHTMLParser parser;
    parser.ReadHTMLString(text, type);
    Require(parser.WriteHTMLString() == text, "unchanged document not written back", text,
            parser.WriteHTMLString());

    Choices choices(data[0] / 3 * 256u + data[size - 1]);
    TParseIterator& iterator = parser.NewIterator();
    ChooseFilters(iterator, choices);
    for (bool found = iterator.FirstParam(); found; found = iterator.NextParam()) {
        Edit(iterator, choices);
    }

    // The tag walk and its text extraction over the edited records.
    TParseIterator& tags = parser.NewIterator();
    tags.SearchSubParams = true;
    for (bool found = tags.FirstTag(); found; found = tags.NextTag()) {
        if (tags.SubParamIdx == -1) {
            (void)tags.TextAfterTag();
            (void)tags.TextUpToClosingTag();
        } else {
            for (bool in = tags.FirstParamInTag(); in; in = tags.NextParamInTag()) {
                (void)tags.TextBeforeValue(8);
            }
        }
    }
    const std::string edited = parser.WriteHTMLString();

    // Read again by the same parser, whose records are reused, and through a
    // stream this time.
    std::istringstream stream(edited);
    parser.ReadHTMLStream(stream, type);
    Require(parser.WriteHTMLString() == edited, "edited document not written back", edited,
            parser.WriteHTMLString());
    return 0;
}
