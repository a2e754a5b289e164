#pragma once

#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Variables.h"

namespace quillon {

// One attribute of a tag: name lower-cased (a name beginning with '"' stays as
// written), value, the quote character it was written with (0 = unquoted),
// and whether "=" and a value followed the name at all.
struct TAttr {
    std::string name;
    TVariable value;  // read as a string; its Name() is the attribute name
    char quote = 0;
    bool hasValue = false;
};

// A tag: a lower-case name and its attributes in order.
class TTag {
public:
    TTag() = default;
    explicit TTag(std::string name) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    std::vector<TAttr>& Attrs() { return attrs_; }
    const std::vector<TAttr>& Attrs() const { return attrs_; }

    // Appends an attribute; its name is lower-cased unless it begins with '"'.
    TAttr& Add(std::string name, std::string value, char quote, bool hasValue);
    // Looks up by name ignoring case, from the last attribute backwards, so
    // the last of several attributes of one name wins.
    TAttr* Find(std::string_view name);
    const TAttr* Find(std::string_view name) const;
    // The attribute's text, or fallback when absent.
    std::string Value(std::string_view name, std::string_view fallback = {}) const;

    // "<name attr=value ...>" with each value in its own quote character.
    std::string AsText() const;

private:
    std::string name_;
    std::vector<TAttr> attrs_;
};

class TSource;  // character source (Sources.h)

// Event-driven reader of tag text: web pages in older code and the program's
// own data files. Errors are reported through OnError and reading goes on;
// a handler may call Stop() to end reading after the current event. An
// exception thrown by a handler ends reading and leaves the Read call.
//
// The tag handed to OnTagDone and OnTagEnd belongs to the reader and is reused
// for the next tag: copy what is kept. Handlers may start a read on another
// reader, and also on this one (the outer read goes on afterwards).
class TParseHTML {
public:
    using TNotifyEvent = std::function<void(TParseHTML&)>;
    using TNameEvent = std::function<void(TParseHTML&, const std::string& name)>;
    using TTextEvent = std::function<void(TParseHTML&, const std::string& text)>;
    using TAttrEvent = std::function<void(TParseHTML&, const TAttr& attr)>;
    using TTagEvent = std::function<void(TParseHTML&, TTag& tag)>;
    using TStringEvent = std::function<void(TParseHTML&, const std::string& text, char quote)>;
    using TParseErrorEvent = std::function<void(TParseHTML&, int code, const std::string& message,
                                                const std::string& text)>;

    TParseHTML();
    ~TParseHTML();

    bool EnableScripts = false;
    bool FreeTags = true;
    char SpecialTagChar = 0;

    TNotifyEvent OnTagStart, OnTag;
    TNameEvent OnTagRead, OnCloseTagRead, OnParameter;
    TNotifyEvent OnAttr;
    TAttrEvent OnAttrDone;
    TTagEvent OnTagDone, OnTagEnd;
    TNotifyEvent OnText;
    TTextEvent OnTextDone;
    TNotifyEvent OnCommentStart, OnComment;
    TTextEvent OnCommentDone, OnCommentEnd;
    TNotifyEvent OnScriptStart, OnScript, OnScriptDone, OnScriptEnd, OnScriptSectionDone;
    TStringEvent OnScriptStringStart, OnScriptString, OnScriptStringDone, OnScriptStringEnd;
    TParseErrorEvent OnError;

    void ReadFile(const std::string& fileName);  // "File not found: <name>" when missing
    void ReadStream(std::istream& stream);       // the whole stream from its start
    void ReadString(std::string_view text);
    void ReadScriptString(std::string_view text);  // the text as a script body only
    void ReadScriptStream(std::istream& stream);

    // Ends the read in progress once the handler calling it returns; no
    // further event fires. Outside a read it does nothing.
    void Stop();
    // The line of the read position (see TSource::CurrentLine); after a read,
    // the line where it ended.
    int CurrentLine() const;

    // The message of an OnError code.
    static std::string ErrorMessage(int code);

private:
    class TReading;  // the state of one read

    void Read(TSource& source, bool scriptOnly);

    TSource* source_ = nullptr;  // of the read in progress
    int lastLine_ = 1;
    bool stopped_ = false;
};

}  // namespace quillon
