/*
 * Checks the tables that map file extensions to MIME types. TFileTypes and TMimeTypes built from a
 * TRegistrationSource start from five built-in pairs and then add that source's registrations.
 * ParseMimeTypes reads those registrations from mime.types style text and SystemTypeRegistrations
 * from the system. TFileTypes takes every extension of a registration but TMimeTypes only the
 * first, and lookups ignore case and a leading dot. A failing source stops a TFileTypes but is
 * only logged by a TMimeTypes, and the shared FileTypes() and MimeTypes() tables are checked last.
 */
#include "sitemodel/UFileTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/Logging.h"
#include "foundation/SysUtil2.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

// A source yielding no registrations, so a table built from it holds only its built-ins.
TRegistrationSource NoRegistrations() {
    return [] { return TTypeRegistrations(); };
}

// Captures the text by value; it is parsed only when the table calls the source.
TRegistrationSource Registrations(std::string text) {
    return [text] { return ParseMimeTypes(text); };
}

// The shape of the system's file, with a type listed on two lines.
constexpr std::string_view kSystemLike =
    "# comment line\n"
    "text/html\t\t\t\thtml htm shtml\n"
    "image/jpeg\t\t\t\tjpeg jpg jpe\n"
    "text/javascript\t\t\t\tes js mjs\r\n"
    "application/x-empty\n"
    "text/plain\t\t\t\ttxt text  # trailing comment\n"
    "text/x-other\t\t\t\ttxt\n";

TEST(FileTypes, BuiltInsComeFirstInTheirOrder) {
    // The five built-ins in order; with no registrations both table kinds hold exactly these.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"html", "text/html"}, {"htm", "text/html"}, {"jpeg", "image/jpeg"},
        {"jpg", "image/jpeg"}, {"gif", "image/gif"},
    };
    for (const TFileTypes& table :
         {TFileTypes(NoRegistrations()), TFileTypes(TMimeTypes(NoRegistrations()))}) {
        ASSERT_EQ(table.Items().size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(table.Items()[i].Extension, expected[i].first);
            EXPECT_EQ(table.Items()[i].MimeType, expected[i].second);
        }
    }
}

TEST(FileTypes, LookupsWithoutRegistrations) {
    const TFileTypes table(NoRegistrations());
    struct Case {
        const char* extension;
        const char* type;
    };
    // Case and a leading dot are ignored; an unknown extension, an empty one or a lone dot all
    // give an empty string.
    for (const Case& c :
         {Case{".JPG", "image/jpeg"}, Case{"jpg", "image/jpeg"}, Case{"Htm", "text/html"},
          Case{".gif", "image/gif"}, Case{"png", ""}, Case{"", ""}, Case{".", ""}}) {
        EXPECT_EQ(table.TypeOfExtension(c.extension), c.type) << c.extension;
    }
    // The later built-in of a type wins.
    EXPECT_EQ(table.ExtensionOfType("TEXT/HTML"), "htm");
    EXPECT_EQ(table.ExtensionOfType("image/jpeg"), "jpg");
    EXPECT_EQ(table.ExtensionOfType("image/png"), "");
}

TEST(FileTypes, EmptyTableFindsNothing) {
    // A default-built table gets no built-ins.
    const TFileTypes table;
    EXPECT_TRUE(table.Items().empty());
    EXPECT_EQ(table.TypeOfExtension("html"), "");
    EXPECT_EQ(table.ExtensionOfType("text/html"), "");
}

TEST(FileTypes, RegistrationsOverrideBuiltIns) {
    // The registration comes after the built-ins, so it wins for htm while html keeps its built-in
    // type.
    const TFileTypes table(Registrations("text/plain htm\n"));
    EXPECT_EQ(table.TypeOfExtension("htm"), "text/plain");
    EXPECT_EQ(table.TypeOfExtension("html"), "text/html");
    EXPECT_EQ(table.ExtensionOfType("text/plain"), "htm");
}

TEST(FileTypes, ExtensionTableTakesEveryExtensionAndAnswersThePreferredOne) {
    // The parser must cope with the comment line, the CRLF ending, the trailing comment and the
    // type without extensions.
    const TFileTypes table(Registrations(std::string(kSystemLike)));
    EXPECT_EQ(table.TypeOfExtension("shtml"), "text/html");
    EXPECT_EQ(table.TypeOfExtension("JPE"), "image/jpeg");
    EXPECT_EQ(table.TypeOfExtension("mjs"), "text/javascript");
    EXPECT_EQ(table.TypeOfExtension("text"), "text/plain");
    // Among registrations the last line read wins.
    EXPECT_EQ(table.TypeOfExtension("txt"), "text/x-other");
    // A type's extension is the first one of its line.
    EXPECT_EQ(table.ExtensionOfType("text/html"), "html");
    EXPECT_EQ(table.ExtensionOfType("image/jpeg"), "jpeg");
    EXPECT_EQ(table.ExtensionOfType("text/javascript"), "es");
    // A type listed without extensions adds no pair, so no extension is found for it.
    EXPECT_EQ(table.ExtensionOfType("application/x-empty"), "");
}

TEST(FileTypes, TypeTableTakesOnePairPerRegistration) {
    const TMimeTypes table(Registrations(std::string(kSystemLike)));
    // Five built-ins plus one pair for each of the five parsed registrations.
    ASSERT_EQ(table.Items().size(), 5u + 5u);
    EXPECT_EQ(table.Items()[5].Extension, "html");
    EXPECT_EQ(table.Items()[6].Extension, "jpeg");
    EXPECT_EQ(table.ExtensionOfType("image/jpeg"), "jpeg");
    EXPECT_EQ(table.ExtensionOfType("text/plain"), "txt");
    // Only a line's first extension is taken, so jpe stays unknown here.
    EXPECT_EQ(table.TypeOfExtension("jpe"), "");
}

TEST(FileTypes, AddDropsTheDotAndLowerCases) {
    TFileTypes table;
    // Both halves are lower-cased and the leading dot dropped before storing.
    table.Add(".TXT", "Text/Plain");
    ASSERT_EQ(table.Items().size(), 1u);
    EXPECT_EQ(table.Items()[0].Extension, "txt");
    EXPECT_EQ(table.Items()[0].MimeType, "text/plain");
}

// The index must answer exactly what a scan from the last pair to the first
// answers, whatever the order of additions.
TEST(FileTypes, IndexedLookupsEqualScanFromTheEnd) {
    TFileTypes table;
    const std::vector<std::string> extensions = {"a", "b", "C", "d", "e", "f", "g"};
    const std::vector<std::string> types = {"x/1", "x/2", "X/3", "x/4", "x/5"};
    // A fixed seed makes every run add the same 200 pairs; the unsigned arithmetic wraps modulo
    // 2^32.
    unsigned seed = 12345;
    for (int i = 0; i < 200; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Higher bits are used because the low bits of this kind of generator cycle with short
        // periods.
        const std::string& ext = extensions[(seed >> 8) % extensions.size()];
        const std::string& type = types[(seed >> 16) % types.size()];
        table.Add(ext, type);

        const auto& items = table.Items();
        for (const std::string& e : extensions) {
            std::string expected;
            for (auto it = items.rbegin(); it != items.rend(); ++it)
                if (it->Extension == LowerCase(e)) {
                    expected = it->MimeType;
                    break;
                }
            // Checked after every single addition so that an index going stale at any step fails
            // at once.
            ASSERT_EQ(table.TypeOfExtension(e), expected) << "after " << i << " additions";
        }
        for (const std::string& t : types) {
            std::string expected;
            for (auto it = items.rbegin(); it != items.rend(); ++it)
                if (it->MimeType == LowerCase(t)) {
                    expected = it->Extension;
                    break;
                }
            ASSERT_EQ(table.ExtensionOfType(t), expected) << "after " << i << " additions";
        }
    }
}

TEST(FileTypes, ParseMimeTypesReadsTypesAndExtensions) {
    const TTypeRegistrations parsed = ParseMimeTypes(kSystemLike);
    // application/x-empty has no extensions and is left out, so five of the six type lines remain.
    ASSERT_EQ(parsed.size(), 5u);
    EXPECT_EQ(parsed[2].MimeType, "text/javascript");
    EXPECT_EQ(parsed[2].Extensions, (std::vector<std::string>{"es", "js", "mjs"}));
    // The trailing comment is cut off and the doubled space yields no empty entry.
    EXPECT_EQ(parsed[3].Extensions, (std::vector<std::string>{"txt", "text"}));
}

TEST(FileTypes, FailingSourceOfTheExtensionTablePropagates) {
    const TRegistrationSource failing = []() -> TTypeRegistrations {
        throw EOSError("Cannot read file", 13);
    };
    // The source runs inside the constructor, and its error leaves the constructor uncaught.
    EXPECT_THROW(TFileTypes table(failing), EOSError);
}

TEST(FileTypes, FailingSourceOfTheTypeTableIsLoggedAndBuiltInsStay) {
    const TRegistrationSource failing = []() -> TTypeRegistrations {
        throw EOSError("Cannot read file", 13);
    };
    const TMimeTypes table(failing);
    // The failure is written to the event log rather than thrown.
    EXPECT_EQ(TLog::EventLog().LastMessage(), "Failed to get MimeTypes from registry");
    EXPECT_EQ(table.Items().size(), 5u);
    EXPECT_EQ(table.ExtensionOfType("image/gif"), "gif");
}

TEST(FileTypes, SystemRegistrationsComeFromTheFileWhenItExists) {
    testing::TempFolder folder;
    // A readable file at the given path is parsed as mime.types text.
    const std::string file = folder.Write("mime.types", "image/x-test tst tes\n");
    const TTypeRegistrations parsed = SystemTypeRegistrations(file);
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].MimeType, "image/x-test");
}

TEST(FileTypes, SystemRegistrationsFallBackToSharedMimeInfo) {
    testing::TempFolder folder;
    // With no file at the path, registrations come from the shared MIME info, which the test
    // expects to know png.
    const TTypeRegistrations parsed = SystemTypeRegistrations(folder.Path("missing.types"));
    const TFileTypes table([&] { return parsed; });
    EXPECT_EQ(table.TypeOfExtension("png"), "image/png");
    // Every registration from that source must have at least one extension, none containing a dot.
    for (const TTypeRegistration& registration : parsed) {
        EXPECT_FALSE(registration.Extensions.empty()) << registration.MimeType;
        for (const std::string& extension : registration.Extensions)
            EXPECT_EQ(extension.find('.'), std::string::npos) << registration.MimeType;
    }
}

TEST(FileTypes, UnreadableSystemFileRaises) {
    testing::TempFolder folder;
    // The folder itself is passed as the file, and reading it raises EOSError.
    EXPECT_THROW(SystemTypeRegistrations(folder.Root()), EOSError);
}

TEST(FileTypes, ProcessWideTablesHoldTheBuiltInsAndStayTheSame) {
    // Each accessor returns the same object on every call.
    EXPECT_EQ(&FileTypes(), &FileTypes());
    EXPECT_EQ(&MimeTypes(), &MimeTypes());
    // At least five, since any system registrations follow the built-ins.
    ASSERT_GE(FileTypes().Items().size(), 5u);
    EXPECT_EQ(FileTypes().Items()[0].Extension, "html");
    EXPECT_EQ(FileTypes().TypeOfExtension(".JPG"), "image/jpeg");
    // The fifth built-in, gif, sits at index 4 of the shared type table as well.
    EXPECT_EQ(MimeTypes().Items()[4].MimeType, "image/gif");
}

}  // namespace
}  // namespace quillon
