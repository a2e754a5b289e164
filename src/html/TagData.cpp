#include "html/TagData.h"

#include <stdexcept>
#include <utility>

#include "html/FastHTMLParser.h"
#include "html/HTMLScan.h"

namespace quillon {
namespace {

unsigned char LowerByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b + ('a' - 'A')) : b;
}

bool SameNameIgnoringCase(std::string_view text, std::string_view name) {
    if (text.size() != name.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (LowerByte(text[i]) != LowerByte(name[i])) return false;
    }
    return true;
}

bool NeedsCSSEscape(char c) {
    return IsHTMLSpace(c) || c == '"' || c == '\'' || c == '(' || c == ')' || c == ',';
}

}  // namespace

std::string_view ModStateName(TModState state) {
    static constexpr std::string_view kNames[] = {"Old", "Modified", "New", "Deleted"};
    return state <= msDeleted ? kNames[state] : "Unknown";
}

std::string_view TagTypeName(TTagType type) {
    static constexpr std::string_view kNames[] = {"Opening", "Closing", "Closed", "Script", "CSS"};
    return type <= ttCSS ? kNames[type] : "Unknown";
}

void TParamData::Reset(TTagData& owner) {
    owner_ = &owner;
    State = msOld;
    SubParams = nullptr;
    NameID = -1;
    Offset = -1;
    Length = 0;
    NameLength = 0;
    ValueOffset = -1;
    ValueLength = 0;
    QuoteChar = 0;
    NewNameID = -1;
    NewName.clear();
    NewValue.clear();
    NewQuoteChar = 0;
}

std::string TParamData::GetValue() const {
    std::string value;
    if (!NewValue.empty()) {
        value = NewValue;
    } else if (ValueOffset >= 0) {
        value = Owner().Parser().Slice(ValueOffset, ValueLength);
    }
    return Owner().TagType == ttCSS ? UnquoteCSSURL(value) : value;
}

void TParamData::SetValue(std::string value) {
    NewValue = Owner().TagType == ttCSS ? QuoteCSSURL(value) : std::move(value);
    SetState(msModified);
}

std::string TParamData::GetName() const {
    return ParseFactory().Identifiers().Name(NameID);
}

bool TParamData::NameEquals(std::string_view name) const {
    return static_cast<std::size_t>(NameLength) == name.size() &&
           SameNameIgnoringCase(Owner().Parser().Slice(Offset, NameLength), name);
}

void TParamData::SetName(std::string name) {
    NewName = std::move(name);
    SetState(msModified);
}

void TParamData::SetNameID(std::int32_t id) {
    SetState(msModified);
    NewNameID = id;
}

void TParamData::SetQuote(char quote) {
    NewQuoteChar = quote;
    SetState(msModified);
}

TModState TParamData::EffectiveState() const {
    // A deletion is not undone by a change inside the value: the parameter goes.
    if (State == msDeleted) return msDeleted;
    if (SubParams && SubParams->Changed) return msModified;
    return State;
}

void TParamData::SetState(TModState state) {
    if (EffectiveState() == msNew) return;
    State = state;
    if (EffectiveState() != msOld) owner_->Changed = true;
}

void TParamData::Delete() {
    State = msDeleted;
    owner_->Changed = true;
}

void TParamData::SetSubParams(TTagData* record) {
    SubParams = record;
    owner_->Changed = true;
}

void TTagData::Reset(TFastHTMLParser& parser, TTagType type) {
    parser_ = &parser;
    params_.clear();
    Changed = false;
    TagType = type;
    State = msOld;
    Offset = 0;
    Length = 0;
    NameOffset = 0;
    NameLength = 0;
    NameID = -1;
}

TParamData& TTagData::InsertParam(int index) {
    if (index < 0 || index > ParamCount()) {
        throw std::out_of_range("TTagData.InsertParam: index out of range");
    }
    TParamData& param = parser_->NewParam(*this);
    param.State = msNew;
    if (index == 0) {
        param.Offset = NameOffset + NameLength;
    } else {
        const TParamData& previous = *params_[static_cast<std::size_t>(index - 1)];
        param.Offset = previous.Offset + previous.Length;
    }
    params_.insert(params_.begin() + index, &param);
    Changed = true;
    return param;
}

bool TTagData::NameEquals(std::string_view name) const {
    return static_cast<std::size_t>(NameLength) == name.size() &&
           SameNameIgnoringCase(Parser().Slice(NameOffset, NameLength), name);
}

std::string QuoteCSSURL(std::string_view url) {
    std::string quoted;
    quoted.reserve(url.size() + 8);
    for (const char c : url) {
        if (NeedsCSSEscape(c)) quoted += '\\';
        quoted += c;
    }
    return quoted;
}

std::string UnquoteCSSURL(std::string_view url) {
    std::string plain;
    plain.reserve(url.size());
    for (std::size_t i = 0; i < url.size(); ++i) {
        if (url[i] == '\\' && i + 1 < url.size()) ++i;
        plain += url[i];
    }
    return plain;
}

}  // namespace quillon
