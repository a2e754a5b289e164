/*
 * Reads HTML, script or CSS text from a stream, a file or a string into text_, then parses it into
 * tag records and their parameter records, which are drawn from pooled stores. The contents of
 * opening script and style tags are read as script or CSS, and after all tags the values of event
 * and style attributes are parsed into further records placed after listEnd_. Positions are
 * 1-based int offsets into text_. Every Read call clears the previous result first, and once
 * parsing ends each registered plug-in's Parsed is called. Plug-ins register themselves when
 * constructed and deregister when destroyed; the parser's destructor detaches any plug-ins that
 * are still registered.
 */
#include "html/FastHTMLParser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "foundation/Exceptions.h"
#include "html/HTMLScan.h"
#include "html/ParseIterator.h"

namespace quillon {
namespace {

// Positions are 32-bit; the margin keeps "length + a few" inside that range.
constexpr std::int64_t kMaxTextLength = std::numeric_limits<std::int32_t>::max() - 64;

// The size of each step when growing text_ for a source whose size is unknown; ReadHTMLStream also
// uses it as a buffer on the stack.
constexpr std::size_t kReadChunk = 1 << 16;

// An event attribute: a name of three or more bytes that begins with "on", in
// any case, as HTML names ignore case.
bool IsEventName(const std::string& name) {
    // The only bytes that or-ing with 0x20 maps to 'o' are 'O' and 'o', and likewise only 'N' and
    // 'n' map to 'n', so this test matches exactly those letters.
    auto lower = [](char c) { return static_cast<char>(c | 0x20); };
    return name.size() >= 3 && lower(name[0]) == 'o' && lower(name[1]) == 'n';
}

}  // namespace

// The plug-in registers itself here; if the parser is destroyed first, the parser's destructor
// nulls parser_.
TFastHTMLPlugIn::TFastHTMLPlugIn(TFastHTMLParser& parser) : parser_(&parser) {
    parser.AddPlugIn(this);
}

// parser_ is null once the parser is gone, so no call is made on a destroyed object.
TFastHTMLPlugIn::~TFastHTMLPlugIn() {
    if (parser_) parser_->RemovePlugIn(this);
}

// The IDs come from the factory's shared identifier table, so the IDs that NameNumber yields can
// be compared with scriptID_ and styleID_.
TFastHTMLParser::TFastHTMLParser()
    : names_(ParseFactory().Identifiers()),
      scriptID_(ParseFactory().Identifiers().Register("script")),
      styleID_(ParseFactory().Identifiers().Register("style")) {}

// Detaching the plug-ins keeps their destructors from calling RemovePlugIn on this parser after it
// is destroyed.
TFastHTMLParser::~TFastHTMLParser() {
    for (TFastHTMLPlugIn* plugIn : plugIns_) {
        if (plugIn->parser_ == this) plugIn->parser_ = nullptr;
    }
}

// The limit is 2147483583 bytes, so any 1-based position plus a small offset still fits in an int.
void TFastHTMLParser::CheckTextLength(std::size_t length) const {
    if (length > static_cast<std::size_t>(kMaxTextLength)) {
        throw Exception("TFastHTMLParser: texts of 2 GB or more cannot be read");
    }
}

// A seekable stream is read from its beginning, not from its current position; a stream that
// cannot seek is read from where it stands to its end.
void TFastHTMLParser::ReadHTMLStream(std::istream& stream, TDataType type) {
    Clear();
    std::streamoff size = -1;
    if (stream.seekg(0, std::ios::end)) {
        size = stream.tellg();
        stream.seekg(0, std::ios::beg);
    }
    // Failbit and eofbit from the failed seek are cleared so reading can proceed, while badbit is
    // kept.
    if (!stream || size < 0) {
        // Not seekable: take what is left of it.
        stream.clear(stream.rdstate() & std::ios::badbit);
        size = -1;
    }
    if (size >= 0) {
        CheckTextLength(static_cast<std::size_t>(size));
        text_.resize(static_cast<std::size_t>(size));
        stream.read(text_.data(), size);
        // The buffer is shrunk to the bytes that actually arrived when the stream ends early.
        text_.resize(static_cast<std::size_t>(stream.gcount()));
    } else {
        char chunk[kReadChunk];
        // A short last chunk sets failbit, but gcount is above 0, so that chunk is still appended;
        // the loop stops when a read returns nothing.
        while (stream.read(chunk, sizeof chunk) || stream.gcount() > 0) {
            text_.append(chunk, static_cast<std::size_t>(stream.gcount()));
            // The check runs after appending, so the text can pass the limit by under one chunk
            // before the exception is thrown.
            CheckTextLength(text_.size());
        }
    }
    // End of file and failbit are expected here; only badbit counts as an error.
    if (stream.bad()) throw Exception("TFastHTMLParser.ReadHTMLStream: error reading the stream");
    ReadText(type);
}

void TFastHTMLParser::ReadHTMLFile(const std::string& fileName, TDataType type) {
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        throw EOSError("Cannot open file \"" + fileName + "\": " + std::strerror(code), code);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Clear runs only after the open succeeds, so a failed open leaves the previous parse intact.
    Clear();
    if (!ReadFileText(fd)) {
        throw Exception("TFastHTMLParser.ReadHTMLStream: error reading the stream");
    }
    ReadText(type);
}

// A regular file is read up to the size it has when opened (bytes added
// meanwhile are left out); anything else, and a file that says it is empty
// (as those of /proc do), up to its end.
bool TFastHTMLParser::ReadFileText(int fd) {
    struct stat status {};
    const bool sized = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
    if (sized) {
        CheckTextLength(static_cast<std::size_t>(status.st_size));
        text_.resize(static_cast<std::size_t>(status.st_size));
    }
    std::size_t filled = 0;
    for (;;) {
        // For a sized file, a full buffer ends the read. Otherwise the buffer grows by one chunk:
        // for example, 70000 bytes from /proc grow it to 65536 and then to 131072, and the final
        // resize trims it to 70000.
        if (filled == text_.size()) {
            if (sized) break;
            text_.resize(filled + kReadChunk);
        }
        const ssize_t count = ::read(fd, text_.data() + filled, text_.size() - filled);
        if (count == 0) break;
        if (count < 0) {
            // A read interrupted by a signal is retried.
            if (errno == EINTR) continue;
            // The bytes read before the failure are kept.
            text_.resize(filled);
            return false;
        }
        filled += static_cast<std::size_t>(count);
        CheckTextLength(filled);
    }
    text_.resize(filled);
    return true;
}

void TFastHTMLParser::ReadHTMLString(std::string_view text, TDataType type) {
    Clear();
    CheckTextLength(text.size());
    text_.assign(text);
    ReadText(type);
}

void TFastHTMLParser::SetText(std::string text) {
    CheckTextLength(text.size());
    text_ = std::move(text);
}

// Every pooled record is given back, and paramListsUsed_ is reset so the parameter-list vectors
// are reused; OwnList clears each vector before it is reused.
void TFastHTMLParser::Clear() {
    tagStore_.GiveBackAll();
    listEnd_ = kNoListEnd;
    paramStore_.GiveBackAll();
    changeStore_.GiveBackAll();
    paramListsUsed_ = 0;
    text_.clear();
}

void TFastHTMLParser::ThrowTagIndex() {
    throw std::out_of_range("TFastHTMLParser.Tag: index out of range");
}

// Script and CSS input is read as a whole from position 1; HTML input is read by ReadHTML.
void TFastHTMLParser::ReadText(TDataType type) {
    TTagData* record = nullptr;
    switch (type) {
        case dtHTML:
            ReadHTML();
            break;
        case dtScript:
            ReadGenericScript(1, 1, record);
            break;
        case dtCSS:
            ReadGenericCSS(1, 1, record);
            break;
        default:
            throw Exception("Unknown Data type for TFastHTMLParser.ReadHTMLStream");
    }
    // The loop works over a copy, because Parsed may remove plug-ins from plugIns_.
    const std::vector<TFastHTMLPlugIn*> plugIns = plugIns_;
    for (TFastHTMLPlugIn* plugIn : plugIns) {
        // A plug-in may remove another from within Parsed.
        if (std::find(plugIns_.begin(), plugIns_.end(), plugIn) != plugIns_.end()) {
            plugIn->Parsed(*this);
        }
    }
}

// The parser owns the iterator; the reference stays valid until FreeIterator is called with it or
// the parser is destroyed.
TParseIterator& TFastHTMLParser::NewIterator() {
    iterators_.push_back(std::unique_ptr<TParseIterator>(new TParseIterator(*this)));
    return *iterators_.back();
}

void TFastHTMLParser::FreeIterator(TParseIterator& iterator) {
    std::erase_if(iterators_, [&](const auto& owned) { return owned.get() == &iterator; });
}

// The start and count are clipped to the text, with int64 arithmetic so that start + count cannot
// overflow. With a length of 10, Slice(8, 5) gives characters 8 to 10, and Slice(-2, 5) gives
// characters 1 and 2.
std::string_view TFastHTMLParser::Slice(int start, int count) const {
    if (count <= 0) return {};
    const std::int64_t first = std::max<std::int64_t>(start, 1);
    const std::int64_t stop = std::min<std::int64_t>(std::int64_t{start} + count, Length() + 1);
    if (first >= stop) return {};
    return std::string_view(text_).substr(static_cast<std::size_t>(first - 1),
                                          static_cast<std::size_t>(stop - first));
}

std::string TFastHTMLParser::ExtractString(int start, int count) const {
    return std::string(Slice(start, count));
}

// This gives up to count characters ending just before position; for example, position 5 with
// count 10 gives characters 1 to 4.
std::string TFastHTMLParser::ExtractCharsUpTo(int position, int count) const {
    if (count <= 0) return {};
    const std::int64_t first = std::max<std::int64_t>(std::int64_t{position} - count, 1);
    return ExtractString(static_cast<int>(first), static_cast<int>(position - first));
}

// A plug-in that is already registered is not added again.
void TFastHTMLParser::AddPlugIn(TFastHTMLPlugIn* plugIn) {
    if (std::find(plugIns_.begin(), plugIns_.end(), plugIn) == plugIns_.end()) {
        plugIns_.push_back(plugIn);
    }
}

void TFastHTMLParser::RemovePlugIn(TFastHTMLPlugIn* plugIn) {
    std::erase(plugIns_, plugIn);
}

TTagData& TFastHTMLParser::AppendTag(TTagType type) {
    TTagData& tag = tagStore_.Take();
    tag.Reset(type);
    return tag;
}

// A tag keeps its parameters inline, as a run starting at firstParam_ with paramCount_ members,
// while each new parameter is the next one in the store. For example, firstParam_ 4 with a count
// of 2 and a new number 6 gives a count of 3. number is the store count before the new parameter
// is taken.
TParamData& TFastHTMLParser::AppendParam(TTagData& tag) {
    const auto number = static_cast<std::uint32_t>(paramStore_.Count());
    TParamData& param = NewParam(tag);
    if (tag.paramCount_ == 0) {
        tag.firstParam_ = number;
        tag.paramCount_ = 1;
    } else if (tag.paramCount_ < TTagData::kOwnList - 1 &&
               tag.firstParam_ + tag.paramCount_ == number) {
        ++tag.paramCount_;
    } else {
        // More than the count holds, or not next to the others (the
        // parameters of a tag are read one after the other, so that only
        // happens to a list that was edited).
        AppendToOwnList(tag, param);
    }
    return param;
}

void TFastHTMLParser::AppendToOwnList(TTagData& tag, TParamData& param) {
    OwnList(tag).push_back(&param);
}

// On the first switch, the inline run is copied as pointers into the next free vector. paramCount_
// then holds the kOwnList marker, and firstParam_ becomes that vector's index in paramLists_.
std::vector<TParamData*>& TFastHTMLParser::OwnList(TTagData& tag) {
    if (tag.paramCount_ != TTagData::kOwnList) {
        if (paramListsUsed_ == paramLists_.size()) paramLists_.emplace_back();
        std::vector<TParamData*>& list = paramLists_[paramListsUsed_];
        list.clear();
        for (std::uint32_t i = 0; i < tag.paramCount_; ++i) {
            list.push_back(&paramStore_.At(tag.firstParam_ + i));
        }
        tag.firstParam_ = static_cast<std::uint32_t>(paramListsUsed_++);
        tag.paramCount_ = TTagData::kOwnList;
    }
    return paramLists_[tag.firstParam_];
}

// Only for the record made last, whose parameters were the last taken.
void TFastHTMLParser::ReleaseLastTag() {
    paramStore_.GiveBack(static_cast<std::size_t>(LastRecord().ParamCount()));
    tagStore_.GiveBack(1);
}

void TFastHTMLParser::ReadHTML() {
    const int end = Length() + 1;
    int position = 1;
    while (position < end) {
        position = ReadToChar(text_, position, '<');
        if (position >= end) break;
        const std::size_t before = tagStore_.Count();
        position = ReadHTMLTag(position);
        // No record was made, for a comment or a bare "<" or "</", so scanning continues.
        if (tagStore_.Count() == before) continue;
        const TTagData& tag = LastRecord();
        // Only opening script and style tags have their contents read raw, so a "<" inside a
        // script is not taken as a tag.
        if (tag.TagType != ttOpening) continue;
        TTagData* record = nullptr;
        if (tag.NameID == scriptID_) {
            position = ReadGenericScript(position, 0, record);
        } else if (tag.NameID == styleID_) {
            position = ReadGenericCSS(position, 0, record);
        }
    }
    // Tags were added, so every live iterator resizes its filters to match.
    for (const auto& iterator : iterators_) iterator->ResizeFilters();
    ReadAttributeValues();
}

int TFastHTMLParser::ReadHTMLTag(int position) {
    const int end = Length() + 1;
    position = std::clamp(position, 1, end);
    // A "<" that is the last character, or has only one character after it, ends the text.
    if (position + 1 >= end) return end;
    if (At(position + 1) == '!') {
        if (position + 2 >= end) return end;
        const char next = At(position + 2);
        // Only "<! " and "<!-" are read as comments; other "<!" forms, such as a doctype, are
        // parsed as tags.
        if (next == ' ' || next == '-') return ReadHTMLComment(text_, position + 2);
    }
    int p = TagNameStart(text_, position);
    const bool closing = At(p - 1) == '/';
    // "<>" and "</>" make no record.
    if (p >= end || At(p) == '>') return p;

    TTagData& tag = AppendTag(closing ? ttClosing : ttOpening);
    tag.Offset = position;
    const int nameEnd = ReadHTMLTagName(text_, p);
    tag.NameID = NameNumber(p, nameEnd);
    p = nameEnd;
    for (;;) {
        p = ReadSpaces(text_, p);
        if (p >= end) {
            // An unclosed tag runs to the end of the text.
            tag.Length = end - position;
            return end;
        }
        const char c = At(p);
        if (c == '>') {
            tag.Length = p - position + 1;
            return p + 1;
        }
        // A "/" anywhere among the attributes marks the tag closed, as in "<br/>".
        if (c == '/') {
            tag.TagType = ttClosed;
            ++p;
        } else {
            p = ReadHTMLParam(tag, p);
        }
    }
}

int TFastHTMLParser::ReadHTMLParam(TTagData& tag, int position) {
    const int end = Length() + 1;
    position = std::clamp(position, 1, end);
    TParamData& param = AppendParam(tag);
    param.Offset = position;
    const int nameEnd = ReadParamName(text_, position);
    param.NameLength = nameEnd - position;
    param.NameID = NameNumber(position, nameEnd);

    int p = ReadSpaces(text_, nameEnd);
    if (p < end && At(p) == '=') {
        p = ReadSpaces(text_, p + 1);
        if (p < end) {
            const char c = At(p);
            if (c == '"' || c == '\'') {
                param.ValueOffset = p + 1;
                // With no closing quote, the value runs to the end of the text and QuoteChar stays
                // unset.
                const int close = ReadToChar(text_, p + 1, c);
                param.ValueLength = close - param.ValueOffset;
                if (close < end) {
                    param.QuoteChar = c;
                    // Bytes glued to the closing quote are passed over, up to a ">".
                    static constexpr TByteSet kJunkStops(">", true);
                    p = ScanTo(text_, close + 1, end, kJunkStops);
                } else {
                    p = end;
                }
            } else {
                param.ValueOffset = p;
                p = ReadBareValue(text_, p);
                param.ValueLength = p - param.ValueOffset;
            }
            p = ReadSpaces(text_, p);
        }
    }
    // Length covers the name, any value with its quotes, and the spaces after it.
    param.Length = p - position;
    return p;
}

// Style attributes are always read; other names are read only if the eventNames_ table marks them,
// and IDs outside the table are not read.
bool TFastHTMLParser::ReadsValueOf(std::int32_t nameID) const {
    if (nameID == styleID_) return true;
    const auto id = static_cast<std::size_t>(nameID);
    return nameID >= 0 && id < eventNames_.size() && eventNames_[id];
}

// The strings of event attributes and the urls of style attributes, each
// kept as the SubParams of its attribute. Nothing has been edited yet, so the
// store holds the attributes in document order; the entries of script and
// style records among them have no name and are passed over.
void TFastHTMLParser::ReadAttributeValues() {
    // The table only grows, so each identifier is checked once, including identifiers registered
    // since the last read.
    const TIdentifiers& identifiers = ParseFactory().Identifiers();
    const auto count = static_cast<std::size_t>(identifiers.Count());
    for (std::size_t id = eventNames_.size(); id < count; ++id) {
        eventNames_.push_back(IsEventName(identifiers.Name(static_cast<std::int32_t>(id))));
    }
    // The records made from here on are the values' own, not in the tag list.
    listEnd_ = tagStore_.Count();
    const std::size_t params = paramStore_.Count();
    for (std::size_t n = 0; n < params; ++n) {
        TParamData& param = paramStore_.At(n);
        if (param.ValueOffset < 0 || !ReadsValueOf(param.NameID)) continue;
        const bool event = param.NameID != styleID_;
        const int start = param.ValueOffset;
        const int bound = start + param.ValueLength;
        const char quote = param.QuoteChar;
        TTagData* record = nullptr;
        // This is the index the first record made for this value will get.
        const auto number = static_cast<std::int32_t>(tagStore_.Count());
        if (event) {
            ScriptRegion(start, quote == '"' ? 3 : 2, bound, record);
        } else {
            CSSRegion(start, quote == '"' ? 3 : quote == '\'' ? 2 : 4, bound, record);
        }
        // Only a value that produced a record gets SubParams.
        if (record) param.SetSubParams(number);
    }
}

}  // namespace quillon
