/*
 * Tests the iterator that TFastHTMLParser::NewIterator hands out, which walks the parsed tags and
 * their parameters and keeps its place in the public TagIdx, ParamIdx and SubParamIdx fields.
 * FirstParam/NextParam walk every parameter across all tags, FirstParamInTag/NextParamInTag stay
 * inside the tag at TagIdx, and FirstTag/NextTag step over tags. Name filters built with
 * AddTagName and AddParamName take effect only while FilterTags or FilterParams is set, and
 * FilterTagTypes limits stops to the TagTypes bits. Tests set the index fields directly to move
 * the iterator before calling the in-tag walk or the text helpers.
 */
#include "html/ParseIterator.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "html/FastHTMLParser.h"

namespace quillon {
namespace {

using Stops = std::vector<std::pair<int, int>>;  // (TagIdx, ParamIdx)

// Records every (TagIdx, ParamIdx) stop of a full parameter walk, restarting from FirstParam, so
// filters set before the call decide the stops; the iterator is left wherever the walk ended.
Stops ParamWalk(TParseIterator& iterator) {
    Stops stops;
    for (bool found = iterator.FirstParam(); found; found = iterator.NextParam()) {
        stops.emplace_back(iterator.TagIdx, iterator.ParamIdx);
    }
    return stops;
}

// Same as ParamWalk for a tag walk, recording TagIdx at each stop.
std::vector<int> TagWalk(TParseIterator& iterator) {
    std::vector<int> stops;
    for (bool found = iterator.FirstTag(); found; found = iterator.NextTag()) {
        stops.push_back(iterator.TagIdx);
    }
    return stops;
}

TEST(ParseIterator, ParamWalksWithAndWithoutNameFilter) {
    TFastHTMLParser parser;
    parser.ReadHTMLString("<p name=a img=b>", dtHTML);
    TParseIterator& iterator = parser.NewIterator();
    EXPECT_EQ(ParamWalk(iterator), (Stops{{0, 0}, {0, 1}}));
    // The full walk moved the iterator past the end, and the in-tag walk works only on the tag at
    // TagIdx, so the test points it back at tag 0 first.
    iterator.TagIdx = 0;
    EXPECT_TRUE(iterator.FirstParamInTag());
    EXPECT_EQ(iterator.ParamIdx, 0);
    EXPECT_TRUE(iterator.NextParamInTag());
    EXPECT_EQ(iterator.ParamIdx, 1);
    EXPECT_FALSE(iterator.NextParamInTag());
    EXPECT_EQ(iterator.ParamIdx, 1);  // left on the last

    // With FilterParams set, only "img" (index 1) matches, so the walk has one stop.
    iterator.AddParamName("img");
    iterator.FilterParams = true;
    EXPECT_EQ(ParamWalk(iterator), (Stops{{0, 1}}));
    // After ClearParamNames the set holds only "test", which no parameter of "<p name=a img=b>"
    // carries, so the in-tag walk finds nothing.
    iterator.ClearParamNames();
    iterator.AddParamName("test");
    iterator.TagIdx = 0;
    EXPECT_FALSE(iterator.FirstParamInTag());
}

TEST(ParseIterator, ParamNamesMatchIgnoringCaseAcrossTags) {
    TFastHTMLParser parser;
    parser.ReadHTMLString("<p name=a IMG=b><br><img src=c img=d>", dtHTML);
    TParseIterator& iterator = parser.NewIterator();
    iterator.AddParamName("img");
    iterator.AddParamName("src");
    iterator.FilterParams = true;
    // "IMG" in tag 0 matches "img" ignoring case; tag 1 "<br>" has no parameters and is passed; in
    // tag 2 both "src" and "img" match.
    ASSERT_TRUE(iterator.FirstParam());
    EXPECT_EQ(std::make_pair(iterator.TagIdx, iterator.ParamIdx), std::make_pair(0, 1));
    // The in-tag walk stops at the end of tag 0, while NextParam below crosses to tag 2.
    EXPECT_FALSE(iterator.NextParamInTag());
    ASSERT_TRUE(iterator.NextParam());
    EXPECT_EQ(std::make_pair(iterator.TagIdx, iterator.ParamIdx), std::make_pair(2, 0));
    ASSERT_TRUE(iterator.NextParam());
    EXPECT_EQ(iterator.CurrentParam().GetValue(), "d");
    EXPECT_FALSE(iterator.NextParam());
}

TEST(ParseIterator, TagAndParamFiltersMustBothHold) {
    TFastHTMLParser parser;
    parser.ReadHTMLString("<form action=a><form method=b action=c><input action=d>", dtHTML);
    TParseIterator& iterator = parser.NewIterator();
    iterator.AddTagName("form");
    iterator.AddParamName("action");
    iterator.FilterTags = true;
    iterator.FilterParams = true;
    // Both filters must hold: tag 0 gives "a", tag 1 gives its second parameter "c" (method is
    // passed), and tag 2 "<input>" fails the tag filter despite its action.
    ASSERT_TRUE(iterator.FirstParam());
    EXPECT_EQ(iterator.CurrentParam().GetValue(), "a");
    ASSERT_TRUE(iterator.NextParam());
    EXPECT_EQ(iterator.CurrentParam().GetValue(), "c");
    EXPECT_FALSE(iterator.NextParam());
}

TEST(ParseIterator, TagFilterStopsOnTagsWithoutParams) {
    TFastHTMLParser parser;
    parser.ReadHTMLString("<b x=1><p><i y=2><p z=3>", dtHTML);
    TParseIterator& iterator = parser.NewIterator();
    iterator.AddTagName("p");
    iterator.FilterTags = true;
    // With only a tag filter, a matching tag that has no parameters still gives one stop at
    // ParamIdx 0: "<p>" at 1 and "<p z=3>" at 3, while "<b>" and "<i>" are passed.
    EXPECT_EQ(ParamWalk(iterator), (Stops{{1, 0}, {3, 0}}));
}

TEST(ParseIterator, DeletedAndInsertedParamsDoNotMatchANameFilter) {
    TFastHTMLParser parser;
    parser.ReadHTMLString("<a href=x><a href=y><a href=z>", dtHTML);
    // Tag 1 loses its only href, so it gives no stop; tag 2 gets a new parameter at index 0,
    // pushing its own href to index 1.
    parser.Tag(1).Param(0).Delete();
    TParamData& inserted = parser.Tag(2).InsertParam(0);
    inserted.SetName("href");
    TParseIterator& iterator = parser.NewIterator();
    iterator.AddParamName("href");
    iterator.FilterParams = true;
    // The inserted parameter named "href" is not matched, so tag 2 stops only at index 1.
    EXPECT_EQ(ParamWalk(iterator), (Stops{{0, 0}, {2, 1}}));
    // Clearing SkipNew does not help, since the name filter goes by the NameID found when reading.
    iterator.SkipNew = false;
    EXPECT_EQ(ParamWalk(iterator), (Stops{{0, 0}, {2, 1}}));  // its NameID as read is -1
}

TEST(ParseIterator, SkipPassesParamsInsertedBehindTheCurrentOne) {
    TFastHTMLParser parser;
    parser.ReadHTMLString("<a x=1 y=2><b z=3>", dtHTML);
    TParseIterator& iterator = parser.NewIterator();
    std::vector<std::string> visited;
    for (bool found = iterator.FirstParam(); found; found = iterator.NextParam()) {
        visited.push_back(iterator.CurrentParam().GetValue());
        // Each visit adds a parameter right after the current one; Skip(1) steps over it so the
        // walk moves on to the parameter that was read.
        TParamData& added = iterator.CurrentTag().InsertParam(iterator.ParamIdx + 1);
        added.SetName("was");
        added.SetValue("added");
        iterator.Skip(1);
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"1", "2", "3"}));
    // Each tag is written with the added parameter after each visited one.
    EXPECT_EQ(parser.WriteHTMLString(), "<a x=1  was=added y=2 was=added ><b z=3 was=added >");
}

TEST(ParseIterator, ParamWalkStepsIntoValuesOfParamsItStopsOn) {
    TFastHTMLParser parser;
    parser.ReadHTMLString("<a onclick='go(\"s\",\"t\")' href=b>", dtHTML);
    TParseIterator& iterator = parser.NewIterator();
    std::vector<std::string> visited;
    for (bool found = iterator.FirstParam(); found; found = iterator.NextParam()) {
        visited.push_back(iterator.CurrentParam().GetValue() + "@" +
                          std::to_string(iterator.SubParamIdx));
    }
    // The walk stops on the onclick attribute itself with SubParamIdx -1, then on each string
    // inside its value at sub indices 0 and 1, then on href at -1 again.
    EXPECT_EQ(visited, (std::vector<std::string>{"go(\"s\",\"t\")@-1", "s@0", "t@1", "b@-1"}));

    // The strings sit in a record of type ttScript, so a type filter of ttOpening alone leaves out
    // the stops inside and gives only the two attribute stops.
    iterator.FilterTagTypes = true;
    iterator.TagTypes = TagTypeBit(ttOpening);
    EXPECT_EQ(ParamWalk(iterator), (Stops{{0, 0}, {0, 1}}));

    // A parameter that does not match is not stepped into.
    iterator.FilterTagTypes = false;
    iterator.AddParamName("href");
    iterator.FilterParams = true;
    // The onclick attribute does not match "href", so the strings inside it are not visited
    // either.
    ASSERT_TRUE(iterator.FirstParam());
    EXPECT_EQ(iterator.SubParamIdx, -1);
    EXPECT_EQ(iterator.CurrentParam().GetValue(), "b");
    EXPECT_FALSE(iterator.NextParam());
}

TEST(ParseIterator, TagWalkFindsStringsInsideAttributes) {
    TFastHTMLParser parser;
    parser.ReadHTMLString("<tag onclick='text \"script\" end \"b\"'>", dtHTML);
    TParseIterator& iterator = parser.NewIterator();
    // With SearchSubParams and a ttScript type filter, FirstTag stops on tag 0 at the attribute
    // holding a string record (SubParamIdx 0), and CurrentTag then gives that record, so the
    // in-tag walk goes over the strings "script" and "b".
    iterator.SearchSubParams = true;
    iterator.FilterTagTypes = true;
    iterator.TagTypes = TagTypeBit(ttScript);
    ASSERT_TRUE(iterator.FirstTag());
    EXPECT_EQ(iterator.SubParamIdx, 0);
    EXPECT_EQ(iterator.CurrentTag().TagType, ttScript);
    ASSERT_TRUE(iterator.FirstParamInTag());
    EXPECT_EQ(iterator.CurrentParam().GetValue(), "script");
    ASSERT_TRUE(iterator.NextParamInTag());
    EXPECT_EQ(iterator.CurrentParam().GetValue(), "b");
    EXPECT_FALSE(iterator.NextParamInTag());
    EXPECT_FALSE(iterator.NextTag());
}

TEST(ParseIterator, TagWalkVisitsBodiesAndAttributesInOrder) {
    TFastHTMLParser parser;
    parser.ReadHTMLString(
        "<script>'1'</script><a onclick=\"'2'\" onload=\"'3'\"><b onclick=\"'gone'\">"
        "<i onclick=\"'4'\">",
        dtHTML);
    // Tags are 0 "<script>", 1 its string record, 2 "</script>", 3 "<a>", 4 "<b>", 5 "<i>";
    // deleting b's onclick keeps "gone" out of the walk.
    parser.Tag(4).Param(0).Delete();
    TParseIterator& iterator = parser.NewIterator();
    iterator.SearchSubParams = true;
    iterator.FilterTagTypes = true;
    iterator.TagTypes = TagTypeBit(ttScript);
    std::vector<std::string> strings;
    for (bool found = iterator.FirstTag(); found; found = iterator.NextTag()) {
        for (bool more = iterator.FirstParamInTag(); more; more = iterator.NextParamInTag()) {
            strings.push_back(iterator.CurrentParam().GetValue());
        }
    }
    // The body record comes first, then the strings of a's two attributes in attribute order, then
    // those of "<i>".
    EXPECT_EQ(strings, (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST(ParseIterator, TagWalksByNameAndType) {
    TFastHTMLParser parser;
    parser.ReadHTMLString("<html><p><table><tr><td></td></tr></table><p></html>", dtHTML);
    TParseIterator& iterator = parser.NewIterator();
    ASSERT_TRUE(iterator.FirstTag());
    EXPECT_EQ(iterator.TagIdx, 0);
    ASSERT_TRUE(iterator.NextTag());
    EXPECT_EQ(iterator.TagIdx, 1);
    iterator.AddTagName("P");
    iterator.FilterTags = true;
    // "P" matches "p" ignoring case; the tags are html, p, table, tr, td, /td, /tr, /table, p,
    // /html, so the two p tags sit at 1 and 8.
    EXPECT_EQ(TagWalk(iterator), (std::vector<int>{1, 8}));

    parser.ReadHTMLString("<p></p><table>", dtHTML);
    TParseIterator& types = parser.NewIterator();
    types.FilterTagTypes = true;
    types.TagTypes = TagTypeBit(ttOpening);
    // In "<p></p><table>" tags 0 and 2 are opening and tag 1 is closing.
    EXPECT_EQ(TagWalk(types), (std::vector<int>{0, 2}));
    types.TagTypes = TagTypeBit(ttClosing);
    EXPECT_EQ(TagWalk(types), std::vector<int>{1});
}

TEST(ParseIterator, FiltersSurviveReadsAndGrowWithTheTable) {
    TFastHTMLParser parser;
    TParseIterator& iterator = parser.NewIterator();
    // The tag filter is set before any text is read and must still hold after ReadHTMLString.
    iterator.AddTagName("quillon-iterator-tag");
    iterator.FilterTags = true;
    TParseIterator& freed = parser.NewIterator();
    parser.FreeIterator(freed);
    parser.ReadHTMLString("<a quillon-iterator-new=1><QUILLON-ITERATOR-TAG>", dtHTML);
    // Reading adds new identifiers to the shared table; TagSet and ParamSet of an iterator made
    // earlier are expected to be at least as large as that table.
    const auto count = static_cast<std::size_t>(ParseFactory().Identifiers().Count());
    EXPECT_GE(iterator.TagSet.size(), count);
    EXPECT_GE(iterator.ParamSet.size(), count);
    EXPECT_EQ(TagWalk(iterator), std::vector<int>{1});
}

TEST(ParseIterator, TextAroundTags) {
    TFastHTMLParser parser;
    parser.ReadHTMLString("<tag><tag>helo<tag>theend", dtHTML);
    TParseIterator& iterator = parser.NewIterator();
    iterator.AddTagName("tag");
    iterator.FilterTags = true;
    std::vector<std::string> texts;
    for (bool found = iterator.FirstTag(); found; found = iterator.NextTag()) {
        // TextAfterTag gives the text up to the next tag: nothing between the first two tags, then
        // "helo", then "theend" to the end.
        texts.push_back(iterator.TextAfterTag());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"", "helo", "theend"}));

    // TextUpToClosingTag joins the text, with tags left out, up to the first closing tag of the
    // same name or to the end of the text; script bodies count as text.
    const std::pair<const char*, const char*> upToClosing[] = {
        {"<td>a<b>b</td>end", "ab"},
        {"<td>a<td>b</td>c</td>", "ab"},  // nested tags of the same name are not counted
        {"<td>open <i>to the end", "open to the end"},
        {"<td>a<script>x='y'</script>b</td>", "ax='y'b"},
    };
    for (const auto& [text, expected] : upToClosing) {
        parser.ReadHTMLString(text, dtHTML);
        TParseIterator& walk = parser.NewIterator();
        ASSERT_TRUE(walk.FirstTag()) << text;
        EXPECT_EQ(walk.TextUpToClosingTag(), expected) << text;
    }
    parser.ReadHTMLString("<script>'s'</script>after", dtHTML);
    TParseIterator& walk = parser.NewIterator();
    ASSERT_TRUE(walk.FirstTag());
    // The text after "<script>" is its body up to "</script>".
    EXPECT_EQ(walk.TextAfterTag(), "'s'");
}

TEST(ParseIterator, TextBeforeValueAndPositionErrors) {
    TFastHTMLParser parser;
    parser.ReadHTMLString("<a href=\"x\" name=y>", dtHTML);
    TParseIterator& iterator = parser.NewIterator();
    ASSERT_TRUE(iterator.FirstParam());
    // TextBeforeValue(n) gives up to n characters ending just before the value: 6 gives "href=\"",
    // and 100 is cut at the start of the text, giving all 9 characters "<a href=\"".
    EXPECT_EQ(iterator.TextBeforeValue(6), "href=\"");
    EXPECT_EQ(iterator.TextBeforeValue(100), "<a href=\"");
    ASSERT_TRUE(iterator.NextParam());
    // For name=y the 3 characters before "y" are "me=".
    EXPECT_EQ(iterator.TextBeforeValue(3), "me=");
    EXPECT_FALSE(iterator.NextParam());
    // With TagIdx past the last tag, CurrentTag and CurrentParam throw std::out_of_range, while
    // TextBeforeValue gives "" and TagMatches gives false.
    iterator.TagIdx = 5;
    EXPECT_THROW(iterator.CurrentTag(), std::out_of_range);
    EXPECT_THROW(iterator.CurrentParam(), std::out_of_range);
    EXPECT_EQ(iterator.TextBeforeValue(3), "");
    EXPECT_FALSE(iterator.TagMatches());
}

}  // namespace
}  // namespace quillon
