#pragma once

// The records of the HTML reader: one TTagData per tag (and per collection of
// script strings or CSS references), one TParamData per attribute (or per
// string or url). Records hold positions into the parser's unchanged text,
// never copies, plus the changes a client asks for; the writer copies every
// untouched byte and writes only the changes. Positions are 1-based and
// lengths count bytes. Records belong to their parser and live until its next
// read or Clear.

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

class TFastHTMLParser;
class TTagData;

enum TDataType : std::uint8_t { dtHTML = 0, dtScript = 1, dtCSS = 2 };

// ttClosed is a tag closed by "/" (also "</a/>"); ttScript holds the string
// literals of one script region, ttCSS the url references of one CSS region.
enum TTagType : std::uint8_t {
    ttOpening = 0,
    ttClosing = 1,
    ttClosed = 2,
    ttScript = 3,
    ttCSS = 4
};

enum TModState : std::uint8_t { msOld = 0, msModified = 1, msNew = 2, msDeleted = 3 };

// "Old", "Modified", "New", "Deleted"; "Opening", "Closing", "Closed",
// "Script", "CSS".
std::string_view ModStateName(TModState state);
std::string_view TagTypeName(TTagType type);

// What a client changed on a parameter: a new name (text wins over number),
// a new value (empty: the value is kept), a new quote (0: the quote as read).
// Made only for the parameters that change, so that the records of a page
// that is only read stay small.
struct TParamChanges {
    std::int32_t NewNameID = -1;
    std::string NewName;
    std::string NewValue;
    char NewQuoteChar = 0;
};

// The new quote of a value written without quotes, where it was read quoted.
inline constexpr char kUnquoted = ' ';

// One attribute of a tag, or one string or url of a ttScript or ttCSS record
// (those have no name: NameID -1, Offset -1, Length 0). A page may hold one
// for every few bytes, so the record keeps positions only (48 bytes).
class TParamData {
public:
    std::int32_t NameID = -1;
    std::int32_t Offset = -1;  // first byte of the name
    // From Offset through the end of the value and the white space after it.
    std::int32_t Length = 0;
    std::int32_t NameLength = 0;
    std::int32_t ValueOffset = -1;  // after any opening quote; -1 without a value
    std::int32_t ValueLength = 0;
    TModState State = msOld;
    // The quote when the value was quoted and its closing quote found, else 0.
    char QuoteChar = 0;

private:
    // Here rather than below, so that it fills the padding of the fields above.
    std::int32_t subParams_ = -1;  // the parser's record number; -1 for none

public:
    TTagData& Owner() const { return *owner_; }

    // The changes; empty, -1 and 0 until a client makes one.
    const std::string& NewName() const;
    const std::string& NewValue() const;
    std::int32_t NewNameID() const { return changes_ ? changes_->NewNameID : -1; }
    char NewQuoteChar() const { return changes_ ? changes_->NewQuoteChar : 0; }
    // The changes for writing, made on first use. Writing them directly leaves
    // the state alone; the setters below also mark the parameter modified.
    TParamChanges& Changes();

    // What was found inside this attribute's value (event scripts, style
    // urls); null when nothing was. Defined in FastHTMLParser.h.
    inline TTagData* SubParams() const;

    // NewValue when set, else the value as read (empty without one); values of
    // a ttCSS record are returned unescaped (UnquoteCSSURL).
    std::string GetValue() const;
    // GetValue without a copy, for a parameter that is not an entry of a ttCSS
    // record (those are escaped); valid until the value or the text changes.
    // Defined in FastHTMLParser.h.
    inline std::string_view ValueText() const;
    // Values of a ttCSS record are escaped (QuoteCSSURL). Marks the parameter
    // modified.
    void SetValue(std::string_view value);
    // The name as the identifier table stores it (its first registered form).
    std::string GetName() const;
    // True when name equals the name as it stands in the text, ignoring case.
    bool NameEquals(std::string_view name) const;
    std::int32_t EffectiveNameID() const {
        const std::int32_t renamed = NewNameID();
        return renamed != -1 ? renamed : NameID;
    }
    void SetName(std::string name);
    void SetNameID(std::int32_t id);
    char GetQuote() const {
        const char quote = NewQuoteChar();
        if (quote == kUnquoted) return 0;
        return quote != 0 ? quote : QuoteChar;
    }
    // 0 gives back the quote as read; kUnquoted writes the value without one.
    void SetQuote(char quote);

    // msDeleted once deleted; else msModified while SubParams holds a change;
    // else State.
    TModState EffectiveState() const {
        if (State == msDeleted) return msDeleted;
        return subParams_ < 0 ? State : StateWithSubParams();
    }
    // Ignored for an inserted (msNew) parameter; marks the owner changed
    // unless the result is msOld.
    void SetState(TModState state);
    // Removes the parameter with its trailing white space when written.
    void Delete();

private:
    friend class TFastHTMLParser;
    // As a new record is: the reader calls it for every attribute.
    void Reset(TTagData& owner) {
        *this = TParamData();
        owner_ = &owner;
    }
    // Attaches the parser's record of that number and marks the owner changed.
    void SetSubParams(std::int32_t number);
    TModState StateWithSubParams() const;

    TTagData* owner_ = nullptr;
    TParamChanges* changes_ = nullptr;  // the parser's; null until the first change
};

// One tag, or the collection of script strings or CSS references of one
// region. A page of bare tags holds one for every three bytes, so the record
// keeps positions only (20 bytes): its parser is found from its address
// (TRecordArena), and its parameters stand in the parser's store rather than
// in a list of their own.
class TTagData {
public:
    std::int32_t Offset = 0;  // the "<"; 0 for ttScript and ttCSS
    // Through the ">", or to the end of the text for a tag left open.
    std::int32_t Length = 0;
    std::int32_t NameID = -1;  // -1 for ttScript and ttCSS
    // Set when a parameter gets a state other than msOld or a sub-record; the
    // writer only visits changed records.
    bool Changed = false;
    TTagType TagType = ttOpening;
    TModState State = msOld;  // tags are never inserted or removed

private:
    // Here rather than below, so that it fills the padding of the fields above.
    std::uint8_t paramCount_ = 0;  // see firstParam_

public:
    // Defined in FastHTMLParser.h, as are the other accessors marked inline.
    inline TFastHTMLParser& Parser() const;

    // The tag name as the reader takes it from the text: after the "<", its
    // white space and a "/" that makes the tag a closing one, up to white
    // space, "/" or ">". Both 0 for ttScript and ttCSS.
    std::int32_t NameOffset() const;
    std::int32_t NameLength() const;

    int ParamCount() const { return paramCount_ != kOwnList ? paramCount_ : OwnListSize(); }
    // 0-based; std::out_of_range outside the list.
    inline TParamData& Param(int index) const;
    // A new msNew parameter at index (0 to ParamCount()), placed when written
    // after the tag name (index 0) or after the previous parameter and its
    // trailing white space. std::out_of_range outside that span.
    TParamData& InsertParam(int index);
    // True when name equals the tag name as it stands in the text, ignoring case.
    bool NameEquals(std::string_view name) const;

private:
    friend class TFastHTMLParser;
    // As a new record is: the reader calls it for every tag.
    void Reset(TTagType type) {
        *this = TTagData();
        TagType = type;
    }

    inline int OwnListSize() const;  // defined in FastHTMLParser.h
    [[noreturn]] static void ThrowParamIndex();

    // The parameters: as read, paramCount_ records from number firstParam_ of
    // the parser's store; once one was inserted, or for a tag of more
    // parameters than a byte counts, paramCount_ is kOwnList and firstParam_
    // the number of the parser's list of them.
    static constexpr std::uint8_t kOwnList = 255;
    std::uint32_t firstParam_ = 0;
};

// A url for a CSS value: every byte below 33, every "(", ")" and "," and the
// "/" of a "</" get a backslash in front, and "\"" and "'" are written as hex escapes ("\\22",
// "\\27"), so that the url holds no quote of an attribute around it.
std::string QuoteCSSURL(std::string_view url);
// Reads the escapes of a CSS url: a backslash and one to six hex digits (and
// one white space after them) give that code point in UTF-8; another
// backslash that is not the last byte is dropped and keeps the byte it escapes
// (so "\\\\" gives one backslash).
std::string UnquoteCSSURL(std::string_view url);

}  // namespace quillon
