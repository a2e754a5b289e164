#pragma once

// Link discovery and rewriting. TFastStripParser reads a downloaded page,
// script or style sheet and either reports every link in it (discover mode:
// OnLink, resolved and classified) or writes it again with every link pointing
// to the local copy or to its absolute address (rewrite mode: OnLocalName says
// what is held locally). A rewrite keeps each value it replaces in a
// link-keeping attribute, so that the next parse first restores the page as it
// was on the web:
//
//   quillonwas      the value before the rewrite, after the rewritten attribute
//   quillonattrwas  the name of a disabled attribute, which now bears this name
//   quillonlinkwas  the disabled attribute's value, after it
//
// Dial protection (DialProtection, which the owner sets from the program's
// settings) turns links that would go on line into prompts, or disables them.
//
// Values are only turned into addresses when their scheme is http, https
// (while AllowHTTPS is on) or file, or when they have none; "javascript:",
// "data:", "tel:" and other schemes are left as they are.
//
// A parser belongs to one owner and is used by one thread at a time.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "foundation/Globals.h"
#include "html/FastHTMLParser.h"
#include "html/LinkMemo.h"
#include "html/ParseIterator.h"
#include "html/TagData.h"

namespace quillon {

enum TParseMode : std::uint8_t { pmDiscover = 0, pmRewrite = 1 };

// How discover mode reports an address: OnLink's isPage is ltPage for a link
// to be followed as a page and ltEmbedded for a resource; ProcessLink's type
// may also leave it to the place of the value.
enum TLinkType : std::uint8_t {
    ltEmbedded = 0,  // a resource; ProcessLink adds lkEmbedded to its kind
    ltPage = 1,
    ltByPlace = 2,  // decided by the TLinkPlace of the value
};

// The kind flags that OnLink hands on; the download job keeps them as the
// file-list entry's flags, which have the same values.
inline constexpr std::uint8_t lkNone = 0;
// A start address or a form submission: fetched whatever the range rules say.
inline constexpr std::uint8_t lkStartAddress = 8;
// An embedded object (images, style urls, script strings ...), never parsed.
inline constexpr std::uint8_t lkEmbedded = 16;

// The dial-protection page that the parse thread puts in a site's data folder.
inline constexpr std::string_view DialProtectFileName = "protected.html";

class TAbstractStripParser;

// OnLink(sender, address, postData, level, isPage, kind, actionName): address
// is absolute, without fragment; level is the parser's Level; isPage is ltPage
// or ltEmbedded; kind holds lk flags. sender.ProposedLocalName gives the path
// the address would have below SiteFolder, for a handler that needs it.
using TLinkEvent = std::function<void(TAbstractStripParser& sender, const std::string& address,
                                      const std::string& postData, int level, TLinkType isPage,
                                      std::uint8_t kind, const std::string& actionName)>;

// OnLocalName(sender, address, postData, localName, isLocal): localName comes
// in empty and is set to the full path of the local copy; the handler sets
// isLocal when the address is held in the site. sender.ProposedLocalName
// gives the path the address would have below SiteFolder, for a handler that
// needs it.
using TLocalNameEvent =
    std::function<void(TAbstractStripParser& sender, const std::string& address,
                       const std::string& postData, std::string& localName, bool& isLocal)>;

// Where a value handed to ProcessLink stands. It decides how discover mode
// reports the address (isPage and kind) and marks the href of a base tag.
enum TLinkPlace : std::uint8_t {
    lpAddress,     // an address given as text: meta refresh, redirection, form submission
    lpHref,        // href of any tag but link and base
    lpBaseHref,    // href of base
    lpLinkedFile,  // href of link, src of frame, iframe and script: kind passed on unchanged
    lpEmbedded,    // any other attribute, a script string, a CSS url, a srcset candidate
};

// What an owner points a link parser at: where its addresses lead and how its
// rewrites protect links. A value of its own, so that the settings of one
// parser can be handed to another on another thread.
struct TParserSite {
    std::string SiteFolder;
    std::string RootAddress;      // addresses below it map to files below SiteFolder
    std::string DialProtectPage;  // local path of the dial-protection page
    bool AllowHTTPS = true;       // "https" values count as links
    // The dial-protection level of rewrite walks (the DialProtection setting).
    TDialProtection DialProtection = dpNone;
    // Turn "https://" values into "http://" ones (the site's rewritehttps).
    // Off, secure addresses stay secure.
    bool RewriteHttps = false;
};

// The settings, events and address routines of a link parser.
class TAbstractStripParser : public TParserSite {
public:
    TAbstractStripParser() = default;
    virtual ~TAbstractStripParser() = default;
    TAbstractStripParser(const TAbstractStripParser&) = delete;
    TAbstractStripParser& operator=(const TAbstractStripParser&) = delete;

    // Set by the owner before use, with the TParserSite settings.
    TLinkEvent OnLink;
    TLocalNameEvent OnLocalName;  // none: every address is written absolute

    // Set by each parse call; the owner may set PageAddress and Level itself
    // before a ProcessURL.
    std::string PageFile;     // the page's local file, beginning "file:///"
    std::string PageAddress;  // links are resolved against it
    int Level = 0;            // handed to OnLink unchanged
    // Relative path from the page to DialProtectPage (rewrite mode).
    std::string DialProtectLink;
    // Absolute address of the href of the page's first base tag; empty when
    // there is none. Links are resolved against it when set.
    std::string BaseAddress;

    TParseMode Mode() const { return mode_; }
    const std::string& InputFile() const { return inputFile_; }

    // Each writes "Parse: <inputFile>" to the event log, reads inputFile and in
    // rewrite mode writes pageFile. File errors raise EOSError.
    virtual void Parse(TParseMode mode, const std::string& inputFile, int level,
                       const std::string& pageAddress, const std::string& pageFile) = 0;
    virtual void ParseScript(TParseMode mode, const std::string& inputFile, int level,
                             const std::string& pageAddress, const std::string& pageFile) = 0;
    virtual void ParseCSS(TParseMode mode, const std::string& inputFile, int level,
                          const std::string& pageAddress, const std::string& pageFile) = 0;

    // ProcessLink for an address given as text, with no postData; a site
    // download hands redirection targets to it.
    virtual void ProcessURL(std::string_view address, std::string_view actionName, TLinkType type,
                            std::uint8_t kind, std::string& newValue, bool& isLocal);

    // Resolves value and, in discover mode, reports it through OnLink; in
    // rewrite mode asks OnLocalName and gives newValue: the path relative to
    // the page when local (a place in the page itself as its bare fragment),
    // else the absolute address with its fragment; discover mode reports it
    // as type says and with the kind flags given (see TLinkType). False,
    // with newValue = value and nothing reported, for a value whose scheme is
    // not an address scheme. Within one reading an address is resolved once,
    // and within one rewrite walk OnLocalName is asked about it once.
    bool ProcessLink(std::string_view value, TLinkPlace place, std::string_view postData,
                     std::string_view actionName, TLinkType type, std::uint8_t kind,
                     std::string& newValue, bool& isLocal);

    // The path address would have below SiteFolder (URLToLocalPath).
    std::string ProposedLocalName(const std::string& address) const;

    // The addresses (asked about without post data) whose every use in the
    // last rewrite walk was written as an absolute answer would write it: the
    // page comes out the same whether they are answered as they were or as
    // not held. None when the walk cannot tell (its addresses were forgotten
    // on the way, or an address was asked about without being kept).
    std::vector<std::string> AbsoluteAlikeAddresses() const;

    // False for values whose scheme is "mailto" or "nntp" (or "https" while
    // AllowHTTPS is off) and for non-empty values beginning "#".
    bool IsLink(std::string_view value) const;
    // The value begins "mailto:", ignoring case.
    static bool IsMailto(std::string_view value);
    // Whether a script string reads as an address: it begins "http://",
    // "https://" (while AllowHTTPS is on) or "file:///"; or it has no white
    // space, brackets or operators and either a query or a file name whose
    // extension (2 to 4 characters with a letter among them) names a file a
    // page loads (a page, style sheet, script, picture, media, font or data
    // file). Never with a quote in it.
    bool LooksLikeURL(std::string_view text) const;
    // The value has no scheme, or http, file, or https while AllowHTTPS is on.
    bool HasAddressScheme(std::string_view value) const;

protected:
    // Stores the parse arguments: clears BaseAddress, computes
    // DialProtectLink in rewrite mode and puts "file:///" before PageFile.
    // Answers OnLocalName gave before are asked again.
    void BeginParse(TParseMode mode, const std::string& inputFile, int level,
                    const std::string& pageAddress, const std::string& pageFile);
    // A new page is read: the addresses resolved for the last one are forgotten.
    void ForgetLinks() { links_.Clear(); }
    // DialProtection as the number the passes compare, 0 to 4.
    int DialLevel() const { return DialProtection; }
    // The value as an address to resolve: white space around it, tabs and line
    // breaks in it removed, "\" made "/", "//" given the page's scheme and,
    // with RewriteHttps, "https" made "http".
    std::string CleanAddress(std::string_view value) const;
    // CleanAddress would give value itself.
    bool IsClean(std::string_view value) const;
    // Said right after ProcessLink gave a value in rewrite mode: the link was
    // written as an absolute answer would leave it, whatever it was answered.
    void LastAnswerUnused();
    // What relative addresses are resolved against.
    const std::string& ResolveBase() const {
        return BaseAddress.empty() ? PageAddress : BaseAddress;
    }

private:
    // Asks OnLocalName about link and keeps its answer for this walk; a local
    // one is made relative to the page unless the value stands in a base tag.
    void Answer(TLinkAnswer& link, std::string_view postData, TLinkPlace place);

    TParseMode mode_ = pmDiscover;
    std::string inputFile_;
    // The addresses of the reading, without form data, as any place but a
    // base tag's href has them; and the number of the walk under way, which
    // tells the answers of this rewrite walk from older ones.
    TLinkMemo links_;
    unsigned walk_ = 1;
    // For AbsoluteAlikeAddresses: the memo's forgettings when the walk began,
    // the last walk that asked about an address it does not keep, and the
    // entry of the link ProcessLink last answered (null when not kept).
    unsigned walkForgettings_ = 0;
    unsigned unkeptAnswerIn_ = 0;
    TLinkAnswer* lastAnswer_ = nullptr;
};

// The link parser over the HTML tokenizer. The passes are public so that the
// owner of a parse (and its tests) can run them on the loaded records.
class TFastStripParser : public TAbstractStripParser {
public:
    TFastStripParser();

    bool KeepOriginals = true;  // write the link-keeping attributes
    bool RemoveMarks = true;    // undo an earlier rewrite before processing

    void Parse(TParseMode mode, const std::string& inputFile, int level,
               const std::string& pageAddress, const std::string& pageFile) override;
    void ParseScript(TParseMode mode, const std::string& inputFile, int level,
                     const std::string& pageAddress, const std::string& pageFile) override;
    void ParseCSS(TParseMode mode, const std::string& inputFile, int level,
                  const std::string& pageAddress, const std::string& pageFile) override;

    // The same on a text in memory; returns the rewritten text in rewrite
    // mode and an empty text in discover mode. Nothing is logged or written.
    std::string ParseText(TParseMode mode, TDataType type, std::string_view text, int level,
                          const std::string& pageAddress, const std::string& pageFile);

    // The steps of a parse, for an owner that walks one reading twice: Read
    // writes "Parse: <inputFile>" to the event log, reads the file as type
    // and, with RemoveMarks, undoes an earlier rewrite; Walk runs the link
    // passes over the records in mode, as often as wanted (a discover walk
    // and then a rewrite walk give what two parses would); Write puts the
    // records, with a rewrite walk's changes, into pageFile below SiteFolder.
    void Read(TDataType type, const std::string& inputFile, int level,
              const std::string& pageAddress, const std::string& pageFile);
    // Read on a text in memory; nothing is logged.
    void ReadText(TDataType type, std::string_view text, int level, const std::string& pageAddress,
                  const std::string& pageFile);
    void Walk(TParseMode mode);
    void Write(const std::string& pageFile);

    // The tokenizer holding the page last parsed (the forms reader works on it).
    TFastHTMLParser& HTMLParser() { return tokenizer_; }

    // The passes, on the records of HTMLParser(), in the order a page runs
    // them. The undo passes come first when RemoveMarks is on.
    void RemoveQuillonTags();
    void RemoveScriptDialProtect();
    void FindBaseAddress();
    void ProcessMetaRefresh();
    void ProcessScripts();
    void ProcessCSS();
    void ProcessApplet();
    void ProcessEmbed();
    void ProcessLinks();
    void ProcessForms();

    // On the current attribute of iterator (not inside a sub-record).
    //
    // Inserts after it an attribute named name with its current value and
    // quote; gives it newValue and quote unless its value is empty; moves the
    // iterator past the new attribute.
    void ReplaceValue(TParseIterator& iterator, std::string_view newValue, std::string_view name,
                      char quote);
    // Disables the attribute: its name becomes quillonattrwas with the old
    // name as value, and quillonlinkwas after it keeps the old value.
    void RemoveParam(TParseIterator& iterator);
    // After a link attribute was given the absolute address: at level 4 an
    // href becomes "Dial Protected" with a confirming onclick, above level 1
    // any other link attribute is disabled. Nothing inside scripts or without
    // KeepOriginals.
    void DialProtect(TParseIterator& iterator, const std::string& address);
    // The script string under iterator ends a concatenation ("+" or "+="
    // before it).
    bool PrecededByPlus(const TParseIterator& iterator) const;

private:
    // The identifier numbers of the names the passes look for.
    struct TNames {
        TNames();
        std::int32_t href, link, base, code, codebase, script, frame, iframe, src;
        std::int32_t quillonwas, quillonlinkwas, quillonattrwas, onclick;
        std::int32_t meta, httpEquiv, content, url, applet, param, embed, value, form, action;
        std::int32_t img, source, srcset, video, poster, integrity;
        std::int32_t linkAttributes[11];  // link attributes on any tag

        // What the scan of the tag list looks for in a name, by bits.
        enum TKind : std::uint8_t {
            kNamedTag = 1,       // a tag a pass of its own looks at
            kMark = 2,           // an attribute an earlier rewrite left
            kLinkAttribute = 4,  // on any tag
            kLinkOnSomeTags = 8  // poster, srcset: see IsLinkAttribute
        };
        std::uint8_t KindOf(std::int32_t id) const {
            const auto index = static_cast<std::size_t>(id);
            return index < kinds.size() ? kinds[index] : 0;  // -1 is past the end
        }
        std::vector<std::uint8_t> kinds;  // by identifier number
    };

    void Run(TParseMode mode, TDataType type, const std::string& inputFile, int level,
             const std::string& pageAddress, const std::string& pageFile);
    // The undo passes, once after each reading.
    void RemoveMarksOnce();
    void RunPasses();

    bool IsLinkAttribute(const TTagData& tag, std::int32_t name) const;
    TLinkPlace PlaceOf(const TTagData& tag, std::int32_t name) const;

    // The tags that the walks over a reading look at, found in one scan of
    // the tag list when a walk first needs them after each reading, so that
    // no walk visits every attribute of the page: the Opening, Closing and
    // Closed tags that the passes of single tag names look at (base, meta,
    // applet, param, embed, form); the records holding script strings or CSS
    // urls, top-level or inside attribute values; the tags with an attribute
    // an earlier rewrite left (quillonwas, quillonlinkwas, quillonattrwas,
    // onclick), which the undo looks at; and the tags with a link attribute
    // or such a mark, which the undo may turn back into a link attribute.
    // Attribute names as read: only the undo renames attributes before the
    // link pass, and only marked ones. Tag indices in document order.
    struct TTagLists : TFastHTMLPlugIn {
        using TFastHTMLPlugIn::TFastHTMLPlugIn;
        void Parsed(TFastHTMLParser&) override { current = false; }

        bool current = false;
        std::vector<int> named;
        std::vector<int> withEntries;
        std::vector<int> withMarks;
        std::vector<int> withLinks;
    };
    const TTagLists& TagLists();

    // Every attribute of the Opening, Closing and Closed tags among tags (or
    // of those whose name number tagWanted accepts, among the named tags)
    // that was neither inserted nor deleted, in document order, as
    // visit(attributes_, tag, attribute) with attributes_ standing on it. The
    // visitor may insert attributes behind the current one when it moves the
    // iterator past them.
    template <typename Visit>
    void ForEachAttributeIn(const std::vector<int>& tags, Visit visit);
    template <typename TagWanted, typename Visit>
    void ForEachAttributeOf(TagWanted tagWanted, Visit visit);
    template <typename Visit>
    void VisitAttributes(int tagIndex, Visit& visit);
    // Every script string (type ttScript) or CSS url (ttCSS), in top-level
    // records and attribute values alike, in document order, as
    // visit(entries_, entry) with entries_ standing on it.
    template <typename Visit>
    void ForEachEntry(TTagType type, Visit visit);

    // The new value of a script string or CSS url; empty to leave it.
    std::string EmbeddedValue(const std::string& value);
    // A value that an earlier rewrite pointed at the dial-protection page.
    bool IsDialProtected(std::string_view value) const;
    // Where the address of an older version's dial protection in a script
    // string starts (after the first "=" behind the mark); npos for none.
    static std::size_t OlderDialProtectEnd(std::string_view text);
    // A new script string holding the mark of an older version's dial
    // protection, which the undo would take it for (in a string, or in an
    // onclick attribute it removes), gets the space of each mark
    // percent-encoded, which names the same file or address.
    static void HideOlderDialProtectMarks(std::string& text);
    void ProcessTagValue(TParseIterator& iterator);  // embed, param and form values
    // The attribute param of tag, named name, on which iterator stands.
    void ProcessLinkValue(TParseIterator& iterator, TTagData& tag, TParamData& param,
                          std::int32_t name);
    void ProcessSrcSet(TParseIterator& iterator);
    void ProcessAppletTag(int tagIndex);
    void MoveIntegrity(TParseIterator& iterator);

    // The edits of attribute index of tag. walk is the iterator in use: when
    // it stands on that tag behind an inserted attribute, it moves with it.
    TParamData& InsertAttribute(TParseIterator& walk, TTagData& tag, int index);
    void ReplaceValueAt(TParseIterator& walk, TTagData& tag, int index, std::string_view newValue,
                        std::string_view name, char quote);
    void RemoveParamAt(TParseIterator& walk, TTagData& tag, int index);
    // ReplaceValue with quillonwas, or with KeepOriginals off the new value alone.
    void StoreValue(TParseIterator& iterator, const std::string& newValue);
    // The quote a value now has. An attribute that the undo gave back a value
    // kept without quotes counts as unquoted, as it was before the rewrite.
    char CurrentQuote(const TParamData& param) const;
    // Gives an unquoted attribute a quote.
    void GiveQuote(TParamData& param);
    // Gives the attribute that holds the entry at iterator a quote when the
    // entry's new text would end it unquoted.
    void QuoteAroundEntry(const TParseIterator& iterator, const TParamData& entry);

    TNames names_;
    TFastHTMLParser tokenizer_;
    TDataType type_ = dtHTML;  // of the reading the walks run over
    bool marksRemoved_ = false;
    // Where the walks stand: attributes_ on tags, entries_ on script strings
    // and CSS urls.
    TParseIterator& attributes_;
    TParseIterator& entries_;
    TTagLists tagLists_{tokenizer_};
    // Attributes a special pass has dealt with; ProcessLinks keeps off them.
    std::unordered_set<const TParamData*> handled_;
    // Attributes the undo gave an unquoted value (written quoted by the writer).
    std::unordered_set<const TParamData*> restoredBare_;
    // The undo gave a base tag back its href, which an earlier rewrite took.
    bool baseRestored_ = false;
    // The new value of the link attribute under way, kept for its memory.
    std::string linkValue_;
};

template <typename Visit>
void TFastStripParser::VisitAttributes(int tagIndex, Visit& visit) {
    TTagData& tag = tokenizer_.Tag(tagIndex);
    if (tag.TagType > ttClosed || tag.State == msDeleted) return;
    TParseIterator& at = attributes_;
    at.TagIdx = tagIndex;
    at.SubParamIdx = -1;
    for (at.ParamIdx = 0; at.ParamIdx < tag.ParamCount(); ++at.ParamIdx) {
        TParamData& param = tag.Param(at.ParamIdx);
        const TModState state = param.EffectiveState();
        if (state != msNew && state != msDeleted) visit(at, tag, param);
    }
}

template <typename Visit>
void TFastStripParser::ForEachAttributeIn(const std::vector<int>& tags, Visit visit) {
    for (const int t : tags) VisitAttributes(t, visit);
}

template <typename TagWanted, typename Visit>
void TFastStripParser::ForEachAttributeOf(TagWanted tagWanted, Visit visit) {
    for (const int t : TagLists().named) {
        if (tagWanted(tokenizer_.Tag(t).NameID)) VisitAttributes(t, visit);
    }
}

template <typename Visit>
void TFastStripParser::ForEachEntry(TTagType type, Visit visit) {
    TParseIterator& at = entries_;
    for (const int t : TagLists().withEntries) {
        at.TagIdx = t;
        const TTagData& tag = tokenizer_.Tag(t);
        if (tag.State == msDeleted) continue;
        if (tag.TagType == type) {
            at.SubParamIdx = -1;
            for (at.ParamIdx = 0; at.ParamIdx < tag.ParamCount(); ++at.ParamIdx)
                visit(at, tag.Param(at.ParamIdx));
            continue;
        }
        for (at.ParamIdx = 0; at.ParamIdx < tag.ParamCount(); ++at.ParamIdx) {
            const TParamData& param = tag.Param(at.ParamIdx);
            const TTagData* values = param.SubParams();
            if (!values || values->TagType != type || param.State == msDeleted) continue;
            for (at.SubParamIdx = 0; at.SubParamIdx < values->ParamCount(); ++at.SubParamIdx)
                visit(at, values->Param(at.SubParamIdx));
        }
        at.SubParamIdx = -1;
    }
}

}  // namespace quillon
