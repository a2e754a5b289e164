#pragma once

// What happens to a downloaded file after it arrived as "<local name>.temp".
// The download job reads each page at once in discover mode, so that its
// links are admitted; the parse thread reads it again in rewrite mode once the
// whole site is there, writes it under its final name with every link pointing
// to the local copy, and renames every other file into place.

#include <functional>
#include <string>

#include "engine/KnownAddresses.h"
#include "engine/RewriteRecord.h"
#include "html/StripParser.h"

namespace quillon {

class PFileData;
class TFileList;
class TSite;

// How a downloaded file is read: a page (empty or page-like extension), a
// script (".js"), a style sheet (".css"), or not at all.
enum class TFileKind { Page, Script, StyleSheet, Other };
TFileKind FileKindOf(const std::string& name);
// How the parser reads a file of that kind (a page for Other).
TDataType DataTypeOf(TFileKind kind);
// Whether PageProcess runs the parser over entry's file, stored as name, in
// mode: a page, script or style sheet that is no embedded object (a style
// sheet always is read), and in rewrite mode not on a site copied without
// re-parsing. The size limit is another matter (ParseLimitRefusal).
bool IsParsed(const TSite& site, const PFileData& entry, const std::string& name, TParseMode mode);
// Runs the parser's pass for that kind over input (a page for Other).
void ParseAs(TFastStripParser& parser, TFileKind kind, TParseMode mode, const std::string& input,
             int level, const std::string& address, const std::string& output);

// The site's limit on what is parsed (MaxParseSize), checked by every pass
// that parses a downloaded file: discover mode, the rewrite pass and a
// re-parse. When file (the page as stored now, perhaps its ".temp" file) is
// larger than the limit and the limit is on, the entry gets ffNotParsed and
// the result is the line the caller logs ("Not parsed: <name> is <size> bytes,
// over the site's parse limit of <limit> KB"); the file is then kept as it
// came. Otherwise the mark is cleared and the result is empty.
std::string ParseLimitRefusal(const TSite& site, PFileData& entry, const std::string& file,
                              const std::string& name);

// Whether the pass of mode reads entry's file, stored as source and to end as
// name: IsParsed and within the site's parse limit. A refusal by the limit is
// logged, in "Strip.log" in discover mode and in "Parse.log" in rewrite mode.
bool ReadsFile(const TSite& site, PFileData& entry, TParseMode mode, const std::string& source,
               const std::string& name);

// Deletes the ".temp" file source, which the rewrite pass is done with, when
// it is there, noting it in the event log ("Delete: <source>").
void DeleteReadFile(const TSite& site, const std::string& source);

// Processes entry index of files, downloaded from address and stored as
// localName + ".temp". Pages (an extension that IsPageAddress accepts), ".js"
// scripts and ".css" style sheets are run through parser unless the entry is an
// embedded object, the file is over the parse limit (ParseLimitRefusal, logged
// in "Strip.log" in discover mode and in "Parse.log" in rewrite mode) or, in
// rewrite mode, the site is copied without re-parsing (NoReParse):
// - discover mode reports the links through the parser's OnLink and then
//   performs the entry's web action on the page, when the site has it;
// - rewrite mode writes the final file and deletes the ".temp" file.
// Other files are renamed from ".temp" to their final name in rewrite mode and
// left alone in discover mode. The final name is the entry's local name, or
// with ChangeExtensions the name with the extension its content type calls for
// (FileNameForEntry, asked without letting it mark the entry, so that every
// look-up in a pass gives the same name until the pass stores it). Raises when
// a file cannot be read, written or renamed; the caller decides what a failed
// entry means.
void PageProcess(TSite& site, TFileList& files, TFastStripParser& parser, TParseMode mode,
                 int index, const std::string& address, const std::string& localName);

// Walks the page parser has read in rewrite mode with every link answered
// from answers, and writes the result as output below the parser's site
// folder. False, with nothing written, when the walk meets a link answers
// lack.
bool RewriteWithAnswers(TFastStripParser& parser, const TLinkAnswers& answers,
                        const std::string& output);

// The rewrite pass's answer to "is link held in the site?": true, with
// localName set to the full path of the file that stands for it, when the file
// list has an entry for link (with postData) whose redirects end in a file
// that is there. The address is tried as the file list would hold it: https
// read as http with RewriteHttps, NormalizeAddress, the query dropped with
// IgnoreQuery, a folder address with its "/" and an address that may be either
// (akAmbiguous) first as it is and then with "/". An address not in the list is
// also looked for under the local name it would get (proposedName, asked only
// then), as it stands or as an entry's name is made from it ("%20" a space).
// A "file:///" link is local as it stands. Otherwise false and
// localName empty.
// With planned, an entry still to be fetched in this run counts as held under
// the name it is to get (a rewrite while the download goes on).
// With found, the entry a link's first form was found under is kept there, and
// the next lookup of the link starts from it instead of from its forms (a
// site's pages ask for the same links again and again).
bool LinkLookup(const TSite& site, TFileList& files, const std::string& link,
                const std::string& postData, const std::function<std::string()>& proposedName,
                std::string& localName, bool planned = false, TKnownAddresses* found = nullptr);

// The name entry's file is finally stored under: its local name, or with
// ChangeExtensions the name with the extension its content type calls for.
// Asking does not mark the entry.
std::string FinalLocalName(const TSite& site, PFileData& entry);

// Sets the parser's RootAddress (the site's remote root, else its first start
// address with "http://" when that has no scheme), SiteFolder, RewriteHttps
// and DialProtectPage (in the site's data folder) from the site, turns
// AllowHTTPS on for a site that rewrites https links and sets DialProtection
// (the level of the settings the run works with).
void PointParserAtSite(TAbstractStripParser& parser, const TSite& site,
                       TDialProtection dialProtection);

// Copies the program's dial-protection page source to the parser's
// DialProtectPage below the site folder, unless a file is there already.
// False when it could not be copied.
bool InstallDialProtectPage(const TAbstractStripParser& parser, const TSite& site,
                            const std::string& source);

}  // namespace quillon
