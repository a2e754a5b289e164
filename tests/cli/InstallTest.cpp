// "cmake --install" into a folder of its own: the files land where a Linux
// system looks for them, and the installed program uses its installed files.

#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli/ProgramRun.h"

namespace quillon {
namespace {

using test::File;
using test::TRun;

using InstallTest = test::ProgramRun;

TEST_F(InstallTest, PutsEveryFileInItsUsualPlaceAndTheProgramFindsItsOwn) {
    const std::string root = home_.Path("root");
    QProcess install;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DESTDIR", QString::fromStdString(root));
    install.setProcessEnvironment(environment);
    install.start(QUILLON_CMAKE, {"--install", QUILLON_BUILD_DIR, "--prefix", "/usr"});
    ASSERT_TRUE(install.waitForFinished(60000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    for (const char* path :
         {"/usr/bin/quillon", "/usr/share/quillon/html/whatsnew.html",
          "/usr/share/quillon/html/protected.html", "/usr/share/man/man1/quillon.1",
          "/usr/share/bash-completion/completions/quillon",
          "/usr/share/zsh/site-functions/_quillon",
          "/usr/lib/systemd/user/quillon-schedule.service",
          "/usr/lib/systemd/user/quillon-schedule.timer"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(root + path)) << path;
    }
    const std::string service =
        quillon::testing::FileText(root + "/usr/lib/systemd/user/quillon-schedule.service");
    EXPECT_NE(service.find("\nExecStart=/usr/bin/quillon schedule\n"), std::string::npos)
        << service;
    const std::string timer =
        quillon::testing::FileText(root + "/usr/lib/systemd/user/quillon-schedule.timer");
    EXPECT_NE(timer.find("\nPersistent=true\n"), std::string::npos) << timer;
    EXPECT_NE(timer.find("\nWantedBy=timers.target\n"), std::string::npos) << timer;

    program_ = root + "/usr/bin/quillon";
    const TRun version = Run({"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_EQ(version.Out.rfind("Marlowe Pro ", 0), 0u) << version.Out;

    // The report of a download comes from the installed template, not from
    // the source tree's.
    {
        std::ofstream marked(root + "/usr/share/quillon/html/whatsnew.html", std::ios::app);
        marked << "<!-- the installed template -->\n";
    }
    site_.Put("/index.html", File("text/html", "<p>one page</p>"));
    const TRun mirror = Run({"mirror", site_.Url("/index.html"), Copy()});
    ASSERT_EQ(mirror.ExitCode, 0) << mirror.Out << mirror.Err;
    EXPECT_NE(Saved("Quillon/whatsnew.html").find("<!-- the installed template -->"),
              std::string::npos);
}

}  // namespace
}  // namespace quillon
