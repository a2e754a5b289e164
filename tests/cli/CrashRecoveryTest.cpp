// A first download that ends without its final save - the program killed at
// several points, or stopped by a full disk - is finished by "continue": the
// copy ends equal to one made without interruption, file by file, and the
// continue fetches none of the files its saved list holds as downloaded.

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/ProgramRun.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::File;
using test::TRun;

constexpr int kPages = 60;
constexpr int kImagesPerPage = 4;
constexpr int kImages = kPages * kImagesPerPage;

std::string PagePath(int page) {
    char path[32];
    std::snprintf(path, sizeof path, "/p/%02d.html", page);
    return path;
}

// Images are numbered in the order their pages list them.
std::string ImagePath(int image) {
    char path[32];
    std::snprintf(path, sizeof path, "/img/%02d-%d.png", image / kImagesPerPage,
                  image % kImagesPerPage);
    return path;
}

// Every file of a copy but the program's own data subfolder, by relative name.
std::map<std::string, std::string> CopyFiles(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::end(it); ++it) {
        const std::string name = fs::relative(it->path(), folder).generic_string();
        if (name == "Quillon") {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file()) files[name] = testing::FileText(it->path());
    }
    return files;
}

void ExpectSameCopy(const std::string& copy, const std::string& reference) {
    const std::map<std::string, std::string> got = CopyFiles(copy), want = CopyFiles(reference);
    for (const auto& [name, bytes] : want) {
        const auto found = got.find(name);
        if (found == got.end())
            ADD_FAILURE() << "missing: " << name;
        else if (found->second != bytes)
            ADD_FAILURE() << "differs: " << name;
    }
    for (const auto& entry : got) {
        if (want.count(entry.first) == 0) ADD_FAILURE() << "extra: " << entry.first;
    }
}

// The addresses a saved "FileList.dat" holds as downloaded, and how many
// entries it has.
struct TSavedList {
    std::set<std::string> Downloaded;
    int Entries = 0;
};

TSavedList ReadSavedList(const std::string& text) {
    TSavedList list;
    const std::string start = "<file URL=\"";
    for (std::size_t at = text.find(start); at != std::string::npos;) {
        const std::size_t next = text.find(start, at + 1);
        const std::string record = text.substr(at, next - at);
        ++list.Entries;
        if (record.find("HumanStatus=\"Success\"") != std::string::npos)
            list.Downloaded.insert(
                record.substr(start.size(), record.find('"', start.size()) - start.size()));
        at = next;
    }
    return list;
}

int LineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class CrashRecoveryTest : public test::ProgramRun {
protected:
    // An index of pages, each with its pictures; fillerLinks more links per
    // page and, with them, a link to a missing page give the parse pass work
    // to do (a page whose link target failed is rewritten again there).
    void PutSite(int fillerLinks, const std::string& extraLink = "") {
        completeExitCode_ = fillerLinks > 0 ? 5 : 0;  // the missing page is a failed file
        std::string index = "<html><body>";
        for (int page = 0; page < kPages; ++page)
            index += "<a href=\"" + PagePath(page) + "\">" + std::to_string(page) + "</a>\n";
        index += extraLink + "</body></html>";
        site_.Put("/index.html", File("text/html", index));
        for (int page = 0; page < kPages; ++page) {
            std::string body = "<html><body><a href=\"../index.html\">up</a>\n";
            for (int i = 0; i < kImagesPerPage; ++i)
                body += "<img src=\"" + ImagePath(page * kImagesPerPage + i) + "\">\n";
            for (int i = 0; i < fillerLinks; ++i)
                body += "<a href=\"" + PagePath((page + i) % kPages) + "\">" + std::to_string(i) +
                        "</a>\n";
            if (fillerLinks > 0) body += "<a href=\"/gone.html\">gone</a>\n";
            site_.Put(PagePath(page), File("text/html", body + "</body></html>"));
        }
        for (int image = 0; image < kImages; ++image)
            site_.Put(ImagePath(image), File("image/png", "\x89PNG " + ImagePath(image)));
    }

    void MirrorReference() {
        const TRun run = Run({"mirror", site_.Url("/index.html"), Reference(), "--name", "Ref"});
        ASSERT_EQ(run.ExitCode, completeExitCode_) << run.Out << run.Err;
        site_.TakeFullAnswers();
    }

    void Hold(const std::string& path) {
        site_.Hold(path);
        held_.push_back(path);
    }
    void ReleaseAll() {
        for (const std::string& path : held_) site_.Release(path);
        held_.clear();
    }

    // Starts a first download of the site into folder, waits until reached
    // holds and kills the program, or with pause asks it to stop (SIGTERM,
    // which pauses every download) and lets the held answers go on.
    void MirrorAndKill(const std::string& name, const std::string& folder,
                       const std::function<bool()>& reached, bool pause = false) {
        QProcess process;
        Start(process, {"mirror", site_.Url("/index.html"), folder, "--name", name});
        bool done = false;
        for (int i = 0; i < 3000 && !done; ++i) {
            done = reached();
            if (!done && process.waitForFinished(10)) break;
        }
        if (pause) {
            process.terminate();
            ReleaseAll();
            const TRun paused = Finish(process);
            EXPECT_NE(paused.ExitCode, 0) << name << ": " << paused.Out << paused.Err;
        } else {
            process.kill();
        }
        process.waitForFinished();
        ASSERT_TRUE(done) << name << ": not reached before the program ended or the time ran out: "
                          << process.readAllStandardOutput().toStdString()
                          << process.readAllStandardError().toStdString();
    }

    // Continues the site from its saved list: only what the list does not
    // hold as downloaded is fetched, and the copy ends equal to the reference.
    void ContinueAndCompare(const std::string& name, const std::string& folder) {
        const TSavedList saved = ReadSavedList(testing::FileText(folder + "Quillon/FileList.dat"));
        EXPECT_FALSE(saved.Downloaded.empty()) << name;
        ReleaseAll();
        site_.TakeFullAnswers();
        const TRun resumed = Run({"continue", name});
        ASSERT_EQ(resumed.ExitCode, completeExitCode_) << resumed.Out << resumed.Err;
        for (const std::string& path : site_.TakeFullAnswers())
            EXPECT_EQ(saved.Downloaded.count(site_.Url(path)), 0u) << path << " fetched again";
        ExpectSameCopy(folder, Reference());
    }

    // Whether the list saved in folder holds at least downloaded files as
    // downloaded.
    std::function<bool()> SavedListHolds(const std::string& folder, int downloaded) const {
        return [folder, downloaded] {
            const std::string list = testing::FileText(folder + "Quillon/FileList.dat");
            return static_cast<int>(ReadSavedList(list).Downloaded.size()) >= downloaded;
        };
    }

    std::string Reference() const { return home_.Path("reference/"); }

    std::vector<std::string> held_;
    // How a run that fetches the whole site ends.
    int completeExitCode_ = 0;
};

TEST_F(CrashRecoveryTest, AKilledFirstDownloadIsContinuedToAnEqualCopy) {
    PutSite(300);
    MirrorReference();

    struct TKillPoint {
        const char* Name;
        int FirstHeldPage;   // pages from here on are held ...
        int FirstHeldImage;  // ... and pictures from here on
        int Downloaded;      // files the saved list holds when the kill comes
        bool AlsoPaused;     // the point is also met by a pause (SIGTERM)
    };
    // Pages are read and rewritten as they arrive, so every point but the
    // last finds some pages rewritten already and others still on their way.
    const TKillPoint points[] = {
        {"Early", 5, 0, 1 + 5, false},                             // the index and five pages
        {"Third", 20, 0, 1 + 20, true},                            // about 30% of the files
        {"Rewritten", kPages, 0, 1 + kPages, true},                // every page, no picture
        // Pages arrive and are read in parallel, so pictures join the list in
        // no fixed order: fewer held than there are connections (5) leave
        // none of the others waiting.
        {"Most", kPages, kImages - 4, 1 + kPages + kImages - 4, false},
        {"Parsing", kPages, kImages, 1 + kPages + kImages, true},  // nothing held
    };
    for (const bool pause : {false, true}) {
        for (const TKillPoint& point : points) {
            if (pause && !point.AlsoPaused) continue;
            const std::string name = std::string(pause ? "Paused" : "Killed") + point.Name;
            SCOPED_TRACE(name);
            const std::string folder = home_.Path(name + "/");
            for (int page = point.FirstHeldPage; page < kPages; ++page) Hold(PagePath(page));
            for (int image = point.FirstHeldImage; image < kImages; ++image) Hold(ImagePath(image));
            if (point.FirstHeldImage < kImages) {
                MirrorAndKill(name, folder, SavedListHolds(folder, point.Downloaded), pause);
            } else {
                // The parse pass writes one line per file it has dealt with.
                MirrorAndKill(
                    name, folder,
                    [&] { return LineCount(testing::FileText(folder + "Quillon/Parse.log")) > 5; },
                    pause);
            }
            // Transfers under way at the kill left partial files behind.
            ContinueAndCompare(name, folder);
        }
    }
}

// Update, which a killed run offers too, also ends with an equal copy: the
// transfers that were cut short count as new files.
TEST_F(CrashRecoveryTest, AfterAKillUpdateAlsoEndsWithAnEqualCopy) {
    PutSite(0);
    MirrorReference();
    for (int page = 5; page < kPages; ++page) Hold(PagePath(page));
    for (int image = 0; image < kImages; ++image) Hold(ImagePath(image));
    MirrorAndKill("Killed", Copy(), SavedListHolds(Copy(), 1 + 5));
    ReleaseAll();

    const TRun update = Run({"update", "Killed"});
    EXPECT_EQ(update.ExitCode, 0) << update.Out << update.Err;
    ExpectSameCopy(Copy(), Reference());
}

TEST_F(CrashRecoveryTest, ADiskFullEndIsContinuedToAnEqualCopy) {
    PutSite(0, "<a href=\"/big.bin\">big</a>");
    site_.Put("/big.bin", File("application/octet-stream", std::string(256 * 1024, 'b')));
    MirrorReference();

    // No file of the program may grow past most of the size of the whole
    // file list: the list is saved while it is shorter, then fails to save,
    // and the large file fails.
    const auto limit = static_cast<rlim_t>(
        testing::FileText(Reference() + "Quillon/FileList.dat").size() * 85 / 100);
    // The run waits for the second third of the pages until a short list
    // has been saved.
    for (int page = kPages / 3; page < kPages; ++page) Hold(PagePath(page));
    QProcess process;
    Start(process, {"mirror", site_.Url("/index.html"), Copy(), "--name", "Full"}, [limit] {
        const rlimit fileSize{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
        ::signal(SIGXFSZ, SIG_IGN);
    });
    const auto shortListSaved = SavedListHolds(Copy(), 1 + kPages / 3);
    for (int i = 0; i < 3000 && !shortListSaved(); ++i) process.waitForFinished(10);
    ReleaseAll();
    const TRun full = Finish(process);
    EXPECT_EQ(full.ExitCode, 3) << full.Out << full.Err;
    EXPECT_NE((full.Out + full.Err).find("quillon continue Full"), std::string::npos)
        << full.Out << full.Err;

    // The last list that could be saved is kept, and the download went on
    // past the saves that failed.
    const TSavedList saved = ReadSavedList(testing::FileText(Copy("Quillon/FileList.dat")));
    EXPECT_GT(saved.Entries, 1);
    EXPECT_LT(saved.Entries, 1 + kPages + kImages);
    const std::vector<std::string> requested = site_.Requested();
    EXPECT_NE(std::find(requested.begin(), requested.end(), PagePath(kPages - 1)), requested.end());

    ContinueAndCompare("Full", Copy());
}

}  // namespace
}  // namespace quillon
