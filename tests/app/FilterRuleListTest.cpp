/*
 * Checks the filter-rule list used to edit a site's filters. It covers the text shown for each
 * rule, how the advanced expression's rule numbers shift when a rule is deleted or two rules are
 * swapped, and how TFilterRuleList keeps the site's rules, their states and that expression in
 * step. The fixture gives each list test a site with three include rules a, b and c and the
 * expression "1 and 2 or 3", so every test starts from the same numbering. Deleting an unchanged
 * rule removes it from the site but keeps counting it as deleted, while appended, edited and moved
 * rules are marked added.
 */
#include "app/FilterRuleList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sitemodel/Site.h"

namespace quillon {
namespace {

// Builds a rule from its four parts in one expression, so each table row below can state its rule
// inline.
TFilterItem Rule(TFilterKind kind, TFilterField field, TFilterMatch match, std::string value) {
    TFilterItem rule;
    rule.Kind = kind;
    rule.Field = field;
    rule.Match = match;
    rule.Value = std::move(value);
    return rule;
}

// Each row pairs a rule, the advanced switch and the rule's number with the exact text expected;
// the number only shows up in the text when Advanced is true, as the rows numbered 1, 12 and 3
// show.
TEST(FilterRuleText, ReadsKindFieldMatchAndValue) {
    struct Row {
        TFilterItem Rule;
        bool Advanced;
        int Number;
        const char* Text;
    };
    // The rows without the advanced switch cover each field once and each match kind at least
    // once; the size rows show the value read as a count of Kb.
    const Row rows[] = {
        {Rule(fkInclude, fldFile, fmEqual, "index"), false, 1,
         "Include when file name equals \"index\""},
        {Rule(fkExclude, fldExtension, fmNotEqual, "jpg"), false, 1,
         "Exclude when extension doesn't equal \"jpg\""},
        {Rule(fkRequired, fldPath, fmContains, "/a/"), false, 1,
         "Require that path contains \"/a/\""},
        {Rule(fkInclude, fldFolder, fmNotContains, "x"), false, 1,
         "Include when folder item doesn't contain \"x\""},
        {Rule(fkInclude, fldServer, fmEqual, "h"), false, 1, "Include when server equals \"h\""},
        {Rule(fkInclude, fldQuery, fmEqual, "q"), false, 1,
         "Include when query string equals \"q\""},
        {Rule(fkInclude, fldMimeType, fmEqual, "text/css"), false, 1,
         "Include when mime-type equals \"text/css\""},
        {Rule(fkExclude, fldSize, fmLarger, "100"), false, 1,
         "Exclude when size is larger than 100Kb"},
        {Rule(fkInclude, fldSize, fmSmaller, "5"), false, 1,
         "Include when size is smaller then 5Kb"},
        {Rule(fkInclude, fldEntirePath, fmEqual, "e"), false, 1,
         "Include when entire path equals \"e\""},
        {Rule(fkInclude, fldEntireFileName, fmEqual, "f"), false, 1,
         "Include when entire filename equals \"f\""},
        // With the advanced switch the number leads and include and require read "When".
        {Rule(fkInclude, fldFile, fmEqual, "a"), true, 1, "1) When file name equals \"a\""},
        {Rule(fkRequired, fldFile, fmEqual, "a"), true, 12, "12) When file name equals \"a\""},
        {Rule(fkExclude, fldFile, fmEqual, "a"), true, 3, "3) Exclude when file name equals \"a\""},
    };
    // The expected text is streamed after a failure, so a failing row names itself.
    for (const Row& row : rows)
        EXPECT_EQ(FilterRuleText(row.Rule, row.Advanced, row.Number), row.Text) << row.Text;
}

// A delete row sets A to the rule removed. That rule becomes [deleted] and every later number
// drops by one, so deleting 2 from "1 and 2 or 3" gives "1 and [deleted] or 2". A swap row
// exchanges A and B wherever they stand.
TEST(FilterExpressionNumbers, DeleteAndSwapRenumberOnlyTheNumbers) {
    struct Row {
        const char* Expression;
        bool Delete;  // else swap A and B
        int A;
        int B;
        const char* Result;
    };
    // The rows also pin edge cases. A number that occurs twice is marked twice, and 10 drops to 9
    // as a whole number. The twenty-digit number is left as it stands rather than lowered, and an
    // empty expression stays empty. "12 or 21" is unchanged by swapping 1 and 2 because only whole
    // numbers match.
    const Row rows[] = {
        {"1 and 2 or 3", true, 2, 0, "1 and [deleted] or 2"},
        {"(1 or 2) and not 3", true, 1, 0, "([deleted] or 1) and not 2"},
        {"3 xor 3", true, 3, 0, "[deleted] xor [deleted]"},
        {"1 and 10", true, 2, 0, "1 and 9"},
        {"1 and 99999999999999999999", true, 1, 0, "[deleted] and 99999999999999999999"},
        {"", true, 1, 0, ""},
        {"1 and 2 or 3", false, 1, 2, "2 and 1 or 3"},
        {"not(2)or 3", false, 2, 3, "not(3)or 2"},
        {"12 or 21", false, 1, 2, "12 or 21"},
    };
    for (const Row& row : rows) {
        // Delete rows set B to 0, and it is not passed on for them.
        const std::string result = row.Delete ? ExpressionAfterDelete(row.Expression, row.A)
                                              : ExpressionAfterSwap(row.Expression, row.A, row.B);
        EXPECT_EQ(result, row.Result) << row.Expression;
    }
}

// The fixture turns advanced filtering on, so list texts start with the rule number and the
// expression refers to rules 1 to 3.
class FilterRuleListTest : public ::testing::Test {
protected:
    FilterRuleListTest() {
        site.Filters().Items() = {Rule(fkInclude, fldFile, fmEqual, "a"),
                                  Rule(fkInclude, fldFile, fmEqual, "b"),
                                  Rule(fkInclude, fldFile, fmEqual, "c")};
        site.SetAdvancedFiltering(true);
        site.SetAdvancedExpression("1 and 2 or 3");
    }

    // Reads the values straight from the site, so a test sees what the list wrote back rather than
    // what it displays.
    std::vector<std::string> SiteValues() const {
        std::vector<std::string> values;
        for (const TFilterItem& rule : site.Filters().Items()) values.push_back(rule.Value);
        return values;
    }

    TSite site;
};

// A fresh list reports no change. Deleting row 1 (rule b) removes it from the site at once and
// renumbers c from 3 to 2 in both the expression and the texts. It also counts b as deleted, which
// makes the settings count as changed.
TEST_F(FilterRuleListTest, DeletingAnUnchangedRuleMarksItAndRenumbersTheExpression) {
    TFilterRuleList rules(site);
    EXPECT_FALSE(rules.FileSettingsChanged());
    rules.Delete(1);
    EXPECT_EQ(site.AdvancedExpression(), "1 and [deleted] or 2");
    EXPECT_EQ(SiteValues(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(rules.Texts(), (std::vector<std::string>{"1) When file name equals \"a\"",
                                                       "2) When file name equals \"c\""}));
    EXPECT_EQ(rules.DeletedCount(), 1);
    EXPECT_TRUE(rules.FileSettingsChanged());
}

// A rule appended in this session sits at row 3 as rsAdded. Deleting it drops it completely, so
// neither the row count nor the deleted count keeps it, and the site ends as it began.
TEST_F(FilterRuleListTest, AnAddedRuleIsDroppedAtOnceWhenDeleted) {
    TFilterRuleList rules(site);
    rules.Append(Rule(fkExclude, fldSize, fmLarger, "9"));
    EXPECT_EQ(rules.State(3), rsAdded);
    EXPECT_EQ(rules.Count(), 4);
    rules.Delete(3);
    EXPECT_EQ(rules.Count(), 3);
    EXPECT_EQ(rules.DeletedCount(), 0);
    EXPECT_EQ(SiteValues(), (std::vector<std::string>{"a", "b", "c"}));
}

// Replace puts the edited copy at row 0 as an added rule and counts the old rule as deleted. The
// expression keeps its numbers because the new rule takes the same place.
TEST_F(FilterRuleListTest, EditingPutsTheCopyInPlaceAndKeepsTheNumbers) {
    TFilterRuleList rules(site);
    rules.Replace(0, Rule(fkExclude, fldFile, fmEqual, "z"));
    EXPECT_EQ(rules.State(0), rsAdded);
    EXPECT_EQ(rules.DeletedCount(), 1);
    EXPECT_EQ(SiteValues(), (std::vector<std::string>{"z", "b", "c"}));
    EXPECT_EQ(site.AdvancedExpression(), "1 and 2 or 3");
}

// MoveDown(0) swaps a and b, swaps 1 and 2 in the expression, and marks both moved rows rsAdded
// while c stays unchanged. MoveUp(2) then swaps c with a, giving "3 and 1 or 2". A move past
// either end returns false.
TEST_F(FilterRuleListTest, MovingSwapsRulesAndNumbersAndStopsAtTheEnds) {
    TFilterRuleList rules(site);
    EXPECT_TRUE(rules.MoveDown(0));
    EXPECT_EQ(SiteValues(), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(site.AdvancedExpression(), "2 and 1 or 3");
    EXPECT_EQ(rules.State(0), rsAdded);
    EXPECT_EQ(rules.State(1), rsAdded);
    EXPECT_EQ(rules.State(2), rsUnchanged);
    EXPECT_TRUE(rules.MoveUp(2));
    EXPECT_EQ(SiteValues(), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(site.AdvancedExpression(), "3 and 1 or 2");
    EXPECT_FALSE(rules.MoveUp(0));
    EXPECT_FALSE(rules.MoveDown(2));
}

// After b is deleted, rows 0 and 1 show a and c. Moving a down passes over the deleted b and lands
// after c, so the site, which no longer holds b, ends with c then a.
TEST_F(FilterRuleListTest, MovingPassesOverDeletedRules) {
    TFilterRuleList rules(site);
    rules.Delete(1);  // a, c shown; b kept as deleted between them
    EXPECT_TRUE(rules.MoveDown(0));
    EXPECT_EQ(SiteValues(), (std::vector<std::string>{"c", "a"}));
}

// With three rules, -1 and 3 select no rule and enable nothing. Every real row can be edited and
// deleted, but the first cannot move up and the last cannot move down.
TEST_F(FilterRuleListTest, ButtonsFollowTheSelection) {
    TFilterRuleList rules(site);
    struct Row {
        int Selected;
        bool Edit, Delete, Up, Down;
    };
    const Row rows[] = {
        {-1, false, false, false, false}, {0, true, true, false, true},
        {1, true, true, true, true},      {2, true, true, true, false},
        {3, false, false, false, false},
    };
    for (const Row& row : rows) {
        const TFilterRuleList::TButtons b = rules.Buttons(row.Selected);
        EXPECT_EQ(b.Edit, row.Edit) << row.Selected;
        EXPECT_EQ(b.Delete, row.Delete) << row.Selected;
        EXPECT_EQ(b.MoveUp, row.Up) << row.Selected;
        EXPECT_EQ(b.MoveDown, row.Down) << row.Selected;
    }
}

// Delete past the last row and Replace at -1 both throw Exception and leave the site's rules as
// they were.
TEST_F(FilterRuleListTest, ABadRowIsRefused) {
    TFilterRuleList rules(site);
    EXPECT_THROW(rules.Delete(3), Exception);
    EXPECT_THROW(rules.Replace(-1, TFilterItem{}), Exception);
    EXPECT_EQ(SiteValues(), (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
}  // namespace quillon
