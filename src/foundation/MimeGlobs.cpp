#include "foundation/MimeGlobs.h"

#include <fnmatch.h>

#include <QStandardPaths>
#include <algorithm>

#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

bool IsPlainSuffixPattern(std::string_view pattern) {
    return pattern.size() > 2 && pattern.starts_with("*.") &&
           pattern.substr(1).find_first_of("*?[\\") == std::string_view::npos;
}

std::vector<std::string> GlobsOfFile(std::string_view text) {
    std::vector<std::string> patterns;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.empty() || line.front() == '#') continue;
        const std::size_t type = line.find(':');
        if (type == std::string_view::npos) continue;
        const std::size_t pattern = line.find(':', type + 1);
        if (pattern == std::string_view::npos) continue;
        const std::string_view glob = line.substr(pattern + 1);
        patterns.emplace_back(glob.substr(0, glob.find(':')));
    }
    return patterns;
}

// The patterns shared-mime-info lists in the "globs2" file of each of its
// folders, one per line: "weight:type:pattern[:flags]". Asking QMimeDatabase
// for every type's patterns instead would read each type's definition. Where a
// folder has no such file (its database was never compiled) or it cannot be
// read, or there is no folder at all (Qt then uses its own copy of the
// database), any name may be typed.
std::vector<std::string> SharedMimeGlobs() {
    const std::vector<std::string> anyName = {"*"};
    const QStringList folders = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                          "mime", QStandardPaths::LocateDirectory);
    if (folders.isEmpty()) return anyName;
    std::vector<std::string> patterns;
    for (const QString& folder : folders) {
        try {
            const std::vector<std::string> more =
                GlobsOfFile(ReadWholeFile(folder.toStdString() + "/globs2"));
            patterns.insert(patterns.end(), more.begin(), more.end());
        } catch (const EOSError&) {
            return anyName;
        }
    }
    return patterns;
}

}  // namespace

TGlobNames::TGlobNames(const std::vector<std::string>& patterns) {
    for (const std::string& pattern : patterns) {
        if (IsPlainSuffixPattern(pattern)) {
            suffixes_.insert(LowerCase(std::string_view(pattern).substr(1)));
        } else if (!pattern.empty()) {
            others_.push_back(pattern);
        }
    }
}

bool TGlobNames::MayMatch(std::string_view name) const {
    const std::string lower = LowerCase(name);
    for (std::size_t dot = lower.find('.'); dot != std::string::npos; dot = lower.find('.', dot + 1))
        if (suffixes_.contains(lower.substr(dot))) return true;
    const std::string text(name);
    for (const std::string& pattern : others_)
        if (fnmatch(pattern.c_str(), text.c_str(), FNM_CASEFOLD) == 0) return true;
    return false;
}

const TGlobNames& SharedMimeGlobNames() {
    static const TGlobNames names(SharedMimeGlobs());
    return names;
}

}  // namespace quillon
