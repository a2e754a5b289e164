#pragma once

// Local file names for addresses: the kind of an address, its canonical form
// for look-ups, the file name an address or a file-list entry is stored under,
// and the "index.html" rule. Nothing here keeps state; a file list or entry
// passed in is locked by its owner.

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

class PFileData;
class TFileTypes;
class TMimeTypes;

enum AddressKind : std::uint8_t {
    akFile = 0,       // a query, or a last segment with a name or an extension
    akDirectory = 1,  // ends in "/" or has no path
    akAmbiguous = 2,  // a last segment with a name but no extension ("http://host/news")
};

AddressKind AddressKindOf(std::string_view address);

// The canonical form of an address for look-ups in a file list: spaces become
// "%20", named entities are decoded, and bytes of 128 and above become "%" and
// two uppercase hexadecimal digits.
std::string NormalizeAddress(std::string_view address);

// Turns name, a path made by URLToLocalPath, into a usable file name: a
// leading "file:///" goes, the fragment is cut, a name with a query or with
// form data becomes the part before the "?" + "." + entryCount + ".html"
// (and the result is true), "%20" becomes a space and any other "%" a "$",
// and the whole goes through LegalFileName. The caller records a true result
// as the entry's ffNewExtension flag.
bool AddressToFileName(int entryCount, std::string_view formData, std::string& name);

// The local name an address is stored under, made from path, the local path
// proposed for it (URLToLocalPath's, or a folder and the address's file name):
// AddressToFileName on the part below siteFolder (so that the folder's own
// name is never altered; a path that does not begin with the folder counts as
// below it), then SafeNameBelow. numbered receives the result of
// AddressToFileName. The file list's entryCount numbers a query's name.
std::string LocalNameForPath(std::string_view siteFolder, std::string_view path,
                             std::string_view formData, int entryCount, bool& numbered);

// The full path to store entry under, given its content type, below
// siteFolder; empty for no entry. Sets the entry's ffNewExtension flag when it
// adds an extension; an entry with ffNameFixed keeps its name. The result has
// passed SafeLocalName. The short form uses the process-wide tables.
std::string FileNameForEntry(PFileData* entry, std::string_view siteFolder);
std::string FileNameForEntry(PFileData* entry, std::string_view siteFolder,
                             const TFileTypes& fileTypes, const TMimeTypes& mimeTypes);

// path (a local path or an address) without a final "index.html" or
// "index.htm" (case ignored); anything else unchanged.
std::string StripIndexName(std::string_view path);

}  // namespace quillon
