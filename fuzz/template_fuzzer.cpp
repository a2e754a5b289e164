// libFuzzer target for the template engine of the program's own pages and the
// text and links of the report pages, which carry what pages and servers said.
//
// The input up to its first NUL byte is a template (one that names no other
// file), the rest the answers to its queries, one a line. Each run checks
// that:
// - a template renders or raises EMetaException, and a loop ends once its
//   query answers "F" (every query does after a few answers);
// - a variable's text put into an attribute value is taken as it is, never
//   read again for further "%name%" references;
// - an answer shown as report text holds no markup, and a report link made
//   from it is one "a" element with one attribute and nothing else.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "html/FastHTMLParser.h"
#include "html/MetaHTML.h"
#include "postprocess/ReportHtml.h"

namespace {

using namespace quillon;
using quillon::fuzz::Require;

constexpr int kAnswersPerRun = 40;

bool MentionsFile(std::string_view text) {
    constexpr std::string_view word = "insertfile";
    for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
        std::size_t k = 0;
        while (k < word.size() && (text[at + k] | 0x20) == word[k]) ++k;
        if (k == word.size()) return true;
    }
    return false;
}

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

void CheckReportText(const std::string& answer) {
    const std::string text = HtmlText(answer);
    Require(text.find_first_of("<>\"") == std::string::npos, "report text holds markup", answer,
            text);

    const std::string link = AddressLink(answer);
    TFastHTMLParser parser;
    parser.ReadHTMLString(link, dtHTML);
    bool oneElement = parser.TagCount() == 2;
    for (int t = 0; oneElement && t < 2; ++t) {
        const TTagData& tag = parser.Tag(t);
        oneElement = tag.TagType == (t == 0 ? ttOpening : ttClosing) &&
                     parser.Slice(tag.NameOffset(), tag.NameLength()) == "a" &&
                     tag.ParamCount() == (t == 0 ? 1 : 0);
    }
    Require(oneElement, "a report link is more than one element", answer, link);

    const std::string href = LocalHref(answer);
    for (const char c : href)
        Require(static_cast<unsigned char>(c) > ' ' && std::string_view("\"#?<>").find(c) ==
                                                           std::string_view::npos,
                "a local reference holds a byte that ends or changes it", answer, href);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string_view source = input.substr(0, nul);
    const std::vector<std::string> answers =
        Lines(nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1));

    if (!MentionsFile(source)) {
        TMetaHTML meta;
        std::size_t asked = 0;
        meta.OnQuery = [&](TMetaHTML&, TTag& tag, std::string& answer) {
            ++asked;
            if (tag.Value("command") == "Echo")
                answer = tag.Value("value");
            else
                answer = asked <= kAnswersPerRun && asked <= answers.size() ? answers[asked - 1]
                                                                            : "F";
        };
        meta.LoadFromString(source);
        std::ostringstream out;
        try {
            meta.Render(out);
        } catch (const EMetaException&) {
        }
    }

    for (const std::string& answer : answers) {
        TMetaHTML meta;
        meta.OnQuery = [](TMetaHTML&, TTag& tag, std::string& reply) { reply = tag.Value("value"); };
        meta.Variable("v").SetAsString(answer);
        meta.LoadFromString("<?insertquery command=Echo value=\"%v%\">");
        std::ostringstream out;
        meta.Render(out);
        Require(out.str() == answer, "a variable's text was read for references", answer,
                out.str());
        CheckReportText(answer);
    }
    return 0;
}
