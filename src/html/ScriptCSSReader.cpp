// The readers of script strings and CSS references, in <script> and <style>
// bodies, whole scripts and style sheets, and attribute values.
//
// Every scan runs up to a bound that nothing it finds may cross: the end of
// the text for a whole document, the element's closing tag for a body, and the
// end of the attribute's value for an attribute. So a string or comment left
// open in a body ends at "</script>" or "</style>" rather than swallowing the
// page after it, and what is found in an attribute lies within its value,
// which the writer relies on when it rewrites the value.

#include <algorithm>

#include "foundation/Exceptions.h"
#include "html/FastHTMLParser.h"
#include "html/HTMLScan.h"

namespace quillon {
namespace {

unsigned char LowerByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b + ('a' - 'A')) : b;
}

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

// The first c at or after position and before bound that does not follow a
// backslash; bound when there is none.
int FindUnescaped(std::string_view text, int position, int bound, char c) {
    for (;;) {
        position = ScanToChar(text, position, bound, c);
        if (position >= bound || text[static_cast<std::size_t>(position - 2)] != '\\') {
            return position;
        }
        ++position;
    }
}

// True when the bytes at position (1-based) equal word ignoring case, all of
// them before bound.
bool WordAt(std::string_view text, int position, int bound, std::string_view word) {
    if (position < 1 || position + static_cast<int>(word.size()) > bound) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (LowerByte(text[static_cast<std::size_t>(position - 1) + i]) != word[i]) return false;
    }
    return true;
}

// The bytes a browser takes as the end of a closing tag's name.
bool EndsTagName(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '/' || c == '>';
}

}  // namespace

int TFastHTMLParser::ReadGenericScript(int start, int terminatorType, TTagData*& record) {
    const int end = Length() + 1;
    return ScriptRegion(std::clamp(start, 1, end), terminatorType, end, record);
}

int TFastHTMLParser::ReadGenericCSS(int start, int terminatorType, TTagData*& record) {
    const int end = Length() + 1;
    return CSSRegion(std::clamp(start, 1, end), terminatorType, end, record);
}

int TFastHTMLParser::ScriptRegion(int start, int terminatorType, int bound, TTagData*& record) {
    switch (terminatorType) {
        case 0: {
            const int close = FindClosingTag(start, scriptID_, "script");
            ScanScript(start, close, 0, record);
            return close < Length() + 1 ? ReadHTMLTag(close) : close;
        }
        case 1:
            return ScanScript(start, bound, 0, record);
        case 2:
            return ScanScript(start, bound, '\'', record);
        case 3:
            return ScanScript(start, bound, '"', record);
        default:
            throw Exception("ReadGenericScript: unknown script terminator type");
    }
}

int TFastHTMLParser::CSSRegion(int start, int terminatorType, int bound, TTagData*& record) {
    switch (terminatorType) {
        case 0: {
            const int close = FindClosingTag(start, styleID_, "style");
            ScanCSS(start, close, 1, record);
            return close < Length() + 1 ? ReadHTMLTag(close) : close;
        }
        case 1:
        case 2:
        case 3:
        case 4:
            return ScanCSS(start, bound, terminatorType, record);
        default:
            throw Exception("ReadGenericCSS: unknown CSS terminator type");
    }
}

// The position of the first "<" from start that reads as the closing tag
// named name (whose identifier is nameID); the end of the text when none does.
// Tags read on the way are not kept.
int TFastHTMLParser::FindClosingTag(int start, std::int32_t nameID, std::string_view name) {
    const int end = Length() + 1;
    for (int p = start;; ++p) {
        p = ScanToChar(text_, p, end, '<');
        if (p >= end) return end;
        // As in a browser, only "</" and the name, followed by the end of the
        // text, a tab, line break, form feed, space, "/" or ">", can close the
        // body: "< /script>" or "</script\0>" is text. The tag is read in full
        // because a "/" before its ">" makes it ttClosed.
        const int slash = p + 1;
        if (slash >= end || At(slash) != '/') continue;
        const int after = slash + 1 + static_cast<int>(name.size());
        if (!WordAt(text_, slash + 1, end, name)) continue;
        if (after < end && !EndsTagName(At(after))) continue;
        const std::size_t before = tagStore_.Count();
        ReadHTMLTag(p);
        if (tagStore_.Count() == before) continue;
        const bool closes = LastRecord().TagType == ttClosing && LastRecord().NameID == nameID;
        ReleaseLastTag();
        if (closes) return p;
    }
}

void TFastHTMLParser::AddEntry(TTagData*& record, TTagType type, int valueOffset, int valueEnd) {
    if (!record) record = &AppendTag(type);
    TParamData& entry = AppendParam(*record);
    entry.ValueOffset = valueOffset;
    entry.ValueLength = valueEnd - valueOffset;
}

// Strings open with a quote other than endChar and end at the next equal
// quote that does not follow a backslash; endChar (0 for none) outside a
// string ends the region at its position.
int TFastHTMLParser::ScanScript(int start, int bound, char endChar, TTagData*& record) {
    static constexpr TByteSet kQuotes("\"'", false);
    for (int p = start;;) {
        p = ScanTo(text_, p, bound, kQuotes);
        if (p >= bound) return bound;
        const char quote = At(p);
        if (quote == endChar) return p;
        const int close = FindUnescaped(text_, p + 1, bound, quote);
        AddEntry(record, ttScript, p + 1, close);
        if (close >= bound) return bound;
        p = close + 1;
    }
}

int TFastHTMLParser::ScanCSS(int start, int bound, int terminatorType, TTagData*& record) {
    static constexpr TByteSet kInterest("\"'(/@", false);
    static constexpr TByteSet kInterestUnquoted("\"'(/@ <>", false);
    const TByteSet& interest = terminatorType == 4 ? kInterestUnquoted : kInterest;
    const char stopQuote = terminatorType == 2 ? '\'' : terminatorType == 3 ? '"' : 0;
    for (int p = start;;) {
        p = ScanTo(text_, p, bound, interest);
        if (p >= bound) return bound;
        const char c = At(p);
        if (c == stopQuote || c == ' ' || c == '<' || c == '>') return p;
        if (IsQuote(c)) {
            const int close = ScanToChar(text_, p + 1, bound, c);
            if (close >= bound) return bound;
            p = close + 1;
        } else if (c == '(') {
            if (p - 3 < start || !WordAt(text_, p - 3, bound, "url")) {
                ++p;
                continue;
            }
            const int valueStart0 = std::min(ReadSpaces(text_, p + 1), bound);
            const bool quoted = valueStart0 < bound && IsQuote(At(valueStart0));
            const int valueStart = quoted ? valueStart0 + 1 : valueStart0;
            const int close =
                FindUnescaped(text_, valueStart, bound, quoted ? At(valueStart0) : ')');
            int valueEnd = close;
            while (!quoted && valueEnd > valueStart && IsHTMLSpace(At(valueEnd - 1))) --valueEnd;
            AddEntry(record, ttCSS, valueStart, valueEnd);
            if (close >= bound) return bound;
            p = close + 1;
        } else if (c == '/') {
            if (p + 1 >= bound || At(p + 1) != '*') {
                ++p;
                continue;
            }
            // "/*/" is a whole comment: the "*" of the opening counts.
            const std::size_t close =
                std::string_view(text_.data(), static_cast<std::size_t>(bound - 1))
                    .find("*/", static_cast<std::size_t>(p));
            if (close == std::string_view::npos) return bound;
            p = static_cast<int>(close) + 3;
        } else {                                                    // "@"
            static constexpr std::string_view kImport = "@import";  // case-sensitive
            const int size = static_cast<int>(kImport.size());
            const bool import = p + size <= bound && text_.compare(static_cast<std::size_t>(p - 1),
                                                                   kImport.size(), kImport) == 0;
            p = import ? ReadImport(p + size, bound, record) : p + 1;
        }
    }
}

// An "@import" reference: a quoted value, or one in parentheses (quoted or
// not), all on one line. Returns where the scan goes on.
int TFastHTMLParser::ReadImport(int position, int bound, TTagData*& record) {
    static constexpr TByteSet kOpeners("\r\n\"'(", false);
    const int opener = ScanTo(text_, position, bound, kOpeners);
    if (opener >= bound) return bound;
    int valueStart = opener + 1;
    char closer = At(opener);
    if (closer == '\r' || closer == '\n') return opener;
    if (closer == '(') {
        if (valueStart < bound && IsQuote(At(valueStart))) {
            closer = At(valueStart);
            ++valueStart;
        } else {
            closer = ')';
        }
    }
    int close = valueStart;
    while (close < bound && At(close) != closer && At(close) != '\r' && At(close) != '\n') ++close;
    if (close >= bound) return bound;
    if (At(close) != closer) return close;
    AddEntry(record, ttCSS, valueStart, close);
    return close + 1;
}

}  // namespace quillon
