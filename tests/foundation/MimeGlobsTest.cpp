/*
 * Checks the file-name prefilter that stands before a MIME database lookup. MayMatch must accept
 * the names its globs match, ignoring case, and reject the rest. The shared instance must never
 * reject a name that Qt's MIME database gives a type, yet must still reject some untyped names.
 */
#include "foundation/MimeGlobs.h"

#include <gtest/gtest.h>

#include <QMimeDatabase>
#include <string>
#include <vector>

namespace quillon {
namespace {

TEST(GlobNames, MatchesPlainSuffixesAndOtherPatternsIgnoringCase) {
    // Covers a plain suffix, a two-part suffix, a character class, a whole file name, a trailing
    // tilde and an upper-case suffix.
    const TGlobNames globs({"*.png", "*.tar.gz", "*.anim[1-9j]", "Makefile", "*~", "*.C"});
    const struct {
        const char* name;
        bool may;
    } cases[] = {
        {"x.png", true},    {"x.PNG", true},       {"x.png.bak", false},
        {"x.tar.gz", true}, {"x.gz", false},       {"a.b.TAR.GZ", true},
        {"x.anim3", true},  {"x.animj", true},     {"x.anim0", false},
        {"makefile", true}, {"x.makefile", false}, {"notes~", true},
        {"x.c", true},      {"x.aifc", false},     {"io.BufferedIOBase.raw", false},
        {"x.", false},      {"", false},
    };
    // Rows such as "x.png.bak" and "x.makefile" show that a glob must cover the whole name, not
    // just a part of it.
    for (const auto& c : cases) EXPECT_EQ(globs.MayMatch(c.name), c.may) << c.name;
}

// The test stands in front of the database: wherever the database names a
// type, it must let the name through.
TEST(GlobNames, NeverRefusesANameTheSharedDatabaseTypes) {
    const QMimeDatabase database;
    std::vector<std::string> names = {"x.desktop", "x.PNG",          "libz.so.1", "backup~",
                                      "Makefile",  "CMakeLists.txt", "x.tar.gz",  "x.anim3",
                                      "x.epsf.gz", "x.aifc",         "x.xyzzy",   "io.raw"};
    for (const QMimeType& type : database.allMimeTypes())
        for (const QString& suffix : type.suffixes()) names.push_back("x." + suffix.toStdString());
    const TGlobNames& globs = SharedMimeGlobNames();
    for (const std::string& name : names) {
        const bool typed = !database.mimeTypesForFileName(QString::fromStdString(name)).isEmpty();
        // Only one direction is required: a typed name must pass, while an untyped one may pass
        // too.
        EXPECT_TRUE(!typed || globs.MayMatch(name)) << name;
    }
    EXPECT_FALSE(globs.MayMatch("x.xyzzy"));
    EXPECT_FALSE(globs.MayMatch("xml.dom"));
}

}  // namespace
}  // namespace quillon
