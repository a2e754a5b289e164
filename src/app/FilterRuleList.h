#pragma once

// The rule list of the site wizard's Filters page: the text each rule reads,
// the rules' edit states, and the numbers of the advanced expression kept in
// step when rules are added, deleted or moved. The page's widgets only show
// Texts() and call the operations below.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sitemodel/EvalFilters.h"

namespace quillon {

class TSite;

// How a rule reads in the list, e.g. "Include when file name equals \"a\"";
// with the advanced switch on: "2) When size is larger than 100Kb". number
// counts from 1 and is shown only with the switch on.
std::string FilterRuleText(const TFilterItem& rule, bool advanced, int number);

// The expression after rule number was deleted: that number becomes
// "[deleted]", every larger number is lowered by one, the rest is kept.
std::string ExpressionAfterDelete(std::string_view expression, int number);
// The expression with the numbers a and b exchanged.
std::string ExpressionAfterSwap(std::string_view expression, int a, int b);

enum TRuleEditState : std::uint8_t { rsUnchanged, rsAdded, rsDeleted };

// The rules of one site while the wizard is open. The site's filter list
// always holds the rules that are shown, in order, and its expression the
// renumbered text, so that the filter test window and the page check see
// what the user sees. Rules marked deleted are only remembered here. The site
// is borrowed and must outlive this list.
class TFilterRuleList {
public:
    struct TButtons {
        bool Edit = false;
        bool Delete = false;
        bool MoveUp = false;
        bool MoveDown = false;
    };

    // Takes the site's rules as unchanged.
    explicit TFilterRuleList(TSite& site);

    // The shown rules, numbered from 0 here (the texts count from 1).
    int Count() const;
    std::vector<std::string> Texts() const;
    const TFilterItem& Rule(int index) const;
    TRuleEditState State(int index) const;
    // Which buttons are enabled with row index selected (-1: none).
    TButtons Buttons(int index) const;

    // "Ne&w" confirmed: the rule is appended as added.
    void Append(TFilterItem rule);
    // "&Edit" confirmed on a copy of rule index: the rule is marked deleted
    // and the copy takes its place as added. The expression is unchanged.
    void Replace(int index, TFilterItem rule);
    // "&Delete": an added rule goes at once, any other is marked deleted; the
    // expression is renumbered.
    void Delete(int index);
    // "Move &Up" / "Move &Down": swaps with the neighbour (an unchanged rule
    // becomes an added copy) and swaps the two numbers in the expression.
    // False when there is no neighbour.
    bool MoveUp(int index);
    bool MoveDown(int index);

    // Rules marked deleted (kept for inspection; the site no longer has them).
    int DeletedCount() const;

    // Set by every change; the main window reads it after an edit.
    bool FileSettingsChanged() const { return changed_; }
    void SetFileSettingsChanged() { changed_ = true; }

private:
    struct TEntry {
        TFilterItem Rule;
        TRuleEditState State = rsUnchanged;
    };
    // Index into entries_ of shown row index; throws for a bad row.
    std::size_t EntryOf(int index) const;
    bool Swap(int upper);
    // Writes the shown rules into the site and marks the change.
    void Publish();

    TSite& site_;
    std::vector<TEntry> entries_;
    bool changed_ = false;
};

}  // namespace quillon
