#include "sitemodel/QlnUtils.h"

#include <algorithm>
#include <vector>

#include "foundation/Escaping.h"
#include "foundation/FileUtils.h"
#include "foundation/NetUtils.h"
#include "foundation/SysUtil2.h"
#include "sitemodel/FileData.h"
#include "sitemodel/SafePaths.h"
#include "sitemodel/UFileTypes.h"

namespace quillon {
namespace {

// How a local name is to get the extension of its content type.
enum class ExtensionChange {
    Keep,
    // Appended, unless the name got its extension from here before: then
    // that one is replaced.
    AppendOrReplace,
    // Replaces the name's extension (or is added when it has none).
    Replace,
};

struct ExtensionRule {
    ExtensionChange change = ExtensionChange::Keep;
    std::string extension;  // with its dot
};

// The content type without parameters, lower case.
std::string BareContentType(std::string_view type) {
    type = type.substr(0, type.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
    return LowerCase(type);
}

// The rule for a name with the extension ext (with its dot) and content type.
ExtensionRule RuleFor(std::string_view ext, const std::string& type, const TFileTypes& fileTypes,
                      const TMimeTypes& mimeTypes) {
    if (type.empty()) return {};
    if (type == "text/html") {
        if (SameText(ext, ".html") || SameText(ext, ".htm")) return {};
        return {ExtensionChange::AppendOrReplace, ".html"};
    }
    if (type == "application/zip") {
        if (SameText(ext, ".zip")) return {};
        return {ExtensionChange::AppendOrReplace, ".zip"};
    }
    // An extension that already stands for the type stays: a system table
    // lists several extensions for many types ("jpeg jpg jpe") and names only
    // one of them as the type's extension.
    if (!ext.empty() && fileTypes.TypeOfExtension(ext) == type) return {};
    if (type == "image/jpeg" || type == "image/gif") {
        const std::string extension = mimeTypes.ExtensionOfType(type);
        if (extension.empty() || SameText(ext, "." + extension)) return {};
        return {ExtensionChange::AppendOrReplace, "." + extension};
    }
    const std::string extension = fileTypes.ExtensionOfType(type);
    if (extension.empty()) return {};
    return {ExtensionChange::Replace, "." + extension};
}

}  // namespace

AddressKind AddressKindOf(std::string_view address) {
    if (HasQuery(address)) return akFile;
    const AddressSplit split = SplitAddress(address);
    if (!split.name.empty() && split.extension.empty()) return akAmbiguous;
    if (!split.name.empty() || !split.extension.empty()) return akFile;
    return akDirectory;
}

namespace {

// Decodes named entities from the end backwards: each ";" pairs with the
// nearest "&" before it, and the search goes on before that "&" whether or not
// the name was known, so "&amp;x;" stays as it is. A ";" without an "&" before
// it ends the decoding.
std::string DecodeEntitiesBackwards(const std::string& text) {
    struct Entity {
        std::size_t amp;
        std::size_t end;  // one past the ";"
        char code;
    };
    std::vector<Entity> found;  // from the back of the text forwards
    const TEscapeList& entities = TEscapeList::Instance();
    std::size_t limit = text.size();  // the next ";" lies before this
    while (limit > 0) {
        const std::size_t semicolon = text.rfind(';', limit - 1);
        if (semicolon == std::string::npos || semicolon == 0) break;
        const std::size_t amp = text.rfind('&', semicolon - 1);
        if (amp == std::string::npos) break;
        const int code =
            entities.Find(std::string_view(text).substr(amp + 1, semicolon - amp - 1));
        if (code >= 0) found.push_back({amp, semicolon + 1, static_cast<char>(code)});
        limit = amp;
    }
    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;
    for (auto entity = found.rbegin(); entity != found.rend(); ++entity) {
        result.append(text, copied, entity->amp - copied);
        result += entity->code;
        copied = entity->end;
    }
    result.append(text, copied);
    return result;
}

}  // namespace

std::string NormalizeAddress(std::string_view address) {
    // Most addresses hold none of the bytes the steps below change: a space,
    // the ";" that ends an entity, a byte past ASCII.
    if (std::none_of(address.begin(), address.end(), [](char c) {
            return c == ' ' || c == ';' || static_cast<unsigned char>(c) >= 128;
        })) {
        return std::string(address);
    }
    const std::string decoded = DecodeEntitiesBackwards(ReplaceString(address, " ", "%20"));
    std::string result;
    result.reserve(decoded.size());
    for (const char c : decoded) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 128) {
            result += '%';
            result += ByteToHex(byte);
        } else {
            result += c;
        }
    }
    return result;
}

bool AddressToFileName(int entryCount, std::string_view formData, std::string& name) {
    if (StartsText("file:", name)) name.erase(0, std::min<std::size_t>(8, name.size()));
    name.resize(std::min(name.find('#'), name.size()));

    const std::size_t query = name.find('?');
    const bool numbered = query != std::string::npos || !formData.empty();
    if (numbered) {
        name.resize(std::min(query, name.size()));
        name += '.';
        name += std::to_string(entryCount);
        name += ".html";
    }

    name = ReplaceString(name, "%20", " ");
    std::replace(name.begin(), name.end(), '%', '$');
    name = LegalFileName(name);
    return numbered;
}

std::string LocalNameForPath(std::string_view siteFolder, std::string_view path,
                             std::string_view formData, int entryCount, bool& numbered) {
    const std::string folder = WithTrailingSlash(std::string(siteFolder));
    std::string below(path.starts_with(folder) ? path.substr(folder.size()) : path);
    numbered = AddressToFileName(entryCount, formData, below);
    return SafeNameBelow(folder, folder + below);
}

std::string FileNameForEntry(PFileData* entry, std::string_view siteFolder) {
    return FileNameForEntry(entry, siteFolder, FileTypes(), MimeTypes());
}

std::string FileNameForEntry(PFileData* entry, std::string_view siteFolder,
                             const TFileTypes& fileTypes, const TMimeTypes& mimeTypes) {
    if (entry == nullptr) return {};
    std::string name = entry->GetLocalName();
    const std::uint8_t flags = entry->GetFlags();
    if ((flags & ffNameFixed) == 0) {
        const std::string ext = ExtractFileExt(name);
        const ExtensionRule rule =
            RuleFor(ext, BareContentType(entry->GetFileType()), fileTypes, mimeTypes);
        if (rule.change != ExtensionChange::Keep) {
            if (rule.change == ExtensionChange::Replace || (flags & ffNewExtension) != 0)
                name.resize(name.size() - ext.size());
            name += rule.extension;
            entry->SetFlags(static_cast<std::uint8_t>(flags | ffNewExtension));
        }
    }
    return SafeLocalName(siteFolder, name);
}

std::string StripIndexName(std::string_view path) {
    const std::size_t separator = path.find_last_of("/\\");
    const std::size_t start = separator == std::string_view::npos ? 0 : separator + 1;
    const std::string_view segment = path.substr(start);
    if (SameText(segment, "index.html") || SameText(segment, "index.htm"))
        return std::string(path.substr(0, start));
    return std::string(path);
}

}  // namespace quillon
