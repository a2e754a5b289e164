/*
 * Implements the filtered walk over one parser's tag records. A position is just three indices
 * (TagIdx, ParamIdx, SubParamIdx). Every look-up works the tag, parameter and sub-record out again
 * from those indices through MainTag, MainParam, CurrentRecord and CurrentEntry, and gets null
 * instead of faulting when an index is out of range. Each move shifts the indices and then asks
 * ParamMatches, which first requires TagMatches. The filter sets are bit vectors indexed by
 * identifier number, grown to the identifier count on construction and before each addition.
 */
#include "html/ParseIterator.h"

#include <stdexcept>

#include "html/FastHTMLParser.h"
#include "html/Identifiers.h"

namespace quillon {
namespace {

// Ids outside the vector, whether negative or registered after the last resize, count as absent
// rather than raising.
bool InSet(const std::vector<bool>& set, std::int32_t id) {
    return id >= 0 && static_cast<std::size_t>(id) < set.size() &&
           set[static_cast<std::size_t>(id)];
}

bool IsCollection(const TTagData& record) {
    return record.TagType == ttScript || record.TagType == ttCSS;
}

}  // namespace

TParseIterator::TParseIterator(TFastHTMLParser& parser) : parser_(parser) {
    ResizeFilters();
}

void TParseIterator::ResizeFilters() {
    // Only grows, so entries already set are kept; both sets take the size of the factory's shared
    // identifier list.
    const auto count = static_cast<std::size_t>(ParseFactory().Identifiers().Count());
    if (TagSet.size() < count) TagSet.resize(count, false);
    if (ParamSet.size() < count) ParamSet.resize(count, false);
}

void TParseIterator::AddTagName(std::string_view name) {
    AddTagID(ParseFactory().Identifiers().Register(name));
}

void TParseIterator::AddParamName(std::string_view name) {
    AddParamID(ParseFactory().Identifiers().Register(name));
}

void TParseIterator::AddTagID(std::int32_t id) {
    ResizeFilters();
    // at() raises std::out_of_range for an id the identifier list does not hold, such as a
    // negative one.
    TagSet.at(static_cast<std::size_t>(id)) = true;
}

void TParseIterator::AddParamID(std::int32_t id) {
    ResizeFilters();
    ParamSet.at(static_cast<std::size_t>(id)) = true;
}

void TParseIterator::ClearParamNames() {
    // Keeps the size, so a later AddParamID has nothing to grow; the tag set is untouched.
    ParamSet.assign(ParamSet.size(), false);
}

TTagData* TParseIterator::MainTag() const {
    return TagIdx >= 0 && TagIdx < parser_.TagCount() ? &parser_.Tag(TagIdx) : nullptr;
}

TParamData* TParseIterator::MainParam() const {
    const TTagData* tag = MainTag();
    return tag && ParamIdx >= 0 && ParamIdx < tag->ParamCount() ? &tag->Param(ParamIdx) : nullptr;
}

TTagData* TParseIterator::CurrentRecord() const {
    // SubParamIdx -1 means the walk is at the top level, so the record is the tag itself;
    // otherwise it is the sub-record hung off the current parameter.
    if (SubParamIdx == -1) return MainTag();
    const TParamData* param = MainParam();
    return param ? param->SubParams() : nullptr;
}

TParamData* TParseIterator::CurrentEntry() const {
    if (SubParamIdx == -1) return MainParam();
    const TTagData* record = CurrentRecord();
    return record && SubParamIdx >= 0 && SubParamIdx < record->ParamCount()
               ? &record->Param(SubParamIdx)
               : nullptr;
}

TTagData& TParseIterator::CurrentTag() const {
    TTagData* record = CurrentRecord();
    if (!record) throw std::out_of_range("TParseIterator: no current tag");
    return *record;
}

TParamData& TParseIterator::CurrentParam() const {
    TParamData* param = CurrentEntry();
    if (!param) throw std::out_of_range("TParseIterator: no current parameter");
    return *param;
}

bool TParseIterator::TagMatches() const {
    const TTagData* tag = MainTag();
    // The deleted test is made on the main tag, so deleting a tag also hides every sub-record of
    // its parameters.
    if (!tag || tag->State == msDeleted) return false;
    const TTagData* record = CurrentRecord();
    if (!record) return false;
    // Inside SubParams the name and type tested are the sub-record's (ttScript or ttCSS), not the
    // enclosing tag's.
    if (FilterTags && !InSet(TagSet, record->NameID)) return false;
    return !FilterTagTypes || (TagTypes & TagTypeBit(record->TagType)) != 0;
}

bool TParseIterator::ParamMatches() const {
    if (!TagMatches()) return false;
    if (!FilterParams) return true;
    // The parameter filter always tests the top-level parameter, so the entries inside its
    // SubParams pass or fail with it.
    const TParamData* param = MainParam();
    if (!param) return false;
    const TModState state = param->EffectiveState();
    if (state == msDeleted || (SkipNew && state == msNew)) return false;
    return InSet(ParamSet, param->NameID);
}

void TParseIterator::Skip(int count) {
    if (SubParamIdx != -1) {
        SubParamIdx += count;
    } else {
        ParamIdx += count;
    }
}

// Moves TagIdx forward past tags without parameters; with FilterTags a
// matching tag stops it too. False at the end of the list.
bool TParseIterator::SkipToParams() {
    const int count = parser_.TagCount();
    // Stops on a tag with parameters, or, with FilterTags, on a matching tag without any.
    while (TagIdx < count && parser_.Tag(TagIdx).ParamCount() == 0 &&
           !(FilterTags && TagMatches())) {
        ++TagIdx;
    }
    return TagIdx < count;
}

// The next matching parameter after the current one, at the top level.
bool TParseIterator::AdvanceParam() {
    SubParamIdx = -1;
    for (;;) {
        // Every caller leaves TagIdx on an existing tag, so MainTag is not null here.
        if (ParamIdx + 1 < MainTag()->ParamCount()) {
            ++ParamIdx;
        } else {
            ++TagIdx;
            if (!SkipToParams()) return false;
            // Set to 0 even on a parameterless tag that stopped SkipToParams; on the next pass
            // ParamIdx + 1 is not below 0, so the walk moves on to the next tag.
            ParamIdx = 0;
        }
        if (ParamMatches()) return true;
    }
}

bool TParseIterator::FirstParam() {
    TagIdx = 0;
    ParamIdx = 0;
    SubParamIdx = -1;
    if (!SkipToParams()) return false;
    // Not NextParam: the walk only steps into the values of parameters it
    // stopped on.
    return ParamMatches() || AdvanceParam();
}

bool TParseIterator::NextParam() {
    if (!MainTag()) return false;
    const TParamData* param = MainParam();
    // Entries are only visited when the type filter admits script or CSS records.
    const bool descend =
        !FilterTagTypes || (TagTypes & (TagTypeBit(ttScript) | TagTypeBit(ttCSS))) != 0;
    if (param && param->SubParams() && param->EffectiveState() != msDeleted && descend) {
        // SubParamIdx goes from -1 to 0 on the first call, so a parameter with three entries
        // yields them at 0, 1 and 2, and the fourth call falls through to AdvanceParam, which
        // resets SubParamIdx.
        ++SubParamIdx;
        if (SubParamIdx < param->SubParams()->ParamCount()) return true;
    }
    return AdvanceParam();
}

bool TParseIterator::FirstParamInTag() {
    const TTagData* tag = MainTag();
    if (!tag) return false;
    if (SubParamIdx == -1) {
        ParamIdx = 0;
        if (tag->ParamCount() == 0) return false;
    } else {
        // Inside SubParams only the entry index restarts; ParamIdx keeps the owning parameter.
        SubParamIdx = 0;
    }
    return ParamMatches() || NextParamInTag();
}

bool TParseIterator::NextParamInTag() {
    const TTagData* tag = MainTag();
    if (!tag || ParamIdx >= tag->ParamCount()) return false;
    if (SubParamIdx == -1) {
        while (ParamIdx + 1 < tag->ParamCount()) {
            ++ParamIdx;
            if (ParamMatches()) return true;
        }
        return false;
    }
    const TTagData* record = CurrentRecord();
    if (!record) return false;
    while (SubParamIdx + 1 < record->ParamCount()) {
        ++SubParamIdx;
        if (ParamMatches()) return true;
    }
    return false;
}

bool TParseIterator::FirstTag() {
    if (parser_.TagCount() == 0) return false;
    TagIdx = 0;
    // ParamIdx -1 places the position on the tag itself, before any of its parameters.
    ParamIdx = -1;
    SubParamIdx = -1;
    return ParamMatches() || NextTag();
}

bool TParseIterator::NextTag() {
    for (;;) {
        const TTagData* tag = MainTag();
        if (!tag) return false;
        if (SearchSubParams) {
            // Resumes after the parameter whose sub-record it last stopped on; from -1 it starts
            // at the first parameter.
            for (int i = ParamIdx < 0 ? 0 : ParamIdx + 1; i < tag->ParamCount(); ++i) {
                const TParamData& param = tag->Param(i);
                if (!param.SubParams() || param.SubParams()->ParamCount() == 0 ||
                    param.EffectiveState() == msDeleted) {
                    continue;
                }
                ParamIdx = i;
                SubParamIdx = 0;
                if (ParamMatches()) return true;
            }
        }
        ++TagIdx;
        ParamIdx = -1;
        SubParamIdx = -1;
        if (TagIdx >= parser_.TagCount()) return false;
        if (ParamMatches()) return true;
    }
}

std::string TParseIterator::TextAfterTag() const {
    const TTagData* tag = MainTag();
    if (!tag || IsCollection(*tag)) return {};
    const int from = tag->Offset + tag->Length;
    // One past the last position of the 1-based text, so after the last tag the rest of the text
    // is taken.
    int to = parser_.Length() + 1;
    for (int i = TagIdx + 1; i < parser_.TagCount(); ++i) {
        const TTagData& next = parser_.Tag(i);
        // Script and CSS records hold strings and url references found in values, not tags of the
        // text, so they never bound the text.
        if (!IsCollection(next)) {
            to = next.Offset;
            break;
        }
    }
    return parser_.ExtractString(from, to - from);
}

std::string TParseIterator::TextUpToClosingTag() const {
    const TTagData* tag = MainTag();
    if (!tag || IsCollection(*tag)) return {};
    std::string text;
    int from = tag->Offset + tag->Length;
    for (int i = TagIdx + 1; i < parser_.TagCount(); ++i) {
        const TTagData& next = parser_.Tag(i);
        if (IsCollection(next)) continue;
        text += parser_.Slice(from, next.Offset - from);
        // For "<b>x<i>y</i>z</b>" from <b>, the pieces "x", "y" and "z" are joined, and the walk
        // stops at </b>; </i> has another name, so it is passed.
        if (next.TagType == ttClosing && next.NameID == tag->NameID) return text;
        from = next.Offset + next.Length;
    }
    text += parser_.Slice(from, parser_.Length() + 1 - from);
    return text;
}

std::string TParseIterator::TextBeforeValue(int count) const {
    const TParamData* param = CurrentEntry();
    return param ? parser_.ExtractCharsUpTo(param->ValueOffset, count) : std::string();
}

}  // namespace quillon
