#include "foundation/MimeGlobs.h"

#include <fnmatch.h>

#include <QStandardPaths>
#include <utility>

#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

bool IsPlainSuffixPattern(std::string_view pattern) {
    return pattern.size() > 2 && pattern.starts_with("*.") &&
           pattern.substr(1).find_first_of("*?[\\") == std::string_view::npos;
}

// The third field of every line that is no comment: "weight:type:pattern[:flags]".
std::vector<std::string> GlobsOfFile(std::string_view text) {
    std::vector<std::string> patterns;
    std::vector<std::string> lines;
    std::vector<std::string> fields;
    SplitString(text, '\n', false, lines);
    for (const std::string& line : lines) {
        if (line.empty() || line.front() == '#') continue;
        SplitString(line, ':', false, fields);
        if (fields.size() >= 3) patterns.push_back(std::move(fields[2]));
    }
    return patterns;
}

// The patterns shared-mime-info lists in the "globs2" file of each of its
// folders. Asking QMimeDatabase for every type's patterns instead would read
// each type's definition. Where a folder has no such file (its database was
// never compiled) or it cannot be read, or there is no folder at all (Qt then
// uses its own copy of the database), any name may be typed.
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
    for (std::size_t dot = lower.find('.'); dot != std::string::npos;
         dot = lower.find('.', dot + 1))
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
