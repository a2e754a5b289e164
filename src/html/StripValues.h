#pragma once

// Helpers shared by the units of the link parser. Values are written so that
// what the writer produces reads back as the value that was set: a value never
// ends its own quote, and a script string never ends its string literal.

#include <string>
#include <string_view>

#include "html/TagData.h"

namespace quillon {

// Neither inserted nor deleted: an attribute as the page has it.
bool IsLive(const TParamData& param);

// The name the attribute bears now: a new name when it has one, else the
// name as the document spells it.
std::string CurrentName(const TParamData& param);

// The quote for a value that had none: "\"", or "'" when the value holds
// a "\"" and no "'".
char QuoteFor(std::string_view value);

// Whether text, put into an unquoted attribute value, would end it on the
// next reading (it holds white space or ">").
bool EndsUnquotedValue(std::string_view text);

// Gives param value in quote (0: the quote as read). When the value holds
// that quote the other one is used; when it holds both it is written unquoted
// if it holds no white space or ">", else with the quote as its character
// reference. A value that cannot stand unquoted gets "\"".
void SetValueQuoted(TParamData& param, std::string_view value, char quote);

// A local path as a "file:///" address, and back; either form is accepted.
std::string WithFilePrefix(std::string_view path);
std::string WithoutFilePrefix(std::string_view path);

// text for the inside of a script string literal (JSEscape), with line
// breaks as "\r" and "\n", and "</" as "<\/" so that it ends no script element.
std::string ScriptString(std::string_view text);

}  // namespace quillon
