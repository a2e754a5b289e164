// Reads every page, script and style sheet of a real documentation tree and
// writes it back. Untouched, the output equals the input byte for byte; with
// every href and src value replaced, it differs only inside those attributes.

#include "html/FastHTMLParser.h"
#include "html/ParseIterator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon {
namespace {

struct CorpusFile {
    std::string path;
    TDataType type;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text(std::filesystem::file_size(path), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
}

// Where two texts first differ, with a little of both around it.
std::string Difference(std::string_view expected, std::string_view actual) {
    const auto [e, a] =
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    const size_t at = static_cast<size_t>(e - expected.begin());
    const size_t from = at < 40 ? 0 : at - 40;
    return "first difference at byte " + std::to_string(at) + " of " +
           std::to_string(expected.size()) + "/" + std::to_string(actual.size()) +
           "\n  expected: ..." + std::string(expected.substr(from, 100)) + "\n  actual:   ..." +
           std::string(actual.substr(from, 100));
}

// The position of a link parameter: tag index and parameter index.
using ParamPlace = std::pair<int, int>;

bool IsLink(const TParamData& param) {
    return param.NameEquals("href") || param.NameEquals("src");
}

// Every href and src parameter of the document's tags, in list order.
std::vector<ParamPlace> LinkPlaces(const TFastHTMLParser& parser) {
    std::vector<ParamPlace> places;
    for (int t = 0; t < parser.TagCount(); ++t) {
        const TTagData& tag = parser.Tag(t);
        for (int p = 0; p < tag.ParamCount(); ++p) {
            if (IsLink(tag.Param(p))) places.emplace_back(t, p);
        }
    }
    return places;
}

// The text with the given parameters cut out: the runs of bytes before,
// between and after them. Positions are the tokenizer's 1-based ones.
std::vector<std::string_view> TextAround(std::string_view text, const TFastHTMLParser& parser,
                                         const std::vector<ParamPlace>& places) {
    std::vector<std::string_view> runs;
    size_t done = 0;
    for (const auto& [t, p] : places) {
        const TParamData& param = parser.Tag(t).Param(p);
        const size_t start = static_cast<size_t>(param.Offset - 1);
        runs.push_back(text.substr(done, start - done));
        done = start + static_cast<size_t>(param.Length);
    }
    runs.push_back(text.substr(done));
    return runs;
}

// Both parses have the same records, types, names and parameter counts.
::testing::AssertionResult SameStructure(const TFastHTMLParser& before,
                                         const TFastHTMLParser& after) {
    if (before.TagCount() != after.TagCount()) {
        return ::testing::AssertionFailure()
               << "record count " << before.TagCount() << " became " << after.TagCount();
    }
    for (int t = 0; t < before.TagCount(); ++t) {
        const TTagData& old = before.Tag(t);
        const TTagData& now = after.Tag(t);
        if (old.TagType != now.TagType || old.NameID != now.NameID ||
            old.ParamCount() != now.ParamCount()) {
            return ::testing::AssertionFailure()
                   << "record " << t << " was " << TagTypeName(old.TagType) << " " << old.NameID
                   << " with " << old.ParamCount() << " parameters, became "
                   << TagTypeName(now.TagType) << " " << now.NameID << " with " << now.ParamCount();
        }
        for (int p = 0; p < old.ParamCount(); ++p) {
            if (old.Param(p).NameID != now.Param(p).NameID) {
                return ::testing::AssertionFailure()
                       << "record " << t << ", parameter " << p << " has another name";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

class CorpusRoundTripTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::is_directory(QUILLON_HTML_CORPUS))
            << "The HTML corpus " QUILLON_HTML_CORPUS
               " is missing: install the Debian package " QUILLON_HTML_CORPUS_PACKAGE
               " (scripts/install-deps.sh does).";
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(QUILLON_HTML_CORPUS)) {
            if (!entry.is_regular_file()) continue;  // follows symbolic links
            const std::string extension = entry.path().extension().string();
            if (extension == ".html") {
                files_.push_back({entry.path().string(), dtHTML});
            } else if (extension == ".js") {
                files_.push_back({entry.path().string(), dtScript});
            } else if (extension == ".css") {
                files_.push_back({entry.path().string(), dtCSS});
            }
        }
        std::sort(files_.begin(), files_.end(),
                  [](const CorpusFile& a, const CorpusFile& b) { return a.path < b.path; });
        for (const TDataType type : {dtHTML, dtScript, dtCSS}) {
            ASSERT_TRUE(std::any_of(files_.begin(), files_.end(),
                                    [type](const CorpusFile& file) { return file.type == type; }))
                << "no file of data type " << int{type} << " under " QUILLON_HTML_CORPUS;
        }
    }

    std::vector<CorpusFile> files_;
};

TEST_F(CorpusRoundTripTest, UnchangedFilesAreWrittenBackByteForByte) {
    for (const CorpusFile& file : files_) {
        const std::string text = ReadFile(file.path);
        TFastHTMLParser parser;
        parser.ReadHTMLString(text, file.type);
        const std::string written = parser.WriteHTMLString();
        EXPECT_TRUE(written == text) << file.path << ": " << Difference(text, written);
    }
}

// The link rewriter's use: an iterator filtered on href and src visits every
// link, each gets a new value, and the output is read again. The records must
// stay the same, the links carry their new values, and all text outside the
// changed attributes is unchanged.
TEST_F(CorpusRoundTripTest, ChangedLinksAlterOnlyTheirAttributes) {
    size_t changed = 0;
    for (const CorpusFile& file : files_) {
        if (file.type != dtHTML) continue;
        SCOPED_TRACE(file.path);
        const std::string text = ReadFile(file.path);
        TFastHTMLParser parser;
        parser.ReadHTMLString(text, dtHTML);
        const std::vector<ParamPlace> links = LinkPlaces(parser);

        TParseIterator& iterator = parser.NewIterator();
        iterator.FilterParams = true;
        iterator.AddParamName("href");
        iterator.AddParamName("SRC");  // names match ignoring case
        std::vector<const TParamData*> visited;
        std::vector<std::string> values;
        for (bool found = iterator.FirstParam(); found; found = iterator.NextParam()) {
            TParamData& param = iterator.CurrentParam();
            visited.push_back(&param);
            values.push_back("../changed/link" + std::to_string(values.size()) + ".html");
            param.SetValue(values.back());
        }
        std::vector<const TParamData*> expected;
        for (const auto& [t, p] : links) expected.push_back(&parser.Tag(t).Param(p));
        if (visited != expected) {
            ADD_FAILURE() << "the iterator visited " << visited.size()
                          << " parameters instead of the page's " << expected.size() << " links";
            continue;
        }
        changed += links.size();

        const std::string written = parser.WriteHTMLString();
        TFastHTMLParser reread;
        reread.ReadHTMLString(written, dtHTML);
        const ::testing::AssertionResult same = SameStructure(parser, reread);
        EXPECT_TRUE(same);
        if (!same) continue;
        for (size_t i = 0; i < links.size(); ++i) {
            EXPECT_EQ(reread.Tag(links[i].first).Param(links[i].second).GetValue(), values[i]);
        }
        const std::vector<std::string_view> before = TextAround(text, parser, links);
        const std::vector<std::string_view> after = TextAround(written, reread, links);
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_TRUE(before[i] == after[i])
                << "text before link " << i << ": " << Difference(before[i], after[i]);
        }
    }
    EXPECT_GT(changed, 0U) << "no href or src found in the corpus";
}

}  // namespace
}  // namespace quillon
