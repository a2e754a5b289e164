#include "sitemodel/WebActions.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "foundation/Escaping.h"
#include "foundation/Exceptions.h"
#include "foundation/SysUtil2.h"
#include "foundation/Variables.h"

namespace quillon {
namespace {

// The action address is written without quotes, where white space or ">"
// would end it and a leading quote would open a quoted value. Those bytes are
// percent-encoded, which keeps the address's meaning; an empty address is
// written as "" so that the reader does not take the next attribute as it.
std::string UnquotedUrl(std::string_view url) {
    if (url.empty()) return "\"\"";
    static constexpr ByteSet kEncoded = [] {
        ByteSet set;
        set.AddRange(0, ' ').Add(127).Add('"').Add('>');
        return set;
    }();
    std::string text = QuoteChars(url, kEncoded);
    if (text.front() == '\'') text.replace(0, 1, "%27");
    return text;
}

TVariable AttributeValue(const std::string& name, const std::string& value) {
    TVariable variable(name);
    variable.SetAsString(value);
    return variable;
}

[[noreturn]] void IndexOutOfBounds(int index) {
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace

// ---- TWebAction ----

std::string TWebAction::DisplayName() const {
    return Name.empty() ? std::to_string(RefNo) : Name;
}

bool TWebAction::HandleAttribute(const std::string& name, const std::string& value) {
    if (name == "actionname") {
        Name = XMLDecodeAttribute(value);
    } else if (name == "actionrefno") {
        const std::int64_t number = AttributeValue(name, value).AsInteger();
        RefNo = static_cast<int>(std::clamp<std::int64_t>(number, INT_MIN, INT_MAX));
    } else if (name == "actionnotarootfile") {
        NotARootFile = AttributeValue(name, value).AsBoolean();
    } else {
        return false;
    }
    return true;
}

// The display name is encoded like the field names and values, so a double
// quote in it cannot end the value early and let the rest be read as further
// attributes. A name written as it stands by earlier versions still reads the
// same: decoding changes only "&amp;", "&lt;", "&gt;" and "&quot;" and leaves
// a lone "&" alone.
std::string TWebAction::AttributesText() const {
    std::string text = "webaction=";
    text += TypeName();
    text += " actionname=\"" + XMLEncodeAttribute(DisplayName()) + "\"";
    if (NotARootFile) text += " actionnotarootfile=yes";
    return text;
}

// ---- TWAFormFiller ----

bool TWAFormFiller::HandleAttribute(const std::string& name, const std::string& value) {
    if (TWebAction::HandleAttribute(name, value)) return true;
    if (name == "actionurl") {
        Url = value;
    } else if (name == "actionpost") {
        Post = AttributeValue(name, value).AsBoolean();
    } else if (name == "actionfield") {
        Fields.push_back(XMLDecodeAttribute(value));
    } else if (name == "actionvalue") {
        Values.push_back(XMLDecodeAttribute(value));
    } else {
        return false;
    }
    return true;
}

std::string TWAFormFiller::AttributesText() const {
    std::string text = TWebAction::AttributesText();
    text += " actionurl=" + UnquotedUrl(Url);
    if (Post) text += " actionpost=yes";
    for (int i = 0; i < Count(); ++i) {
        text += " actionfield=\"" + XMLEncodeAttribute(Field(i)) + "\" actionvalue=\"" +
                XMLEncodeAttribute(Value(i)) + "\"";
    }
    return text;
}

void TWAFormFiller::Clear() {
    Fields.clear();
    Values.clear();
    Url.clear();
    Post = false;
}

void TWAFormFiller::Add(std::string field, std::string value) {
    Fields.push_back(std::move(field));
    Values.push_back(std::move(value));
    if (Fields.size() != Values.size())
        throw Exception("Error in StringList counts in TWAFormFiller.Add");
}

const std::string& TWAFormFiller::Field(int index) const {
    if (index < 0 || index >= Count()) IndexOutOfBounds(index);
    return Fields[static_cast<std::size_t>(index)];
}

const std::string& TWAFormFiller::Value(int index) const {
    static const std::string kNoValue;
    if (index < 0 || index >= Count()) IndexOutOfBounds(index);
    const auto i = static_cast<std::size_t>(index);
    return i < Values.size() ? Values[i] : kNoValue;
}

void TWAFormFiller::SetFromRequest(std::string_view address, std::string_view postData) {
    Clear();
    Post = !postData.empty();
    std::string_view fields;
    if (Post) {
        Url = address;
        fields = postData;
    } else if (const std::size_t query = address.find('?'); query != std::string_view::npos) {
        Url = address.substr(0, query);
        fields = address.substr(query + 1);
    } else {
        Url = address;
    }

    // "b=1&c=&d" gives b = 1, c and d empty. A name is at least one byte long,
    // even when that byte is "&" or "=".
    std::size_t pos = 0;
    while (pos < fields.size()) {
        const std::size_t nameEnd = std::min(fields.find_first_of("&=", pos + 1), fields.size());
        std::size_t next = nameEnd;
        std::string_view value;
        if (nameEnd < fields.size() && fields[nameEnd] == '=') {
            next = std::min(fields.find('&', nameEnd + 1), fields.size());
            value = fields.substr(nameEnd + 1, next - nameEnd - 1);
        }
        Add(std::string(fields.substr(pos, nameEnd - pos)), std::string(value));
        pos = next + 1;
    }
}

std::unique_ptr<TWebAction> CreateWebAction(std::string_view typeName) {
    if (typeName == "TWAFormFiller") return std::make_unique<TWAFormFiller>();
    throw Exception("Unknown WebAction type: " + std::string(typeName));
}

// ---- TWebActionList ----

TWebAction& TWebActionList::Add(std::unique_ptr<TWebAction> action) {
    if (!action) throw Exception("No web action to add");
    if (!action->Name.empty() || action->RefNo != 0) {
        // Saturates at INT_MAX rather than overflow.
        if (action->RefNo >= nextRefNo_)
            nextRefNo_ = action->RefNo == INT_MAX ? INT_MAX : action->RefNo + 1;
    } else {
        // A number already shown as another action's name (an unnamed action
        // read back from a stored entry has its number as its name) is skipped,
        // so that Find never confuses the two.
        while (nextRefNo_ < INT_MAX && Find(std::to_string(nextRefNo_))) ++nextRefNo_;
        action->RefNo = nextRefNo_;
        if (nextRefNo_ < INT_MAX) ++nextRefNo_;
    }
    items_.push_back(std::move(action));
    return *items_.back();
}

void TWebActionList::Remove(const TWebAction* action) {
    std::erase_if(items_, [action](const auto& item) { return item.get() == action; });
}

TWebAction* TWebActionList::Find(std::string_view name) {
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if ((*it)->DisplayName() == name) return it->get();
    return nullptr;
}

TWebAction& TWebActionList::Item(int index) {
    if (index < 0 || index >= Count()) IndexOutOfBounds(index);
    return *items_[static_cast<std::size_t>(index)];
}

std::string TWebActionList::AttributesText() const {
    std::string text;
    for (const auto& action : items_) text += " " + action->AttributesText();
    return text;
}

}  // namespace quillon
