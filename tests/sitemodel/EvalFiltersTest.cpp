/*
 * Tests for the filter lists that decide whether an address is fetched. They cover how one item
 * matches each field and match kind, how a simple list combines its items in list order, and how
 * an advanced expression compiles into a postfix program and is evaluated. They also cover the
 * compile errors, bounds and trace output, and how items are written to and read back from
 * FilterItem tag lines. Simple lists are evaluated as built, while advanced lists must go through
 * ItemsComplete before Program() or Evaluate reflect the expression.
 */
#include "sitemodel/EvalFilters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/BkParseHTML.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

// Builds one item with all four fields set, so each case states exactly what it tests instead of
// relying on defaults.
TFilterItem Item(TFilterKind kind, TFilterField field, TFilterMatch match, std::string value) {
    TFilterItem item;
    item.Kind = kind;
    item.Field = field;
    item.Match = match;
    item.Value = std::move(value);
    return item;
}

// Fills the list through the mutable Items() reference without calling ItemsComplete, which the
// simple-mode tests show is not needed for non-advanced evaluation.
TFilterList List(std::vector<TFilterItem> items) {
    TFilterList list;
    list.Items() = std::move(items);
    return list;
}

// Turns the outcome of ItemsComplete into text so a case table can compare failures and successes
// alike; "no error" marks success. Exceptions other than EExpressionError are not caught and fail
// the test.
std::string ErrorOf(TFilterList& list) {
    try {
        list.ItemsComplete();
    } catch (const EExpressionError& e) {
        return e.what();
    }
    return "no error";
}

// Renders a compiled program as space-separated op names, with the item number joined straight
// onto Push, e.g. "Push1 Push2 And". The array is indexed by the op value, so its order has to
// follow the op enumeration.
std::string ProgramText(const TEvalList& program) {
    static const char* const names[] = {"Push", "Not", "And", "Xor", "Or"};
    std::string text;
    for (const TEvalItem& instruction : program) {
        // A separator goes only between entries, so an empty program gives "".
        if (!text.empty()) text += ' ';
        text += names[instruction.Op];
        if (instruction.Op == eoPush) text += std::to_string(instruction.Item);
    }
    return text;
}

// ---- matching one item ----

TEST(FilterMatch, EachFieldAndMatchKind) {
    // Cases show the text rules: File is the name without its extension and ignores case ("Index"
    // equals INDEX.html); Larger and Smaller never match a text field; a folder address has an
    // empty extension; EntirePath drops the query and a trailing "." in the value stands for no
    // extension. For Size the value is trimmed, may carry "+", and counts as 0 when not a number.
    // Contains and NotContains both come out true on Size.
    const struct {
        TFilterField field;
        TFilterMatch match;
        std::string value;
        std::string address;
        std::string type;
        std::int64_t sizeKB;
        // Expected result of Evaluate for a list holding only this item as an Include.
        bool matches;
    } cases[] = {
        {fldFile, fmEqual, "Index", "http://h.com/a/INDEX.html", "", 0, true},
        {fldFile, fmEqual, "index.html", "http://h.com/a/index.html", "", 0, false},
        {fldFile, fmNotEqual, "index", "http://h.com/a/main.html", "", 0, true},
        {fldFile, fmContains, "DEX", "http://h.com/a/index.html", "", 0, true},
        {fldFile, fmNotContains, "dex", "http://h.com/a/index.html", "", 0, false},
        {fldFile, fmLarger, "a", "http://h.com/a/index.html", "", 0, false},
        {fldFile, fmSmaller, "z", "http://h.com/a/index.html", "", 0, false},
        {fldExtension, fmEqual, "JPG", "http://h.com/a.b.jpg", "image/jpeg", 0, true},
        {fldExtension, fmEqual, "", "http://h.com/dir/", "image/jpeg", 0, true},
        {fldExtension, fmContains, "p", "http://h.com/a.jpg?x.png", "image/jpeg", 0, true},
        {fldExtension, fmNotEqual, "jpg", "http://h.com/a.jpg", "image/jpeg", 0, false},
        {fldPath, fmEqual, "/a/b/", "http://h.com/A/b/x.gif", "", 0, true},
        {fldPath, fmContains, "/thumbs/", "http://h.com/pics/thumbs/x.gif", "", 0, true},
        {fldPath, fmContains, "/thumbs/", "http://h.com/pics/thumbsup/x.gif", "", 0, false},
        {fldServer, fmEqual, "www.h.com", "http://WWW.H.com/x.gif", "", 0, true},
        {fldServer, fmContains, "h.com", "http://h.org/h.com/x.gif", "", 0, false},
        {fldQuery, fmContains, "id=4", "http://h.com/x.php?ID=42", "", 0, true},
        {fldQuery, fmEqual, "", "http://h.com/x.php", "", 0, true},
        {fldMimeType, fmContains, "image/", "http://h.com/x", "IMAGE/png", 0, true},
        {fldMimeType, fmEqual, "text/html", "http://h.com/x", "text/html; charset=utf-8", 0, false},
        {fldEntirePath, fmEqual, "http://h.com/a/b.gif", "http://h.com/a/b.gif?q=1", "", 0, true},
        {fldEntirePath, fmEqual, "http://h.com/a/b.", "http://h.com/a/b", "", 0, true},
        {fldEntirePath, fmEqual, "http://h.com/a/", "http://h.com/a/", "", 0, true},
        {fldEntireFileName, fmEqual, "readme.", "http://h.com/readme", "", 0, true},
        {fldEntireFileName, fmEqual, "b.tar.gz", "http://h.com/a/B.tar.GZ", "", 0, true},
        // Folders are matched one by one, never across a "/".
        {fldFolder, fmEqual, "images", "http://h.com/site/Images/a.jpg", "", 0, true},
        {fldFolder, fmEqual, "images", "http://h.com/site/myimages/a.jpg", "", 0, false},
        {fldFolder, fmContains, "image", "http://h.com/site/myimages/a.jpg", "", 0, true},
        // A folder keeps its case: equality ignores it, while the lower-cased
        // value is looked for in the folder as it is spelt.
        {fldFolder, fmEqual, "IMAGES", "http://h.com/site/images/a.jpg", "", 0, true},
        {fldFolder, fmContains, "IMAGE", "http://h.com/site/myimages/a.jpg", "", 0, true},
        {fldFolder, fmContains, "image", "http://h.com/site/IMAGES/a.jpg", "", 0, false},
        {fldFolder, fmContains, "Image", "http://h.com/site/MyImages/a.jpg", "", 0, false},
        {fldFolder, fmNotContains, "image", "http://h.com/site/IMAGES/a.jpg", "", 0, true},
        {fldPath, fmContains, "image", "http://h.com/site/IMAGES/a.jpg", "", 0, true},
        {fldFolder, fmContains, "e/i", "http://h.com/site/images/a.jpg", "", 0, false},
        {fldFolder, fmNotEqual, "images", "http://h.com/images/a.jpg", "", 0, false},
        {fldFolder, fmNotContains, "x", "http://h.com/a.jpg", "", 0, true},
        {fldFolder, fmContains, "", "http://h.com/a.jpg", "", 0, false},
        {fldSize, fmEqual, "100", "http://h.com/a", "", 100, true},
        {fldSize, fmNotEqual, "100", "http://h.com/a", "", 100, false},
        {fldSize, fmLarger, " 100 ", "http://h.com/a", "", 101, true},
        {fldSize, fmSmaller, "+100", "http://h.com/a", "", 99, true},
        {fldSize, fmLarger, "lots", "http://h.com/a", "", 1, true},  // not a number: 0
        {fldSize, fmContains, "5", "http://h.com/a", "", 0, true},
        {fldSize, fmNotContains, "5", "http://h.com/a", "", 0, true},
    };
    // An Include as the first item starts from its own match result, so with one item the list
    // accepts exactly when the item matches.
    for (const auto& c : cases) {
        const TFilterList list = List({Item(fkInclude, c.field, c.match, c.value)});
        EXPECT_EQ(list.Evaluate(c.address, c.type, c.sizeKB), c.matches)
            << FilterFieldWord(c.field) << ' ' << FilterMatchWord(c.match) << " '" << c.value
            << "' on " << c.address;
    }
}

TEST(FilterMatch, ExtensionRulesLeavePagesAndUnknownTypesAlone) {
    // The address's extension is always "htm" here; only the Kind and the reported type change.
    const struct {
        TFilterKind kind;
        std::string type;
        bool accepted;
    } cases[] = {
        {fkExclude, "text/html", true},
        {fkExclude, "", true},
        {fkExclude, "text/html; charset=utf-8", true},
        {fkExclude, "Text/HTML", true},
        {fkExclude, "text/plain", false},
        {fkExclude, "application/xhtml+xml", false},
        {fkInclude, "text/html", true},
        {fkInclude, "", true},
        {fkInclude, "image/png", false},
        {fkRequired, "", true},
        {fkRequired, "image/png", false},
    };
    for (const auto& c : cases) {
        // The extension of the address is "htm", so only the Exclude item matches.
        const TFilterItem item =
            Item(c.kind, fldExtension, c.kind == fkExclude ? fmEqual : fmNotEqual, "HTM");
        const TFilterList list = List({item});
        // For an empty type, or text/html in any case and with or without parameters, the file is
        // accepted whatever the item's kind, so pages are never refused by extension. Any other
        // type, xhtml included, lets the item decide.
        EXPECT_EQ(list.Evaluate("http://h.com/page.htm", c.type, 0), c.accepted)
            << FilterKindWord(c.kind) << " with type '" << c.type << "'";
    }
}

// ---- combining the items in list order ----

TEST(FilterSimple, CombinesInListOrder) {
    // Include then Exclude: a .jpg is accepted unless a later Exclude catches its path, and a .png
    // is refused because the first Include did not match.
    const std::vector<TFilterItem> jpgNotThumbs = {
        Item(fkInclude, fldExtension, fmEqual, "jpg"),
        Item(fkExclude, fldPath, fmContains, "/thumbs/"),
    };
    // Each Required item must match, so failing either the server or the extension refuses the
    // file.
    const std::vector<TFilterItem> requiredChain = {
        Item(fkRequired, fldServer, fmEqual, "h.com"),
        Item(fkRequired, fldExtension, fmEqual, "gif"),
    };
    // Exclude first, so an unmatched file starts accepted; the later Include re-admits keep.gif
    // after the Exclude refused it.
    const std::vector<TFilterItem> lateInclude = {
        Item(fkExclude, fldExtension, fmEqual, "gif"),
        Item(fkInclude, fldFile, fmEqual, "keep"),
    };
    const struct {
        const std::vector<TFilterItem>* items;
        std::string address;
        std::string type;
        std::int64_t sizeKB;
        bool accepted;
    } cases[] = {
        {&jpgNotThumbs, "http://h.com/pics/a.jpg", "image/jpeg", 0, true},
        {&jpgNotThumbs, "http://h.com/pics/thumbs/a.jpg", "image/jpeg", 0, false},
        {&jpgNotThumbs, "http://h.com/pics/a.png", "image/png", 0, false},
        {&requiredChain, "http://h.com/a.gif", "image/gif", 0, true},
        {&requiredChain, "http://other.com/a.gif", "image/gif", 0, false},
        {&requiredChain, "http://h.com/a.png", "image/png", 0, false},
        {&lateInclude, "http://h.com/a.png", "image/png", 0, true},
        {&lateInclude, "http://h.com/a.gif", "image/gif", 0, false},
        {&lateInclude, "http://h.com/keep.gif", "image/gif", 0, true},
    };
    // Each case builds a fresh list from a copy of the named item vector.
    for (const auto& c : cases) {
        const TFilterList list = List(*c.items);
        EXPECT_EQ(list.Evaluate(c.address, c.type, c.sizeKB), c.accepted) << c.address;
    }
}

// A size of 0 is what is passed when no length was sent, and 0 is not larger than 100, so it
// passes. Larger is strict: 100 passes, while 150 is excluded.
TEST(FilterSimple, FirstExcludeStartsFromTheNegationOfItsMatch) {
    const TFilterList list = List({Item(fkExclude, fldSize, fmLarger, "100")});
    EXPECT_TRUE(list.Evaluate("http://h.com/a.zip", "application/zip", 0));  // no length sent
    EXPECT_TRUE(list.Evaluate("http://h.com/a.zip", "application/zip", 100));
    EXPECT_FALSE(list.Evaluate("http://h.com/a.zip", "application/zip", 150));
}

TEST(FilterSimple, AnEmptyListAcceptsEverythingWhateverTheExpression) {
    TFilterList list;
    list.AdvancedFiltering = true;
    list.AdvancedExpression = "1 and 2";
    EXPECT_THROW(list.ItemsComplete(), EExpressionError);  // no item 1 to name
    // With no items, Evaluate accepts even though advanced mode is on and the compile just failed.
    EXPECT_TRUE(list.Evaluate("http://h.com/a.gif", "", 0));
    list.AdvancedFiltering = false;
    EXPECT_TRUE(list.Evaluate("", "", 0));
}

// Extension and EntirePath can be judged from the address alone, so this list does not ask for
// headers.
TEST(FilterList, NeedsHeadersWhenAnItemLooksAtTypeOrSize) {
    TFilterList list = List({Item(fkInclude, fldExtension, fmEqual, "gif"),
                             Item(fkExclude, fldEntirePath, fmContains, "x")});
    EXPECT_FALSE(list.NeedsHeaders());
    list.Items().push_back(Item(fkInclude, fldMimeType, fmContains, "image"));
    EXPECT_TRUE(list.NeedsHeaders());
    // The answer changes after the Field is edited through the reference, so NeedsHeaders looks at
    // the items on each call rather than caching.
    list.Items().back().Field = fldSize;
    EXPECT_TRUE(list.NeedsHeaders());
}

// ---- advanced expressions ----

// Nine items; item n matches when the query holds "r<n>", so an address sets
// every item's result independently.
TFilterList AdvancedList(std::string expression, int items = 9) {
    TFilterList list;
    // Items are numbered from 1, as in expressions. With at most nine, no item's token "rN" is
    // part of another's.
    for (int n = 1; n <= items; ++n)
        list.Items().push_back(Item(fkInclude, fldQuery, fmContains, "r" + std::to_string(n)));
    list.AdvancedFiltering = true;
    list.AdvancedExpression = std::move(expression);
    return list;
}

std::string AddressWith(const std::vector<int>& trueItems) {
    std::string address = "http://h.com/a.gif?";
    for (int n : trueItems) address += "r" + std::to_string(n);
    return address;
}

// The program is postfix and operators apply strictly left to right, with brackets the only
// grouping. Keywords ignore case and need no spaces around digits or brackets.
TEST(FilterAdvanced, EvaluatesTheCompiledExpression) {
    const struct {
        std::string expression;
        std::vector<int> trueItems;
        bool accepted;
        std::string program;
    } cases[] = {
        {"1 or (2 and 3)", {2}, false, "Push1 Push2 Push3 And Or"},
        {"1 or (2 and 3)", {2, 3}, true, "Push1 Push2 Push3 And Or"},
        {"not 1 xor 2", {}, true, "Push1 Not Push2 Xor"},
        {"not 1 xor 2", {1}, false, "Push1 Not Push2 Xor"},
        // No precedence: (1 or 2) and 3.
        {"1 or 2 and 3", {1}, false, "Push1 Push2 Or Push3 And"},
        {"1 OR 2 AnD 3", {1, 3}, true, "Push1 Push2 Or Push3 And"},
        {"1 xor 2", {1, 2}, false, "Push1 Push2 Xor"},
        {"not(not 9)", {9}, true, "Push9 Not Not"},
        {"((1))\tand\n2", {1, 2}, true, "Push1 Push2 And"},
        {"1and2", {1, 2}, true, "Push1 Push2 And"},
        {"nOt1", {}, true, "Push1 Not"},
        {"4 and (5 or not 6) and 7", {4, 7}, true, "Push4 Push5 Push6 Not Or And Push7 And"},
        // An empty expression leaves nothing on the stack: every file is refused.
        {"", {1, 2, 3}, false, ""},
    };
    // ItemsComplete compiles the expression; only after it do Program() and Evaluate use the new
    // program.
    for (const auto& c : cases) {
        TFilterList list = AdvancedList(c.expression);
        ASSERT_NO_THROW(list.ItemsComplete()) << c.expression;
        EXPECT_EQ(ProgramText(list.Program()), c.program) << c.expression;
        EXPECT_EQ(list.Evaluate(AddressWith(c.trueItems), "", 0), c.accepted) << c.expression;
    }
}

TEST(FilterAdvanced, OffMeansTheExpressionIsNeitherCompiledNorUsed) {
    // The expression is incomplete and would fail to compile if advanced mode were on.
    TFilterList list = AdvancedList("1 and");
    list.AdvancedFiltering = false;
    EXPECT_NO_THROW(list.ItemsComplete());
    EXPECT_TRUE(list.Program().empty());
    EXPECT_TRUE(list.Evaluate(AddressWith({1}), "", 0));  // simple: item 1 includes
}

// Each case pairs an expression and an item count with the exact message ItemsComplete throws.
TEST(FilterAdvanced, ErrorMessages) {
    const struct {
        std::string expression;
        int items;
        std::string message;
    } cases[] = {
        {"1 2", 3, "Unknown operator: \"\""},
        {"1 nand 2", 3, "Unknown operator: \"nand\""},
        {"1 (2)", 3, "Unknown operator: \"\""},
        {"(1 or 2", 3, "Brackets do not match"},
        {"((1) or 2", 3, "Brackets do not match"},
        {"1) or 2", 3, "Brackets do not match"},
        {"0", 3, "Undeclared filter: \"0\""},
        {"1 or 4", 3, "Undeclared filter: \"4\""},
        {"1", 0, "Undeclared filter: \"1\""},
        {"99999999999", 3, "Error converting expression: \"99999999999\""},
        {"1 or", 3, "Syntax error in expression"},
        {"not", 3, "Syntax error in expression"},
        {"   ", 3, "Syntax error in expression"},
        {"(", 3, "Syntax error in expression"},
        {"item", 3, "Syntax error in expression"},
        {"1 and bogus", 3, "Syntax error in expression"},
        {"not bogus", 3, "Syntax error in expression"},
        {"1 and #x y", 3, "Unknown item in expression \"#x\""},
        {"1 or -2", 3, "Unknown item in expression \"-2\""},
        {"()", 3, "Unknown item in expression \")\""},
    };
    // A value where an operator is expected reports an empty operator name, as in "1 2". Item
    // numbers start at 1, so "0" is undeclared. A digit run that does not convert reports a
    // conversion error rather than an undeclared filter.
    for (const auto& c : cases) {
        TFilterList list = AdvancedList(c.expression, c.items);
        EXPECT_EQ(ErrorOf(list), c.message) << c.expression;
    }
}

TEST(FilterAdvanced, NestingAndLengthAreBounded) {
    // Bounds are tested on both sides: one step past each fails, and exactly at it compiles.
    const int limit = TFilterList::kMaxNesting;
    const std::string maxLength(TFilterList::kMaxExpressionLength, ' ');
    const struct {
        std::string expression;
        std::string message;
    } cases[] = {
        {std::string(100000, '('), "Expression is too long"},
        {maxLength + "1", "Expression is too long"},
        {std::string(limit + 1, '(') + "1" + std::string(limit + 1, ')'),
         "Expression is nested too deeply"},
        {std::string(5000, '('), "Expression is nested too deeply"},
        {[] {
             // Each "not" counts as one more level, so 2000 of them in a row exceed the nesting
             // bound without any bracket.
             std::string nots;
             for (int i = 0; i < 2000; ++i) nots += "not ";
             return nots + "1";
         }(),
         "Expression is nested too deeply"},
        {std::string(limit, '(') + "1" + std::string(limit, ')'), "no error"},
        {maxLength.substr(1) + "1", "no error"},
    };
    for (const auto& c : cases) {
        TFilterList list = AdvancedList(c.expression);
        EXPECT_EQ(ErrorOf(list), c.message) << c.expression.substr(0, 40);
    }

    // A long flat expression is fine up to the length bound.
    std::string chain = "1";
    while (chain.size() + 5 <= TFilterList::kMaxExpressionLength) chain += " or 2";
    // Each " or 2" adds five characters, so the loop stops at or under the length bound. Depth
    // stays flat however long the chain gets, and the result is item 1 or item 2.
    TFilterList list = AdvancedList(chain);
    ASSERT_NO_THROW(list.ItemsComplete());
    EXPECT_TRUE(list.Evaluate(AddressWith({2}), "", 0));
    EXPECT_FALSE(list.Evaluate(AddressWith({3}), "", 0));
}

// A failed compile keeps the instructions emitted before the error, and Evaluate runs them.
TEST(FilterAdvanced, AFailedCompileLeavesThePartProgramAndEvaluationStaysSafe) {
    const struct {
        std::string expression;
        std::string program;
        std::vector<int> trueItems;
        bool accepted;
    } cases[] = {
        {"1 or 2 and", "Push1 Push2 Or", {2}, true},
        {"1 and bogus", "Push1 And", {1}, true},  // an And short of a value is skipped
        {"not bogus", "Not", {1}, false},
        {"1 or 0", "Push1", {1}, true},
    };
    for (const auto& c : cases) {
        TFilterList list = AdvancedList(c.expression);
        EXPECT_THROW(list.ItemsComplete(), EExpressionError) << c.expression;
        EXPECT_EQ(ProgramText(list.Program()), c.program) << c.expression;
        EXPECT_EQ(list.Evaluate(AddressWith(c.trueItems), "", 0), c.accepted) << c.expression;
    }

    // Items removed after a compile: a push of a missing item is skipped.
    TFilterList list = AdvancedList("9 or 1");
    list.ItemsComplete();
    list.Items().resize(1);
    EXPECT_TRUE(list.Evaluate(AddressWith({1}), "", 0));
    EXPECT_FALSE(list.Evaluate(AddressWith({}), "", 0));
}

TEST(FilterAdvanced, CompileTraceIsAppendedToTheTraceFile) {
    testing::TempFolder temp;
    // The trace file is shared by all lists, not set per list.
    TFilterList::SetTraceFile(temp.Path("filterlog.log"));
    TFilterList list = AdvancedList("not 1 xor 2");
    list.ItemsComplete();
    list.AdvancedExpression = "3";
    list.ItemsComplete();
    // Item 10 is undeclared, since AdvancedList makes nine items.
    list.AdvancedExpression = "1 or 10";  // fails while parsing: nothing written
    EXPECT_THROW(list.ItemsComplete(), EExpressionError);
    list.AdvancedExpression = "1 2";
    EXPECT_THROW(list.ItemsComplete(), EExpressionError);
    // Unlike the two failures above, this one is found only after parsing, so its program is
    // traced before the error.
    list.AdvancedExpression = "(1 and 2";  // parsed, then found unbalanced: traced
    EXPECT_THROW(list.ItemsComplete(), EExpressionError);
    // Clearing the trace file keeps later tests from appending to a file in a folder that is
    // removed.
    TFilterList::SetTraceFile(std::nullopt);

    // Each traced compile starts with a line of asterisks, then writes one line per instruction,
    // with "Push: n" for pushes.
    EXPECT_EQ(temp.Read("filterlog.log"),
              "***************\nPush: 1\nNot\nPush: 2\nXor\n"
              "***************\nPush: 3\n"
              "***************\nPush: 1\nPush: 2\nAnd\n");
}

// ---- the item lines of a site entry ----

TEST(FilterItems, WriteAndReadBack) {
    // The third item is default-constructed, showing the defaults Include, File, Equal and an
    // empty value.
    const TFilterList list = List({Item(fkExclude, fldEntireFileName, fmNotContains, "a b\\c<d>"),
                                   Item(fkRequired, fldSize, fmSmaller, "250"), TFilterItem()});
    std::string text = "<site Name=x>\r\n";
    // WriteItems appends to the text already there; each item is one line ended with CR LF. The
    // value goes in single quotes, with backslash and angle brackets left as they are.
    list.WriteItems(text);
    EXPECT_EQ(text,
              "<site Name=x>\r\n"
              "<FilterItem Kind=Exclude Field=EntireFileName Match=NotContains "
              "Value='a b\\c<d>'></FilterItem>\r\n"
              "<FilterItem Kind=Required Field=Size Match=Smaller Value='250'></FilterItem>\r\n"
              "<FilterItem Kind=Include Field=File Match=Equal Value=''></FilterItem>\r\n");

    TFilterList read;
    TParseHTML parser;
    // The parser delivers tag names in lower case, so the written "FilterItem" is matched as
    // "filteritem".
    parser.OnTagDone = [&read](TParseHTML&, TTag& tag) {
        if (tag.Name() == "filteritem") read.AddItemFromTag(tag);
    };
    parser.ReadString(text);
    ASSERT_EQ(read.Items().size(), 3u);
    // Reading back gives the same kind, field, match and value for every item, including the
    // default one.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read.Items()[i].Kind, list.Items()[i].Kind) << i;
        EXPECT_EQ(read.Items()[i].Field, list.Items()[i].Field) << i;
        EXPECT_EQ(read.Items()[i].Match, list.Items()[i].Match) << i;
        EXPECT_EQ(read.Items()[i].Value, list.Items()[i].Value) << i;
    }
}

TEST(FilterItems, UnknownOrMissingWordsKeepTheDefaults) {
    TFilterList list;
    TParseHTML parser;
    // Every tag is passed on without a name check, since both tags in the input are filter items.
    parser.OnTagDone = [&list](TParseHTML&, TTag& tag) { list.AddItemFromTag(tag); };
    parser.ReadString(
        "<filteritem KIND=exclude FIELD=Query MATCH=Bigger>"
        "<FilterItem value=\"it's\" match=Larger>");
    ASSERT_EQ(list.Items().size(), 2u);
    const TFilterItem& first = list.Items()[0];
    // Attribute names are found in any case, but KIND=exclude and MATCH=Bigger are not known
    // words, so the item keeps Include and Equal. FIELD=Query is spelt right and is taken.
    EXPECT_EQ(first.Kind, fkInclude);  // words are matched with their case
    EXPECT_EQ(first.Field, fldQuery);
    EXPECT_EQ(first.Match, fmEqual);
    EXPECT_EQ(first.Value, "");
    // The second tag has no Kind or Field, so those stay at their defaults. Its double-quoted
    // value keeps the apostrophe on reading.
    const TFilterItem& second = list.Items()[1];
    EXPECT_EQ(second.Kind, fkInclude);
    EXPECT_EQ(second.Field, fldFile);
    EXPECT_EQ(second.Match, fmLarger);
    EXPECT_EQ(second.Value, "it's");
}

TEST(FilterItems, QuotesNeverReachTheFile) {
    // Angle brackets and backslashes pass the check; only the two quote characters are refused.
    EXPECT_NO_THROW(CheckFilterValue("a<b>\\c"));
    for (const char* value : {"it's", "say \"x\""}) {
        try {
            CheckFilterValue(value);
            ADD_FAILURE() << value;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Value cannot contain a \" or '.");
        }
    }

    // A value read from elsewhere that holds one is written without it, so the
    // line cannot grow extra attributes or tags.
    const TFilterList list = List({Item(fkInclude, fldFile, fmEqual, "x' Kind=Exclude><b \"")});
    std::string text;
    list.WriteItems(text);
    EXPECT_EQ(text,
              "<FilterItem Kind=Include Field=File Match=Equal Value='x Kind=Exclude><b '>"
              "</FilterItem>\r\n");
}

}  // namespace
}  // namespace quillon
