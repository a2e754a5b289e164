/*
 * Checks that UniqueLocalName picks a path for a new entry of a TDiskFileList that clashes neither
 * with a listed file, nor with a folder above a listed file, nor with a foreign name given through
 * SetForeignNames. Each table case builds a fresh list rooted at kFolder, registers its names and
 * compares the returned path with the expected one. The tables show the rule: a clashing file gets
 * a number before its extension, and a clashing folder gets "(2)" or higher. Every name below a
 * renamed folder moves into that same replacement folder.
 */
#include "sitemodel/UniqueNames.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "sitemodel/FileLists.h"

namespace quillon {
namespace {

// Ends in "/", so each name joins it by plain concatenation, both when it is listed and when it is
// asked for.
const std::string kFolder = "/srv/site/";

// Names of entries already listed, a new name, and the name it gets. The list
// holds the names in order, so the numbers count from its size.
struct Case {
    const char* what;
    std::vector<std::string> listed;
    std::string wanted;
    std::string expected;
};

// With two entries listed, "report.pdf" becomes "report.2.pdf". In the last case "r.2.pdf" is
// already a folder, so the number goes on to "r.3.pdf".
TEST(UniqueLocalName, EveryEntryGetsAFileOfItsOwn) {
    const Case cases[] = {
        {"a free name stays", {"a.html"}, "b.html", "b.html"},
        {"the same name is numbered before its extension",
         {"report.pdf", "x.html"},
         "report.pdf",
         "report.2.pdf"},
        {"names differing in case are two files", {"A.bin"}, "a.bin", "a.bin"},
        {"a file where a folder is in use", {"a.bin/index.html"}, "a.bin", "a.1.bin"},
        {"a folder where a file is", {"a.bin"}, "a.bin/index.html", "a.bin(2)/index.html"},
        {"every name below that folder moves to the same one",
         {"a.bin", "a.bin(2)/index.html"},
         "a.bin/x.html",
         "a.bin(2)/x.html"},
        {"the replacement folder skips files too",
         {"a.bin", "a.bin(2)"},
         "a.bin/x.html",
         "a.bin(3)/x.html"},
        {"deeper folders too", {"d/e"}, "d/e/f/g.html", "d/e(2)/f/g.html"},
        {"a numbered name that is a folder in use is skipped",
         {"r.pdf", "r.2.pdf/x.html"},
         "r.pdf",
         "r.3.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new list for each case, so the names listed for one case never clash with the next.
        TDiskFileList files("", kFolder);
        for (const std::string& name : c.listed)
            AddFile(files, "http://host/" + name, "", 0, "", -1, 0, 0, 0, kFolder + name);
        // Both sides are full paths, so a result that leaves kFolder also fails.
        EXPECT_EQ(UniqueLocalName(files, kFolder + c.wanted), kFolder + c.expected);
    }
}

// The list holds no entries here, so numbering starts at 0: "index.html" taken becomes
// "index.0.html". With 0 and 1 taken as well, it becomes "index.2.html".
TEST(UniqueLocalName, ForeignFilesOfASharedFolderAreNeverTaken) {
    struct ForeignCase {
        const char* what;
        std::vector<std::string> foreign;
        std::string wanted;
        std::string expected;
    };
    const ForeignCase cases[] = {
        {"a free name stays", {"mine.html"}, "index.html", "index.html"},
        {"the user's file keeps its name", {"index.html"}, "index.html", "index.0.html"},
        {"numbered names the user has are skipped",
         {"index.html", "index.0.html", "index.1.html"},
         "index.html",
         "index.2.html"},
        {"a user's file where a folder is needed", {"docs"}, "docs/a.html", "docs(2)/a.html"},
        {"a user's folder is shared", {"docs/mine.txt"}, "docs/a.html", "docs/a.html"},
    };
    for (const ForeignCase& c : cases) {
        SCOPED_TRACE(c.what);
        TDiskFileList files("", kFolder);
        // Foreign names are full paths like the listed ones; a foreign path under "docs/" lets the
        // folder be shared, while a foreign file named "docs" forces "docs(2)".
        std::unordered_set<std::string> foreign;
        for (const std::string& name : c.foreign) foreign.insert(kFolder + name);
        files.SetForeignNames(foreign);
        EXPECT_EQ(UniqueLocalName(files, kFolder + c.wanted), kFolder + c.expected);
    }
}

}  // namespace
}  // namespace quillon
