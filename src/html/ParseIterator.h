#pragma once

// A walk over the records of one parser, filtered by tag name, attribute name
// and tag type, that can also step into the strings and urls found inside
// attribute values (SubParams). Names are compared by identifier number, so a
// filter test is an array look-up. The moves return true when they stop on a
// match and false when the walk is exhausted; after false the position is
// undefined except where stated.
//
// Made by TFastHTMLParser::NewIterator and owned by that parser; used on the
// parser's thread. Settings survive new reads of the parser.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "html/TagData.h"

namespace quillon {

constexpr std::uint8_t TagTypeBit(TTagType type) {
    return static_cast<std::uint8_t>(1u << type);
}

class TParseIterator {
public:
    bool FilterTags = false;       // only tags whose NameID is in TagSet match
    bool FilterParams = false;     // only parameters whose NameID (as read) is in ParamSet match
    bool FilterTagTypes = false;   // only records whose TagType is in TagTypes match
    std::uint8_t TagTypes = 0;     // TagTypeBit of each type
    bool SkipNew = true;           // inserted parameters do not match
    bool SearchSubParams = false;  // NextTag also stops in the SubParams of parameters
    std::vector<bool> TagSet;      // by identifier number
    std::vector<bool> ParamSet;

    int TagIdx = 0;        // in the parser's tag list
    int ParamIdx = 0;      // in that tag; -1 before the first
    int SubParamIdx = -1;  // in the SubParams of that parameter; -1 when not inside

    TParseIterator(const TParseIterator&) = delete;
    TParseIterator& operator=(const TParseIterator&) = delete;

    TFastHTMLParser& Parser() const { return parser_; }

    // Registers the name when new and sets its entry; the filter switch is the
    // caller's to set.
    void AddTagName(std::string_view name);
    void AddParamName(std::string_view name);
    void AddTagID(std::int32_t id);
    void AddParamID(std::int32_t id);
    void ClearParamNames();

    // The tag at TagIdx, or inside SubParams the sub-record. Raise
    // std::out_of_range when the position holds none.
    TTagData& CurrentTag() const;
    // The parameter at ParamIdx, or inside SubParams its entry at SubParamIdx.
    TParamData& CurrentParam() const;

    bool TagMatches() const;
    bool ParamMatches() const;

    // Advances SubParamIdx inside SubParams, else ParamIdx: after inserting
    // parameters behind the current one, so that the walk passes them.
    void Skip(int count);

    // Every matching parameter in document order, stepping into the SubParams
    // of each parameter it stops on (entries are visited without a match test;
    // with FilterTagTypes only when TagTypes holds ttScript or ttCSS). With
    // FilterTags a matching tag without parameters is a stop as well.
    bool FirstParam();
    bool NextParam();
    // The matching parameters of the current tag (or entries of the current
    // sub-record); at the end NextParamInTag leaves the position on the last.
    bool FirstParamInTag();
    bool NextParamInTag();
    // Every matching tag; with SearchSubParams also every matching sub-record,
    // stopping on its first entry.
    bool FirstTag();
    bool NextTag();

    // The text from the end of the current tag to the next tag (to the end of
    // the text after the last).
    std::string TextAfterTag() const;
    // The text between the tags from the current tag to the first closing tag
    // of the same name (or the end), without the tags.
    std::string TextUpToClosingTag() const;
    // Up to count bytes directly before the current parameter's value
    // (including an opening quote).
    std::string TextBeforeValue(int count) const;

private:
    friend class TFastHTMLParser;
    explicit TParseIterator(TFastHTMLParser& parser);

    void ResizeFilters();
    TTagData* MainTag() const;
    TParamData* MainParam() const;
    TTagData* CurrentRecord() const;
    TParamData* CurrentEntry() const;
    bool SkipToParams();
    bool AdvanceParam();

    TFastHTMLParser& parser_;
};

}  // namespace quillon
