// Whole downloads from sites whose names, or the site folder itself, would
// lead the copy astray: symbolic links left in the site folder, addresses
// whose local names meet, and names at the file system's length limit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "engine/DLEngine.h"
#include "engine/SiteGlobals.h"
#include "engine/TestSite.h"
#include "foundation/Globals.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::TSiteFile;

// One served file: its path and answer.
struct TServed {
    // The address path the server answers. It is also the href on the start page, and, joined to
    // the server's base address, it is the key used to find the file-list entry afterwards.
    std::string Path;
    TSiteFile Answer;
};

// One hostile site: the files it serves (the start page links to each, in
// this order), what is put into the site folder before the download (given
// the site folder and a folder outside it, both with a final "/"), and the
// status every served path must end with.
struct THostileCase {
    std::string Name;
    std::vector<TServed> Served;
    // Runs after the site folder exists and before the engine starts, so anything it plants is in
    // place before the first write.
    std::function<void(const std::string& site, const std::string& outside)> Prepare;
    // One status per Served entry, matched by index: Statuses[i] is checked against Served[i], so
    // both vectors must have the same length.
    std::vector<FileStatus> Statuses;
};

// gtest picks up this overload and prints a case by its Name in failure messages instead of
// dumping its bytes.
void PrintTo(const THostileCase& hostile, std::ostream* out) {
    *out << hostile.Name;
}

TServed Served(std::string path, std::string type, std::string body) {
    return {std::move(path), test::File(std::move(type), std::move(body))};
}

// Wraps text into a minimal HTML document and serves it as text/html.
TServed Page(std::string path, const std::string& text) {
    return Served(std::move(path), "text/html", "<html><body>" + text + "</body></html>");
}

// The target comes first and the name of the new link second. fs::create_symlink throws if the
// name already exists, which ends that test case.
void Link(const std::string& target, const std::string& name) {
    fs::create_symlink(target, name);
}

// A name of length bytes ending in ".bin".
std::string NameOfLength(std::size_t length, char fill) {
    // length must be at least 4. For example, 251 gives 247 fill bytes followed by ".bin".
    return std::string(length - 4, fill) + ".bin";
}

std::vector<THostileCase> HostileCases() {
    // The Prepare for cases that put nothing into the site folder beforehand.
    const auto none = [](const std::string&, const std::string&) {};
    // In the first case the site's "dir" is a link out of the site folder. Both files under /dir
    // must fail with CreateError, while /plain.bin at the top level still succeeds.
    std::vector<THostileCase> cases = {
        {"LinkToAFolderOutside",
         {Page("/dir/page.html", "inside?"), Served("/dir/data.bin", "application/x-bin", "D"),
          Served("/plain.bin", "application/x-bin", "P")},
         [](const std::string& site, const std::string& outside) { Link(outside, site + "dir"); },
         {FileStatus::CreateError, FileStatus::CreateError, FileStatus::Success}},
        {"LinkToAFileOutside",
         {Served("/data.bin", "application/x-bin", "D"),
          Served("/plain.bin", "application/x-bin", "P")},
         [](const std::string& site, const std::string& outside) {
             // The link takes the name data.bin.temp inside the site folder and points at the
             // outside secret.txt. That file must still read "secret" afterwards, and no .temp
             // file may remain.
             Link(outside + "secret.txt", site + "data.bin.temp");
         },
         {FileStatus::CreateError, FileStatus::Success}},
        {"LinkAsTheFileItself",
         {Page("/page.html", "a page"), Served("/plain.bin", "application/x-bin", "P")},
         [](const std::string& site, const std::string& outside) {
             // This time the link takes the very name page.html would be stored under.
             Link(outside + "secret.txt", site + "page.html");
         },
         {FileStatus::CreateError, FileStatus::Success}},
        {"LinkAsTheDataSubfolder",
         {Page("/page.html", "a page")},
         [](const std::string& site, const std::string& outside) {
             // A folder link named Quillon that points outside. The page must still succeed, and
             // the outside folder must keep exactly its one file.
             Link(outside, site + "Quillon");
         },
         {FileStatus::Success}},
        {"NamesThatMeetAfterTheTypeRename",
         {Served("/report.v1", "application/pdf", "first report"),
          Served("/report.v2", "application/pdf", "second report")},
         none,
         {FileStatus::Success, FileStatus::Success}},
        {"AFileThenAFolderOfTheSameName",
         {Served("/a.bin", "application/x-bin", "the file"), Page("/a.bin/", "the folder")},
         none,
         {FileStatus::Success, FileStatus::Success}},
        {"AFolderThenAFileOfTheSameName",
         {Page("/a.bin/", "the folder"), Served("/a.bin", "application/x-bin", "the file")},
         none,
         {FileStatus::Success, FileStatus::Success}},
        {"NamesDifferingInCase",
         {Served("/A.bin", "application/x-bin", "upper"),
          Served("/a.bin", "application/x-bin", "lower")},
         none,
         {FileStatus::Success, FileStatus::Success}},
    };
    // Starts empty and is filled by the loop, so Served and Statuses grow together and stay the
    // same length.
    THostileCase longNames{"NamesOf251To255Bytes", {}, none, {}};
    // Five names of 251 to 255 bytes. Each gets its own fill letter from length % 26: 251 % 26 =
    // 17 gives 'r', then 's', and so on.
    for (std::size_t length = 251; length <= 255; ++length) {
        longNames.Served.push_back(
            Served("/" + NameOfLength(length, static_cast<char>('a' + length % 26)),
                   "application/x-bin", "length " + std::to_string(length)));
        longNames.Statuses.push_back(FileStatus::Success);
    }
    // Appended after the fixed cases, so it is the last instance.
    cases.push_back(longNames);
    return cases;
}

// The href values of the page's anchors, in order.
std::vector<std::string> AnchorTargets(const std::string& page) {
    const std::string text = testing::FileText(page);
    std::vector<std::string> targets;
    // Matches only a double-quoted href directly after "<a ". The check relies on the stored start
    // page keeping one such anchor per served path, in order.
    const std::regex anchor("<a href=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), anchor);
         it != std::sregex_iterator(); ++it)
        targets.push_back((*it)[1].str());
    return targets;
}

// Parameterized over HostileCases. Each instance gets a fresh temp folder, a fresh outside folder
// and its own test site server.
class HostileFiles : public ::testing::TestWithParam<THostileCase> {
protected:
    void SetUp() override {
        test::StartSiteGlobals(temp_, 1, 2);
        // The outside folder holds only secret.txt before each case. The test later requires
        // exactly one entry there.
        fs::create_directories(Outside());
        temp_.Write("outside/secret.txt", "secret");
    }

    // Both paths end in "/", as Prepare expects its arguments to.
    std::string Outside() const { return temp_.Path("outside/"); }
    std::string Folder() const { return temp_.Path("site/"); }

    testing::TempFolder temp_;
    test::TTestSite server_;
};

TEST_P(HostileFiles, EachAddressGetsItsOwnFileInsideTheSiteFolder) {
    const THostileCase& hostile = GetParam();
    std::string links;
    // Links are written in Served order, so anchor i on the stored page belongs to Served[i]; the
    // check loop below relies on this.
    for (const TServed& served : hostile.Served) {
        server_.Put(served.Path, served.Answer);
        links += "<a href=\"" + served.Path + "\">x</a>";
    }
    server_.Put("/index.html", test::File("text/html", "<html><body>" + links + "</body></html>"));
    fs::create_directories(Folder());
    hostile.Prepare(Folder(), Outside());

    TSite site;
    site.SetName("Hostile");
    site.SetFolder(Folder());
    site.SetFirstStartAddress(server_.Url("/index.html"));
    site.SetPrimaryDepth(2);
    site.SetServerDepth(0);
    site.SetOtherDepth(0);
    // The entries are copied out inside OnSiteDone, since the job and its file list are only at
    // hand during that callback.
    struct TEntry {
        std::string Url, LocalName;
        FileStatus Status;
        std::string Reason;
    };
    std::vector<TEntry> entries;
    bool done = false;
    TDLEngine engine;
    engine.OnSiteDone = [&](TClientData& job) {
        for (int i = 0; i < job.FileList.Count(); ++i) {
            const TFileDataHandle entry = job.FileList.Get(i);
            entries.push_back({entry->GetURL(), entry->GetLocalName(), entry->GetStatus(),
                               entry->GetReasonPhrase()});
        }
        // Set only after every entry has been copied, so the wait below sees a complete list.
        done = true;
    };
    engine.AddSite(site, saStrip, false, true);
    // ASSERT returns from the test if the site has not finished within 20 seconds.
    ASSERT_TRUE(test::RunLoopUntil([&] { return done; }, 20000));

    // Nothing outside the site folder was created or changed.
    EXPECT_EQ(temp_.Read("outside/secret.txt"), "secret");
    // Exactly one entry, secret.txt. Any file or folder created through a link would raise the
    // count.
    EXPECT_EQ(std::distance(fs::directory_iterator(Outside()), fs::directory_iterator()), 1);

    const std::vector<std::string> targets = AnchorTargets(Folder() + "index.html");
    ASSERT_EQ(targets.size(), hostile.Served.size());
    std::vector<std::string> names;
    for (std::size_t i = 0; i < hostile.Served.size(); ++i) {
        const TServed& served = hostile.Served[i];
        SCOPED_TRACE(served.Path);
        // Entries hold full URLs, so the path is joined to the server's base address before
        // comparing.
        const auto entry = std::find_if(entries.begin(), entries.end(), [&](const TEntry& e) {
            return e.Url == server_.Url(served.Path);
        });
        ASSERT_NE(entry, entries.end());
        EXPECT_EQ(entry->Status, hostile.Statuses[i]);
        if (hostile.Statuses[i] != FileStatus::Success) {
            // The system's reason, and the link keeps its address.
            EXPECT_TRUE(entry->Reason.ends_with(std::strerror(ELOOP)) ||
                        entry->Reason.ends_with(std::strerror(ENOTDIR)))
                << entry->Reason;
            EXPECT_TRUE(targets[i].starts_with("http://")) << targets[i];
            continue;
        }
        // Its own file with its own body, and the page's link leads there.
        names.push_back(entry->LocalName);
        // The stored file must be a real file, not a symbolic link.
        EXPECT_FALSE(fs::is_symlink(entry->LocalName));
        EXPECT_EQ(testing::FileText(entry->LocalName), served.Answer.Body) << entry->LocalName;
        // weakly_canonical resolves the relative href against the site folder, so it must name
        // exactly the entry's local file. The fs::path comparison is lexical.
        EXPECT_EQ(fs::weakly_canonical(Folder() + targets[i]), fs::path(entry->LocalName))
            << targets[i];
    }
    // Sorting puts equal names side by side, so adjacent_find reveals any two addresses that got
    // the same local file.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
    // No .temp file may be left anywhere under the site folder.
    for (const auto& file : fs::recursive_directory_iterator(Folder()))
        EXPECT_NE(file.path().extension(), ".temp") << file.path();
}

// Each instance is named after the case's Name, so Name must be a valid gtest name, made of
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(Sites, HostileFiles, ::testing::ValuesIn(HostileCases()),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace quillon
