/*
 * Keeps the wizard's filter rules as entries with edit states, builds each row's text, and
 * renumbers the site's advanced expression when rules are deleted or moved. Shown rows are the
 * entries not marked deleted, and EntryOf maps a row to its entry. Every change ends in Publish,
 * which rewrites the site's filter list from the shown entries and sets the changed flag. This
 * keeps the site's list matching the shown rows.
 */
#include "app/FilterRuleList.h"

#include <cctype>
#include <charconv>
#include <utility>

#include "foundation/Exceptions.h"
#include "sitemodel/Site.h"

namespace quillon {
namespace {

// Include and required rules both read "When " in advanced mode; only the basic wording tells them
// apart.
std::string_view KindText(TFilterKind kind, bool advanced) {
    switch (kind) {
        case fkInclude:
            return advanced ? "When " : "Include when ";
        case fkExclude:
            return "Exclude when ";
        case fkRequired:
            return advanced ? "When " : "Require that ";
    }
    // Reached only for a value the switch does not list; the text then lacks this part, as with
    // the two functions below.
    return {};
}

std::string_view FieldText(TFilterField field) {
    switch (field) {
        case fldFile:
            return "file name ";
        case fldExtension:
            return "extension ";
        case fldPath:
            return "path ";
        case fldFolder:
            return "folder item ";
        case fldServer:
            return "server ";
        case fldQuery:
            return "query string ";
        case fldMimeType:
            return "mime-type ";
        case fldSize:
            return "size ";
        case fldEntirePath:
            return "entire path ";
        case fldEntireFileName:
            return "entire filename ";
    }
    return {};
}

std::string_view MatchText(TFilterMatch match) {
    switch (match) {
        case fmEqual:
            return "equals ";
        case fmNotEqual:
            return "doesn't equal ";
        case fmContains:
            return "contains ";
        case fmNotContains:
            return "doesn't contain ";
        case fmLarger:
            return "is larger than ";
        case fmSmaller:
            return "is smaller then ";
    }
    return {};
}

// Only ASCII '0' to '9' count as digits.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Copies expression, handing every run of digits to renumber, which appends
// what replaces it. A run too long for an int is kept as it is.
template <class Renumber>
std::string MapNumbers(std::string_view expression, Renumber renumber) {
    std::string out;
    out.reserve(expression.size());
    std::size_t i = 0;
    while (i < expression.size()) {
        if (!IsDigit(expression[i])) {
            out += expression[i++];
            continue;
        }
        // The whole run of digits is found first, so "12" is handled as one number, not as 1 and
        // 2.
        std::size_t end = i;
        while (end < expression.size() && IsDigit(expression[end])) ++end;
        const std::string_view digits = expression.substr(i, end - i);
        int number = 0;
        const auto [ptr, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // from_chars fails with result_out_of_range for a run too large for an int, e.g.
        // "99999999999", and the digits are copied unchanged. "007" parses as 7, while the digits
        // handed along stay "007".
        if (error == std::errc() && ptr == digits.data() + digits.size())
            renumber(out, number, digits);
        else
            out += digits;
        i = end;
    }
    return out;
}

}  // namespace

std::string FilterRuleText(const TFilterItem& rule, bool advanced, int number) {
    std::string text;
    // number counts from 1, like the rule numbers the advanced expression refers to.
    if (advanced) text += std::to_string(number) + ") ";
    text += KindText(rule.Kind, advanced);
    text += FieldText(rule.Field);
    text += MatchText(rule.Match);
    // A size value gets a "Kb" unit and no quotes; every other field's value is quoted.
    if (rule.Field == fldSize)
        text += rule.Value + "Kb";
    else
        text += "\"" + rule.Value + "\"";
    // text is never empty here, since the value part always adds a quote or "Kb". A leading digit
    // or capital letter is left as it is.
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

std::string ExpressionAfterDelete(std::string_view expression, int number) {
    // Deleting rule 2 from "1 and 2 or 3" gives "1 and [deleted] or 2".
    return MapNumbers(expression, [number](std::string& out, int n, std::string_view digits) {
        if (n == number)
            out += "[deleted]";
        else if (n > number)
            out += std::to_string(n - 1);
        else
            out += digits;
    });
}

std::string ExpressionAfterSwap(std::string_view expression, int a, int b) {
    // Swapping 1 and 2 in "1 and not 2" gives "2 and not 1". Each run is mapped once, so the two
    // numbers do not swap back.
    return MapNumbers(expression, [a, b](std::string& out, int n, std::string_view digits) {
        if (n == a)
            out += std::to_string(b);
        else if (n == b)
            out += std::to_string(a);
        else
            out += digits;
    });
}

TFilterRuleList::TFilterRuleList(TSite& site) : site_(site) {
    // All entries start unchanged and in the site's order, so entries_ and the site's list begin
    // equal.
    for (const TFilterItem& rule : site.Filters().Items()) entries_.push_back({rule, rsUnchanged});
}

int TFilterRuleList::Count() const {
    int count = 0;
    for (const TEntry& entry : entries_)
        if (entry.State != rsDeleted) ++count;
    return count;
}

int TFilterRuleList::DeletedCount() const {
    return static_cast<int>(entries_.size()) - Count();
}

// Only entries not marked deleted count as rows; e.g. with entries unchanged, deleted, added, row
// 1 is entry 2. A negative index never matches, so it throws like an index past the last row.
std::size_t TFilterRuleList::EntryOf(int index) const {
    int row = -1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].State == rsDeleted) continue;
        if (++row == index) return i;
    }
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
}

std::vector<std::string> TFilterRuleList::Texts() const {
    std::vector<std::string> texts;
    const bool advanced = site_.AdvancedFiltering();
    // Rows are numbered by their position among the shown rules, counting from 1.
    for (const TEntry& entry : entries_)
        if (entry.State != rsDeleted)
            texts.push_back(
                FilterRuleText(entry.Rule, advanced, static_cast<int>(texts.size()) + 1));
    return texts;
}

const TFilterItem& TFilterRuleList::Rule(int index) const {
    return entries_[EntryOf(index)].Rule;
}

TRuleEditState TFilterRuleList::State(int index) const {
    return entries_[EntryOf(index)].State;
}

TFilterRuleList::TButtons TFilterRuleList::Buttons(int index) const {
    const int count = Count();
    if (index < 0 || index >= count) return {};
    // Edit and Delete need a selected row; Move Up is off on the first row and Move Down on the
    // last.
    return {true, true, index > 0, index < count - 1};
}

void TFilterRuleList::Append(TFilterItem rule) {
    entries_.push_back({std::move(rule), rsAdded});
    Publish();
}

void TFilterRuleList::Replace(int index, TFilterItem rule) {
    const std::size_t at = EntryOf(index);
    // The old entry stays, marked deleted, just before the edited copy, so row index now maps to
    // the copy.
    entries_[at].State = rsDeleted;
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                    {std::move(rule), rsAdded});
    Publish();
}

void TFilterRuleList::Delete(int index) {
    const std::size_t at = EntryOf(index);
    // A rule added while the wizard is open is simply dropped; any other rule stays, marked
    // deleted, and is counted by DeletedCount.
    if (entries_[at].State == rsAdded)
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    else
        entries_[at].State = rsDeleted;
    // Row index is rule number index + 1 in the expression.
    site_.SetAdvancedExpression(ExpressionAfterDelete(site_.AdvancedExpression(), index + 1));
    Publish();
}

bool TFilterRuleList::MoveUp(int index) {
    // Moving a row up is the same as moving the row above it down, so both moves go through Swap.
    return index > 0 && Swap(index - 1);
}

bool TFilterRuleList::MoveDown(int index) {
    return Swap(index);
}

bool TFilterRuleList::Swap(int upper) {
    // Both the row and the one below it must be shown; e.g. with 3 rows, upper 2 returns false.
    if (upper < 0 || upper + 1 >= Count()) return false;
    const std::size_t a = EntryOf(upper);
    const std::size_t b = EntryOf(upper + 1);
    // An unchanged rule that moves is shown as a new one in its new place.
    for (const std::size_t at : {a, b})
        if (entries_[at].State == rsUnchanged) entries_[at].State = rsAdded;
    // Only the rules are exchanged, and the states stay at their positions. That is why unchanged
    // entries were first marked added.
    std::swap(entries_[a].Rule, entries_[b].Rule);
    // Rows upper and upper + 1 are rule numbers upper + 1 and upper + 2 in the expression.
    site_.SetAdvancedExpression(
        ExpressionAfterSwap(site_.AdvancedExpression(), upper + 1, upper + 2));
    Publish();
    return true;
}

void TFilterRuleList::Publish() {
    std::vector<TFilterItem>& items = site_.Filters().Items();
    // The site's list is rebuilt from scratch on every change, so its order always follows
    // entries_.
    items.clear();
    for (const TEntry& entry : entries_)
        if (entry.State != rsDeleted) items.push_back(entry.Rule);
    changed_ = true;
}

}  // namespace quillon
