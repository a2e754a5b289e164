/*
 * Reads tag text as a stream of events: Read sets up one TReading over a TSource, which alternates
 * between plain text, comments and tags, and for a script tag with EnableScripts also reads the
 * script body. Every event goes through Fire, which throws TStopReading once a handler has called
 * Stop, and Read catches it, so the read just ends there. The attributes of each tag are collected
 * into one TTag that is reused for every tag. With FreeTags, a per-read count of open tag names
 * lets a closing tag that has no opener be reported. Read saves and restores the parser's source
 * and stop flag, so handlers may start nested reads.
 */
#include "foundation/BkParseHTML.h"

#include <string>
#include <unordered_map>
#include <utility>

#include "foundation/Sources.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

// Stop sets for the source's scans: a name or unquoted value ends at white space or at the
// characters listed with it, and the quoted-string sets also stop at a backslash so that an escape
// can be passed over.
constexpr TCharSet kWhite(" \t\n\v\f\r");
constexpr TCharSet kTagNameEnd = kWhite | TCharSet("<>");
constexpr TCharSet kClosingNameEnd = kWhite | TCharSet(">");
constexpr TCharSet kAttrNameEnd = kWhite | TCharSet("=>");
// A quoted attribute name runs to its closing quote, or to a line break when that quote is
// missing.
constexpr TCharSet kQuotedNameEnd("\"\r\n");
constexpr TCharSet kScriptSpecial("\"'<");
constexpr TCharSet kDoubleQuotedEnd("\"\\\r\n");
constexpr TCharSet kSingleQuotedEnd("'\\\r\n");

// Thrown out of an event when its handler called Stop(); ends the read.
struct TStopReading {};

// Attribute names are lower-cased, except one beginning with '"'.
void NormaliseAttrName(std::string& name) {
    // Such a name was read with its quotes and whatever followed them, and it is kept exactly as
    // written.
    if (name.starts_with('"')) return;
    for (char& c : name) c = LowerChar(c);
}

}  // namespace

// ---- TTag ----

TAttr& TTag::Add(std::string name, std::string value, char quote, bool hasValue) {
    // emplace_back may move the earlier attributes, so a reference returned by an earlier Add does
    // not outlive this call.
    TAttr& attr = attrs_.emplace_back();
    attr.name = std::move(name);
    NormaliseAttrName(attr.name);
    // The value variable is named after the normalised name, so this must follow
    // NormaliseAttrName.
    attr.value.SetName(attr.name);
    attr.value.SetAsString(std::move(value));
    attr.quote = quote;
    attr.hasValue = hasValue;
    return attr;
}

TAttr* TTag::Find(std::string_view name) {
    // The const lookup is reused; casting its result back is sound because *this is not const
    // here.
    return const_cast<TAttr*>(std::as_const(*this).Find(name));
}

const TAttr* TTag::Find(std::string_view name) const {
    // Searching backwards makes the last duplicate win: for <a x=1 X=2>, Find("x") answers the
    // attribute with value 2.
    for (auto it = attrs_.rbegin(); it != attrs_.rend(); ++it) {
        if (SameText(it->name, name)) return &*it;
    }
    return nullptr;
}

std::string TTag::Value(std::string_view name, std::string_view fallback) const {
    const TAttr* attr = Find(name);
    return attr ? attr->value.AsString() : std::string(fallback);
}

std::string TTag::AsText() const {
    // "<!-" and "<! " open comments; after a second "<" they open a tag.
    const bool readsAsComment =
        name_.starts_with("!-") || (name_ == "!" && !attrs_.empty());
    // ReadTag passes every leading "<", while AtComment only looks past the first one, so "<<!-x>"
    // is read back as the tag "!-x" and not as a comment.
    std::string text = (readsAsComment ? "<<" : "<") + name_;
    for (const TAttr& attr : attrs_) {
        text += ' ';
        text += attr.name;
        // A quoted name runs to white space after its closing quote, or to the
        // end of its line when that quote is missing.
        if (attr.name.starts_with('"')) {
            // After the closing quote the reader takes the name on up to white space or ">", so a
            // space keeps a following "=" out of the name; without a closing quote only a line
            // break ends it.
            if (attr.name.find('"', 1) == std::string::npos)
                text += '\n';
            else if (attr.hasValue)
                text += ' ';
        }
        // An attribute written without "=" comes back as its bare name.
        if (!attr.hasValue) continue;
        text += '=';
        // A quote of 0 means the value was read unquoted and is written bare.
        if (attr.quote) text += attr.quote;
        text += attr.value.AsString();
        if (attr.quote) text += attr.quote;
    }
    text += '>';
    return text;
}

// ---- one read ----

class TParseHTML::TReading {
public:
    TReading(TParseHTML& parser, TSource& source) : parser_(parser), src_(source) {}

    // Each round takes the text up to a "<" that opens a comment or a tag, then that comment or
    // tag; each of them passes at least one character, so the loop always advances.
    void ReadDocument() {
        while (!src_.Eof()) {
            ReadText();
            if (src_.Eof()) break;
            if (AtComment()) {
                ReadComment();
            } else {
                ReadTag();
            }
        }
    }

    // The body of a script: up to "</script" when untilEnd is false (reaching
    // the end of the text is then an error), else the whole rest of the text.
    void ReadScriptBody(bool untilEnd) {
        Fire(parser_.OnScriptStart);
        Fire(parser_.OnScript);
        const std::size_t start = src_.Position();
        for (;;) {
            // Strings are passed whole, so a "<" or a quote inside one cannot end the body.
            src_.DiscardUntil(kScriptSpecial);
            if (src_.Eof()) break;
            const char c = src_.TestChar();
            if (c != '<') {
                ReadScriptString(c);
            } else if (!untilEnd && AtScriptEnd()) {
                // The position stays at the "<", so ReadDocument reads "</script>" next as a
                // closing tag, which with FreeTags balances the count of the opening one.
                break;
            } else if (src_.TestChar(1) == '!' && src_.TestChar(2) == '-' &&
                       src_.TestChar(3) == '-') {
                // Passes "<!--"; a "</script" inside such a comment does not end the body, and an
                // unterminated comment runs to the end of the text.
                src_.ReadChars(4);
                if (SeekCommentEnd()) src_.ReadChars(3);
            } else {
                src_.ReadChar();
            }
        }
        // Taken before the end events fire, so error 3 comes after them and carries the whole body
        // text from its start.
        const bool unterminated = !untilEnd && src_.Eof();
        Fire(parser_.OnScriptEnd);
        Fire(parser_.OnScriptSectionDone);
        Fire(parser_.OnScriptDone);
        if (unterminated) Error(3, src_.TextFrom(start));
    }

private:
    template <typename Event, typename... Args>
    void Fire(const Event& event, Args&&... args) {
        // An unassigned event is skipped. The stop flag is checked after each handler, so Stop
        // takes effect right after the handler that calls it, and the exception unwinds up to
        // Read.
        if (!event) return;
        event(parser_, std::forward<Args>(args)...);
        if (parser_.stopped_) throw TStopReading{};
    }

    void Error(int code, std::string_view text) {
        // OnError gets the code, its message and the text concerned; the read then goes on.
        Fire(parser_.OnError, code, ErrorMessage(code), std::string(text));
    }

    // At a "<": "<!" followed by a space or "-".
    bool AtComment() const {
        const char third = src_.TestChar(2);
        return src_.TestChar(1) == '!' && (third == ' ' || third == '-');
    }

    // At a "<" that opens a tag.
    bool AtTag() const {
        // With SpecialTagChar set, only "<" followed by that character opens a tag: with '%',
        // "<%x>" is a tag but "<b>" stays text.
        return parser_.SpecialTagChar == 0 || src_.TestChar(1) == parser_.SpecialTagChar;
    }

    // At a "<": "<", optional white space, "/script" ignoring case, then white
    // space, "/", ">" or the end of the text.
    bool AtScriptEnd() const {
        std::size_t i = 1;
        while (kWhite.Contains(src_.TestChar(i))) ++i;
        if (src_.TestChar(i) != '/') return false;
        for (const char c : std::string_view("script")) {
            if (LowerChar(src_.TestChar(++i)) != c) return false;
        }
        const char next = src_.TestChar(i + 1);
        return next == '\0' || next == '/' || next == '>' || kWhite.Contains(next);
    }

    // Moves to the next "-->" (true) or to the end of the text (false).
    bool SeekCommentEnd() {
        // Stops with the position at the first '-' of "-->", so the caller can take the comment
        // text before passing the three characters; any other '-' is passed over.
        for (;;) {
            src_.ReadUntilChar('-');
            if (src_.Eof()) return false;
            if (src_.TestChar(1) == '-' && src_.TestChar(2) == '>') return true;
            src_.ReadChar();
        }
    }

    // Text up to a "<" that opens a comment or a tag; a "<" that opens neither
    // belongs to the text.
    void ReadText() {
        const std::size_t start = src_.Position();
        for (;;) {
            src_.ReadUntilChar('<');
            if (src_.Eof() || AtComment() || AtTag()) break;
            // A "<" that opens neither is passed and the scan goes on, so "a < b" reaches
            // OnTextDone in one piece.
            src_.ReadChar();
        }
        const std::string_view text = src_.TextFrom(start);
        if (text.empty()) return;
        Fire(parser_.OnText);
        // The text is copied only when a handler will take it.
        if (parser_.OnTextDone) Fire(parser_.OnTextDone, std::string(text));
    }

    void ReadComment() {
        Fire(parser_.OnCommentStart);
        // Passes the four characters from the "<", which for "<!--" is the whole opener.
        src_.ReadChars(4);
        Fire(parser_.OnComment);
        const std::size_t start = src_.Position();
        const bool terminated = SeekCommentEnd();
        const std::string text(src_.TextFrom(start));
        Fire(parser_.OnCommentDone, text);
        Fire(parser_.OnCommentEnd, text);
        // An unterminated comment runs to the end of the text; both events still get its text
        // before error 2.
        if (terminated) {
            src_.ReadChars(3);
        } else {
            Error(2, text);
        }
    }

    void ReadTag() {
        Fire(parser_.OnTagStart);
        // All leading "<" are passed (see AsText), and then white space, so "< /b>" still reads as
        // a closing tag.
        src_.DiscardWhile(TCharSet("<"));
        Fire(parser_.OnTag);
        src_.DiscardWhile(kWhite);
        if (src_.TestChar() == '/') {
            src_.ReadChar();
            ReadClosingTag();
        } else {
            ReadOpeningTag();
        }
    }

    void ReadClosingTag() {
        const std::string_view name = src_.ReadUntil(kClosingNameEnd);
        std::string lowerName = LowerCase(name);
        // Each closing tag takes one from its name's count: "<b><b></b></b></b>" counts b up to 2,
        // then down to 1, then erases it, and the third "</b>" gives error 5.
        if (parser_.FreeTags) {
            const auto open = openTags_.find(lowerName);
            if (open != openTags_.end()) {
                if (--open->second == 0) openTags_.erase(open);
            } else {
                Error(5, name);
            }
        }
        src_.DiscardWhile(kWhite);
        // Anything between the name and ">" is reported as error 1 and passed over.
        if (!src_.Eof() && src_.TestChar() != '>') {
            const std::size_t start = src_.Position();
            src_.ReadUntilChar('>');
            Error(1, src_.TextFrom(start));
        }
        PassTagEnd(name);
        Fire(parser_.OnCloseTagRead, lowerName);
    }

    void ReadOpeningTag() {
        const std::string_view name = src_.ReadUntil(kTagNameEnd);
        // An empty name, as in "<>", fires no OnTagRead. The handler gets the name as written, and
        // the tag gets it in lower case.
        if (!name.empty() && parser_.OnTagRead) Fire(parser_.OnTagRead, std::string(name));
        std::string lowerName = LowerCase(name);
        const bool script = parser_.EnableScripts && lowerName == "script";
        // Every opening tag counts, also one that is never closed, such as "<br>"; the counts are
        // only used to check closing tags.
        if (parser_.FreeTags) ++openTags_[lowerName];
        tag_.SetName(std::move(lowerName));
        // Clearing the reused tag here is why handlers must copy what they keep from an earlier
        // tag.
        tag_.Attrs().clear();
        for (;;) {
            src_.DiscardWhile(kWhite);
            // A tag cut off by the end of the text still fires its events, and PassTagEnd then
            // reports error 6.
            if (src_.Eof() || src_.TestChar() == '>') break;
            ReadAttribute();
        }
        Fire(parser_.OnTagDone, tag_);
        PassTagEnd(name);
        Fire(parser_.OnTagEnd, tag_);
        // The script body starts after the tag's ">", and its events fire after OnTagEnd.
        if (script) ReadScriptBody(false);
    }

    // The ">" that ends a tag; name is for the error when it is missing.
    void PassTagEnd(std::string_view name) {
        if (src_.Eof()) {
            Error(6, name);
        } else {
            src_.ReadChar();
        }
    }

    void ReadAttribute() {
        Fire(parser_.OnAttr);
        std::string name;
        // The name keeps its quotes and runs on past the closing quote up to white space or ">".
        if (src_.TestChar() == '"') {
            const std::size_t start = src_.Position();
            src_.ReadChar();
            src_.DiscardUntil(kQuotedNameEnd);
            if (src_.TestChar() == '"') src_.ReadChar();
            src_.DiscardUntil(kClosingNameEnd);
            name = src_.TextFrom(start);
        } else {
            name = LowerCase(src_.ReadUntil(kAttrNameEnd));
        }
        src_.DiscardWhile(kWhite);
        // Without "=", the attribute gets an empty value and hasValue false.
        if (src_.TestChar() != '=') {
            Fire(parser_.OnAttrDone, tag_.Add(std::move(name), std::string(), 0, false));
            return;
        }
        src_.ReadChar();
        src_.DiscardWhile(kWhite);
        Fire(parser_.OnParameter, name);
        char quote = 0;
        std::string value;
        if (src_.TestChar() == '"' || src_.TestChar() == '\'') {
            quote = src_.ReadChar();
            // A quoted value runs to the same quote across line breaks and ">" alike, so
            // title='a>b' keeps "a>b".
            value = src_.ReadUntilChar(quote);
            if (src_.Eof()) {
                Error(7, value);
            } else {
                src_.ReadChar();
                // Text after the closing quote, up to white space or ">", is passed over and
                // dropped.
                src_.DiscardUntil(kClosingNameEnd);
            }
        } else {
            // An unquoted value runs to white space or ">".
            value = src_.ReadUntil(kClosingNameEnd);
        }
        Fire(parser_.OnAttrDone, tag_.Add(std::move(name), std::move(value), quote, true));
    }

    // A string in a script body, at its opening quote. A backslash keeps the
    // character after it in the string; a line break or the end of the text
    // ends the string without its closing quote.
    void ReadScriptString(char quote) {
        const std::string none;
        Fire(parser_.OnScriptStringStart, none, quote);
        src_.ReadChar();
        Fire(parser_.OnScriptString, none, quote);
        // The string stops at its own quote, a backslash or a line break; the other kind of quote
        // is plain text inside it.
        const TCharSet& end = quote == '"' ? kDoubleQuotedEnd : kSingleQuotedEnd;
        const std::size_t start = src_.Position();
        for (;;) {
            src_.DiscardUntil(end);
            if (src_.TestChar() != '\\') break;
            // A backslash and the character after it are passed together, so \" does not close the
            // string.
            src_.ReadChars(2);
        }
        const std::string text(src_.TextFrom(start));
        const bool closed = !src_.Eof() && src_.TestChar() == quote;
        Fire(parser_.OnScriptStringDone, text, quote);
        if (closed) src_.ReadChar();
        Fire(parser_.OnScriptStringEnd, text, quote);
        // When a line break or the end stops the string, error 4 follows the end events, and the
        // break stays for the body scan.
        if (!closed) Error(4, text);
    }

    TParseHTML& parser_;
    TSource& src_;
    TTag tag_;
    // With FreeTags: how many tags of each lower-case name are open.
    std::unordered_map<std::string, std::size_t> openTags_;
};

// ---- TParseHTML ----

TParseHTML::TParseHTML() = default;
TParseHTML::~TParseHTML() = default;

void TParseHTML::Read(TSource& source, bool scriptOnly) {
    // Saved and restored so that a handler may read with this reader too.
    struct TRestore {
        TParseHTML& parser;
        TSource* source;
        bool stopped;
        ~TRestore() {
            // The destructor runs on every exit, a handler's exception included, so lastLine_ is
            // recorded and the outer read's source and stop flag come back.
            parser.lastLine_ = parser.source_->CurrentLine();
            parser.source_ = source;
            parser.stopped_ = stopped;
        }
    } restore{*this, std::exchange(source_, &source), std::exchange(stopped_, false)};

    // The per-read state (the reused tag and the open counts) lives in TReading, so a nested read
    // gets its own.
    TReading reading(*this, source);
    // Only TStopReading is caught here; any other exception from a handler leaves Read.
    try {
        if (scriptOnly) {
            reading.ReadScriptBody(true);
        } else {
            reading.ReadDocument();
        }
    } catch (const TStopReading&) {
    }
}

void TParseHTML::ReadFile(const std::string& fileName) {
    TFileSource source(fileName);
    Read(source, false);
}

void TParseHTML::ReadStream(std::istream& stream) {
    TStreamSource source(stream);
    Read(source, false);
}

void TParseHTML::ReadString(std::string_view text) {
    TStringSource source{std::string(text)};
    Read(source, false);
}

void TParseHTML::ReadScriptString(std::string_view text) {
    TStringSource source{std::string(text)};
    Read(source, true);
}

void TParseHTML::ReadScriptStream(std::istream& stream) {
    TStreamSource source(stream);
    Read(source, true);
}

void TParseHTML::Stop() {
    // In a nested read this stops only that read, because Read restores the outer flag when it
    // finishes.
    if (source_) stopped_ = true;
}

int TParseHTML::CurrentLine() const {
    return source_ ? source_->CurrentLine() : lastLine_;
}

std::string TParseHTML::ErrorMessage(int code) {
    // Codes 1 to 7 are those TReading passes to Error; any other code gets the generic text.
    switch (code) {
        case 1:
            return "Text after closing tag";
        case 2:
            return "Unterminated comment";
        case 3:
            return "Unterminated script";
        case 4:
            return "Unterminated string in a script";
        case 5:
            return "Closing found but tag isn't open";
        case 6:
            return "Unterminated tag";
        case 7:
            return "Unterminated string in attribute string";
        default:
            return "Unknown HTML syntax error";
    }
}

}  // namespace quillon
