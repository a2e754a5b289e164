// The edits that keep what a rewrite replaced (link-keeping attributes), dial
// protection, and the passes that undo an earlier rewrite.

#include <string>
#include <utility>

#include "foundation/Escaping.h"
#include "foundation/NetUtils.h"
#include "html/HTMLScan.h"
#include "html/Identifiers.h"
#include "html/StripParser.h"
#include "html/StripValues.h"

namespace quillon {
namespace {

constexpr std::string_view kDialProtectMark = "Dial Protect";

// The confirmation of a dial-protected href. The address is escaped for the
// script's string literals and the whole text for the double-quoted attribute,
// so that no address can end either.
std::string DialProtectScript(std::string_view address) {
    const std::string inScript = ScriptString(address);
    return XMLEncodeAttribute(
        "if(confirm('Marlowe Pro Dial Protection\\n\\nAre you sure you want to open the page " +
        inScript +
        "?\\n\\n(To alter dial protection settings open Options|options in Marlowe Pro)')) "
        "{href='" +
        inScript + "'}else{href='javascript:void(0)'}");
}

// Whether text, written as an attribute's name, reads back as that one name
// (a "/" ends a name, as the one that closes a tag does).
bool IsAttributeName(std::string_view text) {
    static constexpr TByteSet kNotInName("=>\"'/", true);
    return !text.empty() && !kNotInName.ContainedIn(text);
}

}  // namespace

char TFastStripParser::CurrentQuote(const TParamData& param) const {
    return restoredBare_.contains(&param) ? '\0' : param.GetQuote();
}

void TFastStripParser::GiveQuote(TParamData& param) {
    if (CurrentQuote(param) != 0) return;
    restoredBare_.erase(&param);
    param.SetQuote(QuoteFor(param.GetValue()));
}

TParamData& TFastStripParser::InsertAttribute(TParseIterator& walk, TTagData& tag, int index) {
    TParamData& added = tag.InsertParam(index);
    if (walk.SubParamIdx == -1 && walk.TagIdx >= 0 && walk.TagIdx < tokenizer_.TagCount() &&
        &tokenizer_.Tag(walk.TagIdx) == &tag && walk.ParamIdx >= index) {
        ++walk.ParamIdx;
    }
    return added;
}

void TFastStripParser::ReplaceValueAt(TParseIterator& walk, TTagData& tag, int index,
                                      std::string_view newValue, std::string_view name,
                                      char quote) {
    TParamData& param = tag.Param(index);
    // A tag's attribute: its value needs no unescaping. The view stays valid
    // while other records change.
    const std::string_view current = param.ValueText();
    if (current.empty() && index + 1 < tag.ParamCount()) {
        // The empty keeper of an earlier rewrite, which the undo took out, is
        // kept as it stands: written anew it would gain a space each time.
        TParamData& next = tag.Param(index + 1);
        if (next.State == msDeleted && next.ValueLength == 0 &&
            next.NameID == ParseFactory().Identifiers().Find(name)) {
            next.State = msOld;
            return;
        }
    }
    const char currentQuote = CurrentQuote(param);
    TParamData& keeper = InsertAttribute(walk, tag, index + 1);
    keeper.SetName(std::string(name));
    if (!current.empty()) {
        SetValueQuoted(keeper, current, currentQuote);
        restoredBare_.erase(&param);
        SetValueQuoted(param, newValue, quote);
    }
}

void TFastStripParser::RemoveParamAt(TParseIterator& walk, TTagData& tag, int index) {
    TParamData& param = tag.Param(index);
    std::string name = CurrentName(param);
    std::string value = param.GetValue();
    const char quote = CurrentQuote(param);
    TParamData& keeper = InsertAttribute(walk, tag, index + 1);
    keeper.SetName("quillonlinkwas");
    SetValueQuoted(keeper, std::move(value), quote);
    restoredBare_.erase(&param);
    param.SetName("quillonattrwas");
    param.Changes().NewNameID = names_.quillonattrwas;
    SetValueQuoted(param, std::move(name), '"');
}

void TFastStripParser::ReplaceValue(TParseIterator& iterator, std::string_view newValue,
                                    std::string_view name, char quote) {
    ReplaceValueAt(iterator, iterator.CurrentTag(), iterator.ParamIdx, newValue, name, quote);
    iterator.Skip(1);
}

void TFastStripParser::RemoveParam(TParseIterator& iterator) {
    RemoveParamAt(iterator, iterator.CurrentTag(), iterator.ParamIdx);
    iterator.Skip(1);
}

void TFastStripParser::StoreValue(TParseIterator& iterator, const std::string& newValue) {
    if (KeepOriginals) {
        ReplaceValue(iterator, newValue, "quillonwas", '"');
        return;
    }
    TParamData& param = iterator.CurrentParam();
    if (!param.GetValue().empty()) SetValueQuoted(param, newValue, '"');
}

void TFastStripParser::DialProtect(TParseIterator& iterator, const std::string& address) {
    if (iterator.SubParamIdx != -1 || !KeepOriginals) return;
    const int level = DialLevel();
    if (iterator.CurrentParam().EffectiveNameID() != names_.href) {
        if (level > 1) RemoveParam(iterator);
        return;
    }
    if (level <= 3) return;
    ReplaceValue(iterator, "Dial Protected", "quillonwas", '"');
    TParamData& click = InsertAttribute(iterator, iterator.CurrentTag(), iterator.ParamIdx + 1);
    click.SetName("onclick");
    SetValueQuoted(click, DialProtectScript(address), '"');
    iterator.Skip(1);
}

// A browser checks integrity against the file it loads; the local copy is
// rewritten, so the check would refuse it.
void TFastStripParser::MoveIntegrity(TParseIterator& iterator) {
    TTagData& tag = iterator.CurrentTag();
    for (int i = 0; i < tag.ParamCount(); ++i) {
        TParamData& param = tag.Param(i);
        if (!IsLive(param) || param.EffectiveNameID() != names_.integrity) continue;
        if (KeepOriginals) {
            RemoveParamAt(iterator, tag, i);
        } else {
            param.Delete();
        }
    }
}

void TFastStripParser::RemoveQuillonTags() {
    // The kept value and quote go back to the attribute they were taken from,
    // unless that is a keeper itself, already taken out, or an attribute whose
    // value the reader takes apart (an event or style attribute): a rewrite
    // never keeps one, and what the reader found in the value it had would
    // stand for the value given back.
    auto restore = [this](TParamData& target, const TParamData& keeper) {
        if (target.State == msDeleted || tokenizer_.ReadsValueOf(target.EffectiveNameID())) return;
        SetValueQuoted(target, keeper.GetValue(), keeper.GetQuote());
        if (keeper.GetQuote() == 0 && keeper.ValueOffset >= 0) restoredBare_.insert(&target);
    };
    ForEachAttributeIn(TagLists().withMarks, [this, &restore](TParseIterator& iterator,
                                                              TTagData& tag, TParamData& param) {
        const int c = iterator.ParamIdx;
        const std::int32_t name = param.NameID;
        if (name == names_.quillonwas) {
            if (c > 0) restore(tag.Param(c - 1), param);
            param.Delete();
        } else if (name == names_.quillonlinkwas) {
            // Dial protection may have put its onclick between the two.
            if (c > 0) {
                const bool afterClick = c > 1 && tag.Param(c - 1).NameID == names_.onclick;
                TParamData& target = tag.Param(afterClick ? c - 2 : c - 1);
                if (param.GetValue().empty() && target.NewNameID() != -1 &&
                    !target.GetValue().empty()) {
                    // The disabled attribute had no value, which the writer
                    // cannot give the one holding its name: this one takes
                    // the name instead.
                    param.Changes().NewNameID = target.NewNameID();
                    param.SetName(CurrentName(target));
                    target.Delete();
                    return;
                }
                restore(target, param);
            }
            param.Delete();
        } else if (name == names_.quillonattrwas) {
            // The name comes back; the quillonlinkwas after it brings the value.
            // A value that is no name was not written by a rewrite: it stays.
            std::string original = param.GetValue();
            if (!IsAttributeName(original)) return;
            param.Changes().NewNameID = ParseFactory().Identifiers().Register(original);
            if (tag.NameID == names_.base && param.NewNameID() == names_.href) baseRestored_ = true;
            param.SetName(std::move(original));
            param.SetQuote(0);
        } else if (name == names_.onclick &&
                   param.ValueText().find(kDialProtectMark) != std::string_view::npos) {
            param.Delete();
        }
    });
}

std::size_t TFastStripParser::OlderDialProtectEnd(std::string_view text) {
    const std::size_t mark = text.find(kDialProtectMark);
    if (mark == std::string_view::npos) return std::string_view::npos;
    const std::size_t equals = text.find('=', mark + kDialProtectMark.size());
    return equals == std::string_view::npos ? equals : equals + 1;
}

void TFastStripParser::HideOlderDialProtectMarks(std::string& text) {
    if (text.find(kDialProtectMark) == std::string::npos) return;
    constexpr std::size_t space = kDialProtectMark.find(' ');
    PercentEncodeWhere(text, [](std::string_view value, std::size_t i) {
        return i >= space && value.substr(i - space).starts_with(kDialProtectMark);
    });
}

// Older versions wrote "...Dial Protect...=<address>" into script strings.
// What is left may hold the mark again; it goes as well, so that an undone
// string has none left to take on the next reading.
void TFastStripParser::RemoveScriptDialProtect() {
    ForEachEntry(ttScript, [](TParseIterator&, TParamData& entry) {
        std::size_t end = OlderDialProtectEnd(entry.ValueText());
        if (end == std::string::npos) return;
        std::string value(entry.ValueText());
        do {
            value.erase(0, end);
        } while ((end = OlderDialProtectEnd(value)) != std::string::npos);
        // Nothing after the mark: an entry cannot be written empty, so the
        // string stays as it stands.
        if (value.empty()) return;
        entry.SetValue(std::move(value));
    });
}

}  // namespace quillon
