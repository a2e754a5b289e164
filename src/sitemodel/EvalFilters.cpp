#include "sitemodel/EvalFilters.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <mutex>

#include "foundation/BkParseHTML.h"
#include "foundation/Globals.h"
#include "foundation/Logging.h"
#include "foundation/NetUtils.h"
#include "foundation/SysUtil2.h"

namespace quillon {

namespace {

constexpr std::array<std::string_view, 3> kKindWords = {"Include", "Exclude", "Required"};
constexpr std::array<std::string_view, 10> kFieldWords = {
    "File",  "Extension", "Path", "Folder",     "Server",
    "Query", "MimeType",  "Size", "EntirePath", "EntireFileName"};
constexpr std::array<std::string_view, 6> kMatchWords = {"Equal",       "NotEqual", "Contains",
                                                         "NotContains", "Larger",   "Smaller"};

template <std::size_t N>
std::string_view WordOf(const std::array<std::string_view, N>& words, unsigned index) {
    return index < N ? words[index] : std::string_view();
}

// Sets value to the position of the attribute's word in words (case matters);
// leaves it alone when the attribute is missing or its word unknown.
template <typename Enum, std::size_t N>
void ReadWord(const TTag& tag, std::string_view name, const std::array<std::string_view, N>& words,
              Enum& value) {
    const TAttr* attr = tag.Find(name);
    if (!attr) return;
    const std::string word = attr->value.AsString();
    const auto found = std::find(words.begin(), words.end(), word);
    if (found != words.end()) value = static_cast<Enum>(found - words.begin());
}

bool IsSpace(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// ---- matching ----

// The media type of a lower-cased content type, without parameters.
std::string_view MediaType(std::string_view contentType) {
    std::string_view media = contentType.substr(0, contentType.find(';'));
    while (!media.empty() && IsSpace(media.front())) media.remove_prefix(1);
    while (!media.empty() && IsSpace(media.back())) media.remove_suffix(1);
    return media;
}

// The lower-cased pieces of one address, built once per evaluation. The
// folder items are matched in the path as the address spells it.
struct TAddressRecord {
    TAddressRecord(std::string_view address, std::string_view type)
        : split(SplitAddress(address)), folderPath(split.directory), contentType(LowerCase(type)) {
        for (std::string* piece : {&split.scheme, &split.host, &split.directory, &split.name,
                                   &split.extension, &split.query})
            *piece = LowerCase(*piece);
        entireFileName = split.name + "." + split.extension;
        entirePath = split.scheme + "://" + split.host + split.directory;
        if (!split.name.empty() || !split.extension.empty()) entirePath += entireFileName;
        const std::string_view media = MediaType(contentType);
        pageOrUnknown = media.empty() || media == "text/html";
    }

    std::string_view Subject(TFilterField field) const {
        switch (field) {
            case fldFile:
                return split.name;
            case fldExtension:
                return split.extension;
            case fldPath:
                return split.directory;
            case fldServer:
                return split.host;
            case fldQuery:
                return split.query;
            case fldMimeType:
                return contentType;
            case fldEntirePath:
                return entirePath;
            case fldEntireFileName:
                return entireFileName;
            case fldFolder:
            case fldSize:
                break;
        }
        return {};
    }

    AddressSplit split;
    std::string folderPath;  // the path with its case kept
    std::string contentType;
    std::string entirePath;
    std::string entireFileName;
    bool pageOrUnknown = true;  // no content type yet, or an HTML page
};

// lowered is already lower case; value is folded byte by byte, so neither
// comparison allocates.
bool EqualsFolded(std::string_view lowered, std::string_view value) {
    return lowered.size() == value.size() &&
           std::equal(lowered.begin(), lowered.end(), value.begin(),
                      [](char s, char v) { return s == LowerChar(v); });
}

bool ContainsFolded(std::string_view lowered, std::string_view value) {
    return value.empty() ||
           std::search(lowered.begin(), lowered.end(), value.begin(), value.end(),
                       [](char s, char v) { return s == LowerChar(v); }) != lowered.end();
}

// Whether test holds for a non-empty "/"-separated segment of path.
template <typename Test>
bool AnyFolder(std::string_view path, Test test) {
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start && test(path.substr(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

// A size value as a whole number of kilobytes; 0 when it is not a number.
std::int64_t SizeValue(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    if (text.starts_with('+')) text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

bool SizeMatches(TFilterMatch match, std::int64_t size, std::int64_t limit) {
    switch (match) {
        case fmEqual:
            return size == limit;
        case fmNotEqual:
            return size != limit;
        case fmLarger:
            return size > limit;
        case fmSmaller:
            return size < limit;
        case fmContains:
        case fmNotContains:
            break;
    }
    return true;
}

// Whether the value equals (or with contains, occurs in) the item's subject;
// for Folder, in any one folder of the path. A folder keeps its case: equality
// ignores case on both sides, while the lower-cased value is looked for in the
// folder as it is, so "image" occurs in "myimages" but not in "IMAGES".
bool Occurs(const TFilterItem& item, const TAddressRecord& record, bool contains) {
    if (item.Field == fldFolder) {
        return AnyFolder(record.folderPath, [&](std::string_view folder) {
            return contains ? ContainsFolded(folder, item.Value) : SameText(folder, item.Value);
        });
    }
    const std::string_view subject = record.Subject(item.Field);
    return contains ? ContainsFolded(subject, item.Value) : EqualsFolded(subject, item.Value);
}

bool ItemMatches(const TFilterItem& item, const TAddressRecord& record, std::int64_t sizeKB) {
    if (item.Field == fldSize) return SizeMatches(item.Match, sizeKB, SizeValue(item.Value));
    bool matched = false;
    switch (item.Match) {
        case fmEqual:
            matched = Occurs(item, record, false);
            break;
        case fmNotEqual:
            matched = !Occurs(item, record, false);
            break;
        case fmContains:
            matched = Occurs(item, record, true);
            break;
        case fmNotContains:
            matched = !Occurs(item, record, true);
            break;
        case fmLarger:
        case fmSmaller:
            break;
    }
    if (item.Field != fldExtension) return matched;
    // Extension rules never act on pages or on files whose type is not known
    // yet. A page is told by its media type, parameters aside: nearly every
    // server sends "text/html; charset=...", and comparing the whole header
    // would let a rule such as Exclude Extension "php" refuse the site's pages.
    if (item.Kind == fkExclude) return matched && !record.pageOrUnknown;
    return matched || record.pageOrUnknown;
}

// Runs a compiled program over the rules' results. An instruction that finds
// too few values on the stack (possible only after a failed compile) is
// skipped, and so is a push of a rule that no longer exists.
bool RunProgram(const TEvalList& program, const std::vector<bool>& results) {
    std::vector<bool> stack;
    for (const TEvalItem& instruction : program) {
        if (instruction.Op == eoPush) {
            if (instruction.Item >= 1 &&
                static_cast<std::size_t>(instruction.Item) <= results.size())
                stack.push_back(results[instruction.Item - 1]);
        } else if (instruction.Op == eoNot) {
            if (!stack.empty()) stack.back().flip();
        } else if (stack.size() >= 2) {
            const bool b = stack.back();
            stack.pop_back();
            const bool a = stack.back();
            stack.back() = instruction.Op == eoAnd   ? a && b
                           : instruction.Op == eoXor ? a != b
                                                     : a || b;
        }
    }
    return !stack.empty() && stack.back();
}

// ---- compiling ----

// Recursive-descent compiler of an advanced expression into postfix code.
// Operators have no precedence and apply from left to right.
class TExpressionCompiler {
public:
    TExpressionCompiler(std::string_view text, std::size_t itemCount, TEvalList& code)
        : text_(text), itemCount_(itemCount), code_(code) {}

    // Compiles the text; a ")" at the outermost level ends it.
    void Parse() { Expression(0); }
    bool BracketsMatch() const { return opened_ == closed_; }

private:
    void Expression(int depth) {
        Operand(depth);
        for (;;) {
            SkipSpace();
            if (pos_ >= text_.size()) return;
            if (text_[pos_] == ')') {
                ++pos_;
                ++closed_;
                return;
            }
            const TEvalOp op = Operator(Take(IsLetter));
            Operand(depth);
            code_.push_back({op, 0});
        }
    }

    void Operand(int depth) {
        if (depth > TFilterList::kMaxNesting)
            throw EExpressionError("Expression is nested too deeply");
        SkipSpace();
        if (pos_ >= text_.size()) throw EExpressionError("Syntax error in expression");
        const char c = text_[pos_];
        if (c == '(') {
            ++pos_;
            ++opened_;
            Expression(depth + 1);
        } else if (IsDigit(c)) {
            Push(Take(IsDigit));
        } else if (IsLetter(c)) {
            // Any other word gives no code; the final count of values rejects it.
            if (!SameText(Take(IsLetter), "not")) return;
            Operand(depth + 1);
            code_.push_back({eoNot, 0});
        } else {
            const std::string item(Take([](char ch) { return !IsSpace(ch); }));
            throw EExpressionError("Unknown item in expression \"" + item + "\"");
        }
    }

    void Push(std::string_view digits) {
        int number = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (error != std::errc() || end != digits.data() + digits.size())
            throw EExpressionError("Error converting expression: \"" + std::string(digits) + "\"");
        if (number < 1 || static_cast<std::size_t>(number) > itemCount_)
            throw EExpressionError("Undeclared filter: \"" + std::string(digits) + "\"");
        code_.push_back({eoPush, number});
    }

    static TEvalOp Operator(std::string_view word) {
        if (SameText(word, "and")) return eoAnd;
        if (SameText(word, "or")) return eoOr;
        if (SameText(word, "xor")) return eoXor;
        throw EExpressionError("Unknown operator: \"" + std::string(word) + "\"");
    }

    void SkipSpace() {
        while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    }

    template <typename Pred>
    std::string_view Take(Pred pred) {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && pred(text_[pos_])) ++pos_;
        return text_.substr(start, pos_ - start);
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t itemCount_;
    TEvalList& code_;
    int opened_ = 0;
    int closed_ = 0;
};

// ---- the compile trace ----

struct TTraceWriter {
    std::mutex lock;  // guards fileName
    std::optional<std::string> fileName;
    TLog log;
};

TTraceWriter& TraceWriter() {
    static TTraceWriter writer;
    return writer;
}

std::string TraceFileName() {
    TTraceWriter& writer = TraceWriter();
    std::lock_guard guard(writer.lock);
    if (writer.fileName) return *writer.fileName;
    const std::string& folder = ProgramFolders().DataFolder;
    return folder.empty() ? std::string() : folder + "filterlog.log";
}

std::string InstructionText(const TEvalItem& instruction) {
    switch (instruction.Op) {
        case eoPush:
            return "Push: " + std::to_string(instruction.Item);
        case eoNot:
            return "Not";
        case eoAnd:
            return "And";
        case eoXor:
            return "Xor";
        case eoOr:
            return "Or";
    }
    return {};
}

void WriteTrace(const TEvalList& program) {
    const std::string fileName = TraceFileName();
    if (fileName.empty()) return;
    TLog& log = TraceWriter().log;
    log.SetFile(fileName);
    log.Write("***************");
    for (const TEvalItem& instruction : program) log.Write(InstructionText(instruction));
}

}  // namespace

std::string_view FilterKindWord(TFilterKind kind) {
    return WordOf(kKindWords, kind);
}
std::string_view FilterFieldWord(TFilterField field) {
    return WordOf(kFieldWords, field);
}
std::string_view FilterMatchWord(TFilterMatch match) {
    return WordOf(kMatchWords, match);
}

void CheckFilterValue(std::string_view value) {
    if (value.find_first_of("\"'") != std::string_view::npos)
        throw Exception("Value cannot contain a \" or '.");
}

// ---- TFilterList ----

bool TFilterList::NeedsHeaders() const {
    return std::any_of(items_.begin(), items_.end(), [](const TFilterItem& item) {
        return item.Field == fldMimeType || item.Field == fldSize;
    });
}

void TFilterList::ItemsComplete() {
    program_.clear();
    if (!AdvancedFiltering || AdvancedExpression.empty()) return;
    if (AdvancedExpression.size() > kMaxExpressionLength)
        throw EExpressionError("Expression is too long");

    TExpressionCompiler compiler(AdvancedExpression, items_.size(), program_);
    compiler.Parse();
    WriteTrace(program_);

    int values = 0;  // left on the stack at the end: exactly one for a sound program
    for (const TEvalItem& instruction : program_) {
        if (instruction.Op == eoPush)
            ++values;
        else if (instruction.Op != eoNot)
            --values;
    }
    if (values != 1) throw EExpressionError("Syntax error in expression");
    if (!compiler.BracketsMatch()) throw EExpressionError("Brackets do not match");
}

bool TFilterList::Evaluate(std::string_view address, std::string_view contentType,
                           std::int64_t sizeKB) const {
    if (items_.empty()) return true;
    const TAddressRecord record(address, contentType);

    if (AdvancedFiltering) {
        std::vector<bool> results(items_.size());
        for (std::size_t i = 0; i < items_.size(); ++i)
            results[i] = ItemMatches(items_[i], record, sizeKB);
        return RunProgram(program_, results);
    }

    bool result = false;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const TFilterItem& item = items_[i];
        const bool matched = ItemMatches(item, record, sizeKB);
        switch (item.Kind) {
            case fkInclude:
                result = result || matched;
                break;
            case fkExclude:
                result = (i == 0 || result) && !matched;
                break;
            case fkRequired:
                result = (i == 0 || result) && matched;
                break;
        }
    }
    return result;
}

void TFilterList::WriteItems(std::string& out) const {
    for (const TFilterItem& item : items_) {
        out += "<FilterItem Kind=";
        out += FilterKindWord(item.Kind);
        out += " Field=";
        out += FilterFieldWord(item.Field);
        out += " Match=";
        out += FilterMatchWord(item.Match);
        out += " Value='";
        // A quote would end the value early and let the rest be read as more
        // attributes or tags; the editor refuses them, so they never belong here.
        for (const char c : item.Value)
            if (c != '\'' && c != '"') out += c;
        out += "'></FilterItem>\r\n";
    }
}

void TFilterList::AddItemFromTag(const TTag& tag) {
    TFilterItem item;
    ReadWord(tag, "kind", kKindWords, item.Kind);
    ReadWord(tag, "field", kFieldWords, item.Field);
    ReadWord(tag, "match", kMatchWords, item.Match);
    item.Value = tag.Value("value");
    items_.push_back(std::move(item));
}

void TFilterList::SetTraceFile(std::optional<std::string> fileName) {
    TTraceWriter& writer = TraceWriter();
    std::lock_guard guard(writer.lock);
    writer.fileName = std::move(fileName);
}

}  // namespace quillon
