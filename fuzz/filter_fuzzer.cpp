// libFuzzer target for the download filters: the advanced expression
// compiler, the evaluator and the rules' tag form.
//
// The input gives up to nine rules (kind, field, match and value), an
// expression over their numbers, and an address, a content type and a size
// to evaluate. Each run checks that:
// - the compiler either raises EExpressionError or gives a program that never
//   takes more values off its stack than it holds, ends with exactly one, is
//   no longer than the expression has characters, and pushes only rules that
//   exist;
// - Evaluate answers what running that program over each rule's own answer
//   (the rule's number as the whole expression) gives;
// - the rules written as tags and read back are written the same way again.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "foundation/BkParseHTML.h"
#include "sitemodel/EvalFilters.h"

namespace {

using namespace quillon;
using quillon::fuzz::Require;

std::string ProgramText(const TEvalList& program) {
    static const char* const names[] = {"Push", "Not", "And", "Xor", "Or"};
    std::string text;
    for (const TEvalItem& instruction : program) {
        text += names[instruction.Op];
        if (instruction.Op == eoPush) text += std::to_string(instruction.Item);
        text += ' ';
    }
    return text;
}

// The program run on results, checking the stack as it goes.
bool Run(const TEvalList& program, const std::vector<bool>& results, const std::string& input) {
    std::vector<bool> stack;
    for (const TEvalItem& instruction : program) {
        if (instruction.Op == eoPush) {
            Require(instruction.Item >= 1 && instruction.Item <= static_cast<int>(results.size()),
                    "a program pushes a rule that does not exist", input, ProgramText(program));
            stack.push_back(results[static_cast<std::size_t>(instruction.Item - 1)]);
            continue;
        }
        const std::size_t needed = instruction.Op == eoNot ? 1 : 2;
        Require(stack.size() >= needed, "a program takes more values than its stack holds", input,
                ProgramText(program));
        if (instruction.Op == eoNot) {
            stack.back() = !stack.back();
            continue;
        }
        const bool right = stack.back();
        stack.pop_back();
        const bool left = stack.back();
        stack.back() = instruction.Op == eoAnd ? (left && right)
                       : instruction.Op == eoOr ? (left || right)
                                                : (left != right);
    }
    Require(stack.size() == 1, "a program does not end with one value", input,
            ProgramText(program));
    return stack.back();
}

void CheckTagRoundTrip(const TFilterList& list) {
    std::string written;
    list.WriteItems(written);
    TFilterList read;
    TParseHTML reader;
    reader.OnTagDone = [&read](TParseHTML&, TTag& tag) {
        if (tag.Name() == "filteritem") read.AddItemFromTag(tag);
    };
    reader.ReadString(written);
    std::string again;
    read.WriteItems(again);
    Require(again == written, "rules written, read and written again differ", written, again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool noTrace = (TFilterList::SetTraceFile(""), true);
    (void)noTrace;
    FuzzedDataProvider input(data, size);
    const std::string whole(reinterpret_cast<const char*>(data), size);

    TFilterList list;
    const int count = input.ConsumeIntegralInRange(0, 9);
    for (int k = 0; k < count; ++k) {
        TFilterItem item;
        item.Kind = static_cast<TFilterKind>(input.ConsumeIntegralInRange(0, 2));
        item.Field = static_cast<TFilterField>(input.ConsumeIntegralInRange(0, 9));
        item.Match = static_cast<TFilterMatch>(input.ConsumeIntegralInRange(0, 5));
        item.Value = input.ConsumeRandomLengthString(40);
        list.Items().push_back(std::move(item));
    }
    const std::string expression = input.ConsumeRandomLengthString(TFilterList::kMaxExpressionLength + 10);
    const std::string contentType = input.ConsumeRandomLengthString(40);
    const std::int64_t sizeKB = input.ConsumeIntegralInRange<std::int64_t>(0, 1 << 20);
    const std::string address = input.ConsumeRemainingBytesAsString();

    CheckTagRoundTrip(list);

    list.AdvancedFiltering = true;
    list.AdvancedExpression = expression;
    try {
        list.ItemsComplete();
    } catch (const EExpressionError&) {
        return 0;
    }
    if (list.Items().empty() || expression.empty()) return 0;
    Require(list.Program().size() <= expression.size(),
            "a program is longer than its expression", expression, ProgramText(list.Program()));

    std::vector<bool> results;
    for (int k = 1; k <= count; ++k) {
        TFilterList single;
        single.Items() = list.Items();
        single.AdvancedFiltering = true;
        single.AdvancedExpression = std::to_string(k);
        single.ItemsComplete();
        results.push_back(single.Evaluate(address, contentType, sizeKB));
    }
    const bool expected = Run(list.Program(), results, whole);
    Require(list.Evaluate(address, contentType, sizeKB) == expected,
            "Evaluate differs from the program run on the rules' answers", expression,
            ProgramText(list.Program()));
    return 0;
}
