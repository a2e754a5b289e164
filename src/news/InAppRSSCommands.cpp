// The app:// commands through which the start page lists the news.

#include <limits>
#include <string_view>

#include "foundation/Commands.h"
#include "foundation/Escaping.h"
#include "foundation/HttpDate.h"
#include "foundation/StoredValues.h"
#include "foundation/SysUtil2.h"
#include "news/InAppRSS.h"

namespace quillon {
namespace {

constexpr std::string_view kGroupName = "News feed";
constexpr std::string_view kGroupDescription =
    "Commands to list the product news on the start page";

// Help lines that DescribeCommands lists under kGroupName for the "listcommands" command.
constexpr TCommandHelp kFeedCommands[] = {
    {"FeedHaveItems",
     "Boolean: Returns True if there is a news item to show and moves to the first"},
    {"FeedFirst",
     "Boolean: Moves to the first news item; the attribute count limits how many items are listed"},
    {"FeedNext", "Boolean: Moves to the next news item while the count allows; False at the end"},
    {"FeedHaveItem", "Boolean: Returns True while there is a current news item within the count"},
    {"FeedItemID", "Returns the number of the current news item"},
    {"FeedItemDate", "Returns the date of the current news item"},
    {"FeedItemTitle", "Returns the title of the current news item"},
    {"FeedItemDescription", "Returns the description of the current news item"},
    {"FeedItemLink", "Returns the web address of the current news item (http and https only)"},
    {"FeedItemHaveRead", "Boolean: Returns True if the current news item has been read"},
    {"FeedMarkItemAsRead", "Marks the current news item as read"},
};

// A sentinel: FeedNext never decrements it, so an unlimited listing runs until the iterator ends.
constexpr int kUnlimited = std::numeric_limits<int>::max();

// Text for the page: feed text is outside input and never becomes markup.
std::string PageText(std::string_view text) {
    // Encoded for an attribute, with "'" also coded so the text cannot close a single-quoted
    // attribute either.
    return ReplaceString(XMLEncodeAttribute(text), "'", "&#39;");
}

bool IsWebAddress(std::string_view link) {
    return StartsText("http://", link) || StartsText("https://", link);
}

}  // namespace

void TInAppRSS::HandleCommand(TCommand& command, std::string& result, bool& handled) {
    // Lowercased so command names match regardless of case. handled starts true, and ItemCommand
    // clears it for names it does not know, which leaves them to other handlers.
    const std::string name = LowerCase(command.Name());
    handled = true;
    if (name == "feedhaveitems") {
        // Does not reset howManyLeft_, so a count set by an earlier FeedFirst still applies.
        result = BooleanResult(iterator_->First());
    } else if (name == "feedfirst") {
        int count = kUnlimited;
        // Both a missing count and an unreadable one mean no limit. A count of 0 or less makes
        // FeedHaveItem answer False at once, even though First moved the cursor.
        if (command.Find("count") != nullptr && !ParseWholeNumber(command.Value("count"), count))
            count = kUnlimited;
        howManyLeft_ = count;
        result = BooleanResult(iterator_->First());
    } else if (name == "feednext") {
        if (howManyLeft_ != kUnlimited) --howManyLeft_;
        // With count 3, FeedFirst leaves 3 and each FeedNext returns 2, then 1, then 0, so the
        // third call is False and three items are listed. howManyLeft_ starts at 0, so before any
        // FeedFirst these commands answer False.
        result = BooleanResult(howManyLeft_ > 0 && iterator_->Next());
    } else if (name == "feedhaveitem") {
        result = BooleanResult(howManyLeft_ > 0 && iterator_->Current() != nullptr);
    } else if (name == "listcommands") {
        DescribeCommands();
    } else {
        result = ItemCommand(name, command, handled);
    }
}

std::string TInAppRSS::ItemCommand(const std::string& name, TCommand& command, bool& handled) {
    static constexpr std::string_view kItemCommands[] = {
        "feeditemid",   "feeditemdate",     "feeditemtitle",     "feeditemdescription",
        "feeditemlink", "feeditemhaveread", "feedmarkitemasread"};
    bool known = false;
    // Known item commands fall through to the item lookup; any other name is reported as not
    // handled.
    for (const std::string_view itemCommand : kItemCommands) known = known || name == itemCommand;
    if (!known) {
        handled = false;
        return {};
    }
    int index = iterator_->Index();
    // An "id" attribute replaces the iterator's index, and an unreadable id becomes -1. An id
    // reaches any item of the feed, including items the iterator's filter skips.
    if (command.Find("id") != nullptr && !ParseWholeNumber(command.Value("id"), index)) index = -1;
    // No current item or an out-of-range id gives an empty answer for every item command.
    if (index < 0 || static_cast<std::size_t>(index) >= feed_.ItemCount()) return {};
    TRSSItem& item = feed_.Item(static_cast<std::size_t>(index));
    if (name == "feeditemid") return std::to_string(index);
    if (name == "feeditemdate")
        return PageText(item.PubDate == 0 ? "" : ShortDateText(item.PubDate));
    if (name == "feeditemtitle") return PageText(item.Title);
    // The appends that are included are chosen by the iterator's product tags.
    if (name == "feeditemdescription") return PageText(item.FullDescription(iterator_->Products));
    // A link that is not http or https gives an empty answer.
    if (name == "feeditemlink") return IsWebAddress(item.Link) ? PageText(item.Link) : "";
    if (name == "feeditemhaveread") return BooleanResult(item.Read);
    // Only "feedmarkitemasread" gets here, since every other name returned above. The mark reaches
    // "rss.dat" when SaveReadKeys runs in the destructor.
    item.Read = true;  // feedmarkitemasread
    return {};
}

void TInAppRSS::DescribeCommands() {
    commands_.DescribeCommands(this, kGroupName, kGroupDescription, kFeedCommands);
}

}  // namespace quillon
