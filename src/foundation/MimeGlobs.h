#pragma once

// Which file names the glob patterns of a MIME database can match at all: a
// cheap test ahead of QMimeDatabase::mimeTypesForFileName, which in Qt 6.4
// compiles a regular expression for every pattern that is not a plain
// "*.<suffix>" on each call (about a third of a million instructions a
// look-up). The many "extensions" a site's script strings end in ("0.75",
// "xml.dom", "io.raw") mostly name no type, and need no look-up.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quillon {

class TGlobNames {
public:
    // Patterns as the database lists them: "*.png", "*.tar.gz", "Makefile",
    // "*.anim[1-9j]", "*~".
    explicit TGlobNames(const std::vector<std::string>& patterns);

    // False only when no pattern matches name, ignoring case (also for the
    // patterns the database takes case-sensitively), so that a name the
    // database gives a type is never refused.
    bool MayMatch(std::string_view name) const;

private:
    std::unordered_set<std::string> suffixes_;  // ".png", ".tar.gz": lower case, with the dot
    std::vector<std::string> others_;           // the rest, for fnmatch
};

// The patterns of the shared-mime-info database (its "globs2" files), read
// on first use; where they cannot be read, every name may match. Safe to call
// from any thread.
const TGlobNames& SharedMimeGlobNames();

}  // namespace quillon
