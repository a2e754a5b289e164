#include "html/TagData.h"

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "foundation/SysUtil2.h"
#include "html/FastHTMLParser.h"
#include "html/HTMLScan.h"

namespace quillon {

// A page may hold one record for every few bytes of its text: these sizes are
// what keeps the memory for a page a small multiple of its size.
static_assert(sizeof(TTagData) <= 20);
static_assert(sizeof(TParamData) <= 48);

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
    return IsHTMLSpace(c) || c == '(' || c == ')' || c == ',';
}

// A code point of a CSS escape as UTF-8; NUL, a surrogate or one past
// U+10FFFF is read as U+FFFD, as browsers do.
void AppendCodePoint(std::string& out, std::uint32_t code) {
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = 0xFFFD;
    auto byte = [&out](std::uint32_t b) { out += static_cast<char>(b); };
    if (code < 0x80) {
        byte(code);
    } else if (code < 0x800) {
        byte(0xC0 | (code >> 6));
        byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        byte(0xE0 | (code >> 12));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    } else {
        byte(0xF0 | (code >> 18));
        byte(0x80 | ((code >> 12) & 0x3F));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    }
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

const std::string& TParamData::NewName() const {
    static const std::string kNone;
    return changes_ ? changes_->NewName : kNone;
}

const std::string& TParamData::NewValue() const {
    static const std::string kNone;
    return changes_ ? changes_->NewValue : kNone;
}

TParamChanges& TParamData::Changes() {
    if (!changes_) {
        // Emptied field by field: the strings keep their memory.
        changes_ = &owner_->Parser().changeStore_.Take();
        changes_->NewNameID = -1;
        changes_->NewName.clear();
        changes_->NewValue.clear();
        changes_->NewQuoteChar = 0;
    }
    return *changes_;
}

std::string TParamData::GetValue() const {
    const std::string_view value = ValueText();
    return Owner().TagType == ttCSS ? UnquoteCSSURL(value) : std::string(value);
}

// Assigned rather than moved in: a change record is used again for the next
// page, and its strings keep their memory.
void TParamData::SetValue(std::string_view value) {
    TParamChanges& changes = Changes();
    if (Owner().TagType == ttCSS) {
        changes.NewValue = QuoteCSSURL(value);
    } else {
        changes.NewValue.assign(value);
    }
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
    Changes().NewName = std::move(name);
    SetState(msModified);
}

void TParamData::SetNameID(std::int32_t id) {
    SetState(msModified);
    Changes().NewNameID = id;
}

void TParamData::SetQuote(char quote) {
    Changes().NewQuoteChar = quote;
    SetState(msModified);
}

// A deletion is not undone by a change inside the value: the parameter goes.
TModState TParamData::StateWithSubParams() const {
    return SubParams()->Changed ? msModified : State;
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

void TParamData::SetSubParams(std::int32_t number) {
    subParams_ = number;
    owner_->Changed = true;
}

std::int32_t TTagData::NameOffset() const {
    if (TagType == ttScript || TagType == ttCSS) return 0;
    return TagNameStart(Parser().Text(), Offset);
}

std::int32_t TTagData::NameLength() const {
    if (TagType == ttScript || TagType == ttCSS) return 0;
    const int start = NameOffset();
    return ReadHTMLTagName(Parser().Text(), start) - start;
}

void TTagData::ThrowParamIndex() {
    throw std::out_of_range("TTagData.Param: index out of range");
}

TParamData& TTagData::InsertParam(int index) {
    if (index < 0 || index > ParamCount()) {
        throw std::out_of_range("TTagData.InsertParam: index out of range");
    }
    TParamData& param = Parser().NewParam(*this);
    param.State = msNew;
    if (index == 0) {
        param.Offset = NameOffset() + NameLength();
    } else {
        const TParamData& previous = Param(index - 1);
        param.Offset = previous.Offset + previous.Length;
    }
    std::vector<TParamData*>& list = Parser().OwnList(*this);
    list.insert(list.begin() + index, &param);
    Changed = true;
    return param;
}

bool TTagData::NameEquals(std::string_view name) const {
    const std::int32_t length = NameLength();
    return static_cast<std::size_t>(length) == name.size() &&
           SameNameIgnoringCase(Parser().Slice(NameOffset(), length), name);
}

std::string QuoteCSSURL(std::string_view url) {
    std::string quoted;
    quoted.reserve(url.size() + 8);
    for (std::size_t i = 0; i < url.size(); ++i) {
        const char c = url[i];
        if (c == '"' || c == '\'') {
            // A quote would end the attribute a style url may stand in: it
            // is written by its code, in six digits when a hex digit follows
            // (which would else join the escape).
            const bool digitNext = i + 1 < url.size() && HexDigitValue(url[i + 1]) >= 0;
            quoted += digitNext ? "\\0000" : "\\";
            quoted += ByteToHex(static_cast<std::uint8_t>(c));
            continue;
        }
        // "</" could end the style element the url stands in.
        if (NeedsCSSEscape(c) || (c == '/' && i > 0 && url[i - 1] == '<')) quoted += '\\';
        quoted += c;
    }
    return quoted;
}

std::string UnquoteCSSURL(std::string_view url) {
    std::string plain;
    plain.reserve(url.size());
    for (std::size_t i = 0; i < url.size(); ++i) {
        if (url[i] != '\\' || i + 1 == url.size()) {
            plain += url[i];
            continue;
        }
        std::uint32_t code = 0;
        std::size_t digits = 0;
        for (int value = 0; digits < 6 && i + 1 + digits < url.size() &&
                            (value = HexDigitValue(url[i + 1 + digits])) >= 0;
             ++digits) {
            code = code * 16 + static_cast<std::uint32_t>(value);
        }
        if (digits == 0) {
            plain += url[++i];
            continue;
        }
        i += digits;
        // One white space after the digits ends the escape and is part of it.
        if (i + 1 < url.size() && IsHTMLSpace(url[i + 1])) {
            ++i;
            if (url[i] == '\r' && i + 1 < url.size() && url[i + 1] == '\n') ++i;
        }
        AppendCodePoint(plain, code);
    }
    return plain;
}

}  // namespace quillon
