// The SiteEntry: reading a site tag's attributes into a site and writing a
// site back in the same form.

#include <string>
#include <system_error>
#include <vector>

#include "foundation/BkParseHTML.h"
#include "foundation/Exceptions.h"
#include "foundation/HttpDate.h"
#include "foundation/PasswordText.h"
#include "foundation/StoredValues.h"
#include "foundation/SysUtil2.h"
#include "sitemodel/Site.h"

namespace quillon {
namespace {

// ---- Reading values ----

int StrictInt(const std::string& text) {
    // Used for the statistics counters only: a value that ParseWholeNumber rejects raises
    // EConvertError quoting the text, which stops ApplyAttributes with the earlier attributes
    // already applied.
    int value = 0;
    if (!ParseWholeNumber(text, value))
        throw EConvertError("'" + text + "' is not a valid integer value");
    return value;
}

// "YYYYMMDDhhmmss"; false when the text is no such date.
bool ParseCompactDateTime(std::string_view text, TDateTime& value) {
    // Turns CompactDateToDateTime's EConvertError into false, so a bad "lastupdate2" value is
    // skipped and LastUpdate keeps its value instead of failing the read.
    try {
        value = CompactDateToDateTime(text);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

// The day numbers 0 to 15 listed in text, separated by ",".
TDaySet ParseDays(std::string_view text) {
    // Parts that are not whole numbers or fall outside 0 to 15 are skipped without error, since a
    // 16-bit set has no bit above 15. Example: "2,3,9" sets bits 2, 3 and 9, giving 4 + 8 + 512 =
    // 524; an empty text gives 0.
    TDaySet days = 0;
    std::vector<std::string> parts;
    SplitString(text, ',', true, parts);
    for (const std::string& part : parts) {
        int day = 0;
        if (ParseWholeNumber(part, day) && day >= 0 && day <= 15) days |= DayBit(day);
    }
    return days;
}

// ---- Writing values ----

void AppendAttr(std::string& out, std::string_view name, std::string_view value) {
    // Each attribute starts with its own space, so the pieces can be appended one after another
    // straight after "<site".
    out += ' ';
    out += name;
    out += '=';
    AppendQuoted(out, value);
}

// Numbers go through to_string and are quoted like any text, so -100 is written as a quoted
// "-100".
void AppendAttr(std::string& out, std::string_view name, int value) {
    AppendAttr(out, name, std::to_string(value));
}

// The words "yes" and "no" read back through StoredTextIsTrue, which looks at the first character
// only.
void AppendYesNo(std::string& out, std::string_view name, bool value) {
    AppendAttr(out, name, value ? "yes" : "no");
}

void AppendDayCount(std::string& out, std::string_view name, TDateTime value) {
    AppendAttr(out, name, DayCountText(value));
}

// A value the file form gives without quotes; quoted after all when it would
// not read back unquoted (empty, or holding a blank, ">" or a quote).
void AppendUnquotedAttr(std::string& out, std::string_view name, std::string_view value) {
    // The bare form is used only when the value has no blank, ">" or quote and is not empty;
    // otherwise it falls back to the quoted form.
    if (value.empty() || value.find_first_of(" \t\n\v\f\r>\"'") != std::string_view::npos) {
        AppendAttr(out, name, value);
        return;
    }
    out += ' ';
    out += name;
    out += '=';
    out += value;
}

// ---- Attribute tables ----

struct StringAttr {
    // Each table maps an exact attribute name to a TSite setter, so reading a value goes through
    // the setter and fires OnChange like any other change.
    std::string_view name;
    void (TSite::*set)(std::string);
};
struct BoolAttr {
    std::string_view name;
    void (TSite::*set)(bool);
};
struct IntAttr {
    std::string_view name;
    void (TSite::*set)(int);
};

// FindAttr returns the first exact match, so each name must appear in one table only for the right
// reading rule to apply.
constexpr StringAttr kStringAttrs[] = {
    {"name", &TSite::SetName},
    {"folder", &TSite::SetFolder},
    {"remoteroot", &TSite::SetRemoteRoot},
    {"multipagesfile", &TSite::SetMultiPagesFile},
    {"username", &TSite::SetUserName},
    {"loginurl", &TSite::SetLoginUrl},
    {"rootfile", &TSite::SetRootFile},
    {"path", &TSite::SetPath},
    {"iconfile", &TSite::SetIconFile},
    {"advancedexpression", &TSite::SetAdvancedExpression},
    {"useragent", &TSite::SetUserAgent},
    {"cacertificate", &TSite::SetCACertificate},
};

// True when the first character is T, t, Y or y (so an empty value is false).
constexpr BoolAttr kBoolAttrs[] = {
    {"login", &TSite::SetLogin},
    {"authprompt", &TSite::SetAuthPrompt},
    {"httplogin", &TSite::SetHttpLogin},
    {"useloginurl", &TSite::SetUseLoginUrl},
    {"storecookies", &TSite::SetStoreCookies},
    {"rewritehttps", &TSite::SetRewriteHttps},
    {"ignorequery", &TSite::SetIgnoreQuery},
    {"advancedoptions", &TSite::SetAdvancedOptions},
    {"primaryonlysubs", &TSite::SetPrimaryOnlySubs},
    {"graphicservers", &TSite::SetGraphicServers},
    {"advancedfiltering", &TSite::SetAdvancedFiltering},
    {"detecttraps", &TSite::SetDetectTraps},
    {"sharedfolder", &TSite::SetSharedFolder},
    {"obeyrobots", &TSite::SetObeyRobots},
    {"insecure", &TSite::SetInsecure},
};

// A value that is not a number leaves the field as it is.
constexpr IntAttr kTolerantIntAttrs[] = {
    {"maxfilesize", &TSite::SetMaxFileSize},
    {"minfilesize", &TSite::SetMinFileSize},
    {"maxparsesize", &TSite::SetMaxParseSize},
    {"primarydepth", &TSite::SetPrimaryDepth},
    {"serverdepth", &TSite::SetServerDepth},
    {"otherdepth", &TSite::SetOtherDepth},
    {"nexttoparse", &TSite::SetNextToParse},
    {"schedulerefno", &TSite::SetScheduleRefNo},
    {"schwhen", &TSite::SetSchWhen},
    {"schday", &TSite::SetSchDay},
    {"schdate", &TSite::SetSchDate},
    {"schtime", &TSite::SetSchTime},
    {"updwhen", &TSite::SetUpdWhen},
    {"upddate", &TSite::SetUpdDate},
    {"updtime", &TSite::SetUpdTime},
    {"updeverytime", &TSite::SetUpdEveryTime},
    {"updeverystart", &TSite::SetUpdEveryStart},
    {"updeveryfinish", &TSite::SetUpdEveryFinish},
};

// A value that is not a number fails the read.
constexpr IntAttr kStrictIntAttrs[] = {
    {"files", &TSite::SetFiles},
    {"newfiles", &TSite::SetNewFiles},
    {"changedfiles", &TSite::SetChangedFiles},
    {"pages", &TSite::SetPages},
    {"newpages", &TSite::SetNewPages},
    {"changedpages", &TSite::SetChangedPages},
    {"oldlastfile", &TSite::SetOldLastFile},
};

// N is deduced from the array, so a new table entry needs no count kept by hand; nullptr means the
// name is in none of the table's entries.
template <class Attr, std::size_t N>
const Attr* FindAttr(const Attr (&table)[N], std::string_view name) {
    for (const Attr& attr : table) {
        if (attr.name == name) return &attr;
    }
    return nullptr;
}

}  // namespace

// ---- TStartURLList ----

bool TStartURLList::HandleAttribute(std::string_view name, const std::string& value) {
    // "url" always appends a new address, so a following "postdata", "isloginurl" or
    // "webactionname" applies to that address; the entry must therefore keep each address's
    // attributes after its url.
    if (name == "url") {
        Add().SetUrl(value);
        return true;
    }
    // With no address yet, the three per-address names return false and go on to the site's own
    // tables, where they end as unknown attributes.
    if (items_.empty()) return false;
    TStartURL& last = *items_.back();
    if (name == "postdata") {
        last.SetPostData(value);
    } else if (name == "isloginurl") {
        last.SetIsLoginUrl(StoredFlagIsTrue(value));
    } else if (name == "webactionname") {
        last.SetWebActionName(value);
    } else {
        return false;
    }
    return true;
}

// "url" is always written, even when empty, because it is what creates the address when the entry
// is read back.
std::string TStartURLList::AttributesText() const {
    std::string out;
    for (const auto& item : items_) {
        AppendAttr(out, "url", item->Url());
        if (!item->PostData().empty()) AppendAttr(out, "postdata", item->PostData());
        // Written only when true, as the fixed word "Yes"; an absent attribute leaves the new
        // address's flag false.
        if (item->IsLoginUrl()) out += " isloginurl=Yes";
        if (!item->WebActionName().empty())
            AppendUnquotedAttr(out, "webactionname", item->WebActionName());
    }
    return out;
}

// ---- Reading a SiteEntry ----

void TSite::ApplyAttributes(const TTag& tag, bool ignoreUnknown) {
    // These fields are assigned directly, so nothing fires and NextDownloadTime is not recomputed
    // here. FileTypes and Actions are emptied because the entry lists each member as a repeated
    // attribute that is OR-ed back in; the others are written only away from their defaults, so an
    // absent attribute must read as the default even when a site is read a second time.
    f_.SchWhen = 1;
    NextDownloadTime = 0;
    f_.FileTypes = 0;
    f_.Actions = 0;
    f_.DetectTraps = true;    // written only when off
    f_.SharedFolder = false;  // written only when on
    f_.ObeyRobots = true;     // written only when off
    f_.Insecure = false;      // written only when on
    f_.UserAgent.clear();     // written only when set
    f_.CACertificate.clear();
    // Stays nullptr until a "webaction" attribute appears, so attributes before it never go to a
    // web action.
    TWebAction* current = nullptr;
    for (const TAttr& attr : tag.Attrs())
        ApplyAttribute(attr.name, attr.value.AsString(), current, ignoreUnknown);
    // Runs after every attribute, so all addresses, the login page and the remote root are present
    // before their user info is taken out.
    TakeAddressCredentials();
}

void TSite::ApplyAttribute(const std::string& name, const std::string& value, TWebAction*& current,
                           bool ignoreUnknown) {
    // Start-address names are tried first, then the current web action, then the site's tables; a
    // name one of them takes never reaches the later ones.
    if (startURLs_.HandleAttribute(name, value)) return;
    if (current && current->HandleAttribute(name, value)) return;

    if (const StringAttr* attr = FindAttr(kStringAttrs, name)) {
        (this->*attr->set)(value);
    } else if (const BoolAttr* attr = FindAttr(kBoolAttrs, name)) {
        (this->*attr->set)(StoredTextIsTrue(value));
    } else if (const IntAttr* attr = FindAttr(kTolerantIntAttrs, name)) {
        int number = 0;
        // A value ParseWholeNumber rejects leaves the field and fires nothing.
        if (ParseWholeNumber(value, number)) (this->*attr->set)(number);
    } else if (const IntAttr* attr = FindAttr(kStrictIntAttrs, name)) {
        (this->*attr->set)(StrictInt(value));
    } else if (name == "key") {
        // The stored text is decoded back to the plain password; per the header, a bad value
        // raises EConvertError.
        SetPassword(DecodePasswordText(value));
    } else if (name == "deleteonupdate") {
        // A bare attribute has an empty value and reads as true; "deleteonupdate=no" reads as
        // false.
        SetDeleteOnUpdate(value.empty() || StoredTextIsTrue(value));  // written as a bare word
    } else if (name == "sitetype") {
        // An unknown type word leaves SiteType as it was.
        TSiteType type = f_.SiteType;
        if (SiteTypeFromWord(value, type)) SetSiteType(type);
    } else if (name == "action" || name == "lastaction" || name == "actions") {
        // An unknown word is ignored, not an error. Each "actions" ORs one bit into the set that
        // ApplyAttributes emptied: "actions=Strip actions=Update" gives bits 0 and 1, value 3.
        SiteAction action = saStrip;
        if (!SiteActionFromWord(value, action)) return;
        if (name == "action")
            SetAction(action);
        else if (name == "lastaction")
            SetLastAction(action);
        else
            SetActions(f_.Actions | SiteActionBit(action));
    } else if (name == "filetypes") {
        // "-<group>" removes the group, except that "-Text" adds Text.
        const bool minus = !value.empty() && value[0] == '-';
        FileTypeGroup group = fgText;
        if (!FileTypeGroupFromWord(std::string_view(value).substr(minus ? 1 : 0), group)) return;
        if (minus && group != fgText)
            SetFileTypes(f_.FileTypes & static_cast<TFileTypeSet>(~FileTypeBit(group)));
        else
            SetFileTypes(f_.FileTypes | FileTypeBit(group));
    } else if (name == "upddays") {
        SetUpdDays(ParseDays(value));
    } else if (name == "lastupdate" || name == "lastattempt" || name == "lastupdate2") {
        // "lastupdate" and "lastattempt" are day counts and "lastupdate2" a compact date; both
        // update forms set LastUpdate, so the later of the two in the tag wins.
        TDateTime date = 0;
        const bool read =
            name == "lastupdate2" ? ParseCompactDateTime(value, date) : ParseDayCount(value, date);
        if (!read) return;
        // SetLastAttempt recomputes NextDownloadTime without firing OnChange, unlike
        // SetLastUpdate.
        if (name == "lastattempt")
            SetLastAttempt(date);
        else
            SetLastUpdate(date);
    } else if (name == "options") {
        // Reads the value two characters at a time; a trailing odd character and unknown codes are
        // skipped. Example: "NqNr" turns QuickUpdate off and NoReParse on. The codes only move
        // fields away from their new-site values, so an absent code leaves the field as it was.
        for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
            const std::string_view code = std::string_view(value).substr(i, 2);
            if (code == "Nq")
                SetQuickUpdate(false);
            else if (code == "Nc")
                SetChangeExtensions(false);
            else if (code == "Nr")
                SetNoReParse(true);
        }
    } else if (name == "pauseddownloadingparse") {
        // Each paused word names its state outright; when several appear, the last one read wins.
        SetPausedState(psDownloadingParse);
    } else if (name == "pauseddownloadingnoparse") {
        SetPausedState(psDownloadingNoParse);
    } else if (name == "pausedparsing") {
        SetPausedState(psParsing);
    } else if (name == "refno") {
        // The value is not read; the attribute only marks the SiteCopy for rewriting.
        FolderCopyDirty = true;
    } else if (name == "formlogin") {
        // Accepted from older files and ignored.
    } else if (name == "webaction") {
        // Per the header, CreateWebAction raises for an unknown type; the new action then takes
        // the attributes that follow until the next "webaction".
        current = &webActions_.Add(CreateWebAction(value));
    } else if (!ignoreUnknown) {
        // With ignoreUnknown set, an unknown name is dropped silently.
        throw Exception("Site: Unknown attribute: " + name);
    }
}

void TSite::ApplyAttributesFromText(std::string_view text, bool ignoreUnknown) {
    // inSite makes filter items count only after a "site" tag and until its "</site>"; filter
    // items elsewhere in the text are ignored.
    TParseHTML reader;
    bool inSite = false;
    reader.OnTagDone = [&](TParseHTML&, TTag& tag) {
        if (tag.Name() == "site") {
            ApplyAttributes(tag, ignoreUnknown);
            inSite = true;
        } else if (inSite && tag.Name() == "filteritem") {
            filters_.AddItemFromTag(tag);
        }
    };
    reader.OnCloseTagRead = [&](TParseHTML&, const std::string& name) {
        if (!inSite || name != "site") return;
        inSite = false;
        try {
            // Only EExpressionError is caught; any other failure of ItemsComplete propagates out
            // of ReadString.
            filters_.ItemsComplete();
        } catch (const EExpressionError&) {
            // Kept as written; the filter editor reports the error.
        }
    };
    reader.ReadString(text);
}

// ---- Writing a SiteEntry ----

void TSite::WriteEntry(std::string& out) const {
    // The attribute order matters for reading back: each address's attributes follow its url, and
    // the web actions come last, since on reading the current web action is offered every later
    // attribute before the site's own tables.
    out += "<site";
    AppendAttr(out, "name", f_.Name);
    out += startURLs_.AttributesText();
    AppendAttr(out, "sitetype", SiteTypeWord(f_.SiteType));
    AppendAttr(out, "multipagesfile", f_.MultiPagesFile);
    AppendAttr(out, "folder", f_.Folder);
    AppendAttr(out, "remoteroot", f_.RemoteRoot);
    AppendAttr(out, "username", f_.UserName);
    // When the password is kept elsewhere, the key is written empty so the plain password never
    // reaches the file.
    AppendAttr(out, "key", PasswordKeptElsewhere ? std::string() : EncodePasswordText(f_.Password));
    AppendYesNo(out, "login", f_.Login);
    AppendYesNo(out, "authprompt", f_.AuthPrompt);
    AppendYesNo(out, "httplogin", f_.HttpLogin);
    AppendYesNo(out, "useloginurl", f_.UseLoginUrl);
    if (!f_.LoginUrl.empty()) AppendAttr(out, "loginurl", f_.LoginUrl);
    AppendAttr(out, "action", SiteActionWord(f_.Action));
    AppendAttr(out, "lastaction", SiteActionWord(f_.LastAction));
    // One "filetypes" attribute per group in the set, read back by OR-ing into the emptied set:
    // FileTypes 5 writes Text and Multimedia.
    for (int group = 0; group < kFileTypeGroupCount; ++group) {
        const auto g = static_cast<FileTypeGroup>(group);
        if (f_.FileTypes & FileTypeBit(g)) AppendAttr(out, "filetypes", FileTypeGroupWord(g));
    }
    AppendAttr(out, "maxfilesize", f_.MaxFileSize);
    AppendAttr(out, "minfilesize", f_.MinFileSize);
    AppendYesNo(out, "primaryonlysubs", f_.PrimaryOnlySubs);
    AppendYesNo(out, "graphicservers", f_.GraphicServers);
    AppendAttr(out, "primarydepth", f_.PrimaryDepth);
    AppendAttr(out, "serverdepth", f_.ServerDepth);
    AppendAttr(out, "otherdepth", f_.OtherDepth);
    AppendAttr(out, "rootfile", f_.RootFile);
    // Same as filetypes: one "actions" attribute per set bit, from bit 0 to bit 4.
    for (int action = 0; action < kSiteActionCount; ++action) {
        const auto a = static_cast<SiteAction>(action);
        if (f_.Actions & SiteActionBit(a)) AppendAttr(out, "actions", SiteActionWord(a));
    }
    AppendDayCount(out, "lastupdate", f_.LastUpdate);
    AppendYesNo(out, "advancedfiltering", filters_.AdvancedFiltering);
    AppendAttr(out, "advancedexpression", filters_.AdvancedExpression);

    // A bare word, which reading takes as true because its value is empty.
    if (f_.DeleteOnUpdate) out += " deleteonupdate";
    switch (f_.PausedState) {
        case psDownloadingParse:
            out += " pauseddownloadingparse";
            break;
        case psDownloadingNoParse:
            out += " pauseddownloadingnoparse";
            break;
        case psParsing:
            out += " pausedparsing";
            break;
        case psNotPaused:
            break;
    }
    // Omitted while 0; "maxparsesize" below is likewise omitted at kDefaultMaxParseSize.
    if (f_.NextToParse != 0) AppendAttr(out, "nexttoparse", f_.NextToParse);
    if (f_.MaxParseSize != kDefaultMaxParseSize) AppendAttr(out, "maxparsesize", f_.MaxParseSize);

    AppendAttr(out, "schedulerefno", f_.ScheduleRefNo);
    AppendAttr(out, "schwhen", f_.SchWhen);
    AppendAttr(out, "schday", f_.SchDay);
    AppendAttr(out, "schdate", f_.SchDate);
    AppendAttr(out, "schtime", f_.SchTime);
    // The settings in force: a site in an update group carries its group's.
    const TRepeatSchedule repeat = EffectiveRepeat();
    // Only the low seven bits of When are written.
    AppendAttr(out, "updwhen", repeat.When & 0x7F);
    // Only days Monday (2) to Sunday (8) are written, and nothing when the set is empty; the
    // new-site set writes "2,3,4,5,6".
    if (repeat.Days != 0) {
        std::string days;
        for (int day = dnMonday; day <= dnSunday; ++day) {
            if (!(repeat.Days & DayBit(day))) continue;
            if (!days.empty()) days += ',';
            days += std::to_string(day);
        }
        AppendAttr(out, "upddays", days);
    }
    AppendAttr(out, "upddate", repeat.Date);
    AppendAttr(out, "updtime", repeat.AtTime);
    // Carries a group's repeat switch as the sign of the value, which a plain TRepeatSchedule
    // field would not give.
    AppendAttr(out, "updeverytime", EffectiveUpdEveryTime());
    AppendAttr(out, "updeverystart", repeat.EveryStart);
    AppendAttr(out, "updeveryfinish", repeat.EveryFinish);

    AppendDayCount(out, "lastattempt", f_.LastAttempt);
    AppendYesNo(out, "advancedoptions", f_.AdvancedOptions);
    AppendAttr(out, "path", f_.Path);
    // Holds only the codes that differ from the new-site values, so it is written as an empty
    // quoted value when all three are at their defaults.
    std::string options;
    if (!f_.QuickUpdate) options += "Nq";
    if (!f_.ChangeExtensions) options += "Nc";
    if (f_.NoReParse) options += "Nr";
    AppendAttr(out, "options", options);
    AppendAttr(out, "files", f_.Files);
    AppendAttr(out, "newfiles", f_.NewFiles);
    AppendAttr(out, "changedfiles", f_.ChangedFiles);
    AppendAttr(out, "pages", f_.Pages);
    AppendAttr(out, "newpages", f_.NewPages);
    AppendAttr(out, "changedpages", f_.ChangedPages);
    AppendAttr(out, "oldlastfile", f_.OldLastFile);
    AppendYesNo(out, "ignorequery", f_.IgnoreQuery);
    AppendYesNo(out, "storecookies", f_.StoreCookies);
    AppendYesNo(out, "rewritehttps", f_.RewriteHttps);
    if (!f_.IconFile.empty()) AppendAttr(out, "iconfile", f_.IconFile);
    // Absent reads as on, so that entries of sites that never turned it off
    // stay as older versions wrote and read them.
    if (!f_.DetectTraps) AppendYesNo(out, "detecttraps", false);
    if (f_.SharedFolder) AppendYesNo(out, "sharedfolder", true);
    if (!f_.ObeyRobots) AppendYesNo(out, "obeyrobots", false);
    if (!f_.UserAgent.empty()) AppendAttr(out, "useragent", f_.UserAgent);
    if (!f_.CACertificate.empty()) AppendAttr(out, "cacertificate", f_.CACertificate);
    if (f_.Insecure) AppendYesNo(out, "insecure", true);

    out += webActions_.AttributesText();
    out += ">\r\n";
    // The closing line is appended before rethrowing, so the text always ends the entry even when
    // writing the filter items fails.
    try {
        filters_.WriteItems(out);
    } catch (...) {
        out += "</site>\r\n";
        throw;
    }
    out += "</site>\r\n";
}

}  // namespace quillon
