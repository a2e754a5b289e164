/*
 * Writes attribute values back so that they read the same way they were set. SetValueQuoted
 * chooses a quote, or no quote, or character references, from what the value holds. QuoteFor picks
 * a quote for a value that had none. IsLive and CurrentName read a parameter's state and name
 * through its change record. The file-prefix pair and ScriptString prepare paths and script string
 * literals.
 */
#include "html/StripValues.h"

#include <algorithm>

#include "foundation/Escaping.h"
#include "foundation/SysUtil2.h"
#include "html/FastHTMLParser.h"
#include "html/HTMLScan.h"
#include "html/Identifiers.h"

namespace quillon {
namespace {

constexpr std::string_view kFilePrefix = "file:///";

// Bytes that end or confuse an unquoted attribute value.
bool BreaksBareValue(char c) {
    // Any of these bytes forces quotes on a value meant to go bare.
    return IsHTMLSpace(c) || c == '"' || c == '\'' || c == '=' || c == '<' || c == '>' || c == '`';
}

// Bytes that end an unquoted attribute value when it is read.
bool EndsBareValue(char c) {
    return IsHTMLSpace(c) || c == '>';
}

}  // namespace

bool IsLive(const TParamData& param) {
    const TModState state = param.EffectiveState();
    return state != msNew && state != msDeleted;
}

std::string CurrentName(const TParamData& param) {
    // A new name given as text wins over one given by number, and either wins over the name in the
    // page.
    if (!param.NewName().empty()) return param.NewName();
    if (param.NewNameID() != -1) return ParseFactory().Identifiers().Name(param.NewNameID());
    return param.Owner().Parser().ExtractString(param.Offset, param.NameLength);
}

char QuoteFor(std::string_view value) {
    const bool hasDouble = value.find('"') != std::string_view::npos;
    const bool hasSingle = value.find('\'') != std::string_view::npos;
    // For example, a"b gives ', while a"b'c gives ", which SetValueQuoted then resolves.
    return hasDouble && !hasSingle ? '\'' : '"';
}

bool EndsUnquotedValue(std::string_view text) {
    return std::any_of(text.begin(), text.end(), EndsBareValue);
}

void SetValueQuoted(TParamData& param, std::string_view value, char quote) {
    param.SetQuote(quote);
    char used = param.GetQuote();
    std::string encoded;  // the value with its quotes as character references
    // Here 0 means the value was read unquoted; a bare value holding a space or "=" is given
    // double quotes instead.
    if (used == 0 && std::any_of(value.begin(), value.end(), BreaksBareValue)) used = '"';
    if (used != 0 && value.find(used) != std::string_view::npos) {
        const char other = used == '"' ? '\'' : '"';
        if (value.find(other) == std::string_view::npos) {
            // For example, a"b asked for in double quotes is written as 'a"b'.
            used = other;
        } else if (!value.empty() && std::none_of(value.begin(), value.end(), EndsBareValue)) {
            // Holding both quotes, it reads back as itself only unquoted (a
            // reading takes no character reference out of a value).
            used = 0;
        } else {
            for (const char c : value) {
                if (c != used) {
                    encoded += c;
                } else {
                    // This is reached only when the value holds both quotes and also white space
                    // or ">", for example a"b c'.
                    encoded += used == '"' ? "&quot;" : "&#39;";
                }
            }
            value = encoded;
        }
    }
    // kUnquoted is used in place of 0, because 0 would restore the quote as read.
    if (used != param.GetQuote()) param.SetQuote(used != 0 ? used : kUnquoted);
    param.SetValue(value);
}

std::string WithFilePrefix(std::string_view path) {
    if (StartsText(kFilePrefix, path)) return std::string(path);
    return std::string(kFilePrefix) + std::string(path);
}

std::string WithoutFilePrefix(std::string_view path) {
    if (StartsText(kFilePrefix, path)) path.remove_prefix(kFilePrefix.size());
    return std::string(path);
}

std::string ScriptString(std::string_view text) {
    std::string result;
    // The checks run on JSEscape's output, so a "<" before a "/" is tested as it was escaped.
    for (const char c : JSEscape(text)) {
        if (c == '\r') {
            result += "\\r";
        } else if (c == '\n') {
            result += "\\n";
        } else if (c == '/' && result.ends_with('<')) {
            // "</" could end the script element the string stands in.
            result += "\\/";
        } else {
            result += c;
        }
    }
    return result;
}

}  // namespace quillon
