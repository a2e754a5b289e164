#pragma once

// The HTML reader. It reads a whole document held in memory in one forward
// pass and records what it finds as positions into the unchanged text: tags
// with their attributes, the string literals of scripts (of <script> bodies
// and of event attributes, those whose name begins with "on") and the url and
// "@import" references of CSS (of <style> bodies and style attributes). It
// never rejects a document: whatever is left open runs to the end of the text.
// Clients walk the records with a TParseIterator, mark changes on them and
// write the document back with WriteHTMLStream, which copies every untouched
// byte.
//
// A parser is used by one thread at a time; any number of parsers may work on
// different threads, sharing only the identifier table (ParseFactory()).

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "html/Identifiers.h"
#include "html/RecordArena.h"
#include "html/TagData.h"

namespace quillon {

class TFastHTMLParser;
class TParseIterator;

// Base of objects that react to every finished read of a parser (the forms
// extractor is one). The constructor registers with the parser and the
// destructor unregisters; a parser destroyed first lets its plug-ins go.
class TFastHTMLPlugIn {
public:
    explicit TFastHTMLPlugIn(TFastHTMLParser& parser);
    virtual ~TFastHTMLPlugIn();
    TFastHTMLPlugIn(const TFastHTMLPlugIn&) = delete;
    TFastHTMLPlugIn& operator=(const TFastHTMLPlugIn&) = delete;

    // Called after every ReadHTMLStream (and ReadHTMLFile, ReadHTMLString).
    virtual void Parsed(TFastHTMLParser& parser) = 0;

    // The parser this plug-in registered with; null once that parser is gone.
    TFastHTMLParser* Parser() const { return parser_; }

private:
    friend class TFastHTMLParser;
    TFastHTMLParser* parser_;
};

class TFastHTMLParser {
public:
    TFastHTMLParser();
    ~TFastHTMLParser();
    TFastHTMLParser(const TFastHTMLParser&) = delete;
    TFastHTMLParser& operator=(const TFastHTMLParser&) = delete;

    // The address of the document; set by the owner, read by the forms
    // extractor.
    std::string DocumentAddress;

    // Clear, read the whole stream from its start and read it as the data
    // type: dtHTML as a page, dtScript and dtCSS as a whole script or style
    // sheet. Then every plug-in's Parsed, in registration order. Raises
    // "Unknown Data type for TFastHTMLParser.ReadHTMLStream" for another type
    // and an Exception for a text of 2 GB or more; stream errors propagate.
    void ReadHTMLStream(std::istream& stream, TDataType type);
    // Raises EOSError when the file cannot be opened.
    void ReadHTMLFile(const std::string& fileName, TDataType type);
    void ReadHTMLString(std::string_view text, TDataType type);
    // Replaces the text without reading it (the records are kept).
    void SetText(std::string text);
    // Drops every record and the text; iterators and plug-ins stay.
    void Clear();

    const std::string& Text() const { return text_; }
    int Length() const { return static_cast<int>(text_.size()); }

    // The records in the order they were made: document order, except that a
    // ttScript or ttCSS record stands where its first entry was found.
    int TagCount() const {
        return static_cast<int>(listEnd_ == kNoListEnd ? tagStore_.Count() : listEnd_);
    }
    // 0-based; std::out_of_range outside the list.
    TTagData& Tag(int index) const {
        if (index < 0 || index >= TagCount()) [[unlikely]]
            ThrowTagIndex();
        return tagStore_.At(static_cast<std::size_t>(index));
    }

    // A new iterator over this parser's records, owned by the parser. It keeps
    // its settings across reads.
    TParseIterator& NewIterator();
    // Destroys an iterator made by NewIterator.
    void FreeIterator(TParseIterator& iterator);

    // Up to count bytes from the 1-based start, cut at the end of the text.
    std::string ExtractString(int start, int count) const;
    // The up to count bytes directly before position.
    std::string ExtractCharsUpTo(int position, int count) const;
    // ExtractString without a copy; valid until the text changes.
    std::string_view Slice(int start, int count) const;
    // Whether the reader looks for script strings or style urls in the value
    // of an attribute so named (an event or a style attribute).
    bool ReadsValueOf(std::int32_t nameID) const;

    // The reader's steps, on the current text; each returns the position where
    // it stopped (Length() + 1 at the end of the text).
    //
    // Reads the tag at position (a "<"), appending its record; a comment or
    // declaration ("<!-", "<! ") and an empty tag make no record.
    int ReadHTMLTag(int position);
    // Reads one attribute at position, appending it to tag.
    int ReadHTMLParam(TTagData& tag, int position);
    // Collects string literals from start into record, which is made (and
    // appended to the tag list) on the first one. Terminator types: 0 a
    // <script> body, ending after its closing tag; 1 a whole script; 2 a value
    // quoted with "'" (strings in "\"", ends at a "'"); 3 a value quoted with
    // "\"" (strings in "'", ends at a "\""). A string left open ends where
    // the region does. Another type raises "ReadGenericScript: unknown script
    // terminator type".
    int ReadGenericScript(int start, int terminatorType, TTagData*& record);
    // Collects url and "@import" references likewise. Terminator types: 0 a
    // <style> body; 1 a whole style sheet; 2 and 3 a value quoted with "'" or
    // "\""; 4 an unquoted value (ends at a space, "<" or ">"). Another type
    // raises "ReadGenericCSS: unknown CSS terminator type".
    int ReadGenericCSS(int start, int terminatorType, TTagData*& record);

    // The document with the changes marked on the records: every byte no
    // change touches is copied as read. Raises
    // "TFastHTMLParser.WriteHTMLTag: We can only handle tags which are
    // State=msOld" for a tag record whose State was changed.
    void WriteHTMLStream(std::ostream& stream) const;
    std::string WriteHTMLString() const;
    // To the descriptor, in few write calls; 0, or the system's error code of
    // the write that failed.
    int WriteHTMLFile(int fd) const;

    // A debug listing of the text and every record, lines ending in CR LF.
    void Dump(std::ostream& stream) const;
    std::string Dump() const;

    // Not owned. Adding is idempotent; removing removes every occurrence.
    void AddPlugIn(TFastHTMLPlugIn* plugIn);
    void RemovePlugIn(TFastHTMLPlugIn* plugIn);

private:
    friend class TTagData;
    friend class TParamData;

    char At(int position) const { return text_[static_cast<std::size_t>(position - 1)]; }
    // The identifier of the name from start up to end, both inside the text.
    std::int32_t NameNumber(int start, int end) {
        const auto first = static_cast<std::size_t>(start - 1);
        return names_.Register(
            std::string_view(text_).substr(first, static_cast<std::size_t>(end - start)),
            text_.size() - first);
    }
    [[noreturn]] static void ThrowTagIndex();
    void CheckTextLength(std::size_t length) const;
    // The whole file open as fd into the text; false on a read error.
    bool ReadFileText(int fd);
    void ReadText(TDataType type);  // the reader for the type, then the plug-ins
    void ReadHTML();
    void ReadAttributeValues();

    TTagData& AppendTag(TTagType type);
    TTagData& LastRecord() const { return tagStore_.At(tagStore_.Count() - 1); }
    TParamData& NewParam(TTagData& owner) {
        TParamData& param = paramStore_.Take();
        param.Reset(owner);
        return param;
    }
    // A new msOld parameter at the end of tag's list.
    TParamData& AppendParam(TTagData& tag);
    // Out of line, so that AppendParam stays small for the reader.
    [[gnu::noinline]] void AppendToOwnList(TTagData& tag, TParamData& param);
    // Gives tag a list of its own, so that parameters can be put anywhere in it.
    std::vector<TParamData*>& OwnList(TTagData& tag);
    void ReleaseLastTag();
    void AddEntry(TTagData*& record, TTagType type, int valueOffset, int valueEnd);
    int FindClosingTag(int start, std::int32_t nameID, std::string_view name);

    int ScanScript(int start, int bound, char endChar, TTagData*& record);
    int ScanCSS(int start, int bound, int terminatorType, TTagData*& record);
    int ReadImport(int position, int bound, TTagData*& record);
    int ScriptRegion(int start, int terminatorType, int bound, TTagData*& record);
    int CSSRegion(int start, int terminatorType, int bound, TTagData*& record);

    std::string text_;
    // The tag list is the first TagCount() records of tagStore_, in the order
    // they were made; the records of attribute values (SubParams) follow it.
    TRecordArena<TTagData, TFastHTMLParser> tagStore_{this};
    static constexpr std::size_t kNoListEnd = static_cast<std::size_t>(-1);
    std::size_t listEnd_ = kNoListEnd;  // all of tagStore_ until values are read
    TRecordArena<TParamData, TFastHTMLParser> paramStore_{this};
    TRecordArena<TParamChanges, TFastHTMLParser> changeStore_{this};
    // The parameter lists of tags that had parameters inserted: the first
    // paramListsUsed_; the others keep their memory for the next page.
    std::vector<std::vector<TParamData*>> paramLists_;
    std::size_t paramListsUsed_ = 0;
    std::vector<std::unique_ptr<TParseIterator>> iterators_;
    std::vector<TFastHTMLPlugIn*> plugIns_;
    TIdentifierCache names_;
    std::vector<bool> eventNames_;  // by identifier number: an event attribute's name
    std::int32_t scriptID_;
    std::int32_t styleID_;
};

// The accessors of the records that walks call for every record, here where
// the parser's stores are known.

inline TFastHTMLParser& TTagData::Parser() const {
    return TRecordArena<TTagData, TFastHTMLParser>::OwnerOf(*this);
}

inline int TTagData::OwnListSize() const {
    return static_cast<int>(Parser().paramLists_[firstParam_].size());
}

inline TParamData& TTagData::Param(int index) const {
    if (index < 0 || index >= ParamCount()) [[unlikely]]
        ThrowParamIndex();
    const auto i = static_cast<std::size_t>(index);
    const TFastHTMLParser& parser = Parser();
    return paramCount_ == kOwnList ? *parser.paramLists_[firstParam_][i]
                                   : parser.paramStore_.At(firstParam_ + i);
}

inline TTagData* TParamData::SubParams() const {
    return subParams_ < 0 ? nullptr
                          : &owner_->Parser().tagStore_.At(static_cast<std::size_t>(subParams_));
}

inline std::string_view TParamData::ValueText() const {
    if (changes_ && !changes_->NewValue.empty()) return changes_->NewValue;
    return ValueOffset >= 0 ? owner_->Parser().Slice(ValueOffset, ValueLength) : std::string_view();
}

}  // namespace quillon
