/*
 * Tests TBeneathFolder once for each TMethod, Kernel and ComponentWalk, through one parameterized
 * fixture. The fixture builds a temporary tree with a site folder, an outside folder beside it,
 * and links from inside the site to the outside; every test roots a TBeneathFolder at the site.
 * The tests check four things: writing, renaming, appending, opening and deleting work below the
 * root; each path through a link or above the root raises EOSError and leaves the outside
 * unchanged; error text names the path and the system's reason; and TryOpen reports what Open
 * raises.
 */
#include "foundation/BeneathFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "foundation/Exceptions.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using TMethod = TBeneathFolder::TMethod;

// A site folder "site/" with a folder "outside/" next to it, and in the site
// folder the links an attacker could have left: "linkdir" to the outside
// folder, "linkfile" to a file there, and "sub/inner" to the outside folder.
class BeneathFolder : public ::testing::TestWithParam<TMethod> {
protected:
    BeneathFolder() {
        temp_.Write("outside/secret.txt", "secret");
        temp_.Write("site/sub/page.html", "page");
        fs::create_directory_symlink(temp_.Path("outside"), temp_.Path("site/linkdir"));
        fs::create_symlink(temp_.Path("outside/secret.txt"), temp_.Path("site/linkfile"));
        // This link sits one folder down, in sub, so refusing links only in the first component of
        // a path is not enough.
        fs::create_directory_symlink(temp_.Path("outside"), temp_.Path("site/sub/inner"));
    }

    TBeneathFolder Folder() const { return TBeneathFolder(temp_.Path("site"), GetParam()); }
    // Gives a full path inside the site, so most calls pass full paths that the folder must accept
    // as lying below its root.
    std::string Site(const std::string& name) const { return temp_.Path("site/" + name); }
    // The outside folder holds only the secret, unchanged.
    void ExpectOutsideUntouched() const {
        EXPECT_EQ(temp_.Read("outside/secret.txt"), "secret");
        // Counting entries catches any case that made a new file in outside, such as new.txt, own,
        // stolen or log; one entry means only secret.txt is there.
        int count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(temp_.Path("outside")))
            ++count;
        EXPECT_EQ(count, 1);
    }
    // The error code raised by action, 0 when it raised none.
    template <typename Action>
    static int ErrorOf(Action action) {
        try {
            action();
        } catch (const EOSError& error) {
            // The message must contain the system's text for the same code, so what() and
            // ErrorCode() agree.
            EXPECT_NE(std::string(error.what()).find(std::strerror(error.ErrorCode())),
                      std::string::npos)
                << error.what();
            return error.ErrorCode();
        }
        // Returning 0 makes EXPECT_NE in the refusal test fail for an action that went through.
        return 0;
    }

    testing::TempFolder temp_;
};

TEST_P(BeneathFolder, WritesRenamesAndDeletesBelowTheFolder) {
    const TBeneathFolder folder = Folder();
    // The trailing slash names a folder, so both a and b are made.
    folder.MakeFolders(Site("a/b/"));
    folder.WriteDurably(Site("a/b/file.temp"), "body");
    // The relative destination is taken below the root, so it lands at site/a/file.html.
    folder.Rename(Site("a/b/file.temp"), "a/file.html");  // relative works too
    EXPECT_EQ(temp_.Read("site/a/file.html"), "body");
    EXPECT_FALSE(fs::exists(Site("a/b/file.temp")));

    folder.ReplaceDurably(Site("a/file.html"), "new", 0600);
    EXPECT_EQ(temp_.Read("site/a/file.html"), "new");
    // Only the permission bits are compared: mode 0600 gives owner read and write and nothing
    // else.
    EXPECT_EQ(fs::status(Site("a/file.html")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(Site("a/file.html.tmp")));

    // The Quillon folder doesn't exist yet, so the first Append must make it and the file; the
    // second adds to the end.
    folder.Append(Site("Quillon/Strip.log"), "one\n");
    folder.Append(Site("Quillon/Strip.log"), "two\n");
    EXPECT_EQ(temp_.Read("site/Quillon/Strip.log"), "one\ntwo\n");

    // x doesn't exist, so x/.. must be folded out of the path rather than resolved on disk; the
    // path comes down to sub/page.html.
    const int fd = folder.Open(Site("sub/./x/../page.html"), O_RDONLY);
    char buffer[8] = {};
    // The 8-byte buffer is larger than the file, so the read returns the 4 bytes of "page".
    EXPECT_EQ(::read(fd, buffer, sizeof buffer), 4);
    ::close(fd);

    EXPECT_TRUE(folder.Delete(Site("a/file.html")));
    // Delete answers true also when the file is already gone.
    EXPECT_TRUE(folder.Delete(Site("a/file.html")));  // nothing left
    EXPECT_FALSE(fs::exists(Site("a/file.html")));
}

TEST_P(BeneathFolder, RefusesEveryPathThroughALinkOrAboveTheFolder) {
    const TBeneathFolder folder = Folder();
    // Each case gets a closure that creates and truncates the file and closes the descriptor; the
    // path is captured by value because the closure runs after create returns.
    const auto create = [&](const std::string& path) {
        return [&folder, path] { ::close(folder.Open(path, O_WRONLY | O_CREAT | O_TRUNC)); };
    };
    struct Case {
        const char* name;
        std::function<void()> action;
    };
    // Each action must raise EOSError; site2 begins with the same characters as site, so a
    // comparison of path strings alone would take it as inside.
    const Case cases[] = {
        {"link to a folder in the middle", create(Site("linkdir/new.txt"))},
        {"link to a folder deeper down", create(Site("sub/inner/new.txt"))},
        {"link to a file at the end", create(Site("linkfile"))},
        {"link as the last folder", create(Site("sub/inner"))},
        {"dot-dot above the folder", create(Site("../outside/new.txt"))},
        {"dot-dot in a relative path", create("a/../../outside/new.txt")},
        {"absolute path elsewhere", create(temp_.Path("outside/new.txt"))},
        {"folder sharing the prefix", create(temp_.Path("site2/new.txt"))},
        {"folders through a link", [&] { folder.MakeFolders(Site("linkdir/deeper/")); }},
        {"rename into a linked folder",
         [&] {
             // The source is made inside the site first, so only the linked destination can make
             // the rename fail.
             folder.WriteDurably(Site("own.temp"), "x");
             folder.Rename(Site("own.temp"), Site("linkdir/own"));
         }},
        {"rename out of a linked folder",
         [&] { folder.Rename(Site("linkdir/secret.txt"), Site("stolen")); }},
        {"durable write over a linked file",
         [&] { folder.WriteDurably(Site("linkfile"), "overwritten"); }},
        {"append through a link", [&] { folder.Append(Site("linkdir/log"), "x"); }},
    };
    for (const Case& c : cases) {
        // The outside is checked after every case, and the trace names that case, so any write
        // that got through is tied to it.
        SCOPED_TRACE(c.name);
        EXPECT_NE(ErrorOf(c.action), 0);
        ExpectOutsideUntouched();
    }
    // Deleting a link removes the link, never what it names.
    EXPECT_FALSE(folder.Delete(Site("linkdir/secret.txt")));
    EXPECT_TRUE(folder.Delete(Site("linkfile")));
    ExpectOutsideUntouched();
    EXPECT_FALSE(fs::is_symlink(Site("linkfile")));
}

TEST_P(BeneathFolder, ErrorsNameThePathAndTheSystemsReason) {
    const TBeneathFolder folder = Folder();
    try {
        ::close(folder.Open(Site("linkfile"), O_WRONLY | O_CREAT));
        FAIL() << "no error";
    } catch (const EOSError& error) {
        // Both methods give ELOOP for creating through a link as the last component, and what() is
        // the verb, the quoted path and the system's text.
        EXPECT_EQ(error.ErrorCode(), ELOOP);
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file \"" + Site("linkfile") + "\": " + std::strerror(ELOOP));
    }
    // 256 characters is one more than the 255-byte name limit of usual Linux file systems, so the
    // create fails with ENAMETOOLONG.
    const std::string longName(256, 'n');
    EXPECT_EQ(ErrorOf([&] { ::close(folder.Open(Site(longName), O_WRONLY | O_CREAT)); }),
              ENAMETOOLONG);
}

TEST_P(BeneathFolder, TryOpenAnswersWhatOpenRaises) {
    const TBeneathFolder folder = Folder();
    const int kFlags = O_RDONLY | O_NONBLOCK;
    // An existing file, a missing one, a link to a file, a path through a linked folder and one
    // above the root.
    const std::string paths[] = {Site("sub/page.html"), Site("missing.html"), Site("linkfile"),
                                 Site("linkdir/secret.txt"), Site("../outside/secret.txt")};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const TBeneathFolder::TOpened opened = folder.TryOpen(path, kFlags);
        std::string raised;
        int code = 0;
        try {
            ::close(folder.Open(path, kFlags));
        } catch (const EOSError& error) {
            raised = error.what();
            code = error.ErrorCode();
        }
        // When Open succeeds, TryOpen must give a descriptor and no error code.
        if (code == 0) {
            EXPECT_GE(opened.Fd, 0);
            EXPECT_EQ(opened.Error, 0);
            ::close(opened.Fd);
            continue;
        }
        EXPECT_EQ(opened.Fd, -1);
        EXPECT_EQ(opened.Error, code);
        // OpenErrorText rebuilds Open's message from the path, the flags and the code.
        EXPECT_EQ(TBeneathFolder::OpenErrorText(path, kFlags, opened.Error), raised);
    }
    // The loop checks only that both calls agree; these lines pin the outcomes themselves.
    const TBeneathFolder::TOpened page = folder.TryOpen(Site("sub/page.html"), kFlags);
    EXPECT_GE(page.Fd, 0);
    if (page.Fd >= 0) ::close(page.Fd);
    EXPECT_EQ(folder.TryOpen(Site("missing.html"), kFlags).Error, ENOENT);
    EXPECT_NE(folder.TryOpen(Site("linkfile"), kFlags).Error, 0);
    ExpectOutsideUntouched();
}

INSTANTIATE_TEST_SUITE_P(Methods, BeneathFolder,
                         ::testing::Values(TMethod::Kernel, TMethod::ComponentWalk),
                         [](const auto& info) {
                             return info.param == TMethod::Kernel ? "Kernel" : "ComponentWalk";
                         });

}  // namespace
}  // namespace quillon
