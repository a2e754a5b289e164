/*
 * Tests ParseCommandLine, which takes the words after the program name and returns a TCommandLine.
 * It holds the command, its positional arguments, per-site options in Site, one-run transfer
 * options in Run, and flags such as Yes, Files and HelpAsked. Options may be written as --name
 * value or --name=value, "--" ends the options, and which options a command accepts depends on
 * that command. Bad input raises ECommandLineError whose text names the offending word, usually
 * after the command.
 */
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "support/TestSupport.h"

namespace quillon {
namespace {

// Splits on runs of whitespace, so an empty text gives no words. Words cannot hold spaces or be
// empty, which is why some tests pass word vectors directly.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

TEST(CommandLine, ReadsCommandsArgumentsAndOptions) {
    TCommandLine line = ParseCommandLine(
        Words("mirror http://example.com/ /tmp/copy --depth 3 --other-depth=unlimited "
              "--server-depth 1 --any-folder --no-images-elsewhere --types text,Graphics "
              "--max-size 500 --min-size 2 --include /docs/ --exclude .zip --include /api/ "
              "--filter 1&3 --ignore-query --no-cookies --user ann --password-file pw.txt "
              "--login-url http://example.com/login --http-login --category Computers/Linux "
              "--name Example"));
    EXPECT_EQ(line.Command, TCliCommand::Mirror);
    EXPECT_EQ(line.Arguments, (std::vector<std::string>{"http://example.com/", "/tmp/copy"}));
    const TSiteOptions& o = line.Site;
    EXPECT_EQ(o.PrimaryDepth, 3);
    // "unlimited" is stored as -1.
    EXPECT_EQ(o.OtherDepth, -1);
    EXPECT_EQ(o.ServerDepth, 1);
    // The two negating flags --any-folder and --no-images-elsewhere leave both fields false.
    EXPECT_EQ(o.PrimaryOnlySubs, false);
    EXPECT_EQ(o.GraphicServers, false);
    // File type names are read without regard to case and combined into a bit set.
    EXPECT_EQ(o.FileTypes, FileTypeBit(fgText) | FileTypeBit(fgGraphics));
    EXPECT_EQ(o.MaxSizeKB, 500);
    EXPECT_EQ(o.MinSizeKB, 2);
    // A repeated --include adds to the list in the given order.
    EXPECT_EQ(o.Includes, (std::vector<std::string>{"/docs/", "/api/"}));
    EXPECT_EQ(o.Excludes, (std::vector<std::string>{".zip"}));
    EXPECT_EQ(o.Filter, "1&3");
    EXPECT_TRUE(o.IgnoreQuery);
    EXPECT_TRUE(o.NoCookies);
    EXPECT_EQ(o.User, "ann");
    // The password file name stays on the line itself, not among the site options.
    EXPECT_EQ(line.PasswordFile, "pw.txt");
    EXPECT_EQ(o.LoginUrl, "http://example.com/login");
    EXPECT_TRUE(o.HttpLogin);
    EXPECT_EQ(o.Category, "Computers/Linux");
    EXPECT_EQ(o.Name, "Example");

    // Options may come before, between or after the arguments.
    line = ParseCommandLine(Words("delete --yes MySite --files"));
    EXPECT_EQ(line.Command, TCliCommand::Delete);
    EXPECT_EQ(line.Arguments, std::vector<std::string>{"MySite"});
    EXPECT_TRUE(line.Yes && line.Files);

    line = ParseCommandLine(Words("import /srv/copy --url example.com --name Ex"));
    EXPECT_EQ(line.Url, "example.com");
    EXPECT_EQ(line.Site.Name, "Ex");

    // "--" ends the options: a site may be named like one.
    line = ParseCommandLine(Words("report -- --odd"));
    EXPECT_EQ(line.Arguments, std::vector<std::string>{"--odd"});

    // A negative number is a value, not an option.
    line = ParseCommandLine(Words("set SchMaxTime -180"));
    EXPECT_EQ(line.Arguments, (std::vector<std::string>{"SchMaxTime", "-180"}));
    EXPECT_THROW(ParseCommandLine(Words("set SchMaxTime -18x")), ECommandLineError);
}

TEST(CommandLine, HelpAndVersion) {
    struct TCase {
        const char* Line;
        TCliCommand Command;
        bool HelpAsked;
    };
    // With no words or a bare --help, the general help is chosen and HelpAsked stays false.
    // HelpAsked is set when help names a command, either as "command --help" or "help command".
    const TCase cases[] = {
        {"", TCliCommand::Help, false},
        {"--help", TCliCommand::Help, false},
        {"--version", TCliCommand::Version, false},
        {"mirror --help", TCliCommand::Mirror, true},
        {"help find-new", TCliCommand::FindNew, true},
        // Help is given even when the rest would not do.
        {"import --help", TCliCommand::Import, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        const TCommandLine line = ParseCommandLine(Words(c.Line));
        EXPECT_EQ(line.Command, c.Command);
        EXPECT_EQ(line.HelpAsked, c.HelpAsked);
    }
}

TEST(CommandLine, RefusesBadLinesNamingTheFault) {
    struct TCase {
        const char* Line;
        const char* Error;
    };
    // Range faults are reported without the command prefix. --depth and --max-size need at least
    // 1, and --other-depth and --server-depth need at least 0. "help fetch" shows that the name
    // after help is checked as well.
    const TCase cases[] = {
        {"fetch http://x/", "unknown command \"fetch\""},
        {"help fetch", "unknown command \"fetch\""},
        {"mirror", "mirror: missing argument (see quillon mirror --help)"},
        {"mirror http://x/ /f extra", "mirror: unexpected argument \"extra\""},
        {"list now", "list: unexpected argument \"now\""},
        {"mirror http://x/ --depth", "mirror: option --depth needs a value"},
        {"mirror http://x/ --depth 0",
         "option --depth needs a whole number of at least 1, not \"0\""},
        {"mirror http://x/ --other-depth -2",
         "option --other-depth needs a whole number of at least 0, not \"-2\""},
        {"mirror http://x/ --max-size 0",
         "option --max-size needs a whole number of at least 1, not \"0\""},
        {"mirror http://x/ --server-depth 2x",
         "option --server-depth needs a whole number of at least 0, not \"2x\""},
        {"mirror http://x/ --types text,video",
         "option --types: unknown file type \"video\" (text, graphics, multimedia or others)"},
        {"mirror http://x/ --ignore-query=yes", "mirror: option --ignore-query takes no value"},
        {"mirror http://x/ --password secret", "mirror: unknown option --password"},
        {"list --files", "list: unknown option --files"},
        {"delete Site --depth 2", "delete: unknown option --depth"},
        {"import /srv/copy", "import: the option --url ADDRESS is required"},
        {"--version now", "unexpected argument \"now\""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        try {
            ParseCommandLine(Words(c.Line));
            ADD_FAILURE() << "accepted";
        } catch (const ECommandLineError& e) {
            EXPECT_STREQ(e.what(), c.Error);
        }
    }
}

TEST(CommandLine, TransferOptionsOfASiteAndOfOneRun) {
    testing::TempFolder folder;
    // Write returns the full path of the new file. The file holds only the PEM header line, which
    // the certificate check looks for.
    const std::string ca = folder.Write("ca.pem", "-----BEGIN CERTIFICATE-----\nMIIB\n");
    TCommandLine line =
        ParseCommandLine({"mirror", "http://x/", "--user-agent", "Reader/1 (X11; \"q\")",
                          "--ca-certificate", folder.Path("sub/../ca.pem"), "--insecure"});
    EXPECT_EQ(line.Site.UserAgent, "Reader/1 (X11; \"q\")");
    // The path given through "sub/.." must come back equal to the path Write returned.
    EXPECT_EQ(line.Site.CACertificate, ca);
    EXPECT_TRUE(line.Site.Insecure);
    // For mirror, the transfer options go to Site and Run stays empty. For update, continue,
    // download and schedule, they go only to Run.
    EXPECT_FALSE(line.Run.UserAgent || line.Run.CACertificate);

    for (const char* command : {"update", "continue", "download"}) {
        SCOPED_TRACE(command);
        line = ParseCommandLine({command, "Site", "--user-agent=Once/2", "--ca-certificate", ca});
        EXPECT_EQ(line.Run.UserAgent, "Once/2");
        EXPECT_EQ(line.Run.CACertificate, ca);
        EXPECT_FALSE(line.Site.UserAgent || line.Site.CACertificate);
    }
    EXPECT_EQ(ParseCommandLine({"schedule", "--user-agent", "Cron/1"}).Run.UserAgent, "Cron/1");
}

TEST(CommandLine, RefusesTransferOptionsNamingTheFault) {
    testing::TempFolder folder;
    folder.Write("plain.txt", "not a certificate");
    const std::string locked = folder.Write("locked.pem", "-----BEGIN CERTIFICATE-----\nMIIB\n");
    // With all rights removed the file cannot be read, which the case added below expects.
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    struct TCase {
        std::vector<std::string> Line;
        std::string Error;
    };
    const std::string missing = folder.Path("missing.pem");
    // --insecure belongs only to commands that make a site. A carriage return and line feed would
    // split the header line, so control characters are refused. A value cannot hold both kinds of
    // quote.
    std::vector<TCase> cases = {
        {{"update", "S", "--insecure"}, "update: unknown option --insecure"},
        {{"list", "--user-agent", "x"}, "list: unknown option --user-agent"},
        {{"mirror", "http://x/", "--user-agent", ""}, "option --user-agent needs a text"},
        {{"update", "S", "--user-agent", "a\r\nX-Evil: 1"},
         "option --user-agent: a control character is not allowed in a user agent"},
        {{"mirror", "http://x/", "--user-agent", "it's \"odd\""},
         "option --user-agent: a user agent may hold either double or single quotes, not both"},
        {{"mirror", "http://x/", "--ca-certificate", missing},
         "option --ca-certificate: \"" + missing + "\" does not exist"},
        {{"update", "S", "--ca-certificate", folder.Root()},
         "option --ca-certificate: \"" + folder.Root() + "\" is not a file"},
        {{"update", "S", "--ca-certificate", folder.Path("plain.txt")},
         "option --ca-certificate: \"" + folder.Path("plain.txt") +
             "\" holds no certificate in PEM form (-----BEGIN CERTIFICATE-----)"},
    };
    // Permissions do not bind the superuser.
    if (::geteuid() != 0) {
        // Added only for a non-root user, since the superuser could still read the locked file.
        cases.push_back(
            {{"mirror", "http://x/", "--ca-certificate", locked},
             "option --ca-certificate: cannot read \"" + locked + "\": Permission denied"});
    }
    for (const TCase& c : cases) {
        // The last word, usually the faulty value, labels each case in failure output.
        SCOPED_TRACE(c.Line.back());
        try {
            ParseCommandLine(c.Line);
            ADD_FAILURE() << "accepted";
        } catch (const ECommandLineError& e) {
            EXPECT_EQ(e.what(), c.Error);
        }
    }
    // Gives the owner back full rights on the locked file once the cases have run.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace quillon
