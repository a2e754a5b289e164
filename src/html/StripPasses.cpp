// The parse entry points of TFastStripParser and the passes that find and
// rewrite links.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "foundation/BeneathFiles.h"
#include "foundation/Exceptions.h"
#include "foundation/Logging.h"
#include "foundation/NetUtils.h"
#include "foundation/SysUtil2.h"
#include "html/HTMLScan.h"
#include "html/Identifiers.h"
#include "html/StripParser.h"
#include "html/StripValues.h"

namespace quillon {
namespace {

// Reads a page, script or stylesheet into the tokenizer, finds the addresses it holds, passes each
// to ProcessLink, and in rewrite mode edits the values and writes the result back. Parse,
// ParseScript and ParseCSS go through Run; ParseText goes through ReadText and returns the text
// instead of writing it. Both paths then call Walk, which strips earlier marks once per read and
// runs the passes in a fixed order. For HTML the base is found first, and the meta, applet, embed
// and form passes record the attributes they take in handled_ so the generic link pass in the same
// run leaves them alone. kProtectMark separates the protection page from the address it carries.
constexpr std::string_view kProtectMark = "#link=";

// Turns a name into its id through the parse factory's identifier table; TNames compares tag and
// attribute ids against these.
std::int32_t Register(std::string_view name) {
    return ParseFactory().Identifiers().Register(name);
}

// Script strings often escape "/" as "\/" (JSON does); the address is the same.
// The text itself when it has no such escape, else the unescaped text in store.
std::string_view UnescapeSlashes(std::string_view text, std::string& store) {
    // Fast path: with no escaped slash the view itself is returned and store is left untouched.
    if (text.find("\\/") == std::string_view::npos) return text;
    store.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only the backslash of a "\/" pair is dropped, so "a\/b" becomes "a/b" and a lone
        // backslash at the end is kept.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '/') continue;
        store += text[i];
    }
    return store;
}

// The addresses of a srcset value as (start, length): each candidate is an
// address up to white space, then descriptors up to a comma. Commas that end
// an address separate it from the next candidate.
std::vector<std::pair<std::size_t, std::size_t>> SrcSetAddresses(std::string_view value) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    std::size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && (IsHTMLSpace(value[i]) || value[i] == ',')) ++i;
        if (i == value.size()) break;
        const std::size_t start = i;
        while (i < value.size() && !IsHTMLSpace(value[i])) ++i;
        std::size_t end = i;
        // end is always past start here, because the skip loop stopped on a character that is
        // neither space nor comma. With "a.png, b.png" the scan stops at 6; the trailing comma is
        // trimmed, giving span (0,5), and the loop restarts with no descriptors.
        if (value[end - 1] == ',') {
            while (end > start && value[end - 1] == ',') --end;
            if (end > start) spans.emplace_back(start, end - start);
            continue;
        }
        spans.emplace_back(start, end - start);
        // The depth count keeps a comma inside a descriptor's parentheses from ending the
        // candidate. For "a.png 1x, b.png 2x" this skips " 1x" to the comma at 8, and the next
        // candidate begins at 10, giving spans (0,5) and (10,5).
        int depth = 0;
        while (i < value.size() && !(value[i] == ',' && depth == 0)) {
            if (value[i] == '(') ++depth;
            if (value[i] == ')' && depth > 0) --depth;
            ++i;
        }
    }
    return spans;
}

// An address as a srcset candidate: white space and commas at its ends would
// split it, so they are percent-encoded.
std::string SrcSetAddress(std::string address) {
    // White space is encoded at any position, but a comma only as the first or last character. In
    // "a,b," only the final comma changes.
    PercentEncodeWhere(address, [](std::string_view text, std::size_t i) {
        const bool atEnd = i == 0 || i + 1 == text.size();
        return IsHTMLSpace(text[i]) || (text[i] == ',' && atEnd);
    });
    return address;
}

// A local path as the page holds it.
std::string PageReference(std::string path) {
    EncodeUnreadableBytes(path);
    return path;
}

// Finds a parameter by address rather than by name, so it picks the exact duplicate the caller
// holds. Returns -1 when the parameter does not belong to tag.
int IndexOf(const TTagData& tag, const TParamData& param) {
    for (int i = 0; i < tag.ParamCount(); ++i) {
        if (&tag.Param(i) == &param) return i;
    }
    return -1;
}

}  // namespace

// Registers each name once. linkAttributes reuses ids already registered above rather than
// registering them again. kinds is a bit set indexed by id, grown on demand and zero for unflagged
// names. Ids are used directly as indices, so they must be non-negative.
TFastStripParser::TNames::TNames()
    : href(Register("href")),
      link(Register("link")),
      base(Register("base")),
      code(Register("code")),
      codebase(Register("codebase")),
      script(Register("script")),
      frame(Register("frame")),
      iframe(Register("iframe")),
      src(Register("src")),
      quillonwas(Register("quillonwas")),
      quillonlinkwas(Register("quillonlinkwas")),
      quillonattrwas(Register("quillonattrwas")),
      onclick(Register("onclick")),
      meta(Register("meta")),
      httpEquiv(Register("http-equiv")),
      content(Register("content")),
      url(Register("url")),
      applet(Register("applet")),
      param(Register("param")),
      embed(Register("embed")),
      value(Register("value")),
      form(Register("form")),
      action(Register("action")),
      img(Register("img")),
      source(Register("source")),
      srcset(Register("srcset")),
      video(Register("video")),
      poster(Register("poster")),
      integrity(Register("integrity")),
      linkAttributes{Register("archive"),
                     Register("background"),
                     code,
                     codebase,
                     Register("data"),
                     Register("dynsrc"),
                     href,
                     Register("lowsrc"),
                     Register("pluginspage"),
                     src,
                     url} {
    const auto mark = [this](std::int32_t id, TKind kind) {
        const auto index = static_cast<std::size_t>(id);
        // Growing with zeros means KindOf can treat ids beyond the recorded range as having no
        // flags.
        if (kinds.size() <= index) kinds.resize(index + 1, 0);
        kinds[index] |= kind;
    };
    // kNamedTag puts a tag in TagLists().named. kMark flags the attributes an earlier rewrite
    // left. kLinkAttribute is a link on any tag. kLinkOnSomeTags is a link only on the tags
    // IsLinkAttribute checks.
    for (const std::int32_t id : {base, meta, applet, param, embed, form}) mark(id, kNamedTag);
    for (const std::int32_t id : {quillonwas, quillonlinkwas, quillonattrwas, onclick})
        mark(id, kMark);
    for (const std::int32_t id : linkAttributes) mark(id, kLinkAttribute);
    for (const std::int32_t id : {poster, srcset}) mark(id, kLinkOnSomeTags);
}

// Two separate iterators over the same tokenizer. ProcessAppletTag repositions attributes_
// directly.
TFastStripParser::TFastStripParser()
    : attributes_(tokenizer_.NewIterator()), entries_(tokenizer_.NewIterator()) {}

void TFastStripParser::Parse(TParseMode mode, const std::string& inputFile, int level,
                             const std::string& pageAddress, const std::string& pageFile) {
    Run(mode, dtHTML, inputFile, level, pageAddress, pageFile);
}

void TFastStripParser::ParseScript(TParseMode mode, const std::string& inputFile, int level,
                                   const std::string& pageAddress, const std::string& pageFile) {
    Run(mode, dtScript, inputFile, level, pageAddress, pageFile);
}

void TFastStripParser::ParseCSS(TParseMode mode, const std::string& inputFile, int level,
                                const std::string& pageAddress, const std::string& pageFile) {
    Run(mode, dtCSS, inputFile, level, pageAddress, pageFile);
}

std::string TFastStripParser::ParseText(TParseMode mode, TDataType type, std::string_view text,
                                        int level, const std::string& pageAddress,
                                        const std::string& pageFile) {
    // Same sequence as Run, but from a string. In rewrite mode the rewritten document is returned;
    // in every other mode the result is an empty string.
    ReadText(type, text, level, pageAddress, pageFile);
    Walk(mode);
    return mode == pmRewrite ? tokenizer_.WriteHTMLString() : std::string();
}

void TFastStripParser::Run(TParseMode mode, TDataType type, const std::string& inputFile, int level,
                           const std::string& pageAddress, const std::string& pageFile) {
    // Write happens only after Walk, so the output file can be the input file.
    Read(type, inputFile, level, pageAddress, pageFile);
    Walk(mode);
    if (mode == pmRewrite) Write(pageFile);
}

void TFastStripParser::Read(TDataType type, const std::string& inputFile, int level,
                            const std::string& pageAddress, const std::string& pageFile) {
    TLog::EventLog().Write("Parse: " + inputFile);
    // BeginParse receives the current Mode() here; Walk calls it again with the requested mode.
    // Clearing marksRemoved_ makes the next Walk strip marks from the newly read document.
    BeginParse(Mode(), inputFile, level, pageAddress, pageFile);
    ForgetLinks();
    tokenizer_.DocumentAddress = pageAddress;
    tokenizer_.ReadHTMLFile(inputFile, type);
    type_ = type;
    marksRemoved_ = false;
}

void TFastStripParser::ReadText(TDataType type, std::string_view text, int level,
                                const std::string& pageAddress, const std::string& pageFile) {
    // No input file name is given, since the text does not come from a file.
    BeginParse(Mode(), {}, level, pageAddress, pageFile);
    ForgetLinks();
    tokenizer_.DocumentAddress = pageAddress;
    tokenizer_.ReadHTMLString(text, type);
    type_ = type;
    marksRemoved_ = false;
}

void TFastStripParser::Walk(TParseMode mode) {
    // PageFile is stripped of its file prefix before being handed on.
    BeginParse(mode, InputFile(), Level, PageAddress, WithoutFilePrefix(PageFile));
    // The guard means a second Walk over the same read document does not strip marks again; it
    // only runs the passes again.
    RemoveMarksOnce();
    RunPasses();
}

// The input is read whole before the output is created, so a page may be
// rewritten in place.
void TFastStripParser::Write(const std::string& pageFile) {
    const std::string output = WithoutFilePrefix(pageFile);
    // Never through a symbolic link below the site folder.
    const int fd = TBeneathFolder(SiteFolder).Open(output, O_WRONLY | O_CREAT | O_TRUNC);
    int code = 0;
    try {
        // code is an errno-style value, where 0 means success. The descriptor is closed before any
        // exception propagates.
        code = tokenizer_.WriteHTMLFile(fd);
    } catch (...) {
        ::close(fd);
        throw;
    }
    // A failure on close is reported only when the write itself succeeded, so the first error
    // wins.
    if (::close(fd) != 0 && code == 0) code = errno;
    if (code != 0) {
        throw EOSError("Cannot write file \"" + output + "\": " + std::strerror(code), code);
    }
}

void TFastStripParser::RemoveMarksOnce() {
    if (marksRemoved_) return;
    marksRemoved_ = true;
    // These are reset for each document even when RemoveMarks is off, so stale state from an
    // earlier page never carries over.
    restoredBare_.clear();
    baseRestored_ = false;
    if (!RemoveMarks) return;
    // Quillon tags exist only in HTML, but script protection marks are removed for every data
    // type.
    if (type_ == dtHTML) RemoveQuillonTags();
    RemoveScriptDialProtect();
}

void TFastStripParser::RunPasses() {
    // Cleared on every run, so a parameter claimed by a special pass is skipped by ProcessLinks
    // only within the same run.
    handled_.clear();
    if (type_ == dtHTML) {
        // Runs first, because every later pass resolves addresses against BaseAddress.
        FindBaseAddress();
        ProcessMetaRefresh();
        {
            // An earlier rewrite disabled the base and left script strings and
            // style urls relative to the page itself, with no originals kept.
            const std::string base = baseRestored_ ? std::exchange(BaseAddress, {}) : std::string();
            ProcessScripts();
            ProcessCSS();
            if (baseRestored_) BaseAddress = base;
        }
        ProcessApplet();
        ProcessEmbed();
        ProcessLinks();
        ProcessForms();
    } else if (type_ == dtScript) {
        ProcessScripts();
    } else {
        ProcessCSS();
    }
}

const TFastStripParser::TTagLists& TFastStripParser::TagLists() {
    // The lists are rebuilt only when current is false; they are indices into the tokenizer's
    // tags.
    if (tagLists_.current) return tagLists_;
    tagLists_.named.clear();
    tagLists_.withEntries.clear();
    tagLists_.withMarks.clear();
    tagLists_.withLinks.clear();
    const int tagCount = tokenizer_.TagCount();
    for (int t = 0; t < tagCount; ++t) {
        const TTagData& tag = tokenizer_.Tag(t);
        // Script and style tags go only to withEntries; their contents are entries, not link
        // attributes.
        if (tag.TagType == ttScript || tag.TagType == ttCSS) {
            tagLists_.withEntries.push_back(t);
            continue;
        }
        if (names_.KindOf(tag.NameID) & TNames::kNamedTag) tagLists_.named.push_back(t);
        const int paramCount = tag.ParamCount();
        if (paramCount == 0) continue;  // half the tags of a page close one
        bool entries = false;
        bool marked = false;
        bool links = false;
        for (int i = 0; i < paramCount; ++i) {
            const TParamData& param = tag.Param(i);
            // An attribute holding sub-parameters, such as inline script or style text, puts the
            // tag in withEntries too.
            entries = entries || param.SubParams() != nullptr;
            const std::uint8_t kind = names_.KindOf(param.NameID);
            marked = marked || (kind & TNames::kMark);
            // poster and srcset count only on the tags IsLinkAttribute accepts. A marked tag joins
            // withLinks even when it has no link attribute.
            links = links || (kind & TNames::kLinkAttribute) ||
                    ((kind & TNames::kLinkOnSomeTags) && IsLinkAttribute(tag, param.NameID));
        }
        if (entries) tagLists_.withEntries.push_back(t);
        if (marked) tagLists_.withMarks.push_back(t);
        if (marked || links) tagLists_.withLinks.push_back(t);
    }
    tagLists_.current = true;
    return tagLists_;
}

bool TFastStripParser::IsLinkAttribute(const TTagData& tag, std::int32_t name) const {
    if (names_.KindOf(name) & TNames::kLinkAttribute) return true;
    // poster on video is a link, but on img it is not. srcset counts only on img and source.
    if (name == names_.poster) return tag.NameID == names_.video;
    if (name == names_.srcset) return tag.NameID == names_.img || tag.NameID == names_.source;
    return false;
}

TLinkPlace TFastStripParser::PlaceOf(const TTagData& tag, std::int32_t name) const {
    // href on link gives lpLinkedFile, on base gives lpBaseHref, and elsewhere gives lpHref. src
    // on frame, iframe or script gives lpLinkedFile. Every other case gives lpEmbedded.
    if (name == names_.href) {
        if (tag.NameID == names_.link) return lpLinkedFile;
        return tag.NameID == names_.base ? lpBaseHref : lpHref;
    }
    if (name == names_.src && (tag.NameID == names_.frame || tag.NameID == names_.iframe ||
                               tag.NameID == names_.script)) {
        return lpLinkedFile;
    }
    return lpEmbedded;
}

// Browsers resolve every address of a page against its first base tag,
// wherever the address stands. A web address that names no server
// ("http://") is no base to them: the page's addresses stay with the page.
void TFastStripParser::FindBaseAddress() {
    const auto isBase = [this](std::int32_t tag) { return tag == names_.base; };
    ForEachAttributeOf(isBase, [this](TParseIterator&, TTagData&, TParamData& param) {
        // Once BaseAddress is set, later base hrefs are ignored. The same holds if it was already
        // set before this pass.
        if (!BaseAddress.empty() || param.EffectiveNameID() != names_.href) return;
        const std::string_view value = param.ValueText();
        if (value.empty() || !IsLink(value) || !HasAddressScheme(value)) return;
        const std::string address = CleanAddress(value);
        // The fragment is dropped, and a relative base is resolved against the page address.
        std::string base = ResolveURL(address.substr(0, address.find('#')), PageAddress);
        // A file: base is accepted without a host; any other base needs a host after its query is
        // stripped.
        if (!StartsText("file:", base) && HostOf(StripQuery(base)).empty()) return;
        BaseAddress = std::move(base);
    });
}

void TFastStripParser::ProcessMetaRefresh() {
    const auto isMeta = [this](std::int32_t tag) { return tag == names_.meta; };
    ForEachAttributeOf(isMeta, [this](TParseIterator& iterator, TTagData& tag, TParamData& param) {
        if (param.EffectiveNameID() != names_.httpEquiv ||
            !SameText(param.ValueText(), "refresh")) {
            return;
        }
        // The first content (or url) after http-equiv, else the one before it:
        // pages put it on either side.
        TParamData* target = nullptr;
        const int count = tag.ParamCount();
        for (int step = 1; step < count && !target; ++step) {
            // The search wraps around the tag. With [content, http-equiv, name] and http-equiv at
            // 1, it checks index 2, then index 0, and takes content.
            TParamData& candidate = tag.Param((iterator.ParamIdx + step) % count);
            const std::int32_t name = candidate.EffectiveNameID();
            if (IsLive(candidate) && (name == names_.content || name == names_.url)) {
                target = &candidate;
            }
        }
        // Marking the target keeps a second refresh declaration on the same tag, and ProcessLinks
        // (url is a link attribute), from processing it again.
        if (!target || handled_.contains(target)) return;
        handled_.insert(target);

        const std::string value = target->GetValue();
        std::size_t start = 0;
        // For content "5; url='next.html'", the address starts after '='. Leading spaces and the
        // quote are skipped, and the closing quote is excluded, so "next.html" is processed. The
        // prefix "5; url='" and the suffix "'" are kept around the new address.
        if (target->EffectiveNameID() == names_.content) {
            start = value.find('=');
            if (start == std::string::npos) return;
            ++start;
        }
        // White space and quotes around the address stay with the text around it.
        while (start < value.size() && IsHTMLSpace(value[start])) ++start;
        std::size_t end = value.size();
        if (start < end && (value[start] == '\'' || value[start] == '"')) {
            const char quote = value[start++];
            if (end > start && value[end - 1] == quote) --end;
        }
        const std::string address = value.substr(start, end - start);
        std::string newAddress;
        bool isLocal = false;
        if (!ProcessLink(address, lpAddress, {}, {}, ltByPlace, lkNone, newAddress, isLocal) ||
            Mode() != pmRewrite) {
            return;
        }
        // A remote refresh target is routed through the protection page only above dial level 3
        // and when originals are kept.
        if (!isLocal && DialLevel() > 3 && KeepOriginals) {
            newAddress = DialProtectLink + std::string(kProtectMark) + newAddress;
        }
        ReplaceValueAt(iterator, tag, IndexOf(tag, *target),
                       value.substr(0, start) + newAddress + value.substr(end), "quillonwas", '"');
    });
}

bool TFastStripParser::IsDialProtected(std::string_view value) const {
    // The protection page may be named by the exact link or by any path ending in its file name.
    const std::size_t mark = value.find(kProtectMark);
    if (mark == std::string_view::npos) return false;
    const std::string_view page = value.substr(0, mark);
    return page == DialProtectLink || page.ends_with(DialProtectFileName);
}

std::string TFastStripParser::EmbeddedValue(const std::string& value) {
    // An empty result means "leave the value": the input was empty or already protected, it is not
    // a rewritten link, or nothing changed. The protection threshold here is level 2, one lower
    // than for meta refresh.
    if (value.empty() || IsDialProtected(value)) return {};
    std::string newValue;
    bool isLocal = false;
    if (!ProcessLink(value, lpEmbedded, {}, {}, ltByPlace, lkNone, newValue, isLocal) ||
        Mode() != pmRewrite) {
        return {};
    }
    if (!isLocal && DialLevel() > 2 && KeepOriginals) {
        newValue = DialProtectLink + std::string(kProtectMark) + newValue;
    }
    return newValue == value ? std::string() : newValue;
}

void TFastStripParser::ProcessScripts() {
    // The buffer is shared across entries. value may point into it, so it is used only before the
    // next entry is read.
    std::string unescaped;
    ForEachEntry(ttScript, [this, &unescaped](TParseIterator& iterator, TParamData& entry) {
        // Read before any change to the entry.
        const std::string_view value = UnescapeSlashes(entry.ValueText(), unescaped);
        // A string appended with + or += is the tail of a built expression, not a whole address,
        // so it is left alone.
        if (!LooksLikeURL(value) || PrecededByPlus(iterator) || IsDialProtected(value)) return;
        std::string newValue;
        bool isLocal = false;
        if (!ProcessLink(value, lpEmbedded, {}, {}, ltByPlace, lkNone, newValue, isLocal) ||
            Mode() != pmRewrite)
            return;
        // A string is program data as much as an address: it is changed to
        // point at a local copy, or to keep a saved page from going on line,
        // but never made absolute otherwise (that breaks the script's own use
        // of it, and a relative string keeps working in the copy wherever the
        // page's folder holds what it names).
        const bool absoluteLeavesIt = DialLevel() <= 2 || !KeepOriginals;
        if (!isLocal) {
            if (absoluteLeavesIt) {
                // Every path that leaves the string unchanged while absoluteLeavesIt holds calls
                // LastAnswerUnused.
                LastAnswerUnused();
                return;
            }
            newValue = DialProtectLink + std::string(kProtectMark) + newValue;
        }
        HideOlderDialProtectMarks(newValue);
        if (newValue == value) {
            if (absoluteLeavesIt) LastAnswerUnused();
            return;
        }
        entry.SetValue(ScriptString(newValue));
        QuoteAroundEntry(iterator, entry);
    });
}

void TFastStripParser::ProcessCSS() {
    ForEachEntry(ttCSS, [this](TParseIterator& iterator, TParamData& entry) {
        const std::string newValue = EmbeddedValue(entry.GetValue());
        if (newValue.empty()) return;
        entry.SetValue(newValue);
        QuoteAroundEntry(iterator, entry);
    });
}

void TFastStripParser::QuoteAroundEntry(const TParseIterator& iterator, const TParamData& entry) {
    // Applies only to entries inside an attribute (SubParamIdx is not -1). The enclosing attribute
    // gets a quote when the new text would end an unquoted value.
    if (iterator.SubParamIdx == -1 || !EndsUnquotedValue(entry.NewValue())) return;
    GiveQuote(tokenizer_.Tag(iterator.TagIdx).Param(iterator.ParamIdx));
}

bool TFastStripParser::PrecededByPlus(const TParseIterator& iterator) const {
    // Looks back at most 100 characters. For `root + "/x.png"`, dropping the quote and the spaces
    // leaves a trailing '+', so this returns true.
    std::string before = iterator.TextBeforeValue(100);
    if (!before.empty()) before.pop_back();  // the opening quote
    while (!before.empty() && IsHTMLSpace(before.back())) before.pop_back();
    return before.ends_with('+') || before.ends_with("+=");
}

void TFastStripParser::ProcessApplet() {
    // Only tags in the named list can be applets, so the full tag list is not scanned.
    for (const int t : TagLists().named) {
        if (tokenizer_.Tag(t).NameID == names_.applet) ProcessAppletTag(t);
    }
}

// The first codebase becomes the path to its folder; the first code is
// resolved against it and becomes relative to that folder, or is disabled
// when it is not held locally. Discover mode reports the code only.
void TFastStripParser::ProcessAppletTag(int tagIndex) {
    TTagData& tag = tokenizer_.Tag(tagIndex);
    TParamData* codebase = nullptr;
    TParamData* code = nullptr;
    for (int i = 0; i < tag.ParamCount(); ++i) {
        TParamData& param = tag.Param(i);
        if (!IsLive(param)) continue;
        const std::int32_t name = param.EffectiveNameID();
        if (name == names_.codebase || name == names_.code) {
            // Every live code and codebase parameter is claimed, duplicates included, so
            // ProcessLinks never touches them. Only the first of each is used.
            handled_.insert(&param);
            TParamData*& first = name == names_.code ? code : codebase;
            if (!first) first = &param;
        }
    }
    const bool rewrite = Mode() == pmRewrite;
    // The edits below go through the attribute walk, placed on this tag.
    TParseIterator& cursor = attributes_;
    // Reusing attributes_ moves its position, so this must not run inside a walk that still uses
    // attributes_.
    cursor.TagIdx = tagIndex;
    cursor.SubParamIdx = -1;

    std::string codebaseAddress;
    std::string codebaseFolder;
    if (codebase && HasAddressScheme(codebase->GetValue())) {
        codebaseAddress = ResolveURL(CleanAddress(codebase->GetValue()), ResolveBase());
        codebaseFolder = URLToLocalPath(codebaseAddress, SiteFolder, RootAddress);
        if (rewrite) {
            cursor.ParamIdx = IndexOf(tag, *codebase);
            // The codebase becomes the page-relative path of its local folder.
            StoreValue(cursor,
                       PageReference(RelativePath(WithFilePrefix(codebaseFolder), PageFile)));
        }
    }
    if (!code || !HasAddressScheme(code->GetValue())) return;
    const std::string resolved = ResolveURL(
        CleanAddress(code->GetValue()), codebaseAddress.empty() ? ResolveBase() : codebaseAddress);
    const std::string absolute = resolved.substr(0, resolved.find('#'));
    if (!rewrite) {
        // Discover mode reports the code as an embedded link and changes nothing.
        if (OnLink) OnLink(*this, absolute, {}, Level, ltEmbedded, lkNone, {});
        return;
    }
    std::string localName;
    bool isLocal = false;
    if (OnLocalName) OnLocalName(*this, absolute, {}, localName, isLocal);
    cursor.ParamIdx = IndexOf(tag, *code);
    if (!isLocal) {
        // A code not held locally is removed, which disables the applet.
        RemoveParam(cursor);
        return;
    }
    // With a codebase, the path is relative to that folder, because the browser resolves code
    // against it; without one, it is relative to the page.
    StoreValue(cursor, PageReference(codebaseAddress.empty()
                                         ? RelativePath(WithFilePrefix(localName), PageFile)
                                         : RelativePath(WithoutFilePrefix(localName),
                                                        WithoutFilePrefix(codebaseFolder))));
}

void TFastStripParser::ProcessEmbed() {
    const auto isEmbedded = [this](std::int32_t tag) {
        return tag == names_.param || tag == names_.embed;
    };
    ForEachAttributeOf(isEmbedded, [this](TParseIterator& iterator, TTagData&, TParamData& param) {
        const std::int32_t name = param.EffectiveNameID();
        // A param's value is mostly a setting ("high", "true"); only an
        // address-like one is a link.
        if (name == names_.src || (name == names_.value && LooksLikeURL(param.ValueText()))) {
            ProcessTagValue(iterator);
        }
    });
}

void TFastStripParser::ProcessForms() {
    const auto isForm = [this](std::int32_t tag) { return tag == names_.form; };
    ForEachAttributeOf(isForm, [this](TParseIterator& iterator, TTagData&, TParamData& param) {
        if (param.EffectiveNameID() == names_.action) ProcessTagValue(iterator);
    });
}

void TFastStripParser::ProcessTagValue(TParseIterator& iterator) {
    TParamData& param = iterator.CurrentParam();
    // The parameter is claimed before ProcessLink, so ProcessLinks skips it even when it is left
    // unchanged.
    handled_.insert(&param);
    std::string newValue;
    bool isLocal = false;
    if (!ProcessLink(param.ValueText(), lpEmbedded, {}, {}, ltByPlace, lkNone, newValue, isLocal) ||
        Mode() != pmRewrite) {
        return;
    }
    // A local result goes through StoreValue, and a remote one is set with the parameter's own
    // quote.
    GiveQuote(param);
    if (isLocal) {
        StoreValue(iterator, newValue);
    } else {
        SetValueQuoted(param, newValue, param.GetQuote());
    }
}

void TFastStripParser::ProcessLinks() {
    // Only tags that TagLists found with link or mark attributes are walked.
    ForEachAttributeIn(TagLists().withLinks,
                       [this](TParseIterator& iterator, TTagData& tag, TParamData& param) {
                           const std::int32_t name = param.EffectiveNameID();
                           // Attributes that a special pass claimed in this run are skipped.
                           if (!IsLinkAttribute(tag, name) || handled_.contains(&param)) return;
                           if (name == names_.srcset) {
                               ProcessSrcSet(iterator);
                           } else {
                               ProcessLinkValue(iterator, tag, param, name);
                           }
                       });
}

void TFastStripParser::ProcessLinkValue(TParseIterator& iterator, TTagData& tag, TParamData& param,
                                        std::int32_t name) {
    // Read before any change to the attribute.
    const std::string_view value = param.ValueText();
    const bool rewrite = Mode() == pmRewrite;
    if (!IsLink(value)) {
        // News and secure addresses that may not be followed go to the
        // protection page; the original stays in quillonwas for the undo.
        if (rewrite && !IsMailto(value) && !value.empty() && value.front() != '#' &&
            DialLevel() > 0) {
            GiveQuote(param);
            StoreValue(iterator, DialProtectLink + std::string(kProtectMark) + std::string(value));
        }
        return;
    }
    const TLinkPlace place = PlaceOf(tag, name);
    // The output buffer is a member reused across attributes.
    std::string& newValue = linkValue_;
    bool isLocal = false;
    if (!ProcessLink(value, place, {}, {}, ltByPlace, lkNone, newValue, isLocal) || !rewrite)
        return;
    GiveQuote(param);
    if (place == lpBaseHref) {
        // Rewritten links are relative to the page file or absolute; a base
        // left in place would send the relative ones back to the web.
        RemoveParam(iterator);
        return;
    }
    if (!isLocal) {
        SetValueQuoted(param, newValue, param.GetQuote());
        // The remote address is written first; DialProtect then works from that value.
        DialProtect(iterator, newValue);
        return;
    }
    StoreValue(iterator, newValue);
    if (place == lpLinkedFile && (tag.NameID == names_.script || tag.NameID == names_.link)) {
        // Only a script or link tag whose linked file is now local has its integrity handled.
        MoveIntegrity(iterator);
    }
}

// Every candidate address is reported and rewritten, descriptors kept. Above
// dial-protection level 1 a set with an address that is not held locally is
// disabled as a whole; the browser then falls back to src.
void TFastStripParser::ProcessSrcSet(TParseIterator& iterator) {
    TParamData& param = iterator.CurrentParam();
    // For "a.png 1x, b.png 2x", the result is new(a) + " 1x, " + new(b) + " 2x". Text between and
    // after the addresses is copied from value.
    const std::string value = param.GetValue();
    std::string rewritten;
    std::size_t done = 0;
    bool changed = false;
    bool remote = false;
    for (const auto& [start, length] : SrcSetAddresses(value)) {
        rewritten.append(value, done, start - done);
        const std::string address = value.substr(start, length);
        std::string newValue;
        bool isLocal = false;
        if (ProcessLink(address, lpEmbedded, {}, {}, ltByPlace, lkNone, newValue, isLocal) &&
            Mode() == pmRewrite) {
            rewritten += SrcSetAddress(newValue);
            changed = true;
            remote = remote || !isLocal;
        } else {
            rewritten += address;
        }
        done = start + length;
    }
    // When no candidate was rewritten, the attribute is left untouched. This pass does not add the
    // attribute to handled_.
    if (!changed) return;
    rewritten.append(value, done);
    GiveQuote(param);
    // A single remote candidate is enough to remove the whole attribute when originals are kept
    // above level 1.
    if (remote && KeepOriginals && DialLevel() > 1) {
        RemoveParam(iterator);
    } else {
        StoreValue(iterator, rewritten);
    }
}

}  // namespace quillon
