#pragma once

// A site's download filters: rules on the pieces of an address (and, once the
// server has answered, its content type and size) combined either in list
// order or by a boolean expression over the rules' numbers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Exceptions.h"

namespace quillon {

class TTag;

// Stored as bytes; the words below are their names in a site entry.
enum TFilterKind : std::uint8_t { fkInclude, fkExclude, fkRequired };
enum TFilterField : std::uint8_t {
    fldFile,
    fldExtension,
    fldPath,
    fldFolder,
    fldServer,
    fldQuery,
    fldMimeType,
    fldSize,
    fldEntirePath,
    fldEntireFileName,
};
enum TFilterMatch : std::uint8_t {
    fmEqual,
    fmNotEqual,
    fmContains,
    fmNotContains,
    fmLarger,
    fmSmaller
};

// "Include", "File", "Equal", ...
std::string_view FilterKindWord(TFilterKind kind);
std::string_view FilterFieldWord(TFilterField field);
std::string_view FilterMatchWord(TFilterMatch match);

// A value may hold neither '"' nor '\'': the site entry quotes it with '\''.
// Raises Exception("Value cannot contain a \" or '.") for such a value.
void CheckFilterValue(std::string_view value);

// Every error of an advanced expression.
class EExpressionError : public Exception {
public:
    using Exception::Exception;
};

// One rule. Copying an item copies its four fields.
class TFilterItem {
public:
    TFilterKind Kind = fkInclude;
    TFilterField Field = fldFile;
    TFilterMatch Match = fmEqual;
    std::string Value;  // a number for fldSize (kilobytes); 0 when not a number
};

// One instruction of a compiled expression, run on a stack of booleans.
enum TEvalOp : std::uint8_t { eoPush, eoNot, eoAnd, eoXor, eoOr };
struct TEvalItem {
    TEvalOp Op = eoPush;
    int Item = 0;  // eoPush: the 1-based number of the rule whose result is pushed
};
using TEvalList = std::vector<TEvalItem>;

// A site's ordered rules and how they combine. Not thread-safe: the owner's
// thread uses it (Evaluate is const and may run concurrently with itself).
class TFilterList {
public:
    // Bounds on what the compiler accepts, so that a hostile or mistaken
    // expression cannot exhaust the stack or memory.
    static constexpr std::size_t kMaxExpressionLength = 10000;
    static constexpr int kMaxNesting = 200;  // brackets and "not" inside each other

    bool AdvancedFiltering = false;
    std::string AdvancedExpression;

    std::vector<TFilterItem>& Items() { return items_; }
    const std::vector<TFilterItem>& Items() const { return items_; }

    // Whether some rule looks at the content type or the size, so that the
    // filter must wait for the response headers.
    bool NeedsHeaders() const;

    // Compiles AdvancedExpression against the current rules (with advanced
    // filtering off or an empty expression the program is just emptied) and
    // writes the compiled program to the trace file. Raises EExpressionError;
    // the program is then left as far as it was built.
    void ItemsComplete();
    const TEvalList& Program() const { return program_; }

    // True when the file at address is to be downloaded. contentType is empty
    // while unknown; sizeKB is 0 while unknown. An empty list accepts all.
    bool Evaluate(std::string_view address, std::string_view contentType,
                  std::int64_t sizeKB) const;

    // Appends one "<FilterItem ...></FilterItem>\r\n" line per rule, in order.
    void WriteItems(std::string& out) const;
    // Appends a rule read from a filteritem tag; an unknown or missing word
    // leaves that field at its default.
    void AddItemFromTag(const TTag& tag);

    // Where compile traces go. nullopt (the default) is "filterlog.log" in the
    // data folder once the program's folders are set, and no file before;
    // an empty name writes no file.
    static void SetTraceFile(std::optional<std::string> fileName);

private:
    std::vector<TFilterItem> items_;
    TEvalList program_;
};

}  // namespace quillon
