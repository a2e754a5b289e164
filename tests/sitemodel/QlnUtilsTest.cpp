/*
 * Checks the address helpers of the site model: classing an address as file, directory or either,
 * normalizing it, turning a path into a local file name, stripping index pages, and fitting a
 * stored name to its content type with FileNameForEntry. RecordEntry implements PFileData over a
 * plain TFileData, so a test sets fields directly and reads back what the function changed.
 * FileNameForEntryTest builds both type tables from a fixed mime.types text, so the extensions
 * expected do not depend on the machine.
 */
#include "sitemodel/QlnUtils.h"

#include <gtest/gtest.h>

#include <string>

#include "sitemodel/FileData.h"
#include "sitemodel/UFileTypes.h"

namespace quillon {
namespace {

// No path or a path ending in "/" is a directory; a last segment with a dot, or any query, makes a
// file even after a trailing "/"; a last segment with neither could be either.
TEST(AddressKind, OfAddresses) {
    struct Case {
        const char* address;
        AddressKind kind;
    };
    for (const Case& c : {
             Case{"http://host/", akDirectory},
             Case{"http://host", akDirectory},
             Case{"http://host/news/", akDirectory},
             Case{"http://host/news", akAmbiguous},
             Case{"http://host/a.html", akFile},
             Case{"http://host/a?x=1", akFile},
             Case{"http://host/dir/?x=1", akFile},
             Case{"http://host/.htaccess", akFile},
         }) {
        EXPECT_EQ(AddressKindOf(c.address), c.kind) << c.address;
    }
}

// Spaces become "%20", bytes above 0x7F become "%" and two upper-case hex digits, and known
// entities are decoded, with a decoded high byte encoded the same way; an unknown entity is left
// as written.
TEST(NormalizeAddress, SpacesEntitiesAndHighBytes) {
    struct Case {
        std::string address;
        std::string normal;
    };
    for (const Case& c : {
             Case{"a b&amp;c", "a%20b&c"},
             Case{"x\xE9y", "x%E9y"},
             Case{"caf&eacute;", "caf%E9"},
             Case{"a&unknown;b", "a&unknown;b"},
             // Entities are decoded from the last ";" backwards, each ";"
             // taking the nearest "&" before it.
             Case{"p?a=1&amp;b=2;c", "p?a=1&amp;b=2;c"},
             Case{"&amp;x;", "&amp;x;"},
             Case{"&amp;lt;", "&amp;lt;"},
             Case{"&lt;;", "&lt;;"},
             Case{"&lt;&gt;", "<>"},
             Case{"a;b&lt;", "a;b<"},
             Case{"&x&amp;", "&x&"},
             Case{"q?a=1&amp;b=2", "q?a=1&b=2"},
             Case{"plain/path", "plain/path"},
         }) {
        // In "&amp;lt;" the last ";" pairs with the only "&", the text between is "amp;lt", which
        // is no known entity, so the whole string is kept; in "&lt;&gt;" each ";" finds its own
        // "&" and both decode.
        EXPECT_EQ(NormalizeAddress(c.address), c.normal) << c.address;
    }
}

// The name is rewritten in place, and the result is true when ".57.html" was appended, which a
// query or non-empty form data causes; 57 is the number passed. A fragment is cut at "#" even when
// a "?" follows it, "%20" becomes a space while "%41" is kept as "$41", a FILE scheme in any case
// is dropped with its slashes, and characters such as "*", "|" and a quote become their two hex
// digits.
TEST(AddressToFileName, Rules) {
    struct Case {
        std::string name;
        std::string formData;
        std::string result;
        bool numbered;
    };
    for (const Case& c : {
             Case{"/site/page.php?id=3", "", "/site/page.php.57.html", true},
             Case{"/site/form.cgi", "a=1", "/site/form.cgi.57.html", true},
             Case{"/site/page.html#top", "", "/site/page.html", false},
             Case{"/site/page.html#a?b", "", "/site/page.html", false},
             Case{"/site/my%20file%41.txt", "", "/site/my file$41.txt", false},
             Case{"FILE:///home/x.html", "", "home/x.html", false},
             Case{"/site/a*b|c\"d.html", "", "/site/a2Ab7Cc22d.html", false},
             Case{"/site/q.asp?x=a%20b", "", "/site/q.asp.57.html", true},
         }) {
        // Copied because AddressToFileName changes its argument.
        std::string name = c.name;
        EXPECT_EQ(AddressToFileName(57, c.formData, name), c.numbered) << c.name;
        EXPECT_EQ(name, c.result) << c.name;
    }
}

// The one recipe that makes the local name of an address from the path
// proposed for it, whichever way the path was made.
TEST(LocalNameForPath, Rules) {
    struct Case {
        std::string folder;
        std::string path;
        std::string formData;
        std::string result;
        bool numbered;
    };
    for (const Case& c : {
             // The folder is taken with or without its trailing slash, a relative path is placed
             // under it, a trailing "/" gets "index.html", ".." cannot climb above the folder, a
             // path outside the folder is nested below it, and a first folder named "quillon"
             // becomes "quillon_".
             Case{"/site/", "/site/dir/page.html", "", "/site/dir/page.html", false},
             Case{"/site", "/site/dir/page.html", "", "/site/dir/page.html", false},
             Case{"/site/", "dir/page.html", "", "/site/dir/page.html", false},
             Case{"/site/", "/site/page.php?id=3", "", "/site/page.php.57.html", true},
             Case{"/site/", "/site/form.cgi", "a=1", "/site/form.cgi.57.html", true},
             Case{"/site/", "/site/page.html#top", "", "/site/page.html", false},
             Case{"/site/", "/site/my%20file%41.txt", "", "/site/my file$41.txt", false},
             Case{"/site/", "/site/dir/", "", "/site/dir/index.html", false},
             Case{"/site/", "/site/../../etc/passwd", "", "/site/etc/passwd", false},
             Case{"/site/", "/elsewhere/x.html", "", "/site/elsewhere/x.html", false},
             Case{"/site/", "/site/quillon/FileList.dat", "", "/site/quillon_/FileList.dat", false},
             // The folder's own name is never rewritten.
             Case{"/my%20site/", "/my%20site/a%20b.html", "", "/my%20site/a b.html", false},
         }) {
        // Starts as the opposite of the expected value, so the check after the call proves that
        // LocalNameForPath set it.
        bool numbered = !c.numbered;
        EXPECT_EQ(LocalNameForPath(c.folder, c.path, c.formData, 57, numbered), c.result)
            << c.folder << " " << c.path;
        EXPECT_EQ(numbered, c.numbered) << c.path;
    }
}

// Only a last segment index.htm or index.html, in any case and after "/" or "\", is removed, with
// its separator kept; a bare "index.htm" leaves an empty string, and a trailing "/" or ".html5"
// keeps the path whole.
TEST(StripIndexName, DropsOnlyAFinalIndexPage) {
    struct Case {
        const char* path;
        const char* result;
    };
    for (const Case& c : {
             Case{"http://host/dir/INDEX.HTM", "http://host/dir/"},
             Case{"http://host/dir/index.html", "http://host/dir/"},
             Case{"/site/sub\\Index.Html", "/site/sub\\"},
             Case{"index.htm", ""},
             Case{"http://host/dir/page.html", "http://host/dir/page.html"},
             Case{"http://host/index.html/", "http://host/index.html/"},
             Case{"http://host/index.html5", "http://host/index.html5"},
         }) {
        EXPECT_EQ(StripIndexName(c.path), c.result) << c.path;
    }
}

// An entry held in memory, standing in for one entry of a file list: the
// local name is kept as a full path.
class RecordEntry : public PFileData {
public:
    // Both GetLocalName and GetStoredLocalName read LocalName, so the name a test stores is the
    // one FileNameForEntry sees.
    TFileData record;

    int Index() const override { return 0; }

    void SetContinueThisGo(bool value) override { record.ContinueThisGo = value; }
    void SetLocalName(const std::string& fullName) override { record.LocalName = fullName; }
    void SetFileDate(TDateTime value) override { record.FileDate = value; }
    void SetFlags(std::uint8_t value) override { record.Flags = value; }
    void SetFilePresent(bool value) override { record.FilePresent = value; }
    void SetFileSize(std::int64_t value) override { record.FileSize = value; }
    void SetFileType(const std::string& value) override { record.FileType = value; }
    void SetLevel(std::int32_t value) override { record.Level = value; }
    void SetNewFile(bool value) override { record.NewFile = value; }
    void SetReasonPhrase(const std::string& value) override { record.ReasonPhrase = value; }
    void SetRedirectsTo(std::int32_t value) override { record.RedirectsTo = value; }
    void SetRedirectsTo2(std::int32_t value) override { record.RedirectsTo2 = value; }
    void SetReferer(std::int32_t value) override { record.Referer = value; }
    void SetRetries(std::int32_t value) override { record.Retries = value; }
    void SetServerHops(std::int32_t value) override { record.ServerHops = value; }
    void SetSocketError(std::int32_t value) override { record.SocketError = value; }
    void SetStatus(FileStatus value) override { record.Status = value; }
    void SetStatusCode(std::int32_t value) override { record.StatusCode = value; }
    void SetSubServerLevel(std::int32_t value) override { record.SubServerLevel = value; }
    void SetURL(const std::string& value) override { record.URL = value; }

    bool GetContinueThisGo() const override { return record.ContinueThisGo; }
    std::string GetLocalName() const override { return record.LocalName; }
    TDateTime GetFileDate() const override { return record.FileDate; }
    std::uint8_t GetFlags() const override { return record.Flags; }
    bool GetFilePresent() const override { return record.FilePresent; }
    std::int64_t GetFileSize() const override { return record.FileSize; }
    std::string GetFileType() const override { return record.FileType; }
    std::int32_t GetLevel() const override { return record.Level; }
    bool GetNewFile() const override { return record.NewFile; }
    std::string GetReasonPhrase() const override { return record.ReasonPhrase; }
    std::int32_t GetRedirectsTo() const override { return record.RedirectsTo; }
    std::int32_t GetRedirectsTo2() const override { return record.RedirectsTo2; }
    std::int32_t GetReferer() const override { return record.Referer; }
    std::int32_t GetRetries() const override { return record.Retries; }
    std::int32_t GetServerHops() const override { return record.ServerHops; }
    std::int32_t GetSocketError() const override { return record.SocketError; }
    FileStatus GetStatus() const override { return record.Status; }
    std::int32_t GetStatusCode() const override { return record.StatusCode; }
    std::int32_t GetSubServerLevel() const override { return record.SubServerLevel; }
    std::string GetURL() const override { return record.URL; }

    std::string GetStoredLocalName() const override { return record.LocalName; }
    void SetStoredLocalName(const std::string& value) override { record.LocalName = value; }
    std::string GetPostData() const override { return record.PostData; }
    void SetPostData(const std::string& value) override { record.PostData = value; }
    std::string GetDLActionName() const override { return record.DLActionName; }
    void SetDLActionName(const std::string& value) override { record.DLActionName = value; }
};

constexpr std::string_view kFolder = "/srv/site/";

// Tables as a Debian system fills them, so that the results do not depend on
// this machine's database.
class FileNameForEntryTest : public ::testing::Test {
protected:
    // Each line gives a type and then its extensions; for image/jpeg the cases below expect
    // "jpeg", the first listed.
    static TRegistrationSource Source() {
        return [] {
            return ParseMimeTypes(
                "text/html html htm shtml\n"
                "image/jpeg jpeg jpg jpe\n"
                "image/png png\n"
                "text/css css\n"
                "text/javascript es js mjs\n"
                "text/plain txt text\n"
                "application/zip zip\n");
        };
    }

    std::string NameFor(RecordEntry& entry) {
        return FileNameForEntry(&entry, kFolder, fileTypes_, mimeTypes_);
    }

    // Each table is built from its own call to Source(), so neither depends on the other.
    TFileTypes fileTypes_{Source()};
    TMimeTypes mimeTypes_{Source()};
};

TEST_F(FileNameForEntryTest, NoEntryGivesNoName) {
    // With no entry there is nothing to name, both for the overload taking tables and for the one
    // taking only the folder.
    EXPECT_EQ(FileNameForEntry(nullptr, kFolder, fileTypes_, mimeTypes_), "");
    EXPECT_EQ(FileNameForEntry(nullptr, kFolder), "");
}

// With ffNewExtension set, an extension added earlier is replaced rather than stacked ("get.php"
// gives "get.zip"); without it, the new one is appended ("get.php.zip") and the flag is set. Types
// are matched in lower case without parameters, and an extension that already fits, in any case,
// keeps the name unchanged. For text/html only ".html" and ".htm" fit, so "page.shtml" still gains
// ".html".
TEST_F(FileNameForEntryTest, ExtensionFollowsTheContentType) {
    struct Case {
        const char* name;
        const char* type;
        std::uint8_t flags;
        const char* result;
        std::uint8_t flagsAfter;
    };
    const std::uint8_t added = ffNewExtension;
    const std::uint8_t fixed = ffNameFixed;
    for (const Case& c : {
             // Pages end in ".html" or ".htm".
             Case{"page.php", "text/html", 0, "page.php.html", added},
             Case{"page.php.html", "text/html", added, "page.php.html", added},
             Case{"Page.HTM", "text/html; charset=utf-8", 0, "Page.HTM", 0},
             Case{"news", "TEXT/HTML", 0, "news.html", added},
             Case{"page.asp", "text/html", added, "page.html", added},
             Case{"page.shtml", "text/html", 0, "page.shtml.html", added},
             // Archives end in ".zip".
             Case{"x.zip", "application/zip", 0, "x.zip", 0},
             Case{"get.php", "application/zip", 0, "get.php.zip", added},
             Case{"get.php", "application/zip", added, "get.zip", added},
             // Pictures get the type table's extension unless theirs fits.
             Case{"photo.jpg", "image/jpeg", 0, "photo.jpg", 0},
             Case{"photo.JPE", "image/jpeg", 0, "photo.JPE", 0},
             Case{"pic.php", "image/jpeg", 0, "pic.php.jpeg", added},
             Case{"pic.php.57.html", "image/jpeg", added, "pic.php.57.jpeg", added},
             Case{"pic", "image/jpeg", 0, "pic.jpeg", added},
             Case{"anim.gif", "image/gif", 0, "anim.gif", 0},
             Case{"anim.jpg", "image/gif", 0, "anim.jpg.gif", added},
             // Other types take the extension table's extension in place of theirs.
             Case{"style.php", "text/css", 0, "style.css", added},
             Case{"style", "text/css", 0, "style.css", added},
             Case{"app.js", "text/javascript", 0, "app.js", 0},
             Case{"notes.txt", "text/plain", 0, "notes.txt", 0},
             Case{"image.php", "image/png", 0, "image.png", added},
             // Unknown and missing types, and fixed names, leave the name alone.
             Case{"data.bin", "application/x-unknown", 0, "data.bin", 0},
             Case{"data.bin", "", 0, "data.bin", 0},
             Case{"Quillon/favicon01.ico", "text/html", fixed, "Quillon/favicon01.ico", fixed},
         }) {
        // A fresh entry per row keeps flags from one case out of the next.
        RecordEntry entry;
        entry.record.LocalName = std::string(kFolder) + c.name;
        entry.record.FileType = c.type;
        entry.record.Flags = c.flags;
        EXPECT_EQ(NameFor(entry), std::string(kFolder) + c.result) << c.name << " " << c.type;
        // Flags are changed on the entry itself, so a later call sees ffNewExtension.
        EXPECT_EQ(entry.record.Flags, c.flagsAfter) << c.name << " " << c.type;
        EXPECT_EQ(entry.record.LocalName, std::string(kFolder) + c.name)
            << "the entry keeps its name; the caller stores the result";
    }
}

// The first call gives "page.php.html" and sets ffNewExtension; on the second call ".html" already
// fits the type, so it is kept rather than replaced, which would have given "page.html".
TEST_F(FileNameForEntryTest, ProcessingTheResultAgainKeepsIt) {
    RecordEntry entry;
    entry.record.LocalName = std::string(kFolder) + "dir/page.php";
    entry.record.FileType = "text/html";
    entry.record.LocalName = NameFor(entry);
    EXPECT_EQ(NameFor(entry), std::string(kFolder) + "dir/page.php.html");
}

// A name climbing out of the folder is rebuilt below it and still gets the type's extension; a
// fixed name outside the folder is also placed below it, but its extension is left alone.
TEST_F(FileNameForEntryTest, NameLeavingTheFolderIsBroughtBack) {
    RecordEntry entry;
    entry.record.LocalName = std::string(kFolder) + "../../etc/cron.d/job";
    entry.record.FileType = "text/html";
    EXPECT_EQ(NameFor(entry), std::string(kFolder) + "etc/cron.d/job.html");

    entry.record.LocalName = "/etc/passwd";
    entry.record.Flags = ffNameFixed;
    EXPECT_EQ(NameFor(entry), std::string(kFolder) + "etc/passwd");
}

}  // namespace
}  // namespace quillon
