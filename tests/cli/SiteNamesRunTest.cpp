// Names and folders of new sites, as the built program gives them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/ProgramRun.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::File;
using test::TRun;

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class SiteNamesRunTest : public test::ProgramRun {
protected:
    // Every test starts from a two-page site whose index links to two.html, so a saved two.html
    // shows that the links were followed.
    void SetUp() override {
        site_.Put("/index.html",
                  File("text/html", "<html><body><a href=\"two.html\">2</a></body></html>"));
        site_.Put("/two.html", File("text/html", "<html><body>two</body></html>"));
    }

    // "127.0.0.1:<port>", the host and port of the test site.
    std::string HostAndPort() const {
        const std::string url = site_.Url("/");
        return url.substr(7, url.size() - 8);
    }

    // The lines "name<TAB>folder" of "list".
    std::string NamesAndFolders() {
        const TRun list = Run({"list"});
        EXPECT_EQ(list.ExitCode, 0) << list.Err;
        std::string result;
        std::size_t start = 0;
        // Goes through the output line by line. Each line is cut before its second tab, so it
        // keeps only the first two columns.
        while (start < list.Out.size()) {
            const std::size_t end = list.Out.find('\n', start);
            const std::string row = list.Out.substr(start, end - start);
            // The search for the second tab starts one character after the first tab;
            // "Name\t/f/\tmore" keeps "Name\t/f/".
            result += row.substr(0, row.find('\t', row.find('\t') + 1)) + "\n";
            start = end + 1;
        }
        return result;
    }
};

TEST_F(SiteNamesRunTest, NewSitesAreNamedAfterTheirHostAndNeverShareAName) {
    // With a default root set, sites added without a folder go under it, so the test can predict
    // their folders.
    const std::string root = home_.Path("root/");
    ASSERT_EQ(Run({"set", "DefaultRoot", root}).ExitCode, 0);
    for (int i = 0; i < 2; ++i) {
        const TRun add = Run({"add", site_.Url("/")});
        EXPECT_EQ(add.ExitCode, 0) << add.Err;
    }
    const std::string folder = root + ReplaceAll(HostAndPort(), ":", "_");
    // The second site added for the same address gets " (2)" on both its name and its folder,
    // rather than sharing either one.
    EXPECT_EQ(NamesAndFolders(), HostAndPort() + "\t" + folder + "/\n" + HostAndPort() + " (2)\t" +
                                     folder + " (2)/\n");

    // A name given twice is refused rather than changed.
    const TRun named = Run({"add", site_.Url("/"), home_.Path("other"), "--name", HostAndPort()});
    // The refusal gives exit code 4 and names the folder of the site that already holds the name.
    EXPECT_EQ(named.ExitCode, 4);
    EXPECT_NE(named.Err.find("already exists (in " + folder + "/)"), std::string::npos)
        << named.Err;
}

TEST_F(SiteNamesRunTest, AnAmbiguousNameIsRefusedWithTheFoldersThatTellTheSitesApart) {
    ASSERT_EQ(Run({"add", site_.Url("/index.html"), Copy("a"), "--name", "First"}).ExitCode, 0);
    ASSERT_EQ(Run({"add", site_.Url("/index.html"), Copy("b"), "--name", "Second"}).ExitCode, 0);
    // As a sites file of an older version may have it.
    home_.Write("home/data/Quillon/Sites.dat", ReplaceAll(home_.Read("home/data/Quillon/Sites.dat"),
                                                          "name=\"Second\"", "name=\"First\""));
    const std::vector<std::vector<std::string>> commands = {{"report", "first"},
                                                            {"delete", "first", "--yes"},
                                                            {"download", "first"},
                                                            {"update", "first"}};
    // Every command that takes a site name must refuse the ambiguous name with code 4 and list
    // both folders.
    for (const auto& command : commands) {
        const TRun run = Run(command);
        EXPECT_EQ(run.ExitCode, 4) << command[0] << run.Err;
        EXPECT_NE(run.Err.find("2 sites are named \"first\" (folders " + Copy("a/") + ", " +
                               Copy("b/") + ")"),
                  std::string::npos)
            << command[0] << run.Err;
    }
    // None of the refused commands reached the site.
    EXPECT_TRUE(site_.Requested().empty());
    // The folder names one of them, and only that one runs.
    const TRun byFolder = Run({"download", Copy("b")});
    EXPECT_EQ(byFolder.ExitCode, 0) << byFolder.Out << byFolder.Err;
    EXPECT_FALSE(Saved("b/two.html").empty());
    EXPECT_FALSE(fs::exists(Copy("a/index.html")));
}

TEST_F(SiteNamesRunTest, AFolderHoldingOtherFilesIsRefused) {
    // A file the user put in the target folder makes mirror refuse before it downloads anything or
    // stores a site.
    home_.Write("copy/index.html", "my own page");
    const TRun refused = Run({"mirror", site_.Url("/index.html"), Copy()});
    EXPECT_EQ(refused.ExitCode, 4);
    EXPECT_NE(refused.Err.find("the folder " + Copy() + " is not empty"), std::string::npos)
        << refused.Err;
    EXPECT_EQ(home_.Read("copy/index.html"), "my own page");
    EXPECT_TRUE(site_.Requested().empty());
    // The empty list shows that no site was recorded.
    EXPECT_EQ(Run({"list"}).Out, "");
}

TEST_F(SiteNamesRunTest, IntoAnExistingFolderTheSitesFilesTakeOtherNames) {
    // two.html links back to index.html, so the test can check that this link follows the start
    // page to its new name.
    site_.Put("/two.html",
              File("text/html", "<html><body>two <a href=\"index.html\">home</a></body></html>"));
    home_.Write("copy/index.html", "my own page");
    home_.Write("copy/notes/todo.txt", "my notes");
    // --into-existing lets the mirror share a folder with the user's files without overwriting
    // them.
    const TRun run =
        Run({"mirror", site_.Url("/index.html"), Copy(), "--name", "Shared", "--into-existing"});
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_EQ(home_.Read("copy/index.html"), "my own page");
    EXPECT_EQ(home_.Read("copy/notes/todo.txt"), "my notes");

    // The site's start page went elsewhere, and its links lead there.
    const std::string opens = "opens at: ";
    // The path of the start page is read from the "opens at: " line, up to its newline.
    const std::size_t at = run.Out.find(opens);
    ASSERT_NE(at, std::string::npos) << run.Out;
    const std::string root =
        run.Out.substr(at + opens.size(), run.Out.find('\n', at) - at - opens.size());
    EXPECT_NE(root, Copy("index.html"));
    EXPECT_NE(quillon::testing::FileText(root).find("href=\"two.html\""), std::string::npos);
    // The link in two.html must name the start page's new file name, not index.html.
    const std::string back = "href=\"" + fs::path(root).filename().string() + "\"";
    EXPECT_NE(Saved("two.html").find(back), std::string::npos) << Saved("two.html");

    // Neither does an update take the user's name.
    site_.Change("/index.html", "<html><body>changed <a href=\"two.html\">2</a></body></html>");
    const TRun update = Run({"update", "Shared"});
    EXPECT_EQ(update.ExitCode, 0) << update.Out << update.Err;
    EXPECT_EQ(home_.Read("copy/index.html"), "my own page");
    EXPECT_NE(quillon::testing::FileText(root).find("changed"), std::string::npos);
}

TEST_F(SiteNamesRunTest, MirrorIntoTheFolderOfAGoneCopyDownloadsItAgain) {
    ASSERT_EQ(Run({"mirror", site_.Url("/index.html"), Copy(), "--name", "Gone"}).ExitCode, 0);
    // With the folder removed, mirroring the same address into it reuses the stored site "Gone"
    // and downloads it in full, rather than adding a second site.
    fs::remove_all(Copy());
    const TRun again = Run({"mirror", site_.Url("/index.html"), Copy()});
    EXPECT_EQ(again.ExitCode, 0) << again.Out << again.Err;
    EXPECT_NE(again.Out.find("is gone; downloading it again in full"), std::string::npos)
        << again.Out;
    EXPECT_FALSE(Saved("two.html").empty());
    // Still one site, under its first name.
    EXPECT_EQ(NamesAndFolders(), "Gone\t" + Copy() + "\n");

    // A copy that is there stays for update and continue.
    const TRun kept = Run({"mirror", site_.Url("/index.html"), Copy()});
    // While the copy is there, mirror refuses with code 4 and points to update or continue.
    EXPECT_EQ(kept.ExitCode, 4);
    EXPECT_NE(kept.Err.find("use update or continue"), std::string::npos) << kept.Err;

    // Another address does not take over the site's folder.
    fs::remove_all(Copy());
    // A different start address is refused even with the folder gone, because a stored site still
    // owns the folder.
    const TRun other = Run({"mirror", site_.Url("/two.html"), Copy()});
    EXPECT_EQ(other.ExitCode, 4);
    EXPECT_NE(other.Err.find("belongs to the site \"Gone\""), std::string::npos) << other.Err;
}

}  // namespace
}  // namespace quillon
