#include "sitemodel/SafePaths.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/FileUtils.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

constexpr std::string_view kIndexName = "index.html";
// Longer "extensions" are rather part of the name and give way to its start.
constexpr std::size_t kMaxKeptExtension = 16;
// "~" and eight hexadecimal digits.
constexpr std::size_t kHashMarkLength = 9;
// The least room left for the name that replaces the trailing components of
// an overlong path, even when the site folder itself takes nearly all of it.
constexpr std::size_t kMinTailLength = 64;
// A byte of a UTF-8 sequence is followed by at most three continuation bytes.
constexpr int kMaxContinuationBytes = 3;

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// FNV-1a, 32 bits.
std::uint32_t HashOf(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

std::string HashMark(std::string_view text) {
    const std::uint32_t hash = HashOf(text);
    std::string mark = "~";
    for (int shift = 24; shift >= 0; shift -= 8)
        mark += ByteToHex(static_cast<std::uint8_t>(hash >> shift));
    return mark;
}

std::string_view ShortExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    const std::string_view extension = name.substr(dot);
    return extension.size() <= kMaxKeptExtension ? extension : std::string_view();
}

// At most length bytes of text, cut before a UTF-8 sequence rather than inside
// it, so that the name stays readable to programs that decode it.
std::string_view CutText(std::string_view text, std::size_t length) {
    if (length >= text.size()) return text;
    for (int i = 0; i < kMaxContinuationBytes && length > 0 && IsContinuationByte(text[length]);
         ++i) {
        --length;
    }
    return text.substr(0, length);
}

// A name of at most maxLength bytes that stands for `whole`: the start of
// stem, the hash mark of whole and stem's extension.
std::string HashedName(std::string_view stem, std::string_view whole, std::size_t maxLength) {
    std::string_view extension = ShortExtension(stem);
    if (kHashMarkLength + extension.size() > maxLength) extension = {};
    const std::size_t room = maxLength > kHashMarkLength + extension.size()
                                 ? maxLength - kHashMarkLength - extension.size()
                                 : 0;
    std::string name(CutText(stem.substr(0, stem.size() - extension.size()), room));
    name += HashMark(whole);
    name += extension;
    return name;
}

std::string SafeComponent(std::string_view component, std::size_t maxLength) {
    std::string result;
    result.reserve(component.size());
    for (const char c : component) {
        // Control bytes stand as their hex digits: a link to the file carries
        // them percent-encoded, and read again it names the name as it stands.
        if (IsControlByte(c))
            result += ByteToHex(static_cast<std::uint8_t>(c));
        else
            result += c;
    }
    if (result.size() > maxLength) result = HashedName(result, result, maxLength);
    return result;
}

// The components of path, resolved, with "index.html" for a folder.
std::vector<std::string> FileComponents(std::string_view path) {
    std::vector<std::string> components;
    bool namesFolder = true;
    std::size_t pos = 0;
    for (;;) {
        std::size_t end = pos;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        const std::string_view component = path.substr(pos, end - pos);
        if (component.empty() || component == ".") {
            namesFolder = true;
        } else if (component == "..") {
            if (!components.empty()) components.pop_back();
            namesFolder = true;
        } else {
            const bool last = end >= path.size();
            components.push_back(
                SafeComponent(component, last ? kMaxFileNameLength : kMaxNameLength));
            namesFolder = false;
        }
        if (end >= path.size()) break;
        pos = end + 1;
    }
    if (namesFolder) components.emplace_back(kIndexName);
    return components;
}

std::string Join(const std::vector<std::string>& components, std::size_t first, std::size_t last) {
    std::string result;
    for (std::size_t i = first; i < last; ++i) {
        if (i > first) result += '/';
        result += components[i];
    }
    return result;
}

// Replaces trailing components by one hashed name until the joined path fits
// into budget bytes.
void FitIntoLength(std::vector<std::string>& components, std::size_t budget) {
    const std::size_t count = components.size();
    std::vector<std::size_t> lengthBefore(count + 1, 0);  // joined length of the first i, with
                                                          // the separator after them
    for (std::size_t i = 0; i < count; ++i)
        lengthBefore[i + 1] = lengthBefore[i] + components[i].size() + 1;
    if (lengthBefore[count] - 1 <= budget) return;

    std::size_t keep = count - 1;
    while (keep > 0 && lengthBefore[keep] + kMinTailLength > budget) --keep;
    const std::size_t room =
        budget > lengthBefore[keep] + kMinTailLength ? budget - lengthBefore[keep] : kMinTailLength;
    std::string tail = HashedName(components.back(), Join(components, keep, count),
                                  std::min(room, kMaxFileNameLength));
    components.resize(keep);
    components.push_back(std::move(tail));
}

// Whether path comes out of FileComponents and FitIntoLength unchanged: '/'
// between components that need no change (no control byte, within their
// length), a name at the end, and within budget bytes. Most names asked for
// were made here before, so they are taken as they are.
bool IsPlainPath(std::string_view path, std::size_t budget) {
    if (path.size() > budget) return false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') {
            if (path[i] == '\\' || IsControlByte(path[i])) return false;
            continue;
        }
        const std::string_view component = path.substr(start, i - start);
        const bool last = i == path.size();
        if (component.empty() || component == "." || component == ".." ||
            component.size() > (last ? kMaxFileNameLength : kMaxNameLength)) {
            return false;
        }
        start = i + 1;
    }
    return true;
}

}  // namespace

std::string SafeLocalName(std::string_view siteFolder, std::string_view candidate) {
    std::string result = WithTrailingSlash(std::string(siteFolder));

    // The folder without its final "/": a candidate equal to it, or going on
    // with a separator, lies in the folder.
    const std::string_view base = std::string_view(result).substr(0, result.size() - 1);
    if (!result.empty() && candidate.starts_with(base) &&
        (candidate.size() == base.size() || IsSeparator(candidate[base.size()]))) {
        candidate.remove_prefix(base.size());
    }

    const std::size_t pathLength = kMaxPathLength - kNameSuffixRoom;
    const std::size_t budget = pathLength > result.size() ? pathLength - result.size() : 0;
    // Separators at the start stand for no component.
    const std::string_view below =
        candidate.substr(std::min(candidate.find_first_not_of('/'), candidate.size()));
    if (IsPlainPath(below, budget)) return result.append(below);
    std::vector<std::string> components = FileComponents(candidate);
    FitIntoLength(components, budget);
    result += Join(components, 0, components.size());
    return result;
}

std::string OutsideDataSubfolder(std::string_view siteFolder, std::string path) {
    const std::string_view reserved = kSiteDataSubfolder.substr(0, kSiteDataSubfolder.size() - 1);
    const std::size_t start = siteFolder.size() + (siteFolder.ends_with('/') ? 0 : 1);
    if (path.size() < start || !path.starts_with(siteFolder)) return path;
    const std::size_t end = path.find('/', start);
    const std::string_view first = std::string_view(path).substr(
        start, (end == std::string::npos ? path.size() : end) - start);
    if (SameText(first, reserved)) path.insert(start + first.size(), "_");
    return path;
}

std::string SafeNameBelow(std::string_view siteFolder, std::string_view candidate) {
    std::string name = SafeLocalName(siteFolder, candidate);
    const std::size_t fitted = name.size();
    name = OutsideDataSubfolder(siteFolder, std::move(name));
    // The byte that moved it out of the data subfolder may take a name of the
    // greatest length past it: fitted again, it keeps its first folder.
    if (name.size() != fitted) name = SafeLocalName(siteFolder, name);
    return name;
}

}  // namespace quillon
